// The coded error constructors. Each captures the stack at its call.
#pragma once

#include <exception>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "error/error.h"

namespace nurv::nerr {

// Public messages used by more than one constructor.
inline constexpr std::string_view kSysErrorMsg = "System error, please contact nurv-dev for help";
inline constexpr std::string_view kUnexpectedMsg =
    "Unexpected error occurred, please contact nurv-dev for help.";

// Code 1006 with `text` as public message and a plain error of the same text as cause.
Error New(std::string text);

// A coded error is returned unchanged; any other error becomes SysError with
// it as cause. No error at all stays no error.
Error Wrap(const Error& err);
std::optional<Error> Wrap(const std::optional<Error>& err);
// A caught exception becomes SysError with its what() as a plain cause.
Error Wrap(const std::exception& e);

Error BadRequest();
Error BadRequest(const Error& cause);
// Causes after the first are dropped.
Error BadRequest(const Error& cause, const Error& second);
Error BadRequest(const Error& cause, const Error& second, const Error& third);
Error BadTime();
Error DbError(const Error& cause);
Error IoError(const Error& cause);
Error SysError();
Error SysError(const Error& cause);
// Causes after the first are dropped.
Error SysError(const Error& cause, const Error& second);
Error SysError(const Error& cause, const Error& second, const Error& third);
Error BadGranularity();
Error MissingJwt();
Error BadUser();
Error ConflictUser();
Error BadPassword();
Error BadJwtToken();
Error ExpiredJwtToken();
Error BadProvider();
Error UnverifiedEmail();
Error BadMfaCode();
Error BadMfaToken();
Error MfaNotEnabled();
Error MfaAlreadyEnabled();
Error UserDisabled();
Error SignupClosed();
Error SignupDomainNotAllowed();
Error PasswordChangeRequired();
Error BadAccountId();
Error BadAccessKey();
Error BadSecretKey();
Error BadAccount();
Error BadCredential();
Error BadUnit();
Error BadUnitName();
Error BadDomain();
Error BadRuleset();
Error ConflictDomain();
Error BadDomainId();
Error DupUnitName();
Error BillingNotSupported();
Error ResourceNotSupported();
Error DiscountNotSupported();
Error BadGroupBy(std::span<const std::string> allowed);
Error BadDiscount();
Error BadDiscountId();
Error BadJob();
Error BadRbacUser();
Error BadRbacUserAccess();
Error BadRbacTeam();
Error BadRbacTeamAccess();
Error BadRbacAccess();
Error CannotAddSelfAsRbacUser();
Error RbacUserAlreadyExists();

}  // namespace nurv::nerr
