#include "api/admin/handlers.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "api/admin/session.h"
#include "api/admin/settings.h"
#include "api/admin/users.h"
#include "base/core/smtp.h"
#include "api/util/route.h"
#include "auth/password.h"
#include "base/db/nurv_db.h"
#include "base/db/nurvdb_admin.h"
#include "base/db/nurvdb_users.h"
#include "common/record.h"
#include "common/zoned_time.h"
#include "global/entries.h"
#include "http/context.h"
#include "platform/boot/config_entry.h"

namespace nurv::api::admin {

using util::ErrorBody;

namespace {

struct LoginReq {
  std::string Password;
  static void Describe(common::RecordBuilder<LoginReq>& b) { NURV_FIELD(b, Password, "password"); }
};

struct LoginData {
  std::string Token;
  std::string ExpiresAt;
  static void Describe(common::RecordBuilder<LoginData>& b) {
    NURV_FIELD(b, Token, "token");
    NURV_FIELD(b, ExpiresAt, "expiresAt");
  }
};

struct LoginResp {
  LoginData Data;
  static void Describe(common::RecordBuilder<LoginResp>& b) { NURV_FIELD(b, Data, "data"); }
};

struct UpdateUserReq {
  std::optional<bool> Disabled;  // absent: unchanged
  std::string Password;          // empty: unchanged
  static void Describe(common::RecordBuilder<UpdateUserReq>& b) {
    NURV_FIELD(b, Disabled, "disabled");
    NURV_FIELD(b, Password, "password");
  }
};

struct CreateUserReq {
  std::string Email;
  std::string Password;
  std::string Language;
  bool SendEmail = false;
  std::string DashUrl;
  static void Describe(common::RecordBuilder<CreateUserReq>& b) {
    NURV_FIELD(b, Email, "email");
    NURV_FIELD(b, Password, "password");
    NURV_FIELD(b, Language, "language");
    NURV_FIELD(b, SendEmail, "sendEmail");
    NURV_FIELD(b, DashUrl, "dashUrl");
  }
};

struct CreatedUser {
  std::string Id;
  std::string Email;
  bool Mailed = false;
  std::string MailError;  // left out when empty
  static void Describe(common::RecordBuilder<CreatedUser>& b) {
    NURV_FIELD(b, Id, "id");
    NURV_FIELD(b, Email, "email");
    NURV_FIELD(b, Mailed, "mailed");
    NURV_FIELD(b, MailError, "mailError").OmitEmpty();
  }
};

struct BulkCreateReq {
  std::vector<std::string> Emails;
  std::string Language;
  bool SendEmail = false;
  std::string DashUrl;
  static void Describe(common::RecordBuilder<BulkCreateReq>& b) {
    NURV_FIELD(b, Emails, "emails");
    NURV_FIELD(b, Language, "language");
    NURV_FIELD(b, SendEmail, "sendEmail");
    NURV_FIELD(b, DashUrl, "dashUrl");
  }
};

struct BulkResult {
  std::string Email;
  std::string Password;  // only for a created user whose mail was not sent
  std::string Status;    // "created", "exists", "invalid", "error"
  std::string Error;
  bool Mailed = false;
  std::string MailError;
  static void Describe(common::RecordBuilder<BulkResult>& b) {
    NURV_FIELD(b, Email, "email");
    NURV_FIELD(b, Password, "password").OmitEmpty();
    NURV_FIELD(b, Status, "status");
    NURV_FIELD(b, Error, "error").OmitEmpty();
    NURV_FIELD(b, Mailed, "mailed");
    NURV_FIELD(b, MailError, "mailError").OmitEmpty();
  }
};

constexpr size_t kMaxBulk = 500;
constexpr std::string_view kNoMailServer = "set up the mail server first (Settings)";

// The mail server as the console shows it; never its password.
struct SmtpView {
  std::string Source;  // "admin", "config" or "" for none
  std::string Host;
  int64_t Port = 0;
  std::string Username;
  std::string From;
  std::string DashUrl;
  bool HasPassword = false;
  static void Describe(common::RecordBuilder<SmtpView>& b) {
    NURV_FIELD(b, Source, "source");
    NURV_FIELD(b, Host, "host");
    NURV_FIELD(b, Port, "port");
    NURV_FIELD(b, Username, "username");
    NURV_FIELD(b, From, "from");
    NURV_FIELD(b, DashUrl, "dashUrl");
    NURV_FIELD(b, HasPassword, "hasPassword");
  }
};

struct SourceOnly {
  std::string Source;
  static void Describe(common::RecordBuilder<SourceOnly>& b) { NURV_FIELD(b, Source, "source"); }
};

struct IdData {
  std::string Id;
  static void Describe(common::RecordBuilder<IdData>& b) { NURV_FIELD(b, Id, "id"); }
};

constexpr std::string_view kEnterPassword = "enter the admin password";

// 200 {"data": value}
template <class T>
Status Answer(http::Context& ctx, const T& value) {
  ctx.WriteJson(200, "{\"data\":" + common::ToJson(value) + "}");
  return Ok();
}
Status Refuse(http::Context& ctx, int status, std::string_view message) {
  ctx.WriteJson(status, ErrorBody(message));
  return Ok();
}

// A console route: no user token, real statuses, behind the console's guard;
// an unreadable body is 400 with the reader's text.
template <class B>
B Console(B b, const std::shared_ptr<ConsoleAuth>& auth) {
  return std::move(b.NoToken().Own().Use(Auth(auth)).OwnRefusal(
      [](http::Context& ctx, util::FrameStep, const Error& e) {
        const Error& why = e.Cause() ? *e.Cause() : e;
        ctx.WriteJson(400, ErrorBody(OperatorText(why)));
      }));
}

void RegisterUserRoutes(util::Routes& routes, const std::shared_ptr<ConsoleAuth>& auth,
                        const std::shared_ptr<base::NurvDB>& db, const std::shared_ptr<const base::SmtpConfig>& smtp) {
  // The system mail server when mails are asked for; refused without one.
  auto mailer = [db, smtp](bool send) -> std::optional<base::SMTP> {
    if (!send) return std::nullopt;
    return base::SystemSMTP(db.get(), smtp.get());
  };
  Console(routes.GET<util::NoBody, util::OwnAnswerResp>("/v1/nurv/admin/users", "List all users"), auth)
      .Handle([db](util::Call& c, const util::NoBody&, util::OwnAnswerResp&) -> Status {
        auto users = base::AdminListUsers(*db);
        if (!users) return Refuse(c.http, 500, OperatorText(users.error()));
        return Answer(c.http, *users);
      });
  Console(routes.POST<CreateUserReq, util::OwnAnswerResp>("/v1/nurv/admin/users", "Create a user"), auth)
      .JsonBody()
      .Handle([db, mailer](util::Call& c, const CreateUserReq& req, util::OwnAnswerResp&) -> Status {
        auto mail = mailer(req.SendEmail);
        if (req.SendEmail && !mail) return Refuse(c.http, 400, kNoMailServer);
        auto made = NewUser(*db, req.Email, req.Password, req.Language);
        if (made.status != 200) return Refuse(c.http, made.status, made.message);
        CreatedUser out{made.user.Id, made.user.Email, false, {}};
        if (mail) {
          auto st = MailAccount(*mail, made.user, req.Password, req.DashUrl);
          out.Mailed = static_cast<bool>(st);
          if (!st) out.MailError = OperatorText(st.error());
        }
        return Answer(c.http, out);
      });
  Console(routes.POST<BulkCreateReq, util::OwnAnswerResp>("/v1/nurv/admin/users/bulk", "Create users in bulk"),
          auth)
      .JsonBody()
      .Handle([db, mailer](util::Call& c, const BulkCreateReq& req, util::OwnAnswerResp&) -> Status {
        if (req.Emails.empty() || req.Emails.size() > kMaxBulk) {
          return Refuse(c.http, 400, "give 1 to " + std::to_string(kMaxBulk) + " emails");
        }
        auto mail = mailer(req.SendEmail);
        if (req.SendEmail && !mail) return Refuse(c.http, 400, kNoMailServer);
        std::vector<BulkResult> rows;
        std::vector<std::string> seen;
        for (const auto& raw : req.Emails) {
          std::string email = NormaliseEmail(raw);
          if (email.empty() || std::find(seen.begin(), seen.end(), email) != seen.end()) continue;
          seen.push_back(email);
          BulkResult row;
          row.Email = email;
          auto password = RandomPassword();
          if (!password) {
            row.Status = "error";
            row.Error = OperatorText(password.error());
            rows.push_back(std::move(row));
            continue;
          }
          auto made = NewUser(*db, email, *password, req.Language);
          if (made.status == 200) {
            row.Status = "created";
            if (mail) {
              auto st = MailAccount(*mail, made.user, *password, req.DashUrl);
              row.Mailed = static_cast<bool>(st);
              if (!st) row.MailError = OperatorText(st.error());
            }
            if (!row.Mailed) row.Password = *password;
          } else if (made.status == 409) {
            row.Status = "exists";
          } else {
            row.Status = made.status == 400 ? "invalid" : "error";
            row.Error = made.message;
          }
          rows.push_back(std::move(row));
        }
        return Answer(c.http, rows);
      });
  Console(routes.PATCH<UpdateUserReq, util::OwnAnswerResp>("/v1/nurv/admin/users/:id", "Disable, enable or "
                                                                                        "set a temporary password"),
          auth)
      .JsonBody()
      .Handle([db](util::Call& c, const UpdateUserReq& req, util::OwnAnswerResp&) -> Status {
        auto user = base::GetUserById(*db, c.Param("id"));
        if (!user) return Refuse(c.http, 404, "no such user");
        if (req.Disabled) {
          if (auto st = base::SetUserDisabled(*db, user->Id, *req.Disabled); !st) {
            return Refuse(c.http, 500, OperatorText(st.error()));
          }
        }
        if (!req.Password.empty()) {
          if (auto p = PasswordProblem(req.Password); !p.empty()) return Refuse(c.http, 400, p);
          auto hash = nurv::auth::HashPassword(req.Password);
          if (!hash) return Refuse(c.http, 400, OperatorText(hash.error()));
          if (auto st = base::SetUserPassword(*db, user->Id, *hash, /*must_change=*/true); !st) {
            return Refuse(c.http, 500, OperatorText(st.error()));
          }
        }
        return Answer(c.http, IdData{user->Id});
      });
  Console(routes.DELETE<util::NoBody, util::OwnAnswerResp>("/v1/nurv/admin/users/:id", "Delete a user"), auth)
      .Handle([db](util::Call& c, const util::NoBody&, util::OwnAnswerResp&) -> Status {
        const std::string id = c.Param("id");
        if (auto st = base::AdminDeleteUser(*db, id); !st) return Refuse(c.http, 500, OperatorText(st.error()));
        return Answer(c.http, IdData{id});
      });
}
constexpr std::string_view kWrongPassword = "wrong password";

}  // namespace

http::Middleware Auth(std::shared_ptr<const ConsoleAuth> auth) {
  return [auth = std::move(auth)](http::Context& ctx, const http::Next& next) {
    if (!auth->ValidSession(ctx.Header(kSessionHeader))) return ctx.WriteJson(401, ErrorBody("sign in to Admin again"));
    next();
  };
}

void RegisterHandlers(const global::NurvEntries& entries, http::Router& router) {
  if (!entries.NurvDb || !entries.ConfigEntry || entries.ConfigEntry->GetBool("mode.demo")) return;
  auto auth = std::make_shared<ConsoleAuth>(entries.NurvDb, ConfiguredPassword(*entries.ConfigEntry),
                                            entries.ConfigEntry->GetString("cryptoToken"));
  if (auto st = auth->InitPassword(); !st) spdlog::error("admin password: {}", st.error().Text());

  util::Routes routes(router, util::RouteEnv::From(entries), "admin");
  // A wrong password is answered at once, without holding a worker: the
  // limit of failed sign-ins per client address is what slows guessing.
  routes.POST<LoginReq, util::OwnAnswerResp>("/v1/nurv/admin/login", "Sign in to the admin console")
      .NoToken()
      .Own()
      .JsonBody()
      .OwnRefusal([](http::Context& ctx, util::FrameStep, const Error&) {
        ctx.WriteJson(400, ErrorBody(kEnterPassword));
      })
      .Handle([auth](util::Call& c, const LoginReq& req, util::OwnAnswerResp&) -> Status {
        if (req.Password.empty()) return c.http.WriteJson(400, ErrorBody(kEnterPassword)), Ok();
        const std::string client(c.http.RemoteAddr());
        if (!auth->SignInAllowed(client)) return c.http.WriteJson(401, ErrorBody(kWrongPassword)), Ok();
        if (!auth->CheckPassword(req.Password)) {
          auth->FailedSignIn(client);
          return c.http.WriteJson(401, ErrorBody(kWrongPassword)), Ok();
        }
        auto s = auth->NewSession();
        if (!s) return c.http.WriteJson(401, ErrorBody(kWrongPassword)), Ok();
        LoginResp out;
        out.Data.Token = std::move(s->token);
        out.Data.ExpiresAt = common::ZonedTime::Unix(s->exp).Rfc3339Nano();
        c.http.WriteJson(200, common::ToJson(out));
        return Ok();
      });
  if (entries.NurvDb) {
    auto db = entries.NurvDb;
    Console(routes.GET<util::NoBody, util::OwnAnswerResp>("/v1/nurv/admin/settings", "Site settings"), auth)
        .Handle([db](util::Call& c, const util::NoBody&, util::OwnAnswerResp&) -> Status {
          auto v = ReadSettings(*db);
          if (!v) return Refuse(c.http, 500, OperatorText(v.error()));
          return Answer(c.http, *v);
        });
    Console(routes.PUT<SettingsUpdate, util::OwnAnswerResp>("/v1/nurv/admin/settings", "Change site settings"),
            auth)
        .JsonBody()
        .Handle([db](util::Call& c, const SettingsUpdate& req, util::OwnAnswerResp&) -> Status {
          if (auto refused = ApplySettings(*db, req)) return Refuse(c.http, refused->status, refused->message);
          auto v = ReadSettings(*db);
          if (!v) return Refuse(c.http, 500, OperatorText(v.error()));
          return Answer(c.http, *v);
        });
    auto smtp = std::make_shared<const base::SmtpConfig>(base::SmtpConfigFrom(*entries.ConfigEntry));
    Console(routes.GET<util::NoBody, util::OwnAnswerResp>("/v1/nurv/admin/smtp", "The mail server"), auth)
        .Handle([db, smtp](util::Call& c, const util::NoBody&, util::OwnAnswerResp&) -> Status {
          if (auto stored = base::AdminSMTP(db.get())) {
            return Answer(c.http, SmtpView{"admin", stored->Host, stored->Port, stored->Username, stored->From,
                                           stored->DashURL, !stored->Password.empty()});
          }
          if (smtp->Enabled) {
            return Answer(c.http, SmtpView{"config", smtp->Host, smtp->Port, smtp->Username, smtp->From, "",
                                           !smtp->Password.empty()});
          }
          return Answer(c.http, SourceOnly{});
        });
    RegisterUserRoutes(routes, auth, entries.NurvDb, smtp);
  }
}

}  // namespace nurv::api::admin
