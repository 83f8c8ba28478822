// The authentication manager: sign-up, password sign-in, token renewal,
// sessions, the confirmation and reset mails, and the TOTP second factor.
//
// Beyond the plain flows it keeps sign-in safe:
//   - passwords meet the console's rule (8 code points) wherever one is set;
//   - after 10 failed password checks for one address within 15 minutes the
//     next checks are refused (2003) without looking at the password;
//   - one confirmation and one reset mail per address per minute (more are
//     answered as sent, and nothing goes out);
//   - a password change retires the refresh and e-mail tokens issued before
//     it (users.tokens_valid_after), so a reset link works once;
//   - a TOTP step is accepted once (users.mfa_last_step), 5 failed codes per
//     user within 5 minutes refuse further ones (2011), and a backup code is
//     consumed by one compare-and-set, so two requests cannot both use it;
//   - mail links use the mail server's console address when one is set.
// The attempt counts live in this process.
//
// Thread safety: one manager serves all request workers; its only mutable
// state is the limiters, each behind its own mutex.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "auth/google.h"
#include "auth/limiter.h"
#include "auth/totp.h"
#include "base/contract/user_api.h"
#include "base/core/req_meta.h"
#include "base/core/smtp.h"
#include "base/core/user.h"
#include "error/error.h"

namespace nurv::platform {
class ConfigEntry;
}
namespace nurv::base {
class NurvDB;
class JwtSigner;
class KeyRing;
}  // namespace nurv::base

namespace nurv::auth {

struct Session {
  std::string AccessToken;
  std::string RefreshToken;
};

// Exactly one shape is filled: the two session tokens, the second-factor
// challenge, or the reset token of a pending password change.
using LoginResult = base::LoginData;

struct SignupResult {
  Session Tokens;
  base::User User;
};

struct GoogleResult {
  Session Tokens;  // empty when the second factor is asked for
  bool MfaRequired = false;
  std::string MfaToken;
  base::User User;
  bool Created = false;  // a new user was made
};

struct MfaSetupResult {
  std::string Secret;
  std::string QrCodeUrl;
  std::vector<std::string> BackupCodes;
};

class Manager {
 public:
  struct Deps {
    std::shared_ptr<base::NurvDB> db;
    std::shared_ptr<base::JwtSigner> signer;
    std::shared_ptr<const platform::ConfigEntry> config;
    base::KeyRing* ring = nullptr;  // seals the TOTP secret; the process ring when null
    base::SmtpTransport transport;  // how mails are sent (tests: a local relay)
    GoogleTokenValidator::Fetch google_fetch;  // how Google's key set is fetched (tests)
  };
  explicit Manager(Deps deps);

  // ---- sign-up, sign-in, sessions ----
  Result<SignupResult> Signup(base::ReqMeta& meta, const base::SignupReq& req);
  Result<LoginResult> Login(base::ReqMeta& meta, const base::LoginReq& req);
  Result<std::string> RefreshToken(base::ReqMeta& meta, const base::RefreshTokenReq& req);
  Result<Session> IssueSession(base::ReqMeta& meta, std::string_view user_id);
  Status signupAllowed(base::ReqMeta& meta, std::string_view email);

  // ---- Google ----
  // A returning user with the second factor on gets an MFA token instead of
  // the session, like a password sign-in.
  Result<GoogleResult> LoginWithGoogle(base::ReqMeta& meta, const base::LoginWithGoogleReq& req);

  // ---- mails ----
  // Tokens only when this call newly verified a user who needs no second
  // factor; none (and success) otherwise.
  Result<std::optional<Session>> ConfirmEmail(base::ReqMeta& meta, std::string_view token);
  Status ResendVerificationEmail(base::ReqMeta& meta, const base::ResendVerificationEmailReq& req);
  Status EmailResetPassword(base::ReqMeta& meta, const base::EmailResetPasswordReq& req);
  Status ResetPassword(base::ReqMeta& meta, const base::ResetPasswordReq& req);

  // ---- second factor (the user is the claim's) ----
  Result<MfaSetupResult> SetupMfa(base::ReqMeta& meta, std::string_view device_name);
  Status EnableMfa(base::ReqMeta& meta, std::string_view code);
  Status DisableMfa(base::ReqMeta& meta, std::string_view password);
  Result<std::string> MfaQrCode(base::ReqMeta& meta, std::string_view password, std::string_view device_name);
  Result<std::vector<MfaDevice>> MfaDeviceList(base::ReqMeta& meta);
  // Whether the factor was turned off. Removing the last device needs the
  // password, as turning the factor off does.
  Result<bool> MfaDeleteDevice(base::ReqMeta& meta, std::string_view device_id, std::string_view password);
  Status MfaRenameDevice(base::ReqMeta& meta, std::string_view device_id, std::string_view name);
  Result<Session> VerifyMfa(base::ReqMeta& meta, std::string_view mfa_token, std::string_view code);

  Result<std::string> GenerateMfaToken(base::ReqMeta& meta, std::string_view user_id);
  // The user id of a valid "mfa" token; 2011 otherwise.
  Result<std::string> ValidateMfaToken(base::ReqMeta& meta, std::string_view token);

  base::NurvDB& db() { return *deps_.db; }
  const platform::ConfigEntry& config() const { return *deps_.config; }

 private:
  Result<std::string> generateRefreshToken(base::ReqMeta& meta, std::string_view user_id);
  Result<base::CustomClaims> validateRefreshToken(base::ReqMeta& meta, std::string_view token);
  Result<Session> OpenSession(base::ReqMeta& meta, std::string_view user_id);
  // An "email" token of a live user whose address and issue time still fit.
  Result<base::User> EmailTokenUser(base::ReqMeta& meta, std::string_view token);
  Result<std::string> LinkBase(std::string_view client_dash_url);
  Status SendMail(std::string_view to, std::string_view subject, std::string_view html);
  Status sendEmailVerification(base::ReqMeta& meta, const base::User& user, std::string_view dash_url);
  Result<base::User> ClaimUser(base::ReqMeta& meta);
  std::string Issuer() const;
  // Checks a TOTP code against the user's secret and claims its step.
  Result<bool> AcceptTotp(const base::User& user, std::string_view code);
  Status FailedCode(std::string_view user_id);

  Deps deps_;
  std::unique_ptr<GoogleTokenValidator> google_;
  WindowLimiter password_failures_{10, std::chrono::minutes(15)};
  WindowLimiter code_failures_{5, std::chrono::minutes(5)};
  WindowLimiter confirm_mails_{1, std::chrono::minutes(1)};
  WindowLimiter reset_mails_{1, std::chrono::minutes(1)};
};

}  // namespace nurv::auth
