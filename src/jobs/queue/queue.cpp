#include "jobs/queue/queue.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <future>
#include <random>
#include <set>
#include <thread>

#include <fmt/format.h>
#include <nlohmann/json.hpp>
#include <spdlog/spdlog.h>

#include "base/db/orm/db.h"

namespace nurv::jobs::queue {

namespace {

using namespace std::chrono_literals;
using Ms = std::chrono::milliseconds;

constexpr int64_t kJobCancelMark = -2;
constexpr std::string_view kNotFoundText = "job not found";
constexpr std::string_view kDuplicateText = "jobs: an equal job is already waiting or running";
// Key of the migration's transaction lock (any fixed number of this system).
constexpr int64_t kMigrateLockKey = 7218303315501142017;

constexpr std::array<std::string_view, 8> kStateNames = {"available", "cancelled", "completed", "discarded",
                                                         "pending",   "retryable", "running",   "scheduled"};

// Reads times as microseconds since the epoch, so no time-zone text is parsed.
#define NURV_US(col) "(extract(epoch FROM " col ") * 1000000)::bigint"
#define NURV_JOB_COLS                                                                                    \
  "id, kind, queue, state::text, args::text, metadata::text, COALESCE(errors, '[]'::jsonb)::text, attempt," \
  " max_attempts, COALESCE(array_to_json(attempted_by), '[]'::json)::text, " NURV_US("created_at") ", "   \
  NURV_US("scheduled_at") ", " NURV_US("attempted_at") ", " NURV_US("finalized_at")

std::optional<common::Time> TimeAt(const base::Rows& rows, size_t r, int c) {
  if (rows.IsNull(r, c)) return std::nullopt;
  auto v = rows.Int(r, c);
  return common::Time(std::chrono::microseconds(v ? *v : 0));
}

Result<std::vector<JobRow>> Decode(const base::Rows& rows) {
  std::vector<JobRow> out;
  out.reserve(rows.size());
  for (size_t r = 0; r < rows.size(); ++r) {
    JobRow j;
    j.Id = rows.Int(r, 0).value_or(0);
    j.Kind = rows.Text(r, 1);
    j.Queue = rows.Text(r, 2);
    auto st = ParseState(rows.Text(r, 3));
    if (!st) return Fail(Error::Plain(fmt::format("jobs: unknown job state {}", rows.Text(r, 3))));
    j.St = *st;
    j.Args = rows.Text(r, 4);
    j.Metadata = rows.Text(r, 5);
    j.Errors = rows.Text(r, 6);
    j.Attempt = static_cast<int>(rows.Int(r, 7).value_or(0));
    j.MaxAttempts = static_cast<int>(rows.Int(r, 8).value_or(0));
    try {
      for (auto& e : nlohmann::json::parse(rows.Text(r, 9))) j.AttemptedBy.push_back(e.get<std::string>());
    } catch (const std::exception& e) {
      return Fail(Error::Plain(std::string("jobs: attempted_by: ") + e.what()));
    }
    j.CreatedAt = TimeAt(rows, r, 10).value_or(common::Time{});
    j.ScheduledAt = TimeAt(rows, r, 11).value_or(common::Time{});
    j.AttemptedAt = TimeAt(rows, r, 12);
    j.FinalizedAt = TimeAt(rows, r, 13);
    out.push_back(std::move(j));
  }
  return out;
}

Result<std::optional<JobRow>> One(const Result<base::Rows>& rows) {
  if (!rows) return Fail(rows.error());
  auto v = Decode(*rows);
  if (!v) return Fail(v.error());
  if (v->empty()) return std::optional<JobRow>();
  return std::optional<JobRow>(std::move(v->front()));
}

int StateMask(const std::vector<State>& states) {
  int m = 0;
  for (State s : states) m |= 1 << static_cast<int>(s);
  return m;
}

}  // namespace

std::string NewIdentity() {
  char host[256] = {0};
  gethostname(host, sizeof host - 1);
  std::random_device rd;
  auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                std::chrono::system_clock::now().time_since_epoch()).count();
  return fmt::format("{}_{}_{}_{:08x}", host, getpid(), ns, rd());
}

