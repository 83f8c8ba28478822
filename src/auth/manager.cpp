#include "auth/manager.h"

#include <ctime>

#include "auth/mail.h"
#include "auth/password.h"
#include "base/core/crypto.h"
#include "base/core/jwt.h"
#include "base/core/token.h"
#include "base/db/nurv_db.h"
#include "base/db/nurvdb_admin.h"
#include "base/db/nurvdb_users.h"
#include "common/round.h"
#include "error/nerr.h"
#include "platform/boot/config_entry.h"

namespace nurv::auth {

namespace {

using std::chrono::duration_cast;
using std::chrono::seconds;

constexpr std::string_view kNoMailServer = "no mail server is set up on this Nurv; ask your admin to reset the password in Admin";
constexpr auto kRefreshLifetime = std::chrono::seconds(315360000);
constexpr auto kMfaLifetime = std::chrono::minutes(5);

int64_t UnixSeconds(common::Time t) { return duration_cast<seconds>(t.time_since_epoch()).count(); }

// Date and time to the second: with the numeric zone offset of the process
// zone, or (utc) the UTC time followed by "Z".
std::string Rfc3339(common::Time t, bool utc) {
  std::time_t secs = UnixSeconds(t);
  std::tm tm{};
  if (utc) gmtime_r(&secs, &tm);
  else localtime_r(&secs, &tm);
  char buf[40];
  std::strftime(buf, sizeof buf, utc ? "%Y-%m-%dT%H:%M:%SZ" : "%Y-%m-%dT%H:%M:%S%z", &tm);
  std::string s(buf);
  if (utc) return s;
  if (s.ends_with("+0000")) return s.substr(0, s.size() - 5) + "Z";
  s.insert(s.size() - 2, ":");
  return s;
}

// An error that is not coded becomes 1006 with it as cause.
Error Wrapped(const Error& e) { return nerr::Wrap(e); }

}  // namespace

Manager::Manager(Deps deps)
    : deps_(std::move(deps)),
      google_(std::make_unique<GoogleTokenValidator>(deps_.google_fetch, [this] {
        return std::chrono::system_clock::time_point(
            std::chrono::duration_cast<std::chrono::system_clock::duration>(deps_.signer->Now().time_since_epoch()));
      })) {}

std::string Manager::Issuer() const {
  std::string issuer = deps_.config->GetString("mfa.issuer");
  return issuer.empty() ? "Tarnwick" : issuer;
}

Status Manager::signupAllowed(base::ReqMeta&, std::string_view email) {
  if (deps_.config->GetBool("mode.demo")) return Fail(nerr::SignupClosed());
  auto open = deps_.db->GetSetting("signup_open");
  if (!open) return Fail(open.error());
  if (open->Value != "true") return Fail(nerr::SignupClosed());
  auto allowed = deps_.db->SignupDomainAllowed(email);
  if (!allowed) return Fail(allowed.error());
  if (!*allowed) return Fail(nerr::SignupDomainNotAllowed());
  return Ok();
}

Result<std::string> Manager::generateRefreshToken(base::ReqMeta& meta, std::string_view user_id) {
  common::Time expires = deps_.signer->Now() + kRefreshLifetime;
  auto tok = base::GenerateRefreshToken(meta.Cursor.get(), user_id, expires, *deps_.signer);
  if (!tok) return Fail(Wrapped(tok.error()));
  base::RefreshToken row;
  row.UserId = std::string(user_id);
  row.JwtId = tok->ID;
  row.ExpiresAt = duration_cast<std::chrono::milliseconds>(expires.time_since_epoch()).count();
  if (auto st = base::CreateRefreshToken(*deps_.db, row); !st) return Fail(st.error());
  return tok->Token;
}

Result<Session> Manager::OpenSession(base::ReqMeta& meta, std::string_view user_id) {
  auto access = base::GenerateAccessToken(meta.Cursor.get(), user_id, *deps_.signer);
  if (!access) return Fail(Wrapped(access.error()));
  auto refresh = generateRefreshToken(meta, user_id);
  if (!refresh) return Fail(refresh.error());
  return Session{std::move(*access), std::move(*refresh)};
}

Result<SignupResult> Manager::Signup(base::ReqMeta& meta, const base::SignupReq& req) {
  if (auto st = signupAllowed(meta, req.Email); !st) return Fail(st.error());
  bool enterprise = deps_.config->GetBool("enterprise.enabled");
  std::string link_base;
  if (!enterprise) {
    auto b = LinkBase(req.DashUrl);
    if (!b) return Fail(b.error());
    link_base = std::move(*b);
  }
  auto exists = base::IsUserExist(*deps_.db, req.Email);
  if (!exists) return Fail(exists.error());
  if (*exists) return Fail(nerr::ConflictUser());
  if (auto st = PasswordRule(req.Password); !st) return Fail(st.error());
  auto hash = HashPassword(req.Password);
  if (!hash) return Fail(hash.error());

  base::User u;
  u.FullName = req.FullName;
  u.Email = req.Email;
  u.Phone = req.Phone;
  u.Password = std::move(*hash);
  u.SignUpMethod = "email";
  u.Language = req.Language.empty() ? "en" : req.Language;
  u.Currency = u.Language == "zh" ? "CNY" : "USD";
  u.CurrencyOverride.text = "[]";
  u.IsEmailVerified = enterprise;
  if (auto st = base::CreateUser(*deps_.db, u); !st) return Fail(st.error());

  auto refresh = generateRefreshToken(meta, u.Id);
  if (!refresh) return Fail(refresh.error());
  auto access = base::GenerateAccessToken(meta.Cursor.get(), u.Id, *deps_.signer);
  if (!access) return Fail(Wrapped(access.error()));
  if (!enterprise) {
    confirm_mails_.Record(common::AsciiLower(u.Email));
    if (auto st = sendEmailVerification(meta, u, link_base); !st) return Fail(st.error());
  }
  return SignupResult{Session{std::move(*access), std::move(*refresh)}, std::move(u)};
}

Result<LoginResult> Manager::Login(base::ReqMeta& meta, const base::LoginReq& req) {
  if (req.Email.empty()) return Fail(nerr::BadPassword());
  auto user = base::GetUserByEmail(*deps_.db, req.Email);
  if (!user) return Fail(user.error());
  if (!user->IsEmailVerified) return Fail(nerr::UnverifiedEmail());
  std::string key = common::AsciiLower(req.Email);
  // Past the limit the password is not even checked, so guessing stops.
  if (!password_failures_.Allowed(key)) return Fail(nerr::BadPassword());
  if (req.Password.empty() || !CheckPassword(req.Password, user->Password)) {
    password_failures_.Record(key);
    return Fail(nerr::BadPassword());
  }
  if (user->Disabled) return Fail(nerr::UserDisabled());
  LoginResult out;
  if (user->MustChangePassword) {
    auto t = base::GenerateEmailVerificationToken(meta.Cursor.get(), user->Id, user->Email, *deps_.signer);
    if (!t) return Fail(Wrapped(t.error()));
    out.PasswordChangeRequired = true;
    out.ResetToken = std::move(*t);
    return out;
  }
  if (user->MfaEnabled) {
    auto t = GenerateMfaToken(meta, user->Id);
    if (!t) return Fail(t.error());
    out.MfaRequired = true;
    out.MfaToken = std::move(*t);
    return out;
  }
  auto s = OpenSession(meta, user->Id);
  if (!s) return Fail(s.error());
  out.AccessToken = std::move(s->AccessToken);
  out.RefreshToken = std::move(s->RefreshToken);
  return out;
}

Result<base::CustomClaims> Manager::validateRefreshToken(base::ReqMeta& meta, std::string_view token) {
  auto claims = base::ParseToken(meta.Cursor.get(), token, base::kKindRefresh, *deps_.signer);
  if (!claims) return Fail(Wrapped(claims.error()));
  auto row = base::GetRefreshToken(*deps_.db, claims->ID);
  if (!row) return Fail(row.error());
  if (row->UserId != claims->UserId) return Fail(nerr::BadJwtToken());
  int64_t now_ms = duration_cast<std::chrono::milliseconds>(deps_.signer->Now().time_since_epoch()).count();
  if (row->ExpiresAt < now_ms) return Fail(nerr::ExpiredJwtToken());
  // The row's creation time is exact; a password change after it retires the token.
  auto user = base::GetUserById(*deps_.db, claims->UserId);
  if (user && user->TokensValidAfter && row->CreatedAt < *user->TokensValidAfter) return Fail(nerr::BadJwtToken());
  return std::move(*claims);
}

Result<std::string> Manager::RefreshToken(base::ReqMeta& meta, const base::RefreshTokenReq& req) {
  auto claims = validateRefreshToken(meta, req.RefreshToken);
  if (!claims) return Fail(claims.error());
  auto user = base::GetUserById(*deps_.db, claims->UserId);
  if (!user || user->Disabled) return Fail(nerr::UserDisabled());
  auto access = base::GenerateAccessToken(meta.Cursor.get(), user->Id, *deps_.signer);
  if (!access) return Fail(Wrapped(access.error()));
  return std::move(*access);
}

Result<Session> Manager::IssueSession(base::ReqMeta& meta, std::string_view user_id) {
  auto user = base::GetUserById(*deps_.db, user_id);
  if (!user || user->Disabled) return Fail(nerr::UserDisabled());
  return OpenSession(meta, user->Id);
}

// ---- Google ----

Result<GoogleResult> Manager::LoginWithGoogle(base::ReqMeta& meta, const base::LoginWithGoogleReq& req) {
  std::string url = deps_.config->GetString("google.jwksUrl");
  if (url.empty()) url = std::string(kGoogleJwksUrl);
  auto claims = google_->Validate(req.Credential, deps_.config->GetString("google.clientId"), url);
  if (!claims) return Fail(nerr::SysError(claims.error()));
  if (!claims->EmailVerified) return Fail(nerr::UnverifiedEmail());
  GoogleResult out;
  auto found = base::GetUserByEmail(*deps_.db, claims->Email);
  if (found) {
    out.User = std::move(*found);
  } else {
    if (auto st = signupAllowed(meta, claims->Email); !st) return Fail(st.error());
    auto hash = HashPassword("");
    if (!hash) return Fail(hash.error());
    base::User u;
    u.FullName = claims->Name;
    u.Email = claims->Email;
    u.IsEmailVerified = true;
    u.Language = req.Language.empty() ? "en" : req.Language;
    u.Currency = u.Language == "zh" ? "CNY" : "USD";
    u.SignUpMethod = "google";
    u.Password = std::move(*hash);
    u.CurrencyOverride.text = "[]";
    if (auto st = base::CreateUser(*deps_.db, u); !st) return Fail(st.error());
    out.User = std::move(u);
    out.Created = true;
  }
  if (out.User.MfaEnabled) {
    auto t = GenerateMfaToken(meta, out.User.Id);
    if (!t) return Fail(t.error());
    out.MfaRequired = true;
    out.MfaToken = std::move(*t);
    return out;
  }
  auto refresh = generateRefreshToken(meta, out.User.Id);
  if (!refresh) return Fail(refresh.error());
  auto access = base::GenerateAccessToken(meta.Cursor.get(), out.User.Id, *deps_.signer);
  if (!access) return Fail(Wrapped(access.error()));
  out.Tokens = Session{std::move(*access), std::move(*refresh)};
  return out;
}

// ---- mails ----

Result<std::string> Manager::LinkBase(std::string_view client_dash_url) {
  auto smtp_config = base::SmtpConfigFrom(*deps_.config);
  auto smtp = base::SystemSMTP(deps_.db.get(), &smtp_config, deps_.ring ? deps_.ring : base::GlobalCrypto());
  std::string stored = smtp ? smtp->DashURL : std::string();
  if (stored.empty()) stored = deps_.config->GetString("smtp.dashUrl");
  if (!stored.empty()) {
    while (!stored.empty() && stored.back() == '/') stored.pop_back();
    return stored;
  }
  return CheckClientDashUrl(client_dash_url);
}

Status Manager::SendMail(std::string_view to, std::string_view subject, std::string_view html) {
  auto smtp_config = base::SmtpConfigFrom(*deps_.config);
  auto smtp = base::SystemSMTP(deps_.db.get(), &smtp_config, deps_.ring ? deps_.ring : base::GlobalCrypto());
  if (!smtp) return Fail(nerr::SysError(Error::Plain(std::string(kNoMailServer))));
  if (auto st = smtp->Send({std::string(to)}, subject, html, {}, {}, deps_.transport); !st) {
    return Fail(Wrapped(st.error()));
  }
  return Ok();
}

Status Manager::sendEmailVerification(base::ReqMeta& meta, const base::User& user, std::string_view dash_url) {
  auto token = base::GenerateEmailVerificationToken(meta.Cursor.get(), user.Id, user.Email, *deps_.signer);
  if (!token) return Fail(Wrapped(token.error()));
  auto mail = RenderMail(MailKind::kConfirm, user.Language, ConfirmLink(dash_url, *token), user.FullName, user.Email);
  return SendMail(user.Email, mail.Subject, mail.Html);
}

Status Manager::ResendVerificationEmail(base::ReqMeta& meta, const base::ResendVerificationEmailReq& req) {
  auto base_url = LinkBase(req.DashUrl);
  if (!base_url) return Fail(base_url.error());
  auto user = base::GetUserByEmail(*deps_.db, req.Email);
  if (!user) return Fail(user.error());
  if (user->IsEmailVerified) return Ok();
  if (!confirm_mails_.Take(common::AsciiLower(user->Email))) return Ok();
  return sendEmailVerification(meta, *user, *base_url);
}

Status Manager::EmailResetPassword(base::ReqMeta& meta, const base::EmailResetPasswordReq& req) {
  auto base_url = LinkBase(req.DashUrl);
  if (!base_url) return Fail(base_url.error());
  auto user = base::GetUserByEmail(*deps_.db, req.Email);
  if (!user) return Fail(user.error());
  if (!reset_mails_.Take(common::AsciiLower(user->Email))) return Ok();
  auto token = base::GenerateEmailVerificationToken(meta.Cursor.get(), user->Id, user->Email, *deps_.signer);
  if (!token) return Fail(Wrapped(token.error()));
  auto link = ResetLink(*base_url, *token, user->Id, user->FullName);
  auto mail = RenderMail(MailKind::kReset, user->Language, link, user->FullName, user->Email);
  return SendMail(user->Email, mail.Subject, mail.Html);
}

Result<base::User> Manager::EmailTokenUser(base::ReqMeta& meta, std::string_view token) {
  auto claims = base::ParseToken(meta.Cursor.get(), token, base::kKindEmail, *deps_.signer);
  if (!claims) return Fail(Wrapped(claims.error()));
  auto user = base::GetUserById(*deps_.db, claims->UserId);
  if (!user) return Fail(user.error());
  if (claims->Email != user->Email) return Fail(nerr::BadUser());
  // Issue times are whole seconds: a token from the second of a password
  // change or earlier is refused, so a reset link works once.
  if (user->TokensValidAfter) {
    auto cut = std::chrono::ceil<seconds>(*user->TokensValidAfter);
    if (!claims->IssuedAt || claims->IssuedAt->Time < cut) return Fail(nerr::BadJwtToken());
  }
  return std::move(*user);
}

Result<std::optional<Session>> Manager::ConfirmEmail(base::ReqMeta& meta, std::string_view token) {
  auto user = EmailTokenUser(meta, token);
  if (!user) return Fail(user.error());
  if (user->IsEmailVerified) return std::optional<Session>();
  if (user->Disabled) return Fail(nerr::UserDisabled());
  auto r = deps_.db->GetDBRaw().Exec(
      "UPDATE users SET is_email_verified = true, updated_at = clock_timestamp() "
      "WHERE id = ? AND deleted_at IS NULL AND NOT is_email_verified",
      user->Id);
  if (!r) return Fail(nerr::DbError(r.error()));
  if (r->Affected() != 1) return std::optional<Session>();  // another request verified it
  if (user->MustChangePassword) return Fail(nerr::PasswordChangeRequired());
  if (user->MfaEnabled) return std::optional<Session>();
  auto refresh = generateRefreshToken(meta, user->Id);
  if (!refresh) return Fail(refresh.error());
  auto access = base::GenerateAccessToken(meta.Cursor.get(), user->Id, *deps_.signer);
  if (!access) return Fail(Wrapped(access.error()));
  return std::optional<Session>(Session{std::move(*access), std::move(*refresh)});
}

Status Manager::ResetPassword(base::ReqMeta& meta, const base::ResetPasswordReq& req) {
  auto user = EmailTokenUser(meta, req.Token);
  if (!user) return Fail(user.error());
  if (auto st = PasswordRule(req.NewPassword); !st) return Fail(st.error());
  auto hash = HashPassword(req.NewPassword);
  if (!hash) return Fail(hash.error());
  return base::SetUserPassword(*deps_.db, user->Id, *hash, false);
}

// ---- second factor ----

Result<base::User> Manager::ClaimUser(base::ReqMeta& meta) {
  if (!meta.Claim || meta.Claim->UserId.empty()) return Fail(nerr::MissingJwt());
  return base::GetUserById(*deps_.db, meta.Claim->UserId);
}

Result<std::string> Manager::GenerateMfaToken(base::ReqMeta&, std::string_view user_id) {
  auto now = std::chrono::floor<seconds>(deps_.signer->Now());
  base::CustomClaims c;
  c.UserId = std::string(user_id);
  c.Typ = std::string(base::kKindMfa);
  c.Issuer = std::string(base::kTokenIssuer);
  c.IssuedAt = base::NumericDate{now};
  c.NotBefore = base::NumericDate{now};
  c.ExpiresAt = base::NumericDate{now + kMfaLifetime};
  auto t = deps_.signer->SignJwt(&c);
  if (!t) return Fail(Wrapped(t.error()));
  return std::move(*t);
}

Result<std::string> Manager::ValidateMfaToken(base::ReqMeta& meta, std::string_view token) {
  auto claims = base::ParseToken(meta.Cursor.get(), token, base::kKindMfa, *deps_.signer);
  if (!claims || claims->UserId.empty()) return Fail(nerr::BadMfaToken());
  return claims->UserId;
}

Result<bool> Manager::AcceptTotp(const base::User& user, std::string_view code) {
  std::string secret = base::DecryptSecret(user.MfaSecret, deps_.ring ? deps_.ring : base::GlobalCrypto());
  if (secret.empty()) return false;
  auto step = MatchTotp(secret, code, UnixSeconds(deps_.signer->Now()));
  if (!step) return false;
  // One statement claims the step, so a code is accepted once even when two
  // requests carry it at the same moment.
  auto r = deps_.db->GetDBRaw().Exec("UPDATE users SET mfa_last_step = ? WHERE id = ? AND mfa_last_step < ?", *step,
                                     user.Id, *step);
  if (!r) return Fail(nerr::DbError(r.error()));
  return r->Affected() == 1;
}

Status Manager::FailedCode(std::string_view user_id) {
  code_failures_.Record(user_id);
  return Fail(nerr::BadMfaCode());
}

Result<MfaSetupResult> Manager::SetupMfa(base::ReqMeta& meta, std::string_view device_name) {
  auto user = ClaimUser(meta);
  if (!user) return Fail(user.error());
  if (user->MfaEnabled) return Fail(nerr::MfaAlreadyEnabled());
  auto key = GenerateTOTPSecret(user->Email, Issuer());
  if (!key) return Fail(key.error());
  auto codes = GenerateBackupCodes();
  if (!codes) return Fail(codes.error());
  auto hashes = HashBackupCodes(*codes);
  if (!hashes) return Fail(hashes.error());
  auto devices = AddMfaDevice("", device_name, Rfc3339(deps_.signer->Now(), false));
  if (!devices) return Fail(Wrapped(devices.error()));
  auto sealed = base::EncryptSecret(key->Secret, deps_.ring ? deps_.ring : base::GlobalCrypto());
  if (!sealed) return Fail(Wrapped(sealed.error()));
  base::User change;
  change.Id = user->Id;
  change.MfaSecret = std::move(*sealed);
  change.MfaBackupCodes = std::move(*hashes);
  change.MfaDevices = std::move(*devices);
  if (auto st = base::UpdateUser(*deps_.db, change); !st) return Fail(st.error());
  return MfaSetupResult{key->Secret, key->Uri, std::move(*codes)};
}

Status Manager::EnableMfa(base::ReqMeta& meta, std::string_view code) {
  auto user = ClaimUser(meta);
  if (!user) return Fail(user.error());
  if (user->MfaEnabled) return Fail(nerr::MfaAlreadyEnabled());
  if (user->MfaSecret.empty()) return Fail(nerr::BadMfaCode());
  if (!code_failures_.Allowed(user->Id)) return Fail(nerr::BadMfaToken());
  auto ok = AcceptTotp(*user, code);
  if (!ok) return Fail(ok.error());
  if (!*ok) return FailedCode(user->Id);
  return base::EnableMfa(*deps_.db, user->Id, user->MfaSecret, user->MfaBackupCodes);
}

namespace {
// The password confirmation of the factor's changes, under the sign-in limit.
Status ConfirmPassword(WindowLimiter& failures, const base::User& user, std::string_view password) {
  std::string key = common::AsciiLower(user.Email);
  if (!failures.Allowed(key) || !CheckPassword(password, user.Password)) {
    failures.Record(key);
    return Fail(nerr::BadPassword());
  }
  return Ok();
}
}  // namespace

Status Manager::DisableMfa(base::ReqMeta& meta, std::string_view password) {
  auto user = ClaimUser(meta);
  if (!user) return Fail(user.error());
  if (!user->MfaEnabled) return Fail(nerr::MfaNotEnabled());
  if (auto st = ConfirmPassword(password_failures_, *user, password); !st) return st;
  return base::DisableMfa(*deps_.db, user->Id);
}

Result<std::string> Manager::MfaQrCode(base::ReqMeta& meta, std::string_view password, std::string_view device_name) {
  auto user = ClaimUser(meta);
  if (!user) return Fail(user.error());
  if (!user->MfaEnabled) return Fail(nerr::MfaNotEnabled());
  if (auto st = ConfirmPassword(password_failures_, *user, password); !st) return Fail(st.error());
  auto devices = AddMfaDevice(user->MfaDevices, device_name, Rfc3339(deps_.signer->Now(), false));
  if (!devices) return Fail(Wrapped(devices.error()));
  if (auto st = base::UpdateMfaDevices(*deps_.db, user->Id, *devices); !st) return Fail(st.error());
  std::string secret = base::DecryptSecret(user->MfaSecret, deps_.ring ? deps_.ring : base::GlobalCrypto());
  return DeviceKeyUri(user->Email, Issuer(), secret);
}

Result<std::vector<MfaDevice>> Manager::MfaDeviceList(base::ReqMeta& meta) {
  auto user = ClaimUser(meta);
  if (!user) return Fail(user.error());
  auto list = ParseMfaDevices(user->MfaDevices);
  if (user->MfaEnabled && list.empty() && user->MfaDevices.empty()) {
    list.push_back(MfaDevice{"default", "Authenticator", Rfc3339(user->UpdatedAt, true)});
    (void)base::UpdateMfaDevices(*deps_.db, user->Id, DevicesJson(list));
  }
  return list;
}

Result<bool> Manager::MfaDeleteDevice(base::ReqMeta& meta, std::string_view device_id, std::string_view password) {
  auto user = ClaimUser(meta);
  if (!user) return Fail(user.error());
  if (!user->MfaEnabled) return Fail(nerr::MfaNotEnabled());
  auto rest = RemoveMfaDevice(user->MfaDevices, device_id);
  if (!rest) return Fail(rest.error());
  if (!ParseMfaDevices(*rest).empty()) {
    if (auto st = base::UpdateMfaDevices(*deps_.db, user->Id, *rest); !st) return Fail(st.error());
    return false;
  }
  // Removing the last device turns the factor off: it needs the password
  // as DisableMfa does.
  if (auto st = ConfirmPassword(password_failures_, *user, password); !st) return Fail(st.error());
  if (auto st = base::DisableMfa(*deps_.db, user->Id); !st) return Fail(st.error());
  return true;
}

Status Manager::MfaRenameDevice(base::ReqMeta& meta, std::string_view device_id, std::string_view name) {
  auto user = ClaimUser(meta);
  if (!user) return Fail(user.error());
  if (!user->MfaEnabled) return Fail(nerr::MfaNotEnabled());
  auto renamed = RenameMfaDevice(user->MfaDevices, device_id, name);
  if (!renamed) return Fail(renamed.error());
  return base::UpdateMfaDevices(*deps_.db, user->Id, *renamed);
}

Result<Session> Manager::VerifyMfa(base::ReqMeta& meta, std::string_view mfa_token, std::string_view code) {
  auto uid = ValidateMfaToken(meta, mfa_token);
  if (!uid) return Fail(uid.error());
  auto user = base::GetUserById(*deps_.db, *uid);
  if (!user) return Fail(user.error());
  if (!user->MfaEnabled) return Fail(nerr::MfaNotEnabled());
  if (!code_failures_.Allowed(user->Id)) return Fail(nerr::BadMfaToken());
  auto totp = AcceptTotp(*user, code);
  if (!totp) return Fail(totp.error());
  if (!*totp) {
    auto backup = ValidateBackupCode(user->MfaBackupCodes, code);
    if (!backup) return Fail(backup.error());
    if (!backup->matched) return Fail(FailedCode(user->Id).error());
    // Compare-and-set on the list read: of two requests with the same code
    // only one changes it.
    auto r = deps_.db->GetDBRaw().Exec(
        "UPDATE users SET mfa_backup_codes = ? WHERE id = ? AND mfa_backup_codes = ? AND deleted_at IS NULL",
        backup->remaining, user->Id, user->MfaBackupCodes);
    if (!r) return Fail(nerr::DbError(r.error()));
    if (r->Affected() != 1) return Fail(FailedCode(user->Id).error());
  }
  return OpenSession(meta, user->Id);
}

}  // namespace nurv::auth
