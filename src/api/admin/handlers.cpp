#include "api/admin/handlers.h"

#include <spdlog/spdlog.h>

#include <optional>
#include <string>

#include "api/admin/session.h"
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
// The text an operator reads for a failure.
std::string Message(const Error& e) { return e.PublicMsg().empty() ? e.Text() : e.PublicMsg(); }

// A console route: no user token, real statuses, behind the console's guard;
// an unreadable body is 400 with the reader's text.
template <class B>
B Console(B b, const std::shared_ptr<ConsoleAuth>& auth) {
  return std::move(b.NoToken().Own().Use(Auth(auth)).OwnRefusal(
      [](http::Context& ctx, util::FrameStep, const Error& e) {
        const Error& why = e.Cause() ? *e.Cause() : e;
        ctx.WriteJson(400, ErrorBody(Message(why)));
      }));
}

size_t CodePoints(std::string_view s) {
  size_t n = 0;
  for (unsigned char ch : s) n += (ch & 0xC0) != 0x80;
  return n;
}

// The console's password rule; the message when it fails.
std::optional<std::string> PasswordProblem(std::string_view password) {
  if (CodePoints(password) < 8) return "the password needs at least 8 characters";
  return std::nullopt;
}

void RegisterUserRoutes(util::Routes& routes, const std::shared_ptr<ConsoleAuth>& auth,
                        const std::shared_ptr<base::NurvDB>& db) {
  Console(routes.GET<util::NoBody, util::OwnAnswerResp>("/v1/nurv/admin/users", "List all users"), auth)
      .Handle([db](util::Call& c, const util::NoBody&, util::OwnAnswerResp&) -> Status {
        auto users = base::AdminListUsers(*db);
        if (!users) return Refuse(c.http, 500, Message(users.error()));
        return Answer(c.http, *users);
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
            return Refuse(c.http, 500, Message(st.error()));
          }
        }
        if (!req.Password.empty()) {
          if (auto p = PasswordProblem(req.Password)) return Refuse(c.http, 400, *p);
          auto hash = nurv::auth::HashPassword(req.Password);
          if (!hash) return Refuse(c.http, 400, Message(hash.error()));
          if (auto st = base::SetUserPassword(*db, user->Id, *hash, /*must_change=*/true); !st) {
            return Refuse(c.http, 500, Message(st.error()));
          }
        }
        return Answer(c.http, IdData{user->Id});
      });
  Console(routes.DELETE<util::NoBody, util::OwnAnswerResp>("/v1/nurv/admin/users/:id", "Delete a user"), auth)
      .Handle([db](util::Call& c, const util::NoBody&, util::OwnAnswerResp&) -> Status {
        const std::string id = c.Param("id");
        if (auto st = base::AdminDeleteUser(*db, id); !st) return Refuse(c.http, 500, Message(st.error()));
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
  if (!entries.ConfigEntry || entries.ConfigEntry->GetBool("mode.demo")) return;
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
  if (entries.NurvDb) RegisterUserRoutes(routes, auth, entries.NurvDb);
}

}  // namespace nurv::api::admin