namespace {

bool IsUniqueViolation(const Error& e) { return e.Text().find("23505") != std::string::npos; }

// The migrations of the queue, in order; never edit one that has shipped.
const std::vector<std::vector<base::SqlText>>& Migrations() {
  static const std::vector<std::vector<base::SqlText>> m = {
      {
          "CREATE TYPE nurv_job_state AS ENUM ('available', 'cancelled', 'completed', 'discarded', 'pending',"
          " 'retryable', 'running', 'scheduled')",
          // Bit i of mask stands for the i-th state above.
          "CREATE FUNCTION nurv_job_state_in(mask integer, s nurv_job_state) RETURNS boolean LANGUAGE sql"
          " IMMUTABLE PARALLEL SAFE AS $f$ SELECT (mask & (1 << (CASE s WHEN 'available' THEN 0 WHEN"
          " 'cancelled' THEN 1 WHEN 'completed' THEN 2 WHEN 'discarded' THEN 3 WHEN 'pending' THEN 4 WHEN"
          " 'retryable' THEN 5 WHEN 'running' THEN 6 ELSE 7 END))) <> 0 $f$",
          "CREATE TABLE nurv_job ("
          " id bigserial PRIMARY KEY,"
          " state nurv_job_state NOT NULL DEFAULT 'available',"
          " attempt smallint NOT NULL DEFAULT 0,"
          " max_attempts smallint NOT NULL CHECK (max_attempts > 0),"
          " attempted_at timestamptz,"
          " created_at timestamptz NOT NULL DEFAULT now(),"
          " finalized_at timestamptz,"
          " scheduled_at timestamptz NOT NULL DEFAULT now(),"
          " priority smallint NOT NULL DEFAULT 1,"
          " args jsonb NOT NULL DEFAULT '{}',"
          " attempted_by text[],"
          " errors jsonb,"
          " kind text NOT NULL CHECK (char_length(kind) > 0),"
          " metadata jsonb NOT NULL DEFAULT '{}',"
          " queue text NOT NULL DEFAULT 'default',"
          " unique_key bytea,"
          " unique_states integer NOT NULL DEFAULT 0)",
          "CREATE INDEX nurv_job_fetch ON nurv_job (queue, priority, scheduled_at, id)"
          " WHERE state IN ('available', 'retryable', 'scheduled')",
          "CREATE INDEX nurv_job_running ON nurv_job (queue) WHERE state = 'running'",
          "CREATE INDEX nurv_job_user ON nurv_job ((args->>'userId'), kind, id)",
          "CREATE INDEX nurv_job_finalized ON nurv_job (state, finalized_at) WHERE finalized_at IS NOT NULL",
          "CREATE UNIQUE INDEX nurv_job_unique ON nurv_job (unique_key)"
          " WHERE unique_key IS NOT NULL AND nurv_job_state_in(unique_states, state)",
      },
  };
  return m;
}

}  // namespace

std::string_view StateName(State s) { return kStateNames[static_cast<size_t>(s)]; }

std::optional<State> ParseState(std::string_view s) {
  for (size_t i = 0; i < kStateNames.size(); ++i) {
    if (kStateNames[i] == s) return static_cast<State>(i);
  }
  return std::nullopt;
}

const std::vector<State>& ActiveStates() {
  static const std::vector<State> v = {State::kAvailable, State::kPending, State::kRunning, State::kRetryable,
                                       State::kScheduled};
  return v;
}

const std::vector<State>& FinalStates() {
  static const std::vector<State> v = {State::kCompleted, State::kDiscarded, State::kCancelled};
  return v;
}

std::string JobRow::LastError() const {
  try {
    auto j = nlohmann::json::parse(Errors.empty() ? "[]" : Errors);
    if (!j.is_array() || j.empty()) return {};
    const auto& last = j.back();
    if (last.contains("error") && last["error"].is_string()) return last["error"].get<std::string>();
  } catch (const std::exception&) {
  }
  return {};
}

bool JobRow::CancelRequested() const {
  try {
    auto j = nlohmann::json::parse(Metadata.empty() ? "{}" : Metadata);
    return j.is_object() && j.contains("cancel_attempted_at");
  } catch (const std::exception&) {
    return false;
  }
}

Error JobCancel(const Error& cause) {
  return Error::Coded(kJobCancelMark, cause.PublicMsg(), false, std::make_shared<Error>(cause));
}

bool IsJobCancel(const Error& err) {
  for (const Error* e = &err; e != nullptr; e = e->Cause().get()) {
    if (e->IsCoded() && e->Code() == kJobCancelMark) return true;
  }
  return false;
}

Error NotFound() { return Error::Plain(std::string(kNotFoundText)); }
bool IsNotFound(const Error& err) { return !err.IsCoded() && err.Text() == kNotFoundText; }
Error DuplicateActive() { return Error::Plain(std::string(kDuplicateText)); }
bool IsDuplicateActive(const Error& err) { return !err.IsCoded() && err.Text() == kDuplicateText; }

void Workers::Add(std::string kind, std::shared_ptr<Worker> worker) {
  std::lock_guard lk(mu_);
  kinds_[std::move(kind)] = std::move(worker);
}

