#include "auth/mail.h"

#include <functional>

#include <boost/url/encode.hpp>
#include <boost/url/parse.hpp>
#include <boost/url/rfc/unreserved_chars.hpp>

#include "common/round.h"
#include "error/nerr.h"

namespace nurv::auth {

namespace {

// One layout for the four mails; {{…}} marks where the texts of a mail and
// language go. The texts are ours and go in as they stand; the user's
// values ({{URL}}, {{USERNAME}}, {{EMAIL}}) are escaped.
constexpr std::string_view kLayout = R"(<!DOCTYPE html><html><head><meta charset="utf-8"><meta name="viewport" content="width=device-width"></head>
<body style="margin:0;background:#f3f4f6;font-family:-apple-system,Segoe UI,{{FONTS}}Helvetica,Arial,sans-serif">
<div style="display:none;max-height:0;overflow:hidden">{{PREHEADER}}</div>
<div style="width:520px;margin:40px auto;background:#fff;border-radius:12px;overflow:hidden">
<div style="height:4px;background:#f97316"></div>
<div style="padding:32px">
<div style="font-size:20px;font-weight:700">nurv</div>
<h1 style="font-size:22px">{{HEADING}}</h1>
<p>{{WHY}}</p>
<div style="background:#f9fafb;border-radius:8px;padding:12px">{{BOX}}</div>
<p><a href="{{URL}}" style="display:inline-block;background:#111827;color:#fff;padding:12px 24px;border-radius:8px;text-decoration:none">{{BUTTON}}</a></p>
<p style="color:#6b7280;font-size:13px">{{NOTE}}</p>
<hr style="border:none;border-top:1px solid #e5e7eb">
<p style="color:#6b7280;font-size:13px">{{HELP}}</p>
</div></div>
<p style="text-align:center;color:#9ca3af;font-size:12px">{{FOOTER}}</p>
</body></html>)";

struct MailTexts {
  std::string_view subject, fonts, preheader, heading, why, box, button, note, help, footer;
};

constexpr MailTexts kConfirmEn{"Please verify your email",
                               "",
                               "Confirm your email address to finish signing up.",
                               "Verify your email",
                               "You signed up for nurv with this address. Confirm it to finish.",
                               "{{EMAIL}}",
                               "Verify email",
                               "This link expires in 24 hours. If you did not sign up, you can ignore this mail.",
                               "Need help? Write to support@nurv.local.",
                               "nurv cost management"};
constexpr MailTexts kConfirmZh{"验证您的邮箱地址",
                               "PingFang SC,Microsoft YaHei,",
                               "请验证您的邮箱地址以完成注册。",
                               "验证您的邮箱",
                               "您使用此地址注册了 nurv，请验证以完成注册。",
                               "{{EMAIL}}",
                               "验证邮箱",
                               "此链接 24 小时内有效。如果您没有注册，请忽略此邮件。",
                               "需要帮助？请联系 support@nurv.local。",
                               "nurv 成本管理"};
constexpr MailTexts kResetEn{"Please reset your password",
                             "",
                             "Reset the password of your nurv account.",
                             "Reset your password",
                             "Someone asked to reset the password of this account.",
                             "<div>{{USERNAME}}</div><div>{{EMAIL}}</div>",
                             "Reset password",
                             "This link expires in 24 hours. If you did not ask for it, you can ignore this mail.",
                             "Need help? Write to support@nurv.local.",
                             "nurv cost management"};
constexpr MailTexts kResetZh{"重置您的密码",
                             "PingFang SC,Microsoft YaHei,",
                             "重置您的 nurv 账户密码。",
                             "重置您的密码",
                             "有人请求重置此账户的密码。",
                             "<div>{{USERNAME}}</div><div>{{EMAIL}}</div>",
                             "重置密码",
                             "此链接 24 小时内有效。如果不是您本人操作，请忽略此邮件。",
                             "需要帮助？请联系 support@nurv.local。",
                             "nurv 成本管理"};

// Replaces each {{NAME}} by what `value` gives for it.
std::string Fill(std::string_view tpl, const std::function<std::string(std::string_view)>& value) {
  std::string out;
  size_t i = 0;
  while (i < tpl.size()) {
    size_t open = tpl.find("{{", i);
    if (open == std::string_view::npos) {
      out.append(tpl.substr(i));
      break;
    }
    out.append(tpl.substr(i, open - i));
    size_t close = tpl.find("}}", open);
    out += value(tpl.substr(open + 2, close - open - 2));
    i = close + 2;
  }
  return out;
}

std::string Render(const MailTexts& t, std::string_view url, std::string_view username, std::string_view email) {
  auto user_value = [&](std::string_view name) -> std::string {
    if (name == "URL") return HtmlEscape(url);
    if (name == "USERNAME") return HtmlEscape(username);
    if (name == "EMAIL") return HtmlEscape(email);
    return {};
  };
  return Fill(kLayout, [&](std::string_view name) -> std::string {
    if (name == "FONTS") return std::string(t.fonts);
    if (name == "PREHEADER") return std::string(t.preheader);
    if (name == "HEADING") return std::string(t.heading);
    if (name == "WHY") return std::string(t.why);
    if (name == "BOX") return Fill(t.box, user_value);
    if (name == "BUTTON") return std::string(t.button);
    if (name == "NOTE") return std::string(t.note);
    if (name == "HELP") return std::string(t.help);
    if (name == "FOOTER") return std::string(t.footer);
    return user_value(name);
  });
}

}  // namespace

std::string HtmlEscape(std::string_view s) { return common::EscapeHtml(s); }

std::string QueryEscape(std::string_view s) {
  boost::urls::encoding_opts opts;
  opts.space_as_plus = true;
  return boost::urls::encode(s, boost::urls::unreserved_chars, opts);
}

RenderedMail RenderMail(MailKind kind, std::string_view language, std::string_view url, std::string_view username,
                        std::string_view email) {
  bool zh = language == "zh";
  const MailTexts& t = kind == MailKind::kConfirm ? (zh ? kConfirmZh : kConfirmEn) : (zh ? kResetZh : kResetEn);
  return {std::string(t.subject), Render(t, url, username, email)};
}

std::string ConfirmLink(std::string_view dash_url, std::string_view token) {
  return std::string(dash_url) + "/confirm-email?token=" + QueryEscape(token);
}

std::string ResetLink(std::string_view dash_url, std::string_view token, std::string_view user_id,
                      std::string_view username) {
  return std::string(dash_url) + "/reset-password?token=" + QueryEscape(token) + "&userid=" + QueryEscape(user_id) +
         "&username=" + QueryEscape(username);
}

Result<std::string> CheckClientDashUrl(std::string_view url) {
  auto bad = [&](std::string why) { return Fail(nerr::BadRequest(Error::Plain("dashUrl: " + why))); };
  auto u = boost::urls::parse_absolute_uri(url);
  if (!u) return bad("not an absolute address");
  std::string scheme(u->scheme());
  if (scheme != "http" && scheme != "https") return bad("only http and https");
  if (!u->has_authority() || u->host().empty()) return bad("no host");
  if (u->has_userinfo()) return bad("user info is not allowed");
  if (u->has_query() || u->has_fragment()) return bad("query and fragment are not allowed");
  std::string out(url);
  while (!out.empty() && out.back() == '/') out.pop_back();
  return out;
}

}  // namespace nurv::auth
