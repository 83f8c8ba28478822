#include "api/admin/users.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cctype>
#include <memory>

#include "auth/password.h"
#include "base/contract/domain_api.h"
#include "base/core/req_meta.h"
#include "base/core/smtp.h"
#include "base/db/nurv_db.h"
#include "base/db/nurvdb_users.h"
#include "bill/domain.h"
#include "common/round.h"

namespace nurv::api::admin {

namespace {

bool IsAtext(unsigned char ch) {
  if (std::isalnum(ch)) return true;
  return std::string_view("!#$%&'*+-/=?^_`{|}~").find(static_cast<char>(ch)) != std::string_view::npos;
}

// Atoms joined by single dots, no dot at either end.
bool IsDotAtom(std::string_view s) {
  if (s.empty() || s.front() == '.' || s.back() == '.') return false;
  char prev = 0;
  for (char ch : s) {
    if (ch == '.' ? prev == '.' : !IsAtext(static_cast<unsigned char>(ch))) return false;
    prev = ch;
  }
  return true;
}

size_t CodePoints(std::string_view s) {
  size_t n = 0;
  for (unsigned char ch : s) n += (ch & 0xC0) != 0x80;
  return n;
}

}  // namespace

std::string OperatorText(const Error& e) { return e.PublicMsg().empty() ? e.Text() : e.PublicMsg(); }

bool IsMailAddress(std::string_view text) {
  size_t at = text.rfind('@');
  if (at == std::string_view::npos) return false;
  return IsDotAtom(text.substr(0, at)) && IsDotAtom(text.substr(at + 1));
}

std::string NormaliseEmail(std::string_view email) {
  std::string out(common::TrimAsciiSpace(email));
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char ch) { return std::tolower(ch); });
  return out;
}

std::string PasswordProblem(std::string_view password) {
  return CodePoints(password) < 8 ? "the password needs at least 8 characters" : "";
}

NewUserResult NewUser(base::NurvDB& db, std::string_view email, std::string_view password,
                      std::string_view language) {
  NewUserResult r;
  const std::string normal = NormaliseEmail(email);
  if (!IsMailAddress(normal)) return {400, "enter a valid email", {}};
  if (auto p = PasswordProblem(password); !p.empty()) return {400, p, {}};
  if (base::GetUserByEmail(db, normal)) return {409, normal + " already has an account", {}};
  auto hash = auth::HashPassword(password);
  if (!hash) return {400, OperatorText(hash.error()), {}};
  base::User& u = r.user;
  u.Email = normal;
  u.IsEmailVerified = true;
  u.Password = std::move(*hash);
  u.Language = language == "zh" ? "zh" : "en";
  u.Currency = u.Language == "zh" ? "CNY" : "USD";
  u.SignUpMethod = "admin";
  u.MustChangePassword = true;
  u.CurrencyOverride = {"[]"};
  if (auto st = base::CreateUser(db, u); !st) return {500, OperatorText(st.error()), {}};

  base::ReqMeta meta;
  meta.Claim.emplace();
  meta.Claim->UserId = u.Id;
  meta.Claim->Email = u.Email;
  meta.User = std::make_shared<const base::User>(u);
  base::CreateDomainReq req;
  req.Name = "Default";
  req.Desc = "Created by system";
  if (auto d = bill::CreateDomain(db, meta, req); !d) {
    spdlog::warn("default domain for a new user email={} error={}", u.Email, d.error().Text());
  }
  return r;
}

Status MailAccount(const base::SMTP& smtp, const base::User& user, std::string_view password,
                   std::string_view dash_url) {
  const std::string url = common::EscapeHtml(smtp.DashURL.empty() ? dash_url : smtp.DashURL);
  const std::string email = common::EscapeHtml(user.Email);
  const std::string pw = common::EscapeHtml(password);
  const bool zh = user.Language == "zh";
  const std::string subject = zh ? "你的 Nurv 账号" : "Your Nurv account";
  std::string html;
  if (zh) {
    html = "<p>管理员为你在 Nurv（公司的云成本看板）上创建了账号。</p><p>登录地址：<a href=\"" + url + "\">" + url +
           "</a><br>邮箱：" + email + "<br>初始密码：<code>" + pw +
           "</code></p><p>这是临时密码，第一次登录时需要设置你自己的密码。</p>";
  } else {
    html = "<p>An account was created for you on Nurv, your company's cloud cost dashboard.</p><p>Sign in: <a href=\"" +
           url + "\">" + url + "</a><br>Email: " + email + "<br>Initial password: <code>" + pw +
           "</code></p><p>This password is temporary: you'll set your own the first time you sign in.</p>";
  }
  return smtp.Send({user.Email}, subject, html);
}

}  // namespace nurv::api::admin