std::shared_ptr<Worker> Workers::Find(std::string_view kind) const {
  std::lock_guard lk(mu_);
  auto it = kinds_.find(kind);
  return it == kinds_.end() ? nullptr : it->second;
}

size_t Workers::size() const {
  std::lock_guard lk(mu_);
  return kinds_.size();
}

Ms DefaultRetryDelay(int attempt) {
  double secs = std::min(std::pow(std::max(attempt, 1), 4.0), 86400.0);
  thread_local std::mt19937 rng(std::random_device{}());
  std::uniform_real_distribution<double> jitter(0.9, 1.1);
  return Ms(static_cast<int64_t>(secs * 1000 * jitter(rng)));
}

Result<std::string> CanonicalJson(std::string_view json) {
  try {
    // nlohmann::json keeps object members in a sorted map.
    return nlohmann::json::parse(json).dump();
  } catch (const std::exception& e) {
    return Fail(Error::Plain(std::string("jobs: args are not JSON: ") + e.what()));
  }
}

Status Migrate(base::Db& db, const std::vector<base::SqlText>& extra) {
  return db.Transaction([&](base::Tx& tx) -> Status {
    if (auto r = tx.Exec("SELECT pg_advisory_xact_lock(?)", kMigrateLockKey); !r) return Fail(r.error());
    if (auto r = tx.Exec("CREATE TABLE IF NOT EXISTS nurv_job_migration (version integer PRIMARY KEY,"
                         " applied_at timestamptz NOT NULL DEFAULT now())");
        !r) {
      return Fail(r.error());
    }
    auto cur = tx.Exec("SELECT COALESCE(max(version), 0) FROM nurv_job_migration");
    if (!cur) return Fail(cur.error());
    int64_t have = cur->Int(0, 0).value_or(0);
    const auto& all = Migrations();
    for (size_t v = static_cast<size_t>(have); v < all.size(); ++v) {
      for (const auto& stmt : all[v]) {
        if (auto r = tx.Exec(stmt); !r) return Fail(r.error());
      }
      if (auto r = tx.Exec("INSERT INTO nurv_job_migration (version) VALUES (?)", static_cast<int64_t>(v + 1)); !r) {
        return Fail(r.error());
      }
    }
    for (const auto& stmt : extra) {
      if (auto r = tx.Exec(stmt); !r) return Fail(r.error());
    }
    return Ok();
  });
}

// ---------------------------------------------------------------------------

struct Client::Inner : std::enable_shared_from_this<Client::Inner> {
  base::Db db;
  Config cfg;

  struct Run {
    platform::Ctx ctx;
    std::string queue;
    std::shared_ptr<std::atomic<bool>> cancel_requested;
  };

  mutable std::mutex mu;
  std::condition_variable cv;
  std::condition_variable fetch_cv;  // wakes a waiting slot on insert
  bool started = false;
  bool stopped = false;
  uint64_t pokes = 0;                  // inserts through this client, to wake the fetchers
  std::map<int64_t, Run> running;      // guarded by mu
  std::map<std::string, int> busy;     // running jobs per queue, guarded by mu
  std::vector<std::thread> loops;
  // Completions waiting to be written together (id, attempt, done signal).
  struct Done {
    int64_t id;
    int attempt;
    std::promise<void>* written;
  };
  std::vector<Done> completions;  // guarded by mu
  bool completer_running = false;  // guarded by mu
  int worker_loops = 0;            // guarded by mu: fetch loops not yet returned
  platform::Ctx life = platform::Ctx::Background().WithCancel();  // fetch, poll and upkeep loops
  platform::Ctx jobs_root = platform::Ctx::Background().WithCancel();

  Inner(const base::Db& d, Config c) : db(d), cfg(std::move(c)) {}

  Result<InsertResult> Insert(base::Session& s, std::string_view kind, std::string_view args,
                              const InsertOpts& o);
  Result<std::vector<JobRow>> Fetch(const std::string& queue, int n);
  void WorkerLoop(std::string queue);
  void RunJob(JobRow row);
  void Finish(const JobRow& row, const std::optional<Error>& err, bool cancel_requested);
  void CancelLoop();
  void UpkeepLoop();
  void CompleteLoop();
  void WriteCompleted(const std::vector<Done>& batch);
  void Upkeep();
};

