// The job queue: background jobs kept in one table of the main PostgreSQL
// database and worked by any number of processes.
//
// A job is a kind (which worker runs it), JSON args, a queue name and a state:
//
//   available/scheduled/retryable --fetch--> running --> completed
//                                                    \--> retryable (attempt failed, attempts left)
//                                                    \--> discarded (attempt failed, none left)
//                                                    \--> cancelled (cancel asked, or a JobCancel error)
//
// Fetching polls (no LISTEN/NOTIFY): one UPDATE … WHERE id IN (SELECT … FOR
// UPDATE SKIP LOCKED LIMIT n) takes jobs, so processes never take the same
// job. A worker's finish only writes a row that is still "running" under the
// attempt and client identity that took it: a job settled or taken again by
// someone else meanwhile is never overwritten.
//
// Uniqueness is decided inside the INSERT by a partial unique index over a
// hashed key and the job's own set of blocking states, so concurrent inserts
// of equal jobs yield one row and every caller gets that row's id.
//
//   auto c = Client::New(db, cfg);              // insert-only until Start
//   auto r = (*c)->Insert("purge", args, {.Queue = "ops"});
//   (*c)->Start();  …  (*c)->Stop(4s);
//
// Thread safety: a Client may be used from any number of threads.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/db/orm/sql.h"
#include "common/record.h"
#include "error/error.h"
#include "platform/ctx/ctx.h"

namespace nurv::base {
class Db;
class Session;
}  // namespace nurv::base

namespace nurv::jobs::queue {

// The job table and its state type.
inline constexpr std::string_view kJobTable = "nurv_job";
inline constexpr std::string_view kStateType = "nurv_job_state";

enum class State { kAvailable, kCancelled, kCompleted, kDiscarded, kPending, kRetryable, kRunning, kScheduled };
std::string_view StateName(State s);
std::optional<State> ParseState(std::string_view s);
// The states of a job that is waiting or running.
const std::vector<State>& ActiveStates();
// The final states.
const std::vector<State>& FinalStates();

// One row of the job table.
struct JobRow {
  int64_t Id = 0;
  std::string Kind;
  std::string Queue;
  State St = State::kAvailable;
  std::string Args;      // JSON text
  std::string Metadata;  // JSON object text
  std::string Errors;    // JSON array of {at, attempt, error}; "[]" when none
  int Attempt = 0;
  int MaxAttempts = 0;
  std::vector<std::string> AttemptedBy;  // client identities, oldest first
  common::Time CreatedAt{};
  common::Time ScheduledAt{};
  std::optional<common::Time> AttemptedAt;
  std::optional<common::Time> FinalizedAt;

  // The error text of the last entry of Errors; empty when none.
  std::string LastError() const;
  // The client that took the job last; empty when none.
  std::string LastAttemptedBy() const { return AttemptedBy.empty() ? std::string() : AttemptedBy.back(); }
  bool CancelRequested() const;
};

// Which equal jobs block an insert. Without ByArgs, ArgsField or ByPeriod the
// insert is not checked.
struct UniqueOpts {
  bool ByArgs = false;           // the whole args, canonically encoded
  std::string ArgsField;         // only this top-level member of args (with the kind)
  std::chrono::seconds ByPeriod{0};  // one job per period of this length
  std::vector<State> States;     // blocking states; empty: all but cancelled and discarded
  bool Enabled() const { return ByArgs || !ArgsField.empty() || ByPeriod.count() > 0; }
};

struct InsertOpts {
  std::string Queue = "default";
  int MaxAttempts = 0;  // 0: the client's default
  std::optional<common::Time> ScheduledAt;
  UniqueOpts Unique;
};

struct InsertResult {
  JobRow Job;
  bool Duplicate = false;  // an equal job blocked the insert; Job is that job
};

// A cancel-job error: the job ends "cancelled" at once, whatever attempts remain.
Error JobCancel(const Error& cause);
bool IsJobCancel(const Error& err);

// The queue's not-found error ("job not found").
Error NotFound();
bool IsNotFound(const Error& err);
// Retry refused because an equal job holds the uniqueness key.
Error DuplicateActive();
bool IsDuplicateActive(const Error& err);

// Runs the jobs of one kind.
class Worker {
 public:
  virtual ~Worker() = default;
  // ctx ends at the job's deadline, when the job is cancelled and when the
  // client stops. An error fails the attempt (JobCancel: cancels the job);
  // an exception counts as an error.
  virtual Status Work(const platform::Ctx& ctx, const JobRow& job) = 0;
  // The job's time limit; zero: the client's default.
  virtual std::chrono::milliseconds Timeout(const JobRow&) { return std::chrono::milliseconds(0); }
};

// The kinds a client can work. Thread-safe.
class Workers {
 public:
  void Add(std::string kind, std::shared_ptr<Worker> worker);
  std::shared_ptr<Worker> Find(std::string_view kind) const;
  size_t size() const;

