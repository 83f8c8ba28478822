#include "error/nerr.h"

#include <memory>
#include <string>

namespace nurv::nerr {

namespace {
std::shared_ptr<const Error> Share(const Error& e) { return std::make_shared<const Error>(e); }

// Skips this helper and the public constructor that called it.
#define NURV_CODED(code, msg, loggable, cause) Error::Coded(code, std::string(msg), loggable, cause, 1)
}  // namespace

__attribute__((noinline)) Error New(std::string text) {
  auto cause = Share(Error::Plain(text));
  return NURV_CODED(1006, std::move(text), true, std::move(cause));
}

__attribute__((noinline)) Error Wrap(const Error& err) {
  if (err.IsCoded()) return err;
  return NURV_CODED(1006, kSysErrorMsg, true, Share(err));
}

__attribute__((noinline)) std::optional<Error> Wrap(const std::optional<Error>& err) {
  if (!err) return std::nullopt;
  if (err->IsCoded()) return *err;
  return NURV_CODED(1006, kSysErrorMsg, true, Share(*err));
}

__attribute__((noinline)) Error Wrap(const std::exception& e) {
  return NURV_CODED(1006, kSysErrorMsg, true, Share(Error::Plain(e.what())));
}

__attribute__((noinline)) Error BadRequest() { return NURV_CODED(1000, "Bad request", false, nullptr); }
__attribute__((noinline)) Error BadRequest(const Error& cause) {
  return NURV_CODED(1000, "Bad request", false, Share(cause));
}
__attribute__((noinline)) Error BadRequest(const Error& cause, const Error&) {
  return NURV_CODED(1000, "Bad request", false, Share(cause));
}
__attribute__((noinline)) Error BadRequest(const Error& cause, const Error&, const Error&) {
  return NURV_CODED(1000, "Bad request", false, Share(cause));
}
__attribute__((noinline)) Error DbError(const Error& cause) {
  return NURV_CODED(1003, kUnexpectedMsg, true, Share(cause));
}
__attribute__((noinline)) Error IoError(const Error& cause) {
  return NURV_CODED(1004, kUnexpectedMsg, true, Share(cause));
}
__attribute__((noinline)) Error SysError() { return NURV_CODED(1006, kSysErrorMsg, true, nullptr); }
__attribute__((noinline)) Error SysError(const Error& cause) {
  return NURV_CODED(1006, kSysErrorMsg, true, Share(cause));
}
__attribute__((noinline)) Error SysError(const Error& cause, const Error&) {
  return NURV_CODED(1006, kSysErrorMsg, true, Share(cause));
}
__attribute__((noinline)) Error SysError(const Error& cause, const Error&, const Error&) {
  return NURV_CODED(1006, kSysErrorMsg, true, Share(cause));
}
__attribute__((noinline)) Error BadGranularity() {
  return NURV_CODED(1007, "Bad granularity, only monthly, daily are allowed", true,
                    Share(Error::Plain("Req validation error")));
}

__attribute__((noinline)) Error BadGroupBy(std::span<const std::string> allowed) {
  std::string joined;
  for (size_t i = 0; i < allowed.size(); ++i) {
    if (i) joined += ',';
    joined += allowed[i];
  }
  return NURV_CODED(6000, "Bad group by value, only [" + joined + "] are allowed", false, nullptr);
}

#define NURV_SIMPLE(name, code, msg, loggable) \
  __attribute__((noinline)) Error name() { return NURV_CODED(code, msg, loggable, nullptr); }

NURV_SIMPLE(BadTime, 1002, "Bad time parameters", false)
NURV_SIMPLE(MissingJwt, 2000, "Unauthorized, missing JWT token", false)
NURV_SIMPLE(BadUser, 2001, "User not found", false)
NURV_SIMPLE(ConflictUser, 2002, "User already registered with email", false)
NURV_SIMPLE(BadPassword, 2003, "Bad password", false)
NURV_SIMPLE(BadJwtToken, 2004, "Invalid JWT token", false)
NURV_SIMPLE(ExpiredJwtToken, 2005, "Expired JWT token", false)
NURV_SIMPLE(BadProvider, 2006, "Unsupported provider type", false)
NURV_SIMPLE(UnverifiedEmail, 2007, "Email address isn't verified", false)
NURV_SIMPLE(BadMfaCode, 2010, "Invalid MFA code", false)
NURV_SIMPLE(BadMfaToken, 2011, "Invalid or expired MFA token", false)
NURV_SIMPLE(MfaNotEnabled, 2012, "MFA is not enabled for this account", false)
NURV_SIMPLE(MfaAlreadyEnabled, 2013, "MFA is already enabled for this account", false)
NURV_SIMPLE(UserDisabled, 2014, "This account is disabled; ask your admin", false)
NURV_SIMPLE(SignupClosed, 2015, "Sign-up is closed on this Nurv; ask your admin for an account", false)
NURV_SIMPLE(SignupDomainNotAllowed, 2016,
            "Sign-up on this Nurv is limited to some email domains; use your work email or ask your admin",
            false)
NURV_SIMPLE(PasswordChangeRequired, 2017, "Set your own password first", false)
NURV_SIMPLE(BadAccountId, 3000, "Bad account id", false)
NURV_SIMPLE(BadAccessKey, 3001, "Invalid access key", true)
NURV_SIMPLE(BadSecretKey, 3002, "Invalid secret key", true)
NURV_SIMPLE(BadAccount, 3003, "Account does not exist", false)
NURV_SIMPLE(BadCredential, 3004, "Invalid credential", true)
NURV_SIMPLE(BadUnit, 4000, "Unit not found", false)
NURV_SIMPLE(BadUnitName, 4001, "Invalid unit name", false)
NURV_SIMPLE(BadDomain, 4002, "Domain not found", false)
NURV_SIMPLE(BadRuleset, 4003, "Ruleset not found", false)
NURV_SIMPLE(ConflictDomain, 4004, "Domain exist", false)
NURV_SIMPLE(BadDomainId, 4006, "Bad domain id", false)
NURV_SIMPLE(DupUnitName, 4007, "Duplicated unit name", false)
NURV_SIMPLE(BillingNotSupported, 5000, "Billing not supported", false)
NURV_SIMPLE(ResourceNotSupported, 5003, "Resource not supported", false)
NURV_SIMPLE(DiscountNotSupported, 5004, "Discount not supported", false)
NURV_SIMPLE(BadDiscount, 8000, "Discount does not exist.", false)
NURV_SIMPLE(BadDiscountId, 8001, "Invalid discount id.", false)
NURV_SIMPLE(BadJob, 10000, "Job not found", false)
NURV_SIMPLE(BadRbacUser, 12000, "Rbac user not found", false)
NURV_SIMPLE(BadRbacUserAccess, 12001, "Rbac user access not found", false)
NURV_SIMPLE(BadRbacTeam, 12002, "Rbac team not found", false)
NURV_SIMPLE(BadRbacTeamAccess, 12003, "Rbac team access not found", false)
NURV_SIMPLE(BadRbacAccess, 12004, "Rbac access not found", false)
NURV_SIMPLE(CannotAddSelfAsRbacUser, 12005, "You cannot add yourself as a rbac user", false)
NURV_SIMPLE(RbacUserAlreadyExists, 12006, "This user is already added as your rbac user", false)

}  // namespace nurv::nerr