Result<InsertResult> Client::Inner::Insert(base::Session& s, std::string_view kind, std::string_view args,
                                           const InsertOpts& o) {
  if (kind.empty()) return Fail(Error::Plain("jobs: a job needs a kind"));
  auto canon = CanonicalJson(args.empty() ? "{}" : args);
  if (!canon) return Fail(canon.error());

  std::optional<std::string> key;
  if (o.Unique.Enabled()) {
    std::string k = fmt::format("{}\x1f", kind);
    if (o.Unique.ByArgs) k += fmt::format("args={}\x1f", *canon);
    if (!o.Unique.ArgsField.empty()) {
      auto j = nlohmann::json::parse(*canon);
      auto it = j.is_object() ? j.find(o.Unique.ArgsField) : j.end();
      k += fmt::format("{}={}\x1f", o.Unique.ArgsField, it == j.end() ? std::string("null") : it->dump());
    }
    if (o.Unique.ByPeriod.count() > 0) {
      auto now = std::chrono::duration_cast<std::chrono::seconds>(
                     std::chrono::system_clock::now().time_since_epoch()).count();
      k += fmt::format("period={}", now / o.Unique.ByPeriod.count());
    }
    key = std::move(k);
  }
  std::vector<State> blocking = o.Unique.States;
  if (blocking.empty()) {
    blocking = {State::kAvailable, State::kCompleted, State::kPending, State::kRetryable, State::kRunning,
                State::kScheduled};
  }
  int max = o.MaxAttempts > 0 ? o.MaxAttempts : cfg.MaxAttempts;
  std::optional<std::string> at;
  if (o.ScheduledAt) at = common::FormatTime(*o.ScheduledAt);
  std::string queue = o.Queue.empty() ? std::string("default") : o.Queue;

  // An equal job can finish between the refused insert and the read of it;
  // then the insert is tried again.
  for (int round = 0; round < 10; ++round) {
#define NURV_JOB_INSERT                                                                                  \
  "INSERT INTO nurv_job (kind, queue, args, max_attempts, scheduled_at, state, unique_key,"              \
  " unique_states) VALUES (?, ?, ?::jsonb, ?, COALESCE(?::timestamptz, now()),"                          \
  " (CASE WHEN ?::timestamptz > now() THEN 'scheduled' ELSE 'available' END)::nurv_job_state,"          \
  " sha256(convert_to(?::text, 'UTF8')), ?)"
    auto insert = [&](base::SqlLiteral text) {
      return base::Sql(text, std::string(kind), queue, *canon, static_cast<int64_t>(max), at, at, key,
                       static_cast<int64_t>(StateMask(blocking)));
    };
    // Only a keyed insert can meet an equal job.
    auto ins = s.Exec(key ? insert(NURV_JOB_INSERT
                                   " ON CONFLICT (unique_key) WHERE unique_key IS NOT NULL AND"
                                   " nurv_job_state_in(unique_states, state) DO NOTHING RETURNING " NURV_JOB_COLS)
                          : insert(NURV_JOB_INSERT " RETURNING " NURV_JOB_COLS));
    auto row = One(ins);
    if (!row) return Fail(row.error());
    if (*row) {
      {
        std::lock_guard lk(mu);
        ++pokes;
      }
      fetch_cv.notify_one();
      return InsertResult{std::move(**row), false};
    }
    auto dup = One(s.Exec(base::Sql("SELECT " NURV_JOB_COLS " FROM nurv_job WHERE unique_key = sha256(convert_to(?::text,"
                                                " 'UTF8')) AND nurv_job_state_in(unique_states, state) LIMIT 1",
                                    key)));
    if (!dup) return Fail(dup.error());
    if (*dup) return InsertResult{std::move(**dup), true};
  }
  return Fail(Error::Plain("jobs: unique insert kept conflicting"));
}

Result<std::vector<JobRow>> Client::Inner::Fetch(const std::string& queue, int n) {
  auto rows = db.Exec(base::Sql(
      "UPDATE nurv_job SET state = 'running', attempt = attempt + 1, attempted_at = now(),"
                  " attempted_by = array_append(attempted_by, ?::text) WHERE id = ANY(ARRAY(SELECT id FROM nurv_job"
                  " WHERE queue = ? AND state IN ('available', 'retryable', 'scheduled') AND scheduled_at <= now()"
                  " ORDER BY priority, scheduled_at, id LIMIT ? FOR UPDATE SKIP LOCKED)) RETURNING " NURV_JOB_COLS "",
      cfg.Id, queue, static_cast<int64_t>(n)));
  if (!rows) return Fail(rows.error());
  auto v = Decode(*rows);
  if (v) std::sort(v->begin(), v->end(), [](const JobRow& a, const JobRow& b) { return a.Id < b.Id; });
  return v;
}