 private:
  mutable std::mutex mu_;
  std::map<std::string, std::shared_ptr<Worker>, std::less<>> kinds_;
};

// A job inserted every Interval by working clients; equal jobs of one period
// are inserted once across all processes.
struct PeriodicJob {
  std::chrono::milliseconds Interval{std::chrono::minutes(1)};
  bool RunOnStart = false;
  // Kind, args and options of the job to insert; nullopt: nothing this time.
  std::function<std::optional<std::tuple<std::string, std::string, InsertOpts>>()> Make;
};

struct Config {
  std::string Id;  // the client identity written into attempted_by; generated when empty
  int MaxAttempts = 3;
  std::chrono::milliseconds JobTimeout{std::chrono::minutes(30)};
  std::chrono::milliseconds RescueAfter{std::chrono::hours(3)};
  std::chrono::hours KeepCompleted{24 * 7};
  std::chrono::hours KeepCancelled{24 * 30};
  std::chrono::hours KeepDiscarded{24 * 30};
  int RetentionBatch = 1000;
  std::map<std::string, int> Queues;  // worked queues and their most jobs at once
  std::vector<PeriodicJob> Periodic;
  std::shared_ptr<Workers> Kinds;
  // Intervals (tests shorten them).
  std::chrono::milliseconds FetchPoll{std::chrono::seconds(1)};
  std::chrono::milliseconds CancelPoll{std::chrono::seconds(1)};
  std::chrono::milliseconds Maintenance{std::chrono::minutes(1)};
  // Wait before attempt n+1 after attempt n failed; default exponential with jitter.
  std::function<std::chrono::milliseconds(int attempt)> RetryDelay;
  // Asked before every fetch; false: take no job now (the liveness lock is lost).
  std::function<bool()> MayFetch;
};

// Default retry wait: attempt^4 seconds (1s, 16s, 81s, …), at most 24h, ±10% jitter.
std::chrono::milliseconds DefaultRetryDelay(int attempt);

// A new client identity: host, process, time and a random part.
std::string NewIdentity();

// Canonical JSON text: object keys sorted, no blanks. Invalid JSON: an error.
Result<std::string> CanonicalJson(std::string_view json);

// Brings the queue's tables to the newest version under an advisory
// transaction lock, so concurrent starts migrate once. `extra` statements run
// in the same transaction after the queue's own.
Status Migrate(base::Db& db, const std::vector<base::SqlText>& extra = {});

struct ListParams {
  std::vector<std::string> Kinds;  // empty: any
  std::vector<State> States;       // empty: any
  std::vector<std::pair<std::string, std::string>> ArgsEqual;  // args->>key = value, both bound
  std::vector<int64_t> Ids;        // empty: any
  enum class Order { kIdDesc, kIdAsc, kFinalizedDesc } Sort = Order::kIdDesc;
  int Limit = 100;
};

class Client {
 public:
  static Result<std::shared_ptr<Client>> New(const base::Db& db, Config cfg);
  ~Client();
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  const std::string& Id() const;

  Result<InsertResult> Insert(std::string_view kind, std::string_view args, const InsertOpts& opts);
  // The same inside the caller's transaction.
  Result<InsertResult> InsertTx(base::Session& tx, std::string_view kind, std::string_view args,
                                const InsertOpts& opts);

  Result<JobRow> Get(int64_t id);
  Result<std::vector<JobRow>> List(const ListParams& p);
  // Waiting job: cancelled at once. Running job: cancel_attempted_at is set
  // and the client running it cancels its ctx. Finished: unchanged.
  Result<JobRow> Cancel(int64_t id);
  // A job that is not running is made available now (one more attempt when
  // none are left). DuplicateActive() when an equal job holds its key.
  Result<JobRow> Retry(int64_t id);
  // Deletes a job that is not running; NotFound() when none.
  Result<JobRow> Delete(int64_t id);

  // Starts fetching the configured queues, cancel polling and upkeep.
  Status Start();
  // Stops fetching, cancels the running jobs' ctx and waits for them up to
  // `wait`; an error when some still run. Safe to call more than once.
  Status Stop(std::chrono::milliseconds wait);
  // Blocks until no job of this client runs.
  void WaitIdle();
  size_t Running() const;

  struct Inner;

 private:
  explicit Client(std::shared_ptr<Inner> in) : in_(std::move(in)) {}
  std::shared_ptr<Inner> in_;
};

}  // namespace nurv::jobs::queue
