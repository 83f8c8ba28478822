// Worker: the cron scheduler. It expands the accounts' cron specifications
// into fire jobs every minute and runs the periodic summaries, through the
// job engine.
//
// This build has no scheduler yet: NewWorker keeps its collaborators and
// schedules nothing. The scheduler replaces it in this package.
//
// Thread safety: immutable after construction.
#pragma once

#include <memory>

namespace nurv::base {
class Db;
class NurvDB;
}  // namespace nurv::base
namespace nurv::platform {
class ConfigEntry;
class LoggerEntry;
}  // namespace nurv::platform
namespace nurv::offer {
class OfferEntry;
}
namespace nurv::serverless {
class Manager;
}
namespace nurv::jobs {
class Manager;
}

namespace nurv::cron {

class Worker {
 public:
  struct Deps {
    std::shared_ptr<platform::LoggerEntry> logger;
    std::shared_ptr<platform::ConfigEntry> config;
    std::shared_ptr<base::NurvDB> nurv_db;
    std::shared_ptr<base::Db> async_db;
    std::shared_ptr<serverless::Manager> serverless;
    std::shared_ptr<offer::OfferEntry> offer;
    std::shared_ptr<jobs::Manager> jobs;
  };
  explicit Worker(Deps deps) : deps_(std::move(deps)) {}
  const Deps& deps() const { return deps_; }

 private:
  Deps deps_;
};

// Builds the worker and schedules its periodic jobs with the job engine.
std::shared_ptr<Worker> NewWorker(Worker::Deps deps);

}  // namespace nurv::cron
