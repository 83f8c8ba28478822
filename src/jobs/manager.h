// Manager: the job engine. Background work (account and bill syncs, exports,
// deletions, virtual-tag applies, cron fires) runs as jobs of a queue in the
// main database, worked by the processes whose `Work` is set.
//
// This build registers no job kinds and creates no queue tables: New keeps
// its options, Start and Stop only change its state, and nothing is ever
// worked or enqueued. The job engine replaces it in this package.
//
// Thread safety: Start, Stop and the accessors may be called from any thread.
#pragma once

#include <atomic>
#include <memory>
#include <string_view>

#include "error/error.h"

namespace nurv::base {
class Db;
class NurvDB;
}  // namespace nurv::base

namespace nurv::jobs {

// Options of the engine; worker counts below 1 become 1.
struct Config {
  bool Work = false;      // this process takes jobs
  bool NoSync = false;    // the sync queue is left to serverless runners
  bool OnlySync = false;  // only the sync queue is worked
  int OpsWorkers = 1;
  int SyncWorkers = 1;
};

class Manager {
 public:
  Manager(std::shared_ptr<base::Db> db, std::shared_ptr<base::NurvDB> nurv_db, Config config);

  // Starts the refresh task and returns at once.
  void Start();
  // Stops the engine; safe to call more than once.
  void Stop();
  bool Stopping() const { return stopping_.load(); }
  bool Started() const { return started_.load(); }
  const Config& config() const { return config_; }
  // Job kinds registered so far.
  int Kinds() const { return 0; }

 private:
  std::shared_ptr<base::Db> db_;
  std::shared_ptr<base::NurvDB> nurv_db_;
  Config config_;
  std::atomic<bool> started_{false};
  std::atomic<bool> stopping_{false};
};

// Builds the engine over the main database handle (the queue lives in the
// main database).
Result<std::shared_ptr<Manager>> New(std::shared_ptr<base::Db> db, std::shared_ptr<base::NurvDB> nurv_db,
                                     Config config);

// The tables the metrics read: the queue's job table (columns kind, state)
// and the account sync states. Empty while this build has no job queue.
std::string_view JobTableName();
std::string_view SyncStateTableName();

}  // namespace nurv::jobs
