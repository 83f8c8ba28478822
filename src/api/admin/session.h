// The administrator console's password and sessions.
//
// The password is the configured one (NURV_ADMIN_PASSWORD, else the key
// admin.password); without one the server generates a password once, keeps
// only its bcrypt hash in the setting "admin_password" and shows it nowhere.
// A session token is "<exp>.<64 lower-case hex>": exp in Unix seconds (12 h
// after sign-in) and an HMAC-SHA-256 of its decimal text. The HMAC key is a
// fixed label followed by HMAC-SHA-256(cryptoToken, secret), where the secret
// is the password or the stored hash: neither the readable hash nor a token
// lets anyone sign a session or test password guesses offline.
//
// Thread safety: read-only after construction apart from the sign-in
// limiter, which locks itself; one value serves all requests.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "auth/limiter.h"
#include "error/error.h"

namespace nurv::base {
class SettingsStore;
}
namespace nurv::platform {
class ConfigEntry;
}

namespace nurv::api::admin {

inline constexpr std::string_view kAdminPasswordSetting = "admin_password";
inline constexpr int64_t kSessionSeconds = 12 * 3600;
// Failed sign-ins allowed per client address in a minute.
inline constexpr size_t kMaxFailedSignIns = 5;

// NURV_ADMIN_PASSWORD as it stands (not trimmed), else admin.password.
std::string ConfiguredPassword(const platform::ConfigEntry& config);

// 12 random bytes, base64url without padding: 16 characters.
Result<std::string> RandomPassword();

struct Session {
  std::string token;
  int64_t exp = 0;  // Unix seconds
};

class ConsoleAuth {
 public:
  using UnixClock = std::function<int64_t()>;
  ConsoleAuth(std::shared_ptr<base::SettingsStore> settings, std::string password, std::string crypto_token,
              UnixClock now = {});

  // Without a configured password: generates one and stores its hash unless
  // a hash is stored already; true when this call stored it. The password
  // itself is written nowhere.
  Result<bool> InitPassword();

  bool CheckPassword(std::string_view candidate) const;
  // The configured password, else the stored hash; empty when neither.
  std::string Secret() const;
  // The 64 hex digits of a token that expires at `exp` under `secret`.
  std::string Sign(std::string_view secret, int64_t exp) const;
  // Fails when there is no secret to sign with.
  Result<Session> NewSession() const;
  // Well formed, not expired (exp == now still holds) and correctly signed.
  bool ValidSession(std::string_view token) const;

  // Sign-in throttling per client address: false when the address has used
  // its failures of the last minute; failures are counted by FailedSignIn.
  bool SignInAllowed(std::string_view client) { return failures_.Allowed(client); }
  void FailedSignIn(std::string_view client) { failures_.Record(client); }

 private:
  std::shared_ptr<base::SettingsStore> settings_;
  std::string password_;
  std::string crypto_token_;
  UnixClock now_;
  auth::WindowLimiter failures_;
};

}  // namespace nurv::api::admin
