// Manager: the job engine. Background work (account and bill syncs, exports,
// deletions, virtual-tag applies, cron fires) runs as jobs of our queue in
// the main database (jobs/queue), worked by the processes whose `Work` is set.
//
// One engine per process. It migrates the queue and its own tables
// (job_progress, account_sync_state), keeps the job kinds this process can
// work, the time limits (setting job_limits) and the queue client: an
// insert-only client from the start, replaced by a working client when this
// process takes jobs. A refresh task (every Tuning::Refresh) reloads the
// limits, starts or restarts the working client and settles the jobs of
// stopped processes.
//
// Liveness: every working client holds a session advisory lock keyed by its
// identity on a connection of its own. A process that can take another
// client's lock knows that client is gone and settles its running jobs. A
// client whose lock connection dies takes no more jobs; the next refresh
// starts a new client under a new identity. A restarted client's lock is kept
// until its last job returned, so live jobs are never settled as orphans.
//
// Thread safety: every public operation may be called from any thread.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "base/db/orm/sql.h"
#include "error/error.h"
#include "jobs/backend.h"
#include "jobs/limits.h"
#include "jobs/queue/queue.h"
#include "jobs/records.h"
#include "platform/ctx/ctx.h"

namespace nurv::base {
class Db;
class NurvDB;
class SettingsStore;
}  // namespace nurv::base

namespace nurv::jobs {

using Ms = std::chrono::milliseconds;

// Intervals of the engine and its clients (tests shorten them).
struct Tuning {
  Ms Refresh{std::chrono::seconds(60)};
  Ms FetchPoll{std::chrono::seconds(1)};
  Ms CancelPoll{std::chrono::seconds(1)};
  Ms Maintenance{std::chrono::minutes(1)};
  Ms StopWait{std::chrono::seconds(4)};
  Ms LivenessCheck{std::chrono::seconds(1)};
  std::function<Ms(int)> RetryDelay;  // empty: the queue's default
  Ms VTagPoll{std::chrono::seconds(2)};  // how often vtag_apply reads its group
};

// Options of the engine; worker counts below 1 become 1.
struct Config {
  bool Work = false;      // this process takes jobs
  bool NoSync = false;    // the sync queue is left to serverless runners
  bool OnlySync = false;  // only the sync queue is worked
  int OpsWorkers = 1;
  int SyncWorkers = 1;
  Tuning T;
};

// Job kinds listed by the job views, in order.
inline constexpr std::string_view kShown[] = {"delete_account", "purge_bills", "vtag_apply", "nurv_sync"};
inline constexpr std::string_view kSyncKind = "nurv_sync";

// "job not found": a missing job and another user's job alike.
Error ErrNotFound();
bool IsErrNotFound(const Error& err);

// "r" + id; "" for 0.
std::string JobIdText(int64_t id);
// The view state of a queue state.
std::string_view ViewState(queue::State s);

// Fills the sync-specific parts of a view: (view, args JSON, steps JSON or null).
using SyncViewFn = std::function<void(Job&, std::string_view, const std::string*)>;
void SetSyncView(SyncViewFn fn);
SyncViewFn GetSyncView();

// Progress of one running job into job_progress, at most one write per second.
class Progress {
 public:
  Progress(std::shared_ptr<base::Db> db, int64_t job_id) : db_(std::move(db)), job_id_(job_id) {}
  void Set(int64_t done, int64_t total, std::string message);
  // Keeps the last 200 lines.
  void Log(std::string line);
  Status Flush();

 private:
  Status Write(bool force);
  std::shared_ptr<base::Db> db_;
  int64_t job_id_;
  std::mutex mu_;
  int64_t done_ = 0;
  int64_t total_ = 0;
  std::string message_;
  std::vector<std::string> lines_;
  std::optional<std::chrono::steady_clock::time_point> written_;
};

class Liveness;

class Manager : public std::enable_shared_from_this<Manager> {
 public:
  Manager(std::shared_ptr<base::Db> db, std::shared_ptr<base::NurvDB> nurv_db, Config config);
  ~Manager();

  // Starts the refresh task and returns at once.
  void Start();
  // Stops the engine; safe to call more than once.
  void Stop();
  bool Stopping() const { return stopping_.load(); }
  bool Started() const;
  const Config& config() const { return config_; }
  // Job kinds registered so far.
  int Kinds() const { return n_workers_.load(); }

  // The current queue client (insert-only, or the working one).
  std::shared_ptr<queue::Client> Client() const;
  // Registers a job kind (before Start).
  void AddWorker(std::string kind, std::shared_ptr<queue::Worker> worker);
  // Adds a periodic job (before Start).
  void AddPeriodic(queue::PeriodicJob job);
  std::chrono::milliseconds Timeout(std::string_view kind) const;
  jobs::Limits Limits() const;
  Status SetLimits(const jobs::Limits& l);
  // The identity of the liveness lock of the running working client; "".
  std::string LiveIdentity() const;

