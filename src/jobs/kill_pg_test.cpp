// Worker processes killed with SIGKILL mid-job: a surviving engine settles
// their jobs. The workers are this test program started again with
// NURV_JOBS_WORKER_DSN set, running only KillTarget.Worker.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "jobs/engine_test_util.h"
#include "jobs/queue/fn_worker_test_util.h"

extern char** environ;

namespace nurv::jobs {
namespace {

using namespace std::chrono_literals;

using queue::testing::FnWorker;

// In a worker process: takes ops and sync jobs and holds them until killed.
TEST(KillTarget, Worker) {
  const char* dsn = std::getenv("NURV_JOBS_WORKER_DSN");
  if (dsn == nullptr) GTEST_SKIP() << "runs only as a worker process of the kill tests";
  auto db = base::Db::Open(dsn);
  ASSERT_TRUE(db);
  auto handle = std::make_shared<base::Db>(*db);
  auto nurv = base::NewNurvDB(*handle, {{&common::DescOf<base::Setting>()}});
  Config c = testing::EngineFixture::Fast();
  c.OpsWorkers = 2;
  auto m = New(handle, nurv, c);
  ASSERT_TRUE(m);
  auto slow = std::make_shared<FnWorker>([](const platform::Ctx& ctx, auto&) -> Status {
    if (ctx.Sleep(30s)) return Fail(*ctx.Err());  // killed long before
    return Ok();
  });
  (*m)->AddWorker("delete_account", slow);
  (*m)->AddWorker("nurv_sync", slow);
  (*m)->Start();
  std::this_thread::sleep_for(60s);  // killed long before
}

class KillTest : public testing::EngineFixture {
 protected:
  pid_t SpawnWorker() {
    std::string self = std::filesystem::read_symlink("/proc/self/exe");
    std::string filter = "--gtest_filter=KillTarget.Worker";
    std::string env_dsn = "NURV_JOBS_WORKER_DSN=" + tdb_.dsn();
    std::vector<char*> env;
    for (char** e = environ; *e != nullptr; ++e) env.push_back(*e);
    env.push_back(env_dsn.data());
    env.push_back(nullptr);
    char* argv[] = {self.data(), filter.data(), nullptr};
    pid_t pid = 0;
    EXPECT_EQ(posix_spawn(&pid, self.c_str(), nullptr, nullptr, argv, env.data()), 0);
    return pid;
  }

  void Kill(pid_t pid) {
    ::kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
  }

  // Waits until `n` jobs run under identities other than the engine's own.
  bool WaitRunningElsewhere(int64_t n, const std::string& own) {
    for (int i = 0; i < 1500; ++i) {
      auto r = db_->Exec("SELECT count(*) FROM nurv_job WHERE state = 'running' AND"
                         " attempted_by[cardinality(attempted_by)] <> ?",
                         own);
      if (r && r->Int(0, 0).value_or(0) >= n) return true;
      std::this_thread::sleep_for(10ms);
    }
    return false;
  }
};

TEST_F(KillTest, SurvivorSettlesTheJobsOfAKilledWorker) {
  // The schema exists before the worker starts.
  auto survivor = Engine(Fast(false));
  auto ops = survivor->Client()->Insert("delete_account", R"({"userId":"u1"})", Opts("ops", 3))->Job.Id;
  auto sync = survivor->Client()->Insert("nurv_sync", R"({"userId":"u1","accountId":"a1"})", Opts("sync", 1))->Job.Id;
  ASSERT_TRUE(survivor->SyncStarted({"u1", "a1", "SyncBills", JobIdText(sync), "user", "h"}));

  pid_t worker = SpawnWorker();
  ASSERT_TRUE(WaitRunningElsewhere(2, ""));
  Kill(worker);

  // A working engine that finishes ops jobs at once sweeps the dead worker's jobs.
  Config c = Fast();
  auto live = Engine(c);
  live->AddWorker("delete_account", std::make_shared<FnWorker>([](auto&, auto&) -> Status { return Ok(); }));
  live->AddWorker("nurv_sync", std::make_shared<FnWorker>([](auto&, auto&) -> Status { return Ok(); }));
  live->Start();
  auto o = WaitFinal(*live, ops);
  EXPECT_EQ(o.St, queue::State::kCompleted);
  EXPECT_EQ(o.Attempt, 2);
  EXPECT_EQ(o.LastError(), "the engine running it stopped");
  auto s = WaitFinal(*live, sync);
  EXPECT_EQ(s.St, queue::State::kCancelled);
  auto st = db_->Exec("SELECT state FROM account_sync_state WHERE job_id = ?", JobIdText(sync));
  ASSERT_TRUE(st && !st->empty());
  EXPECT_EQ(st->Text(0, 0), "failed");
  live->Stop();
}

TEST_F(KillTest, RepeatedKillsLoseNoJob) {
  auto setup = Engine(Fast(false));
  std::vector<int64_t> ids;
  for (int i = 0; i < 12; ++i) {
    ids.push_back(setup->Client()->Insert("delete_account", R"({"userId":"u1"})", Opts("ops", 5))->Job.Id);
  }
  for (int round = 0; round < 3; ++round) {
    pid_t a = SpawnWorker();
    pid_t b = SpawnWorker();
    WaitRunningElsewhere(2, "");
    std::this_thread::sleep_for(std::chrono::milliseconds(150 + 100 * round));
    Kill(a);
    Kill(b);
  }
  auto live = Engine(Fast());
  live->AddWorker("delete_account", std::make_shared<FnWorker>([](auto&, auto&) -> Status { return Ok(); }));
  live->Start();
  for (auto id : ids) {
    auto j = WaitFinal(*live, id);
    EXPECT_TRUE(j.FinalizedAt.has_value()) << id;
    EXPECT_EQ(j.St, queue::State::kCompleted) << id << " " << j.Errors;
  }
  live->Stop();
}

}  // namespace
}  // namespace nurv::jobs
