#include "server/routes.h"

#include "api/account/handlers.h"
#include "api/admin/handlers.h"
#include "api/auth/handlers.h"
#include "api/bill/handlers.h"
#include "api/budget/handlers.h"
#include "api/dashboard/handlers.h"
#include "api/discount/handlers.h"
#include "api/exchange/handlers.h"
#include "api/export/handlers.h"
#include "api/gateway/handlers.h"
#include "api/job/handlers.h"
#include "api/mcp/handlers.h"
#include "api/notification/handlers.h"
#include "api/pelta/handlers.h"
#include "api/rbac/handlers.h"
#include "api/reseller/handlers.h"
#include "api/resource/handlers.h"
#include "api/robotwebhook/handlers.h"
#include "api/status/handlers.h"
#include "api/user/handlers.h"
#include "global/entries.h"
#include "http/server_entry.h"

namespace nurv::server {

std::vector<std::string> RegisterRoutes(const global::NurvEntries& entries, bool demo) {
  using Register = void (*)(const global::NurvEntries&, http::Router&);
  struct Package {
    const char* name;
    Register fn;
  };
  static constexpr Package kPackages[] = {
      {"auth", api::auth::RegisterHandlers},
      {"user", api::user::RegisterHandlers},
      {"account", api::account::RegisterHandlers},
      {"bill", api::bill::RegisterHandlers},
      {"job", api::job::RegisterHandlers},
      {"resource", api::resource::RegisterHandlers},
      {"discount", api::discount::RegisterHandlers},
      {"reseller", api::reseller::RegisterHandlers},
      {"exchange", api::exchange::RegisterHandlers},
      {"pelta", api::pelta::RegisterHandlers},
      {"dashboard", api::dashboard::RegisterHandlers},
      {"budget", api::budget::RegisterHandlers},
      {"status", api::status::RegisterHandlers},
      {"notification", api::notification::RegisterHandlers},
      {"robotwebhook", api::robotwebhook::RegisterHandlers},
      {"rbac", api::rbac::RegisterHandlers},
      {"export", api::export_::RegisterHandlers},
      {"gateway", api::gateway::RegisterHandlers},
      {"admin", api::admin::RegisterHandlers},
      {"mcp", api::mcp::RegisterHandlers},
  };
  std::vector<std::string> done;
  if (!entries.HttpEntry) return done;
  http::Router& router = entries.HttpEntry->router();
  for (const auto& p : kPackages) {
    if (demo && std::string_view(p.name) == "robotwebhook") continue;
    p.fn(entries, router);
    done.emplace_back(p.name);
  }
  return done;
}

}  // namespace nurv::server
