#include "api/admin/handlers.h"

#include <spdlog/spdlog.h>

#include "api/admin/session.h"
#include "api/util/route.h"
#include "base/db/nurv_db.h"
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

constexpr std::string_view kEnterPassword = "enter the admin password";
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
}

}  // namespace nurv::api::admin