// One of the queue's `limit` slots: takes one job at a time and works it on
// this thread, so a queue never runs more than its limit.
void Client::Inner::WorkerLoop(std::string queue) {
  while (!life.Done()) {
    uint64_t seen;
    {
      std::lock_guard lk(mu);
      seen = pokes;
    }
    if (!cfg.MayFetch || cfg.MayFetch()) {
      auto rows = Fetch(queue, 1);
      if (!rows) {
        spdlog::warn("jobs: fetch from queue {}: {}", queue, rows.error().Text());
      } else if (!rows->empty()) {
        JobRow r = std::move(rows->front());
        if (life.Done()) {
          // Taken while the client stops: handed back untouched.
          auto back = db.Exec(
              "UPDATE nurv_job SET state = 'available', attempt = attempt - 1,"
              " attempted_by = attempted_by[1:cardinality(attempted_by) - 1] WHERE id = ? AND state = 'running'"
              " AND attempted_by[cardinality(attempted_by)] = ?",
              r.Id, cfg.Id);
          if (!back) spdlog::warn("jobs: hand back job {}: {}", r.Id, back.error().Text());
          break;
        }
        auto w = cfg.Kinds ? cfg.Kinds->Find(r.Kind) : nullptr;
        Ms timeout = w ? w->Timeout(r) : Ms(0);
        if (timeout.count() <= 0) timeout = cfg.JobTimeout;
        Run run{jobs_root.WithTimeout(timeout), queue, std::make_shared<std::atomic<bool>>(false)};
        {
          std::lock_guard lk(mu);
          running.emplace(r.Id, run);
          ++busy[queue];
        }
        RunJob(std::move(r));
        continue;
      }
    }
    std::unique_lock lk(mu);
    fetch_cv.wait_for(lk, cfg.FetchPoll, [&] { return stopped || pokes != seen; });
  }
  // Stop waits for this: a loop still fetching must not outlive the database
  // handle its owner is about to close.
  std::lock_guard lk(mu);
  --worker_loops;
  cv.notify_all();
}

void Client::Inner::RunJob(JobRow row) {
  Run run = [&] {
    std::lock_guard lk(mu);
    return running.at(row.Id);
  }();
  std::optional<Error> err;
  auto w = cfg.Kinds ? cfg.Kinds->Find(row.Kind) : nullptr;
  if (!w) {
    err = Error::Plain(fmt::format("jobs: no worker for kind {}", row.Kind));
  } else {
    try {
      if (auto st = w->Work(run.ctx, row); !st) err = st.error();
    } catch (const std::exception& e) {
      err = Error::Plain(std::string("jobs: worker threw: ") + e.what());
    } catch (...) {
      err = Error::Plain("jobs: worker threw");
    }
  }
  bool batched = false;
  std::promise<void> written;
  if (!err) {
    // Successes are written in batches: one statement for all that finished meanwhile.
    std::lock_guard lk(mu);
    if (completer_running) {
      completions.push_back(Done{row.Id, row.Attempt, &written});
      batched = true;
    }
  }
  if (batched) {
    cv.notify_all();
    written.get_future().wait();
  } else {
    Finish(row, err, run.cancel_requested->load());
  }
  run.ctx.Cancel();
  {
    std::lock_guard lk(mu);
    running.erase(row.Id);
    --busy[run.queue];
  }
  cv.notify_all();
}

void Client::Inner::Finish(const JobRow& row, const std::optional<Error>& err, bool cancel_requested) {
  State next = State::kCompleted;
  Ms delay(0);
  if (err) {
    if (cancel_requested || IsJobCancel(*err)) {
      next = State::kCancelled;
    } else if (row.Attempt >= row.MaxAttempts) {
      next = State::kDiscarded;
    } else {
      next = State::kRetryable;
      delay = cfg.RetryDelay ? cfg.RetryDelay(row.Attempt) : DefaultRetryDelay(row.Attempt);
    }
  }
  std::optional<std::string> text;
  if (err) text = err->Text();
  bool final_state = next != State::kRetryable;
  // Only the attempt this client took is finished: a job settled or taken
  // again by someone else meanwhile stays as it is.
  auto r = db.Exec(
      "UPDATE nurv_job SET state = ?::nurv_job_state,"
      " finalized_at = CASE WHEN ? THEN now() ELSE NULL END,"
      " scheduled_at = CASE WHEN ? THEN scheduled_at ELSE now() + (? * interval '1 millisecond') END,"
      " errors = CASE WHEN ?::text IS NULL THEN errors ELSE COALESCE(errors, '[]'::jsonb) ||"
      " jsonb_build_array(jsonb_build_object('at', now(), 'attempt', attempt, 'error', ?::text)) END"
      " WHERE id = ? AND state = 'running' AND attempt = ? AND attempted_by[cardinality(attempted_by)] = ?",
      std::string(StateName(next)), final_state, final_state, static_cast<int64_t>(delay.count()), text, text,
      row.Id, static_cast<int64_t>(row.Attempt), cfg.Id);
  if (!r) spdlog::error("jobs: finish job {}: {}", row.Id, r.error().Text());
}

