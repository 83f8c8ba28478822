// The confirmation and password-reset mails in English and Chinese: four
// mails built into the program over one HTML layout, their subjects and links.
//
// Every value is escaped for its place in the HTML (all values sit in element
// text or in a quoted attribute, where the same escaping is safe), and every
// value put into a link is percent-escaped.
//
// Thread safety: stateless; safe from any thread.
#pragma once

#include <string>
#include <string_view>

#include "error/error.h"

namespace nurv::auth {

enum class MailKind { kConfirm, kReset };

struct RenderedMail {
  std::string Subject;
  std::string Html;
};

// Chinese when `language` is exactly "zh", English otherwise.
RenderedMail RenderMail(MailKind kind, std::string_view language, std::string_view url, std::string_view username,
                        std::string_view email);

std::string ConfirmLink(std::string_view dash_url, std::string_view token);
std::string ResetLink(std::string_view dash_url, std::string_view token, std::string_view user_id,
                      std::string_view username);

// A console address from a client: http or https with a host and without
// user info, query or fragment; 1000 otherwise. A trailing "/" is dropped.
Result<std::string> CheckClientDashUrl(std::string_view url);

std::string HtmlEscape(std::string_view s);
std::string QueryEscape(std::string_view s);

}  // namespace nurv::auth
