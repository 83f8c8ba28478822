#include "api/gateway/handlers.h"

#include "global/entries.h"
#include "http/worker_pool.h"
#include "platform/boot/config_entry.h"
#include "rbac/manager.h"
#include "user/manager.h"

namespace nurv::api::gateway {

std::shared_ptr<Handler> BuildHandler(const global::NurvEntries& entries) {
  auto h = std::make_shared<Handler>();
  h->nurvDB = entries.NurvDb;
  h->config = entries.ConfigEntry;
  h->offerEntry = entries.OfferEntry;
  if (entries.NurvDb) {
    h->userManager = std::make_shared<user::Manager>(entries.NurvDb, entries.ConfigEntry);
    h->rbacManager = rbac::NewManager(entries.NurvDb);
  }
  h->worker = std::make_shared<http::WorkerPool>(4);
  return h;
}

void RegisterHandlers(const global::NurvEntries& entries, http::Router&) {
  // Kept for the life of the process, as the area's services are.
  static auto* kept = new std::shared_ptr<Handler>();
  *kept = BuildHandler(entries);
}

}  // namespace nurv::api::gateway