void Client::Inner::WriteCompleted(const std::vector<Done>& batch) {
  std::vector<int64_t> ids;
  std::vector<int64_t> attempts;
  for (auto& d : batch) {
    ids.push_back(d.id);
    attempts.push_back(d.attempt);
  }
  // As in Finish: only attempts this client still holds are written.
  auto r = db.Exec(
      "UPDATE nurv_job j SET state = 'completed', finalized_at = now() FROM unnest(?::bigint[], ?::int[]) AS"
      " d(id, attempt) WHERE j.id = d.id AND j.state = 'running' AND j.attempt = d.attempt AND"
      " j.attempted_by[cardinality(j.attempted_by)] = ?",
      ids, attempts, cfg.Id);
  if (!r) spdlog::error("jobs: complete {} jobs: {}", ids.size(), r.error().Text());
}

void Client::Inner::CompleteLoop() {
  std::unique_lock lk(mu);
  while (true) {
    cv.wait_for(lk, Ms(50), [&] { return !completions.empty() || (life.Done() && running.empty()); });
    if (completions.empty()) {
      if (life.Done() && running.empty()) break;
      continue;
    }
    std::vector<Done> batch;
    batch.swap(completions);
    lk.unlock();
    WriteCompleted(batch);
    for (auto& d : batch) d.written->set_value();
    lk.lock();
  }
  completer_running = false;
  cv.notify_all();
}

void Client::Inner::CancelLoop() {
  while (!life.Sleep(cfg.CancelPoll)) {
    std::vector<int64_t> ids;
    {
      std::lock_guard lk(mu);
      for (auto& [id, run] : running) {
        if (!run.ctx.Done()) ids.push_back(id);
      }
    }
    if (ids.empty()) continue;
    auto rows = db.Exec(
        "SELECT id, state = 'running' AND attempted_by[cardinality(attempted_by)] = ?,"
        " jsonb_exists(metadata, 'cancel_attempted_at') FROM nurv_job WHERE id = ANY(?::bigint[])",
        cfg.Id, ids);
    if (!rows) {
      spdlog::warn("jobs: cancel poll: {}", rows.error().Text());
      continue;
    }
    std::set<int64_t> ours;
    std::set<int64_t> cancel;
    for (size_t i = 0; i < rows->size(); ++i) {
      int64_t id = rows->Int(i, 0).value_or(0);
      bool mine = rows->Text(i, 1) == "t";
      bool asked = rows->Text(i, 2) == "t";
      if (mine && !asked) ours.insert(id);
      if (asked) cancel.insert(id);
    }
    std::lock_guard lk(mu);
    for (int64_t id : ids) {
      auto it = running.find(id);
      if (it == running.end() || ours.contains(id)) continue;
      // Cancel asked, or the job is no longer this client's (settled,
      // deleted): stop working on it.
      if (cancel.contains(id)) it->second.cancel_requested->store(true);
      it->second.ctx.Cancel(Error::Plain(cancel.contains(id) ? "job cancelled" : "job taken from this client"));
    }
  }
}

void Client::Inner::Upkeep() {
  std::vector<std::string> queues;
  for (auto& [q, n] : cfg.Queues) queues.push_back(q);
  auto rescued = db.Exec(
      "UPDATE nurv_job SET state = (CASE WHEN attempt < max_attempts THEN 'retryable' ELSE 'discarded' END)"
      "::nurv_job_state, finalized_at = CASE WHEN attempt < max_attempts THEN NULL ELSE now() END,"
      " scheduled_at = now(), errors = COALESCE(errors, '[]'::jsonb) || jsonb_build_array(jsonb_build_object("
      "'at', now(), 'attempt', attempt, 'error', 'still running after the rescue period'))"
      " WHERE state = 'running' AND queue = ANY(?::text[]) AND attempted_at < now() - (? * interval '1 millisecond')",
      queues, static_cast<int64_t>(cfg.RescueAfter.count()));
  if (!rescued) spdlog::warn("jobs: rescue: {}", rescued.error().Text());

  std::pair<State, std::chrono::hours> keep[] = {
      {State::kCompleted, cfg.KeepCompleted}, {State::kCancelled, cfg.KeepCancelled},
      {State::kDiscarded, cfg.KeepDiscarded}};
  for (auto& [st, h] : keep) {
    while (!life.Done()) {
      auto del = db.Exec(
          "DELETE FROM nurv_job WHERE id IN (SELECT id FROM nurv_job WHERE state = ?::nurv_job_state AND"
          " finalized_at < now() - (? * interval '1 hour') LIMIT ?)",
          std::string(StateName(st)), static_cast<int64_t>(h.count()), static_cast<int64_t>(cfg.RetentionBatch));
      if (!del) {
        spdlog::warn("jobs: retention: {}", del.error().Text());
        break;
      }
      if (del->Affected() < cfg.RetentionBatch) break;
    }
  }
}

