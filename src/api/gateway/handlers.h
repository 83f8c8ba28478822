// The robot gateway's API area. In this version it has no route: start-up
// only prepares its handler record (its services and a worker pool of 4)
// and keeps it for the life of the process.
#pragma once

#include <memory>

namespace nurv::global {
struct NurvEntries;
}
namespace nurv::http {
class Router;
class WorkerPool;
}  // namespace nurv::http
namespace nurv::base {
class NurvDB;
}
namespace nurv::platform {
class ConfigEntry;
}
namespace nurv::offer {
class OfferEntry;
}
namespace nurv::user {
class Manager;
}
namespace nurv::rbac {
class Manager;
}

namespace nurv::api::gateway {

// The services of the area. The bill, gateway, assistant-report and anomaly
// managers join the record when their packages provide them.
struct Handler {
  std::shared_ptr<base::NurvDB> nurvDB;
  std::shared_ptr<user::Manager> userManager;
  std::shared_ptr<rbac::Manager> rbacManager;
  std::shared_ptr<const platform::ConfigEntry> config;
  std::shared_ptr<offer::OfferEntry> offerEntry;
  std::shared_ptr<http::WorkerPool> worker;  // 4 workers; nothing is submitted in this version
};

// Builds the record.
std::shared_ptr<Handler> BuildHandler(const global::NurvEntries& entries);
// Builds the record and keeps it until the process ends; registers no route.
void RegisterHandlers(const global::NurvEntries& entries, http::Router& router);

}  // namespace nurv::api::gateway
