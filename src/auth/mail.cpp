#include "auth/mail.h"

#include <boost/url/encode.hpp>
#include <boost/url/parse.hpp>
#include <boost/url/rfc/unreserved_chars.hpp>

#include "common/round.h"
#include "error/nerr.h"

namespace nurv::auth {

namespace {

// Placeholders: {{URL}}, {{USERNAME}}, {{EMAIL}}.
constexpr std::string_view kHead = R"(<!DOCTYPE html><html><head><meta charset="utf-8"><meta name="viewport" content="width=device-width"></head>)";

constexpr std::string_view kConfirmEn = R"(<body style="margin:0;background:#f3f4f6;font-family:-apple-system,Segoe UI,Helvetica,Arial,sans-serif">
<div style="display:none;max-height:0;overflow:hidden">Confirm your email address to finish signing up.</div>
<div style="width:520px;margin:40px auto;background:#fff;border-radius:12px;overflow:hidden">
<div style="height:4px;background:#f97316"></div>
<div style="padding:32px">
<div style="font-size:20px;font-weight:700">nurv</div>
<h1 style="font-size:22px">Verify your email</h1>
<p>You signed up for nurv with this address. Confirm it to finish.</p>
<div style="background:#f9fafb;border-radius:8px;padding:12px">{{EMAIL}}</div>
<p><a href="{{URL}}" style="display:inline-block;background:#111827;color:#fff;padding:12px 24px;border-radius:8px;text-decoration:none">Verify email</a></p>
<p style="color:#6b7280;font-size:13px">This link expires in 24 hours. If you did not sign up, you can ignore this mail.</p>
<hr style="border:none;border-top:1px solid #e5e7eb">
<p style="color:#6b7280;font-size:13px">Need help? Write to support@nurv.local.</p>
</div></div>
<p style="text-align:center;color:#9ca3af;font-size:12px">nurv cost management</p>
</body></html>)";

constexpr std::string_view kConfirmZh = R"(<body style="margin:0;background:#f3f4f6;font-family:-apple-system,Segoe UI,PingFang SC,Microsoft YaHei,Helvetica,Arial,sans-serif">
<div style="display:none;max-height:0;overflow:hidden">请验证您的邮箱地址以完成注册。</div>
<div style="width:520px;margin:40px auto;background:#fff;border-radius:12px;overflow:hidden">
<div style="height:4px;background:#f97316"></div>
<div style="padding:32px">
<div style="font-size:20px;font-weight:700">nurv</div>
<h1 style="font-size:22px">验证您的邮箱</h1>
<p>您使用此地址注册了 nurv，请验证以完成注册。</p>
<div style="background:#f9fafb;border-radius:8px;padding:12px">{{EMAIL}}</div>
<p><a href="{{URL}}" style="display:inline-block;background:#111827;color:#fff;padding:12px 24px;border-radius:8px;text-decoration:none">验证邮箱</a></p>
<p style="color:#6b7280;font-size:13px">此链接 24 小时内有效。如果您没有注册，请忽略此邮件。</p>
<hr style="border:none;border-top:1px solid #e5e7eb">
<p style="color:#6b7280;font-size:13px">需要帮助？请联系 support@nurv.local。</p>
</div></div>
<p style="text-align:center;color:#9ca3af;font-size:12px">nurv 成本管理</p>
</body></html>)";

constexpr std::string_view kResetEn = R"(<body style="margin:0;background:#f3f4f6;font-family:-apple-system,Segoe UI,Helvetica,Arial,sans-serif">
<div style="display:none;max-height:0;overflow:hidden">Reset the password of your nurv account.</div>
<div style="width:520px;margin:40px auto;background:#fff;border-radius:12px;overflow:hidden">
<div style="height:4px;background:#f97316"></div>
<div style="padding:32px">
<div style="font-size:20px;font-weight:700">nurv</div>
<h1 style="font-size:22px">Reset your password</h1>
<p>Someone asked to reset the password of this account.</p>
<div style="background:#f9fafb;border-radius:8px;padding:12px"><div>{{USERNAME}}</div><div>{{EMAIL}}</div></div>
<p><a href="{{URL}}" style="display:inline-block;background:#111827;color:#fff;padding:12px 24px;border-radius:8px;text-decoration:none">Reset password</a></p>
<p style="color:#6b7280;font-size:13px">This link expires in 24 hours. If you did not ask for it, you can ignore this mail.</p>
<hr style="border:none;border-top:1px solid #e5e7eb">
<p style="color:#6b7280;font-size:13px">Need help? Write to support@nurv.local.</p>
</div></div>
<p style="text-align:center;color:#9ca3af;font-size:12px">nurv cost management</p>
</body></html>)";

constexpr std::string_view kResetZh = R"(<body style="margin:0;background:#f3f4f6;font-family:-apple-system,Segoe UI,PingFang SC,Microsoft YaHei,Helvetica,Arial,sans-serif">
<div style="display:none;max-height:0;overflow:hidden">重置您的 nurv 账户密码。</div>
<div style="width:520px;margin:40px auto;background:#fff;border-radius:12px;overflow:hidden">
<div style="height:4px;background:#f97316"></div>
<div style="padding:32px">
<div style="font-size:20px;font-weight:700">nurv</div>
<h1 style="font-size:22px">重置您的密码</h1>
<p>有人请求重置此账户的密码。</p>
<div style="background:#f9fafb;border-radius:8px;padding:12px"><div>{{USERNAME}}</div><div>{{EMAIL}}</div></div>
<p><a href="{{URL}}" style="display:inline-block;background:#111827;color:#fff;padding:12px 24px;border-radius:8px;text-decoration:none">重置密码</a></p>
<p style="color:#6b7280;font-size:13px">此链接 24 小时内有效。如果不是您本人操作，请忽略此邮件。</p>
<hr style="border:none;border-top:1px solid #e5e7eb">
<p style="color:#6b7280;font-size:13px">需要帮助？请联系 support@nurv.local。</p>
</div></div>
<p style="text-align:center;color:#9ca3af;font-size:12px">nurv 成本管理</p>
</body></html>)";

std::string Fill(std::string_view tpl, std::string_view url, std::string_view username, std::string_view email) {
  std::string out(kHead);
  size_t i = 0;
  while (i < tpl.size()) {
    size_t open = tpl.find("{{", i);
    if (open == std::string_view::npos) {
      out.append(tpl.substr(i));
      break;
    }
    out.append(tpl.substr(i, open - i));
    size_t close = tpl.find("}}", open);
    std::string_view name = tpl.substr(open + 2, close - open - 2);
    if (name == "URL") out += HtmlEscape(url);
    else if (name == "USERNAME") out += HtmlEscape(username);
    else if (name == "EMAIL") out += HtmlEscape(email);
    i = close + 2;
  }
  return out;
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
  if (kind == MailKind::kConfirm) {
    return {zh ? "验证您的邮箱地址" : "Please verify your email", Fill(zh ? kConfirmZh : kConfirmEn, url, username, email)};
  }
  return {zh ? "重置您的密码" : "Please reset your password", Fill(zh ? kResetZh : kResetEn, url, username, email)};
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
