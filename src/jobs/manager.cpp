#include "jobs/manager.h"

#include <algorithm>

namespace nurv::jobs {

Manager::Manager(std::shared_ptr<base::Db> db, std::shared_ptr<base::NurvDB> nurv_db, Config config)
    : db_(std::move(db)), nurv_db_(std::move(nurv_db)), config_(config) {
  config_.OpsWorkers = std::max(config_.OpsWorkers, 1);
  config_.SyncWorkers = std::max(config_.SyncWorkers, 1);
}

void Manager::Start() {
  if (!stopping_.load()) started_.store(true);
}

void Manager::Stop() {
  stopping_.store(true);
  started_.store(false);
}

Result<std::shared_ptr<Manager>> New(std::shared_ptr<base::Db> db, std::shared_ptr<base::NurvDB> nurv_db,
                                     Config config) {
  return std::make_shared<Manager>(std::move(db), std::move(nurv_db), config);
}

std::string_view JobTableName() { return {}; }
std::string_view SyncStateTableName() { return {}; }

}  // namespace nurv::jobs
