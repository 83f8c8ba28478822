// Creating users from the administrator console: one address checked and
// normalised, the user stored with a pending password change and given its
// first domain, and the welcome mail with the initial password.
#pragma once

#include <string>
#include <string_view>

#include "base/core/user.h"
#include "error/error.h"

namespace nurv::base {
class NurvDB;
struct SMTP;
}  // namespace nurv::base

namespace nurv::api::admin {

// Whether the text is one bare e-mail address (local part "@" domain, each a
// run of RFC 5322 atoms joined by single dots). Display names, comments,
// quoted parts and address lists are refused.
bool IsMailAddress(std::string_view text);

// The text an operator reads for a failure.
std::string OperatorText(const Error& e);

// Trimmed and lower-cased.
std::string NormaliseEmail(std::string_view email);

// The console's password rule; empty when the password passes.
std::string PasswordProblem(std::string_view password);

struct NewUserResult {
  int status = 200;     // 200, or 400, 409, 500
  std::string message;  // the refusal's text
  base::User user;
};

// Creates the user with the initial password (language "zh" or else "en").
NewUserResult NewUser(base::NurvDB& db, std::string_view email, std::string_view password, std::string_view language);

// Sends the welcome mail with the initial password; the send's error.
Status MailAccount(const base::SMTP& smtp, const base::User& user, std::string_view password,
                   std::string_view dash_url);

}  // namespace nurv::api::admin
