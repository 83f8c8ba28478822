#include "api/user/handlers.h"

#include <cstdlib>

#include "api/util/route.h"
#include "base/core/smtp.h"
#include "base/db/nurv_db.h"
#include "global/entries.h"
#include "platform/boot/config_entry.h"
#include "user/manager.h"

namespace nurv::api::user {

using util::NoBody;

void RegisterHandlers(const global::NurvEntries& entries, http::Router& router) {
  // Without the database or the configuration no route could work.
  if (!entries.NurvDb || !entries.ConfigEntry) return;
  auto mgr = std::make_shared<nurv::user::Manager>(entries.NurvDb, entries.ConfigEntry);
  auto db = entries.NurvDb;
  auto config = entries.ConfigEntry;
  auto ring = entries.CryptoEntry;
  util::Routes routes(router, util::RouteEnv::From(entries), "user");

  routes.GET<NoBody, base::GetUserResp>("/v1/nurv/user", "The signed-in user")
      .Handle([mgr](base::ReqMeta& m, const NoBody&, base::GetUserResp& resp) -> Status {
        auto u = mgr->GetUserById(m);
        if (!u) return Fail(u.error());
        resp.Data.User = std::move(*u);
        return Ok();
      });

  routes.DELETE<NoBody, base::DeleteUserResp>("/v1/nurv/user",
                                              "Delete the signed-in user with their accounts, domains and shares")
      .Guarded()
      .Handle([mgr](base::ReqMeta& m, const NoBody&, base::DeleteUserResp& resp) -> Status {
        if (auto st = mgr->DeleteUser(m); !st) return st;
        resp.Data.Success = true;
        resp.Data.UserId = m.Claim ? m.Claim->UserId : std::string();
        return Ok();
      });

  routes.POST<base::UpdateUserReq, base::UpdateUserResp>(
            "/v1/nurv/user", "Change the profile; a new e-mail address needs the current password")
      .Guarded()
      .Handle([mgr](base::ReqMeta& m, const base::UpdateUserReq& req, base::UpdateUserResp& resp) -> Status {
        auto u = mgr->UpdateUser(m, req);
        if (!u) return Fail(u.error());
        resp.Data.User = std::move(*u);
        return Ok();
      });

  routes.POST<base::UpdateUserPasswordReq, base::UpdateUserPasswordResp>("/v1/nurv/user/password",
                                                                         "Change the password")
      .Guarded()
      .Handle([mgr](base::ReqMeta& m, const base::UpdateUserPasswordReq& req, base::UpdateUserPasswordResp& resp)
                  -> Status {
        if (auto st = mgr->UpdateUserPassword(m, req); !st) return st;
        resp.Data.Success = true;
        return Ok();
      });

  routes.GET<NoBody, base::GetSiteInfoResp>("/v1/nurv/site-info", "What the sign-in page needs to know")
      .NoToken()
      .Handle([db, config, ring](base::ReqMeta&, const NoBody&, base::GetSiteInfoResp& resp) -> Status {
        auto& d = resp.Data;
        d.IsEnterprise = config->GetBool("enterprise.enabled");
        d.Domain = config->GetString("domain");
        d.Version = config->GetString("version");
        if (d.Version.empty()) d.Version = "local";
        const char* tz = std::getenv("TZ");
        d.TimeZone = tz ? tz : "";
        if (!config->GetBool("mode.demo")) {
          auto open = db->GetSetting("signup_open");
          d.SignupOpen = open && open->Value == "true";
        }
        auto smtp = base::SmtpConfigFrom(*config);
        d.MailEnabled = base::SystemSMTP(db.get(), &smtp, ring ? ring.get() : base::GlobalCrypto()).has_value();
        return Ok();
      });
}

}  // namespace nurv::api::user