  base::Db& SqlDb() const { return *db_; }
  const std::shared_ptr<base::Db>& SqlDbPtr() const { return db_; }
  const std::shared_ptr<base::NurvDB>& Db() const { return nurv_db_; }
  // What the job kinds call of other subsystems (set before Start).
  jobs::Backend& Deps() { return backend_; }

  // ---- orphans ----
  // Settles running jobs whose client is gone: of the given queues (null: any),
  // or only job `only_id` when not 0; jobs of `self` are skipped.
  Status SettleOrphans(const std::vector<std::string>* queues, int64_t only_id, const std::string& self);
  // Cancels this client's running sync jobs (at the final stop).
  void CancelOwnSyncs(const std::string& self);

  // ---- views ----
  std::shared_ptr<jobs::Progress> NewProgress(int64_t job_id) {
    return std::make_shared<jobs::Progress>(db_, job_id);
  }
  Result<Job> Get(int64_t job_id, std::string_view user_id);
  // Active (newest first, at most 50) and finished (latest first, at most 10).
  Result<std::pair<std::vector<Job>, std::vector<Job>>> Recent(std::string_view user_id);
  Status Cancel(int64_t job_id, std::string_view user_id);
  Status Retry(int64_t job_id, std::string_view user_id);
  Status Delete(int64_t job_id, std::string_view user_id);
  // The row once finalized; nullopt when `longest` passed first.
  Result<std::optional<queue::JobRow>> Wait(const platform::Ctx& ctx, int64_t job_id, Ms longest);
  // The view of a queue row (no progress).
  Job ToJob(const queue::JobRow& row) const;

  // ---- sync state ----
  Status SaveSteps(int64_t job_id, std::string_view steps);
  std::string Steps(int64_t job_id);
  Status SyncStarted(const SyncState& s);
  Status SyncFinished(const SyncState& s, std::string_view state);
  Result<std::map<std::string, LatestSyncJob>> SyncStates(std::string_view user_id, std::string_view account_id,
                                                          bool success_only);
  Result<std::map<std::string, LatestSyncJob>> LastBillSyncs();
  Result<std::pair<std::vector<Job>, int64_t>> ListSync(std::string_view user_id, const SyncFilter& f,
                                                        int64_t page, int64_t size);
  Result<std::vector<Job>> Unhealthy(std::string_view user_id);
  Result<bool> SyncWaiting();
  Result<std::map<std::string, int64_t>> SyncCounts();
  Result<std::vector<FailedSync>> FailedSyncs(int64_t limit);
  Status CancelOverdueSync(std::string_view user_id, int days);
  Status CleanSync(std::string_view user_id, int days);

  // Used by New.
  Status Init();

 private:
  std::vector<std::string> WorkQueues() const;
  Result<std::shared_ptr<queue::Client>> NewClient(const jobs::Limits& l, bool working, const std::string& id,
                                                   std::shared_ptr<Liveness> live);
  Status Apply(const jobs::Limits& l);
  void Refresh();
  void Sweep();
  void StopLocked();
  Result<queue::JobRow> Own(int64_t job_id, std::string_view user_id);
  Status Settle(int64_t id, const std::string& queue, bool cancel_requested, int attempt, int max,
                std::string_view reason);
  Status ReadProgress(Job& view, int64_t job_id);
  Result<std::vector<Job>> ByQuery(const base::Sql& sql);

  std::shared_ptr<base::Db> db_;
  std::shared_ptr<base::NurvDB> nurv_db_;
  Config config_;
  jobs::Backend backend_;
  std::shared_ptr<queue::Workers> workers_ = std::make_shared<queue::Workers>();
  std::atomic<int> n_workers_{0};
  std::vector<queue::PeriodicJob> periodic_;
  std::atomic<std::shared_ptr<const jobs::Limits>> limits_;

  std::mutex limits_mu_;   // a load-and-apply of the refresh never overtakes SetLimits
  mutable std::mutex mu_;  // guards client_, started_, rescue_, live_, quit_
  std::shared_ptr<queue::Client> client_;
  bool started_ = false;
  std::chrono::minutes rescue_{0};
  bool quit_ = false;
  std::shared_ptr<Liveness> live_;
  std::condition_variable quit_cv_;
  std::thread refresh_;
  std::atomic<bool> stopping_{false};
};

// Builds the engine over the main database handle (the queue lives in the
// main database): migrates, loads the limits, registers the ops kinds and
// builds the insert-only client.
Result<std::shared_ptr<Manager>> New(std::shared_ptr<base::Db> db, std::shared_ptr<base::NurvDB> nurv_db,
                                     Config config);

// The tables the metrics read: the queue's job table (columns kind, state)
// and the account sync states.
std::string_view JobTableName();
std::string_view SyncStateTableName();

// Registers the three ops kinds (delete_account, purge_bills, vtag_apply).
void addWorkers(Manager& m);

}  // namespace nurv::jobs