void Client::Inner::UpkeepLoop() {
  using Clock = std::chrono::steady_clock;
  std::vector<Clock::time_point> next;
  auto now = Clock::now();
  for (auto& p : cfg.Periodic) next.push_back(p.RunOnStart ? now : now + p.Interval);
  auto next_upkeep = now;
  while (!life.Done()) {
    now = Clock::now();
    if (now >= next_upkeep) {
      Upkeep();
      next_upkeep = now + cfg.Maintenance;
    }
    for (size_t i = 0; i < cfg.Periodic.size(); ++i) {
      if (now < next[i]) continue;
      const auto& p = cfg.Periodic[i];
      next[i] = now + p.Interval;
      if (!p.Make) continue;
      auto job = p.Make();
      if (!job) continue;
      auto& [kind, args, opts] = *job;
      InsertOpts o = opts;
      if (!o.Unique.Enabled()) {
        o.Unique.ByPeriod = std::max(std::chrono::duration_cast<std::chrono::seconds>(p.Interval), 1s);
      }
      if (auto r = Insert(db, kind, args, o); !r) spdlog::warn("jobs: periodic {}: {}", kind, r.error().Text());
    }
    auto wake = next_upkeep;
    for (auto t : next) wake = std::min(wake, t);
    life.Sleep(std::max<Clock::duration>(wake - Clock::now(), Ms(1)));
  }
}

// ---------------------------------------------------------------------------

Result<std::shared_ptr<Client>> Client::New(const base::Db& db, Config cfg) {
  if (cfg.Id.empty()) cfg.Id = NewIdentity();
  if (cfg.MaxAttempts < 1) cfg.MaxAttempts = 1;
  if (!cfg.Kinds) cfg.Kinds = std::make_shared<Workers>();
  for (auto& [q, n] : cfg.Queues) {
    if (q.empty() || n < 1) return Fail(Error::Plain(fmt::format("jobs: queue '{}' needs a name and a limit", q)));
  }
  return std::shared_ptr<Client>(new Client(std::make_shared<Inner>(db, std::move(cfg))));
}

Client::~Client() { (void)Stop(Ms(0)); }

const std::string& Client::Id() const { return in_->cfg.Id; }

Result<InsertResult> Client::Insert(std::string_view kind, std::string_view args, const InsertOpts& opts) {
  return in_->Insert(in_->db, kind, args, opts);
}

Result<InsertResult> Client::InsertTx(base::Session& tx, std::string_view kind, std::string_view args,
                                      const InsertOpts& opts) {
  return in_->Insert(tx, kind, args, opts);
}

Result<JobRow> Client::Get(int64_t id) {
  auto r = One(in_->db.Exec(base::Sql("SELECT " NURV_JOB_COLS " FROM nurv_job WHERE id = ?", id)));
  if (!r) return Fail(r.error());
  if (!*r) return Fail(NotFound());
  return std::move(**r);
}

Result<std::vector<JobRow>> Client::List(const ListParams& p) {
  base::Sql q("SELECT " NURV_JOB_COLS " FROM nurv_job WHERE true");
  if (!p.Kinds.empty()) q.Add(" AND kind = ANY(").BindValue(p.Kinds).Add("::text[])");
  if (!p.States.empty()) {
    std::vector<std::string> names;
    for (State s : p.States) names.emplace_back(StateName(s));
    q.Add(" AND state = ANY(").BindValue(names).Add("::nurv_job_state[])");
  }
  for (auto& [k, v] : p.ArgsEqual) q.Add(" AND args->>").BindValue(k).Add(" = ").BindValue(v);
  if (!p.Ids.empty()) q.Add(" AND id = ANY(").BindValue(p.Ids).Add("::bigint[])");
  switch (p.Sort) {
    case ListParams::Order::kIdDesc: q.Add(" ORDER BY id DESC"); break;
    case ListParams::Order::kIdAsc: q.Add(" ORDER BY id"); break;
    case ListParams::Order::kFinalizedDesc: q.Add(" ORDER BY finalized_at DESC NULLS LAST, id DESC"); break;
  }
  q.Add(" LIMIT ").BindValue(static_cast<int64_t>(std::max(p.Limit, 0)));
  auto rows = in_->db.Exec(q);
  if (!rows) return Fail(rows.error());
  return Decode(*rows);
}

