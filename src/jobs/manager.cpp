#include "jobs/manager.h"

#include <algorithm>

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include "base/db/nurv_db.h"
#include "base/db/orm/db.h"
#include "base/db/shared_db_state.h"
#include "jobs/liveness.h"

namespace nurv::jobs {

namespace {

constexpr std::string_view kProgressTable = "job_progress";
constexpr std::string_view kSyncStateTable = "account_sync_state";

// The engine's own tables, created after the queue's (same transaction).
const std::vector<base::SqlText>& EngineTables() {
  static const std::vector<base::SqlText> v = {
      "CREATE TABLE IF NOT EXISTS job_progress ("
      " job_id bigint PRIMARY KEY REFERENCES nurv_job (id) ON DELETE CASCADE,"
      " done integer NOT NULL DEFAULT 0,"
      " total integer NOT NULL DEFAULT 0,"
      " message text NOT NULL DEFAULT '',"
      " log text NOT NULL DEFAULT '',"
      " updated_at timestamptz NOT NULL DEFAULT now())",
      "ALTER TABLE job_progress ADD COLUMN IF NOT EXISTS steps jsonb",
      "CREATE TABLE IF NOT EXISTS account_sync_state ("
      " user_id text NOT NULL,"
      " account_id text NOT NULL,"
      " type text NOT NULL,"
      " state text NOT NULL,"
      " job_id text NOT NULL,"
      " role text NOT NULL DEFAULT '',"
      " instance text NOT NULL DEFAULT '',"
      " started_at timestamptz NOT NULL,"
      " finished_at timestamptz,"
      " success_started_at timestamptz,"
      " success_finished_at timestamptz,"
      " success_role text NOT NULL DEFAULT '',"
      " success_instance text NOT NULL DEFAULT '',"
      " PRIMARY KEY (account_id, type))",
      "CREATE INDEX IF NOT EXISTS idx_account_sync_state_job ON account_sync_state (job_id)",
      "CREATE INDEX IF NOT EXISTS idx_account_sync_state_user ON account_sync_state (user_id, account_id)",
  };
  return v;
}

}  // namespace

Manager::Manager(std::shared_ptr<base::Db> db, std::shared_ptr<base::NurvDB> nurv_db, Config config)
    : db_(std::move(db)), nurv_db_(std::move(nurv_db)), config_(std::move(config)) {
  config_.OpsWorkers = std::max(config_.OpsWorkers, 1);
  config_.SyncWorkers = std::max(config_.SyncWorkers, 1);
  limits_.store(std::make_shared<const jobs::Limits>());
  backend_ = DefaultBackend(nurv_db_);
}

Manager::~Manager() { Stop(); }

Status Manager::Init() {
  if (!base::SkipMigrate()) {
    if (auto st = queue::Migrate(*db_, EngineTables()); !st) {
      return Fail(Error::Coded(1006, "jobs: migrate the job queue", false, std::make_shared<Error>(st.error())));
    }
  }
  if (!nurv_db_) return Fail(Error::Plain("jobs: no main database"));
  auto l = LoadLimits(*nurv_db_);
  if (!l) return Fail(l.error());
  limits_.store(std::make_shared<const jobs::Limits>(*l));
  addWorkers(*this);
  auto c = NewClient(*l, false, queue::NewIdentity(), nullptr);
  if (!c) return Fail(c.error());
  std::lock_guard lk(mu_);
  client_ = *c;
  return Ok();
}

Result<std::shared_ptr<Manager>> New(std::shared_ptr<base::Db> db, std::shared_ptr<base::NurvDB> nurv_db,
                                     Config config) {
  if (!db) return Fail(Error::Plain("jobs: no database handle"));
  auto m = std::make_shared<Manager>(std::move(db), std::move(nurv_db), std::move(config));
  if (auto st = m->Init(); !st) return Fail(st.error());
  return m;
}

std::string_view JobTableName() { return queue::kJobTable; }
std::string_view SyncStateTableName() { return kSyncStateTable; }

bool Manager::Started() const {
  std::lock_guard lk(mu_);
  return started_;
}

std::shared_ptr<queue::Client> Manager::Client() const {
  std::lock_guard lk(mu_);
  return client_;
}

void Manager::AddWorker(std::string kind, std::shared_ptr<queue::Worker> worker) {
  workers_->Add(std::move(kind), std::move(worker));
  ++n_workers_;
}

void Manager::AddPeriodic(queue::PeriodicJob job) { periodic_.push_back(std::move(job)); }

std::chrono::milliseconds Manager::Timeout(std::string_view kind) const { return limits_.load()->Of(kind); }

jobs::Limits Manager::Limits() const { return *limits_.load(); }

Status Manager::SetLimits(const jobs::Limits& l) {
  std::lock_guard lk(limits_mu_);
  if (auto st = SaveLimits(*nurv_db_, l); !st) return st;
  return Apply(l);
}

std::string Manager::LiveIdentity() const {
  std::lock_guard lk(mu_);
  return live_ ? live_->id() : std::string();
}

std::vector<std::string> Manager::WorkQueues() const {
  if (config_.OnlySync) return {Queue("sync")};
  std::vector<std::string> q = {Queue("ops"), Queue("cron")};
  if (!config_.NoSync) q.push_back(Queue("sync"));
  return q;
}

Result<std::shared_ptr<queue::Client>> Manager::NewClient(const jobs::Limits& l, bool working, const std::string& id,
                                                          std::shared_ptr<Liveness> live) {
  queue::Config c;
  c.Id = id;
  c.MaxAttempts = 3;
  c.JobTimeout = l.Of("ops");
  c.RescueAfter = l.Rescue();
  c.Kinds = workers_;
  c.FetchPoll = config_.T.FetchPoll;
  c.CancelPoll = config_.T.CancelPoll;
  c.Maintenance = config_.T.Maintenance;
  c.RetryDelay = config_.T.RetryDelay;
  if (working) {
    if (config_.OnlySync) {
      c.Queues[Queue("sync")] = config_.SyncWorkers;
    } else {
      c.Queues[Queue("ops")] = config_.OpsWorkers;
      if (!config_.NoSync) c.Queues[Queue("sync")] = config_.SyncWorkers;
      c.Queues[Queue("cron")] = 2;
    }
    c.Periodic = periodic_;
    if (live) {
      Ms every = config_.T.LivenessCheck;
      c.MayFetch = [live, every] { return live->Alive(every); };
    }
  }
  return queue::Client::New(*db_, std::move(c));
}

Status Manager::Apply(const jobs::Limits& l) {
  limits_.store(std::make_shared<const jobs::Limits>(l));
  std::lock_guard lk(mu_);
  if (quit_) return Ok();
  if (!config_.Work || n_workers_.load() == 0 || Queue("ops").empty()) return Ok();
  if (started_) {
    // A client whose lock connection died takes no jobs: it is replaced.
    bool alive = live_ && live_->Alive(Ms(0));
    if (alive && l.Rescue() == rescue_) return Ok();
    StopLocked();
  }
  std::string id = queue::NewIdentity();
  auto live = Liveness::Hold(*db_, id);
  if (!live) return Fail(live.error());
  auto c = NewClient(l, true, id, *live);
  if (!c) {
    (*live)->Release();
    return Fail(c.error());
  }
  if (auto st = (*c)->Start(); !st) {
    (*live)->Release();
    return st;
  }
  client_ = *c;
  started_ = true;
  rescue_ = l.Rescue();
  live_ = *live;
  return Ok();
}

void Manager::StopLocked() {
  auto client = client_;
  if (auto st = client->Stop(config_.T.StopWait); !st) spdlog::error("jobs: stop: {}", st.error().Text());
  auto live = std::move(live_);
  if (stopping_.load() && live) CancelOwnSyncs(live->id());
  started_ = false;
  if (!live) return;
  if (client->Running() == 0) {
    live->Release();
    return;
  }
  // Jobs that outlive the stop keep the lock, so no sweep takes them for
  // orphans while they still run; it goes when the last one returned.
  std::thread([client, live] {
    client->WaitIdle();
    live->Release();
  }).detach();
}

void Manager::Start() {
  std::lock_guard lk(mu_);
  if (quit_ || refresh_.joinable()) return;
  refresh_ = std::thread([this] { Refresh(); });
}

void Manager::Stop() {
  std::thread t;
  {
    std::lock_guard lk(mu_);
    if (quit_) return;
    quit_ = true;
    stopping_.store(true);
    if (started_) StopLocked();
    t.swap(refresh_);
  }
  quit_cv_.notify_all();
  if (t.joinable()) t.join();
}

void Manager::Refresh() {
  while (true) {
    {
      std::lock_guard lk(limits_mu_);
      if (auto l = LoadLimits(*nurv_db_); l) {
        if (auto st = Apply(*l); !st) spdlog::error("jobs: start err={}", st.error().Text());
      }
    }
    Sweep();
    std::unique_lock lk(mu_);
    if (quit_cv_.wait_for(lk, config_.T.Refresh, [&] { return quit_; })) return;
  }
}

void Manager::Sweep() {
  std::string self;
  {
    std::lock_guard lk(mu_);
    if (!started_ || !live_) return;
    self = live_->id();
  }
  auto queues = WorkQueues();
  if (auto st = SettleOrphans(&queues, 0, self); !st) {
    spdlog::error("jobs: sweep orphaned jobs err={}", st.error().Text());
  }
}

Status Manager::SettleOrphans(const std::vector<std::string>* queues, int64_t only_id, const std::string& self) {
  base::Sql q(
      "SELECT id, queue, COALESCE(attempted_by[cardinality(attempted_by)], ''),"
      " jsonb_exists(metadata, 'cancel_attempted_at'), attempt, max_attempts FROM nurv_job WHERE state = 'running'");
  if (only_id != 0) {
    q.Add(" AND id = ").BindValue(only_id);
  } else if (queues) {
    q.Add(" AND queue = ANY(").BindValue(*queues).Add("::text[])");
  }
  q.Add(" ORDER BY id");
  auto rows = db_->Exec(q);
  if (!rows) return Fail(rows.error());
  struct Orphan {
    int64_t id;
    std::string queue;
    bool cancel;
    int attempt, max;
  };
  std::map<std::string, std::vector<Orphan>> by_owner;
  for (size_t r = 0; r < rows->size(); ++r) {
    std::string owner(rows->Text(r, 2));
    if (owner == self && !self.empty()) continue;
    by_owner[owner].push_back(Orphan{rows->Int(r, 0).value_or(0), std::string(rows->Text(r, 1)),
                                     rows->Text(r, 3) == "t", static_cast<int>(rows->Int(r, 4).value_or(0)),
                                     static_cast<int>(rows->Int(r, 5).value_or(0))});
  }
  if (by_owner.empty()) return Ok();
  auto probe = db_->Conn();
  if (!probe) return Fail(probe.error());
  for (auto& [owner, orphans] : by_owner) {
    bool gone = owner.empty();
    if (!gone) {
      auto got = (*probe)->Exec("SELECT pg_try_advisory_lock(hashtextextended(?, 0))", LivenessKeyText(owner));
      if (!got) return Fail(got.error());
      gone = !got->empty() && got->Text(0, 0) == "t";
      if (gone) (void)(*probe)->Exec("SELECT pg_advisory_unlock(hashtextextended(?, 0))", LivenessKeyText(owner));
    }
    if (!gone) continue;
    for (auto& o : orphans) {
      if (auto st = Settle(o.id, o.queue, o.cancel, o.attempt, o.max, "the engine running it stopped"); !st) {
        return st;
      }
    }
  }
  return Ok();
}

Status Manager::Settle(int64_t id, const std::string& queue, bool cancel_requested, int attempt, int max,
                       std::string_view reason) {
  std::string state = cancel_requested || queue == Queue("sync") ? "cancelled"
                      : attempt < max                              ? "available"
                                                                   : "discarded";
  bool available = state == "available";
  auto r = db_->Exec(
      "UPDATE nurv_job SET state = ?::nurv_job_state,"
      " finalized_at = CASE WHEN ? THEN NULL ELSE now() END,"
      " scheduled_at = CASE WHEN ? THEN now() ELSE scheduled_at END,"
      " errors = COALESCE(errors, '[]'::jsonb) || jsonb_build_array(jsonb_build_object('at', now(), 'attempt',"
      " attempt, 'error', ?::text)) WHERE id = ? AND state = 'running'",
      state, available, available, std::string(reason), id);
  if (!r) return Fail(r.error());
  if (r->Affected() == 0 || available) return Ok();
  spdlog::warn("jobs: settled an orphaned job id={} queue={} state={}", id, queue, state);
  auto s = db_->Exec(
      "UPDATE account_sync_state SET state = 'failed', finished_at = now() WHERE job_id = ? AND state = 'running'",
      JobIdText(id));
  if (!s) return Fail(s.error());
  return Ok();
}

void Manager::CancelOwnSyncs(const std::string& self) {
  auto rows = db_->Exec(
      "SELECT id, attempt, max_attempts FROM nurv_job WHERE state = 'running' AND queue = ? AND"
      " attempted_by[cardinality(attempted_by)] = ? ORDER BY id",
      Queue("sync"), self);
  if (!rows) {
    spdlog::error("jobs: cancel own syncs err={}", rows.error().Text());
    return;
  }
  std::string sync = Queue("sync");
  for (size_t r = 0; r < rows->size(); ++r) {
    auto id = rows->Int(r, 0);
    auto attempt = rows->Int(r, 1);
    auto max = rows->Int(r, 2);
    if (!id || !attempt || !max) continue;
    if (auto st = Settle(*id, sync, false, static_cast<int>(*attempt), static_cast<int>(*max), "the engine stopped");
        !st) {
      spdlog::error("jobs: cancel own sync id={} err={}", *id, st.error().Text());
    }
  }
}

}  // namespace nurv::jobs
