#include "jobs/engine_test_util.h"
#include "jobs/queue/fn_worker_test_util.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "jobs/liveness.h"

namespace nurv::jobs {
namespace {

using namespace std::chrono_literals;

using queue::testing::FnWorker;

class EngineTest : public testing::EngineFixture {
 protected:
  // A running job as a client `owner` left it.
  int64_t Running(Manager& m, const std::string& queue, const std::string& owner, int attempt, int max,
                  std::string args = R"({"userId":"u1"})", const std::string& kind = "k") {
    auto r = m.Client()->Insert(kind, args, Opts(queue, max));
    EXPECT_TRUE(r);
    EXPECT_TRUE(db_->Exec("UPDATE nurv_job SET state = 'running', attempt = ?, attempted_at = now(),"
                          " attempted_by = CASE WHEN ?::text = '' THEN NULL ELSE ARRAY[?::text] END WHERE id = ?",
                          static_cast<int64_t>(attempt), owner, owner, r->Job.Id));
    return r->Job.Id;
  }

  queue::JobRow Row(Manager& m, int64_t id) {
    auto r = m.Client()->Get(id);
    EXPECT_TRUE(r) << id;
    return r ? *r : queue::JobRow{};
  }

  std::string SyncStateOf(const std::string& job_id) {
    auto r = db_->Exec("SELECT state, finished_at IS NOT NULL FROM account_sync_state WHERE job_id = ?", job_id);
    if (!r || r->empty()) return "";
    return std::string(r->Text(0, 0)) + (r->Text(0, 1) == "t" ? "+finished" : "");
  }

};

TEST_F(EngineTest, ConcurrentStartsMigrateOnceAndLoadLimits) {
  ASSERT_TRUE(nurv_->SetSetting(kLimitsSetting, R"({"opsMinutes":400,"syncMinutes":60})"));
  std::vector<std::thread> ts;
  std::atomic<int> ok{0};
  for (int i = 0; i < 3; ++i) {
    ts.emplace_back([&] {
      if (auto m = New(db_, nurv_, Fast(false)); m) ++ok;
    });
  }
  for (auto& t : ts) t.join();
  EXPECT_EQ(ok.load(), 3);
  auto m = Engine(Fast(false));
  EXPECT_EQ(m->Limits(), Limits{});
  EXPECT_EQ(m->Timeout("sync"), 120min);
  EXPECT_EQ(m->Timeout("ops"), 30min);
  EXPECT_EQ(JobTableName(), "nurv_job");
  EXPECT_EQ(SyncStateTableName(), "account_sync_state");
}

TEST_F(EngineTest, LivenessLockIsExclusive) {
  auto a = Liveness::Hold(*db_, "client-1");
  ASSERT_TRUE(a);
  auto b = Liveness::Hold(*db_, "client-1");
  ASSERT_FALSE(b);
  EXPECT_EQ(b.error().Text(), "jobs: client lock already held: client-1");
  (*a)->Release();
  EXPECT_TRUE(Liveness::Hold(*db_, "client-1"));
}

TEST_F(EngineTest, OrphansOfGoneClientsAreSettled) {
  auto m = Engine(Fast(false));
  auto live = Liveness::Hold(*db_, "alive");
  ASSERT_TRUE(live);

  int64_t sync = Running(*m, "sync", "dead", 1, 1, R"({"userId":"u1","accountId":"a1"})");
  ASSERT_TRUE(m->SyncStarted({"u1", "a1", "SyncBills", JobIdText(sync), "user", "h"}));
  int64_t ops_retry = Running(*m, "ops", "dead", 1, 3);
  int64_t ops_last = Running(*m, "ops", "dead", 3, 3);
  int64_t ops_cancel = Running(*m, "ops", "dead", 1, 3);
  ASSERT_TRUE(m->Client()->Cancel(ops_cancel));
  int64_t nobody = Running(*m, "ops", "", 1, 3);
  int64_t alive = Running(*m, "ops", "alive", 1, 3);
  int64_t self = Running(*m, "ops", "me", 1, 3);
  int64_t elsewhere = Running(*m, "other", "dead", 1, 3);

  std::vector<std::string> queues = {"ops", "sync", "cron"};
  // Two sweeps at once: each orphan gets one error entry.
  std::thread other([&] { EXPECT_TRUE(m->SettleOrphans(&queues, 0, "me")); });
  ASSERT_TRUE(m->SettleOrphans(&queues, 0, "me"));
  other.join();

  auto s = Row(*m, sync);
  EXPECT_EQ(s.St, queue::State::kCancelled);
  EXPECT_EQ(s.LastError(), "the engine running it stopped");
  EXPECT_EQ(s.Errors.find("the engine running it stopped"), s.Errors.rfind("the engine running it stopped"));
  EXPECT_EQ(SyncStateOf(JobIdText(sync)), "failed+finished");

  auto r = Row(*m, ops_retry);
  EXPECT_EQ(r.St, queue::State::kAvailable);
  EXPECT_FALSE(r.FinalizedAt);
  EXPECT_EQ(r.LastError(), "the engine running it stopped");
  EXPECT_EQ(Row(*m, ops_last).St, queue::State::kDiscarded);
  EXPECT_EQ(Row(*m, ops_cancel).St, queue::State::kCancelled);
  EXPECT_EQ(Row(*m, nobody).St, queue::State::kAvailable);
  EXPECT_EQ(Row(*m, alive).St, queue::State::kRunning);
  EXPECT_EQ(Row(*m, self).St, queue::State::kRunning);
  EXPECT_EQ(Row(*m, elsewhere).St, queue::State::kRunning);

  // One job alone, as a cancel through the views does it.
  ASSERT_TRUE(m->SettleOrphans(nullptr, elsewhere, ""));
  EXPECT_EQ(Row(*m, elsewhere).St, queue::State::kAvailable);
}

TEST_F(EngineTest, WorksJobsAndRestartsOnlyWhenRescueChanges) {
  auto cfg = Fast();
  auto m = Engine(cfg);
  std::atomic<int> done{0};
  m->AddWorker("k", std::make_shared<FnWorker>([&](auto&, auto&) -> Status {
    ++done;
    return Ok();
  }));
  auto id = m->Client()->Insert("k", R"({"userId":"u1"})", Opts(Queue("ops")))->Job.Id;
  m->Start();
  for (int i = 0; i < 300 && Row(*m, id).St != queue::State::kCompleted; ++i) std::this_thread::sleep_for(10ms);
  EXPECT_EQ(Row(*m, id).St, queue::State::kCompleted);
  EXPECT_TRUE(m->Started());
  std::string first = m->LiveIdentity();
  ASSERT_FALSE(first.empty());

  ASSERT_TRUE(m->SetLimits(Limits{60, 120}));  // rescue stays 180 min
  EXPECT_EQ(m->LiveIdentity(), first);
  EXPECT_EQ(m->Timeout("ops"), 60min);
  ASSERT_TRUE(m->SetLimits(Limits{30, 200}));  // rescue 300 min: new client
  std::string second = m->LiveIdentity();
  EXPECT_NE(second, first);
  // The old client's lock is free again.
  EXPECT_TRUE(Liveness::Hold(*db_, first));
  m->Stop();
  m->Stop();
  EXPECT_FALSE(m->Started());
  EXPECT_TRUE(Liveness::Hold(*db_, second));
}

TEST_F(EngineTest, WebModeWorksNothingButViewsWork) {
  auto m = Engine(Fast(false));
  m->AddWorker("k", std::make_shared<FnWorker>([](auto&, auto&) -> Status { return Ok(); }));
  m->Start();
  std::this_thread::sleep_for(150ms);
  EXPECT_FALSE(m->Started());
  EXPECT_EQ(m->LiveIdentity(), "");
  auto r = m->Client()->Insert("purge_bills", R"({"userId":"u1"})", Opts("ops"));
  ASSERT_TRUE(r);
  auto v = m->Get(r->Job.Id, "u1");
  ASSERT_TRUE(v);
  EXPECT_EQ(v->State, "created");
  m->Stop();
}

TEST_F(EngineTest, RestartKeepsOldLockUntilItsLastJobReturned) {
  auto m = Engine(Fast());
  std::atomic<bool> entered{false};
  std::atomic<bool> release{false};
  m->AddWorker("delete_account", std::make_shared<FnWorker>([&](auto&, auto&) -> Status {
    entered = true;
    while (!release) std::this_thread::sleep_for(5ms);  // a job that does not stop on cancel
    return Ok();
  }));
  m->Start();
  while (!m->Started()) std::this_thread::sleep_for(5ms);
  std::string first = m->LiveIdentity();
  auto id = m->Client()->Insert("delete_account", R"({"userId":"u1"})", Opts("ops", 3))->Job.Id;
  while (!entered) std::this_thread::sleep_for(5ms);
  ASSERT_TRUE(m->SetLimits(Limits{30, 200}));
  // The job still runs under the old client: a sweep must not re-queue it.
  std::vector<std::string> queues = {"ops"};
  ASSERT_TRUE(m->SettleOrphans(&queues, 0, m->LiveIdentity()));
  EXPECT_EQ(Row(*m, id).St, queue::State::kRunning);
  EXPECT_FALSE(Liveness::Hold(*db_, first));
  release = true;
  for (int i = 0; i < 300 && Row(*m, id).St != queue::State::kCompleted; ++i) std::this_thread::sleep_for(10ms);
  // The late finish of the stopped client still completes its own job.
  EXPECT_EQ(Row(*m, id).St, queue::State::kCompleted);
  bool freed = false;
  for (int i = 0; i < 100 && !freed; ++i) {
    if (auto l = Liveness::Hold(*db_, first)) {
      freed = true;
    } else {
      std::this_thread::sleep_for(10ms);
    }
  }
  EXPECT_TRUE(freed);
  m->Stop();
}

TEST_F(EngineTest, TerminatedLivenessConnectionStopsTakingJobs) {
  auto worker = Engine(Fast());
  std::atomic<int> entered{0};
  std::atomic<bool> release{false};
  worker->AddWorker("purge_bills", std::make_shared<FnWorker>([&](auto&, auto&) -> Status {
    ++entered;
    while (!release) std::this_thread::sleep_for(5ms);
    return Ok();
  }));
  worker->Start();
  while (!worker->Started()) std::this_thread::sleep_for(5ms);
  std::string id = worker->LiveIdentity();
  auto job = worker->Client()->Insert("purge_bills", R"({"userId":"u1"})", Opts("ops", 3))->Job.Id;
  while (entered < 1) std::this_thread::sleep_for(5ms);

  // End the session that holds the lock.
  auto killed = db_->Exec(
      "SELECT pg_terminate_backend(pid) FROM pg_locks WHERE locktype = 'advisory' AND granted AND"
      " ((classid::bigint << 32) | objid::bigint) = hashtextextended(?, 0)",
      LivenessKeyText(id));
  ASSERT_TRUE(killed) << killed.error().Text();
  ASSERT_EQ(killed->size(), 1u);
  // Another engine's sweep settles the job of the gone client.
  auto sweeper = Engine(Fast(false));
  std::vector<std::string> queues = {"ops"};
  bool settled = false;
  for (int i = 0; i < 100 && !settled; ++i) {
    ASSERT_TRUE(sweeper->SettleOrphans(&queues, 0, "sweeper"));
    settled = Row(*sweeper, job).St == queue::State::kAvailable;
    if (!settled) std::this_thread::sleep_for(10ms);
  }
  ASSERT_TRUE(settled);
  // The worker replaces its client and takes the job again under a new identity.
  while (entered < 2) std::this_thread::sleep_for(5ms);
  EXPECT_NE(worker->LiveIdentity(), id);
  release = true;
  for (int i = 0; i < 300 && Row(*worker, job).St != queue::State::kCompleted; ++i) {
    std::this_thread::sleep_for(10ms);
  }
  auto row = Row(*worker, job);
  EXPECT_EQ(row.St, queue::State::kCompleted);
  EXPECT_EQ(row.Attempt, 2);
  EXPECT_EQ(row.LastAttemptedBy(), worker->LiveIdentity());
  worker->Stop();
}

TEST_F(EngineTest, StopCancelsOwnRunningSyncs) {
  auto m = Engine(Fast());
  std::atomic<bool> entered{false};
  std::atomic<bool> release{false};
  m->AddWorker("nurv_sync", std::make_shared<FnWorker>([&](auto&, auto&) -> Status {
    entered = true;
    while (!release) std::this_thread::sleep_for(5ms);
    return Ok();
  }));
  m->Start();
  auto id = m->Client()->Insert("nurv_sync", R"({"userId":"u1","accountId":"a1"})", Opts("sync", 1))->Job.Id;
  while (!entered) std::this_thread::sleep_for(5ms);
  ASSERT_TRUE(m->SyncStarted({"u1", "a1", "SyncBills", JobIdText(id), "user", "h"}));
  m->Stop();
  EXPECT_TRUE(m->Stopping());
  auto row = Row(*m, id);
  EXPECT_EQ(row.St, queue::State::kCancelled);
  EXPECT_EQ(row.LastError(), "the engine stopped");
  EXPECT_EQ(SyncStateOf(JobIdText(id)), "failed+finished");
  release = true;
  auto c = m->Client();
  c->WaitIdle();
  EXPECT_EQ(Row(*m, id).St, queue::State::kCancelled);  // the late success changes nothing
}

}  // namespace
}  // namespace nurv::jobs
