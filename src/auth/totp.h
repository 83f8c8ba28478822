// The TOTP second factor's building blocks: RFC 6238 codes (HMAC-SHA1,
// 6 digits, 30-second steps) over RFC 4648 base32 secrets, the key URI of
// authenticator apps, backup codes and the device list kept per user.
//
// Thread safety: stateless; safe from any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/record.h"
#include "error/error.h"

namespace nurv::auth {

inline constexpr std::string_view kCodeAlphabet = "abcdefghijklmnopqrstuvwxyz0123456789";
inline constexpr int kTotpStepSeconds = 30;
inline constexpr int kBackupCodeCount = 8;
inline constexpr int kBackupCodeLength = 8;
inline constexpr int kDeviceIdLength = 12;

struct MfaDevice {
  std::string Id;
  std::string Name;
  std::string CreatedAt;
  static void Describe(common::RecordBuilder<MfaDevice>& b);
};

std::string Base32Encode(std::string_view bytes);
// Upper-case alphabet without padding; none on any other character.
std::optional<std::string> Base32Decode(std::string_view text);

// The 6-digit code of the step (Unix seconds / 30).
std::string TotpCode(std::string_view key, int64_t step);
// The step among the one before, the current one and the one after whose code
// equals `code` (constant-time compare), or none.
std::optional<int64_t> MatchTotp(std::string_view base32_secret, std::string_view code, int64_t unix_seconds);

// `length` characters over the code alphabet from the secure random source.
Result<std::string> GenerateRandomCode(size_t length);

struct TotpKey {
  std::string Secret;  // base32, 32 characters
  std::string Uri;     // otpauth://totp/...
};
Result<TotpKey> GenerateTOTPSecret(std::string_view account, std::string_view issuer);
std::string KeyUri(std::string_view account, std::string_view issuer, std::string_view secret);
// The short form given to each added device: label, secret and issuer only.
std::string DeviceKeyUri(std::string_view account, std::string_view issuer, std::string_view secret);

Result<std::vector<std::string>> GenerateBackupCodes();
Result<std::string> HashBackupCodes(const std::vector<std::string>& codes);
struct BackupMatch {
  bool matched = false;
  std::string remaining;  // JSON of the hashes left
};
Result<BackupMatch> ValidateBackupCode(std::string_view stored_json, std::string_view code);

// Device lists: an empty or unparsable text is an empty list.
std::vector<MfaDevice> ParseMfaDevices(std::string_view json);
Result<std::string> AddMfaDevice(std::string_view json, std::string_view name, std::string_view created_at);
// A stored text that does not parse is an error (1006); an unknown id leaves
// the list as it is.
Result<std::string> RemoveMfaDevice(std::string_view json, std::string_view id);
Result<std::string> RenameMfaDevice(std::string_view json, std::string_view id, std::string_view name);
std::string DevicesJson(const std::vector<MfaDevice>& devices);

}  // namespace nurv::auth
