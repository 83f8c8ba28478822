// The bodies of the second-factor and desktop sign-in routes.
#pragma once

#include <string>
#include <vector>

#include "auth/totp.h"
#include "base/contract/api_envelope.h"
#include "base/contract/user_api.h"
#include "common/record.h"

namespace nurv::api::auth {

struct MfaSetupReq {
  std::string DeviceName;
  static void Describe(common::RecordBuilder<MfaSetupReq>& b);
};
struct MfaSetupData {
  std::string Secret;
  std::string QrCodeUrl;
  std::vector<std::string> BackupCodes;
  static void Describe(common::RecordBuilder<MfaSetupData>& b);
};
struct MfaEnableReq {
  std::string Code;
  static void Describe(common::RecordBuilder<MfaEnableReq>& b);
};
struct MfaDisableReq {
  std::string Password;
  static void Describe(common::RecordBuilder<MfaDisableReq>& b);
};
struct MfaQrCodeReq {
  std::string Password;
  std::string DeviceName;
  static void Describe(common::RecordBuilder<MfaQrCodeReq>& b);
};
struct MfaQrCodeData {
  std::string QrCodeUrl;
  static void Describe(common::RecordBuilder<MfaQrCodeData>& b);
};
struct MfaDeviceListData {
  std::vector<nurv::auth::MfaDevice> Devices;
  static void Describe(common::RecordBuilder<MfaDeviceListData>& b);
};
// The optional body of deleting a device: the password, needed when the
// device is the last one.
struct MfaDeleteDeviceReq {
  std::string Password;
  static void Describe(common::RecordBuilder<MfaDeleteDeviceReq>& b);
};
struct MfaDeleteDeviceData {
  bool Success = false;
  bool MfaDisabled = false;
  static void Describe(common::RecordBuilder<MfaDeleteDeviceData>& b);
};
struct MfaRenameDeviceReq {
  std::string Name;
  static void Describe(common::RecordBuilder<MfaRenameDeviceReq>& b);
};
struct MfaVerifyReq {
  std::string MfaToken;
  std::string Code;
  static void Describe(common::RecordBuilder<MfaVerifyReq>& b);
};

struct DesktopLoginCodeReq {
  std::string Challenge;
  static void Describe(common::RecordBuilder<DesktopLoginCodeReq>& b);
};
struct DesktopLoginCodeData {
  std::string Code;
  static void Describe(common::RecordBuilder<DesktopLoginCodeData>& b);
};
struct DesktopLoginExchangeReq {
  std::string Code;
  std::string Verifier;
  static void Describe(common::RecordBuilder<DesktopLoginExchangeReq>& b);
};

using MfaSetupResp = base::Envelope<MfaSetupData>;
using MfaSuccessResp = base::Envelope<base::SuccessData>;
using MfaQrCodeResp = base::Envelope<MfaQrCodeData>;
using MfaDeviceListResp = base::Envelope<MfaDeviceListData>;
using MfaDeleteDeviceResp = base::Envelope<MfaDeleteDeviceData>;
using MfaVerifyResp = base::Envelope<base::ConfirmEmailData>;
using DesktopLoginCodeResp = base::Envelope<DesktopLoginCodeData>;
using DesktopLoginExchangeResp = base::Envelope<base::ConfirmEmailData>;

}  // namespace nurv::api::auth