Result<JobRow> Client::Cancel(int64_t id) {
  auto r = One(in_->db.Exec(base::Sql(
      "UPDATE nurv_job SET"
                  " state = (CASE WHEN state IN ('available', 'pending', 'retryable', 'scheduled') THEN 'cancelled'"
                  " ELSE state::text END)::nurv_job_state,"
                  " finalized_at = CASE WHEN state IN ('available', 'pending', 'retryable', 'scheduled') THEN now()"
                  " ELSE finalized_at END,"
                  " metadata = CASE WHEN finalized_at IS NULL THEN jsonb_set(metadata, '{cancel_attempted_at}',"
                  " to_jsonb(now())) ELSE metadata END"
                  " WHERE id = ? RETURNING " NURV_JOB_COLS "",
      id)));
  if (!r) return Fail(r.error());
  if (!*r) return Fail(NotFound());
  return std::move(**r);
}

Result<JobRow> Client::Retry(int64_t id) {
  auto r = One(in_->db.Exec(base::Sql(
      "UPDATE nurv_job SET state = 'available', scheduled_at = now(), finalized_at = NULL,"
                  " max_attempts = GREATEST(max_attempts, attempt + 1), metadata = metadata - 'cancel_attempted_at'"
                  " WHERE id = ? AND state <> 'running' RETURNING " NURV_JOB_COLS "",
      id)));
  if (!r) {
    if (IsUniqueViolation(r.error())) return Fail(DuplicateActive());
    return Fail(r.error());
  }
  if (!*r) return Get(id);  // running (unchanged) or missing
  {
    std::lock_guard lk(in_->mu);
    ++in_->pokes;
  }
  in_->fetch_cv.notify_one();
  return std::move(**r);
}

Result<JobRow> Client::Delete(int64_t id) {
  auto r = One(in_->db.Exec(
      base::Sql("DELETE FROM nurv_job WHERE id = ? AND state <> 'running' RETURNING " NURV_JOB_COLS "", id)));
  if (!r) return Fail(r.error());
  if (!*r) {
    auto cur = Get(id);
    if (!cur) return Fail(cur.error());
    return Fail(Error::Plain("jobs: a running job cannot be deleted"));
  }
  return std::move(**r);
}

Status Client::Start() {
  auto in = in_;
  std::lock_guard lk(in->mu);
  if (in->stopped) return Fail(Error::Plain("jobs: client stopped"));
  if (in->started) return Ok();
  in->started = true;
  for (auto& [q, n] : in->cfg.Queues) {
    // Detached: a slot returns when its job does, which Stop does not wait for
    // beyond its deadline.
    for (int i = 0; i < n; ++i) {
      ++in->worker_loops;
      std::thread([in, q = q] { in->WorkerLoop(q); }).detach();
    }
  }
  if (!in->cfg.Queues.empty()) {
    in->completer_running = true;
    // Not among the loops: it outlives Stop until the last job returned.
    std::thread([in] { in->CompleteLoop(); }).detach();
    in->loops.emplace_back([in] { in->CancelLoop(); });
    in->loops.emplace_back([in] { in->UpkeepLoop(); });
  }
  return Ok();
}

Status Client::Stop(Ms wait) {
  auto in = in_;
  std::vector<std::thread> loops;
  {
    std::lock_guard lk(in->mu);
    if (!in->stopped) {
      in->stopped = true;
      loops.swap(in->loops);
    }
  }
  in->life.Cancel();
  in->cv.notify_all();
  in->fetch_cv.notify_all();
  for (auto& t : loops) t.join();
  in->jobs_root.Cancel(Error::Plain("jobs: client stopping"));
  std::unique_lock lk(in->mu);
  if (!in->cv.wait_for(lk, wait, [&] { return in->running.empty(); })) {
    return Fail(Error::Plain(fmt::format("jobs: {} jobs still running after the stop wait", in->running.size())));
  }
  // With no job left, the fetch loops and the completer return promptly.
  if (!in->cv.wait_for(lk, wait, [&] { return in->worker_loops == 0 && !in->completer_running; })) {
    return Fail(Error::Plain("jobs: fetch loops still running after the stop wait"));
  }
  return Ok();
}

void Client::WaitIdle() {
  std::unique_lock lk(in_->mu);
  in_->cv.wait(lk, [&] { return in_->running.empty(); });
}

size_t Client::Running() const {
  std::lock_guard lk(in_->mu);
  return in_->running.size();
}

}  // namespace nurv::jobs::queue
