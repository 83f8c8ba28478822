#include "api/auth/records.h"

namespace nurv::api::auth {

void MfaSetupReq::Describe(common::RecordBuilder<MfaSetupReq>& b) { NURV_FIELD(b, DeviceName, "deviceName"); }
void MfaSetupData::Describe(common::RecordBuilder<MfaSetupData>& b) {
  NURV_FIELD(b, Secret, "secret");
  NURV_FIELD(b, QrCodeUrl, "qrCodeUrl");
  NURV_FIELD(b, BackupCodes, "backupCodes");
}
void MfaEnableReq::Describe(common::RecordBuilder<MfaEnableReq>& b) { NURV_FIELD(b, Code, "code"); }
void MfaDisableReq::Describe(common::RecordBuilder<MfaDisableReq>& b) { NURV_FIELD(b, Password, "password"); }
void MfaQrCodeReq::Describe(common::RecordBuilder<MfaQrCodeReq>& b) {
  NURV_FIELD(b, Password, "password");
  NURV_FIELD(b, DeviceName, "deviceName");
}
void MfaQrCodeData::Describe(common::RecordBuilder<MfaQrCodeData>& b) { NURV_FIELD(b, QrCodeUrl, "qrCodeUrl"); }
void MfaDeviceListData::Describe(common::RecordBuilder<MfaDeviceListData>& b) { NURV_FIELD(b, Devices, "devices"); }
void MfaDeleteDeviceReq::Describe(common::RecordBuilder<MfaDeleteDeviceReq>& b) { NURV_FIELD(b, Password, "password"); }
void MfaDeleteDeviceData::Describe(common::RecordBuilder<MfaDeleteDeviceData>& b) {
  NURV_FIELD(b, Success, "success");
  NURV_FIELD(b, MfaDisabled, "mfaDisabled");
}
void MfaRenameDeviceReq::Describe(common::RecordBuilder<MfaRenameDeviceReq>& b) { NURV_FIELD(b, Name, "name"); }
void MfaVerifyReq::Describe(common::RecordBuilder<MfaVerifyReq>& b) {
  NURV_FIELD(b, MfaToken, "mfaToken");
  NURV_FIELD(b, Code, "code");
}
void DesktopLoginCodeReq::Describe(common::RecordBuilder<DesktopLoginCodeReq>& b) {
  NURV_FIELD(b, Challenge, "challenge").Required();
}
void DesktopLoginCodeData::Describe(common::RecordBuilder<DesktopLoginCodeData>& b) { NURV_FIELD(b, Code, "code"); }
void DesktopLoginExchangeReq::Describe(common::RecordBuilder<DesktopLoginExchangeReq>& b) {
  NURV_FIELD(b, Code, "code").Required();
  NURV_FIELD(b, Verifier, "verifier").Required();
}

}  // namespace nurv::api::auth
