#include "jobs/queue/queue.h"
#include "jobs/queue/fn_worker_test_util.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>

#include "base/db/orm/db.h"
#include "testing/test_db.h"
#include <fmt/format.h>

namespace nurv::jobs::queue {
namespace {

using namespace std::chrono_literals;

InsertOpts Opts(std::string queue, int max = 0) {
  InsertOpts o;
  o.Queue = std::move(queue);
  o.MaxAttempts = max;
  return o;
}

ListParams Kinds(std::vector<std::string> kinds) {
  ListParams p;
  p.Kinds = std::move(kinds);
  return p;
}

using testing::FnWorker;

class QueueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto db = base::Db::Open(tdb_.dsn());
    ASSERT_TRUE(db) << db.error().Text();
    db_ = *db;
    ASSERT_TRUE(Migrate(db_));
  }

  Config Working(std::shared_ptr<Workers> kinds, int limit = 4) {
    Config c;
    c.Kinds = std::move(kinds);
    c.Queues = {{"q", limit}};
    c.FetchPoll = 20ms;
    c.CancelPoll = 20ms;
    c.RetryDelay = [](int) { return 0ms; };
    return c;
  }

  std::shared_ptr<Client> Make(Config c) {
    auto cl = Client::New(db_, std::move(c));
    EXPECT_TRUE(cl);
    return *cl;
  }

  // Waits until the job reaches a final state (or 10 s pass).
  JobRow WaitFinal(Client& c, int64_t id) {
    for (int i = 0; i < 1000; ++i) {
      auto j = c.Get(id);
      if (j && j->FinalizedAt) return *j;
      std::this_thread::sleep_for(10ms);
    }
    auto j = c.Get(id);
    return j ? *j : JobRow{};
  }

  ::nurv::testing::TestDatabase tdb_;
  base::Db db_;
};

TEST_F(QueueTest, MigrationIsIdempotentUnderConcurrentStarts) {
  std::vector<std::thread> ts;
  std::atomic<int> ok{0};
  for (int i = 0; i < 4; ++i) {
    ts.emplace_back([&] {
      auto db = base::Db::Open(tdb_.dsn());
      if (db && Migrate(*db)) ++ok;
    });
  }
  for (auto& t : ts) t.join();
  EXPECT_EQ(ok.load(), 4);
  auto v = db_.Exec("SELECT count(*) FROM nurv_job_migration");
  ASSERT_TRUE(v);
  EXPECT_EQ(v->Text(0, 0), "1");
}

TEST_F(QueueTest, UniqueByFieldRaceYieldsOneJob) {
  auto c = Make(Config{});
  InsertOpts o = Opts("q", 1);
  o.Unique.ArgsField = "uniq";
  o.Unique.States = ActiveStates();
  std::vector<std::thread> ts;
  std::mutex mu;
  std::set<int64_t> ids;
  std::atomic<int> fresh{0};
  for (int i = 0; i < 32; ++i) {
    ts.emplace_back([&, i] {
      // Other members differ; only uniq is compared.
      auto r = c->Insert("sync", fmt::format(R"({{"uniq":"SyncBills:a1","n":{}}})", i), o);
      ASSERT_TRUE(r) << r.error().Text();
      if (!r->Duplicate) ++fresh;
      std::lock_guard lk(mu);
      ids.insert(r->Job.Id);
    });
  }
  for (auto& t : ts) t.join();
  EXPECT_EQ(ids.size(), 1u);
  EXPECT_EQ(fresh.load(), 1);

  // Another key is another job; a finished job blocks nothing.
  auto other = c->Insert("sync", R"({"uniq":"SyncAll:a1"})", o);
  ASSERT_TRUE(other);
  EXPECT_FALSE(other->Duplicate);
  ASSERT_TRUE(db_.Exec("UPDATE nurv_job SET state = 'completed', finalized_at = now() WHERE id = ?", *ids.begin()));
  auto again = c->Insert("sync", R"({"uniq":"SyncBills:a1"})", o);
  ASSERT_TRUE(again);
  EXPECT_FALSE(again->Duplicate);
  EXPECT_NE(again->Job.Id, *ids.begin());

  // Retrying the finished one now would make two active jobs of one key.
  auto retry = c->Retry(*ids.begin());
  ASSERT_FALSE(retry);
  EXPECT_TRUE(IsDuplicateActive(retry.error()));
}

TEST_F(QueueTest, UniqueByWholeArgsAndByPeriod) {
  auto c = Make(Config{});
  InsertOpts by_args = Opts("q");
  by_args.Unique.ByArgs = true;
  auto a = c->Insert("k", R"({"b":1,"a":2})", by_args);
  auto b = c->Insert("k", R"({"a":2, "b":1})", by_args);  // same args, other order
  ASSERT_TRUE(a && b);
  EXPECT_TRUE(b->Duplicate);
  EXPECT_EQ(a->Job.Id, b->Job.Id);
  // Completed still blocks by default; cancelled does not.
  ASSERT_TRUE(db_.Exec("UPDATE nurv_job SET state = 'completed', finalized_at = now() WHERE id = ?", a->Job.Id));
  EXPECT_TRUE(c->Insert("k", R"({"a":2,"b":1})", by_args)->Duplicate);
  ASSERT_TRUE(db_.Exec("UPDATE nurv_job SET state = 'cancelled' WHERE id = ?", a->Job.Id));
  EXPECT_FALSE(c->Insert("k", R"({"a":2,"b":1})", by_args)->Duplicate);

  InsertOpts by_period = Opts("q");
  by_period.Unique.ByPeriod = 3600s;
  auto p1 = c->Insert("tick", "{}", by_period);
  auto p2 = c->Insert("tick", R"({"x":1})", by_period);
  ASSERT_TRUE(p1 && p2);
  EXPECT_TRUE(p2->Duplicate);
}

TEST_F(QueueTest, InsertInCallersTransaction) {
  auto c = Make(Config{});
  int64_t id = 0;
  auto st = db_.Transaction([&](base::Tx& tx) -> Status {
    auto r = c->InsertTx(tx, "k", "{}", Opts("q"));
    if (!r) return Fail(r.error());
    id = r->Job.Id;
    return Fail(Error::Plain("roll back"));
  });
  EXPECT_FALSE(st);
  auto got = c->Get(id);
  ASSERT_FALSE(got);
  EXPECT_TRUE(IsNotFound(got.error()));
}

TEST_F(QueueTest, OutcomesOfAttempts) {
  auto kinds = std::make_shared<Workers>();
  kinds->Add("ok", std::make_shared<FnWorker>([](auto&, auto&) -> Status { return Ok(); }));
  kinds->Add("fail", std::make_shared<FnWorker>([](auto&, auto&) -> Status { return Fail(Error::Plain("boom")); }));
  kinds->Add("throw", std::make_shared<FnWorker>([](auto&, auto&) -> Status { throw std::runtime_error("bad"); }));
  kinds->Add("cancel", std::make_shared<FnWorker>(
                           [](auto&, auto&) -> Status { return Fail(JobCancel(Error::Plain("no provider x"))); }));
  auto slow = std::make_shared<FnWorker>([](const platform::Ctx& ctx, auto&) -> Status {
    ctx.Wait();
    return Fail(*ctx.Err());
  });
  slow->timeout = 50ms;
  kinds->Add("slow", slow);
  auto c = Make(Working(kinds));
  ASSERT_TRUE(c->Start());

  auto ins = [&](const char* kind, int max) { return c->Insert(kind, "{}", Opts("q", max))->Job.Id; };
  struct Case {
    const char* kind;
    int max;
    State want;
    int attempts;
    std::string error;
  } cases[] = {
      {"ok", 3, State::kCompleted, 1, ""},
      {"fail", 3, State::kDiscarded, 3, "boom"},
      {"throw", 1, State::kDiscarded, 1, "jobs: worker threw: bad"},
      {"cancel", 3, State::kCancelled, 1, "no provider x"},
      {"slow", 2, State::kDiscarded, 2, "context deadline exceeded"},
      {"nobody", 1, State::kDiscarded, 1, "jobs: no worker for kind nobody"},
  };
  std::vector<int64_t> ids;
  for (auto& k : cases) ids.push_back(ins(k.kind, k.max));
  for (size_t i = 0; i < ids.size(); ++i) {
    auto j = WaitFinal(*c, ids[i]);
    SCOPED_TRACE(cases[i].kind);
    EXPECT_EQ(StateName(j.St), StateName(cases[i].want));
    EXPECT_EQ(j.Attempt, cases[i].attempts);
    EXPECT_EQ(j.LastError(), cases[i].error);
    EXPECT_EQ(j.LastAttemptedBy(), c->Id());
  }
  EXPECT_TRUE(c->Stop(5s));
}

TEST_F(QueueTest, CancelWaitingAtOnceAndRunningThroughPoll) {
  auto kinds = std::make_shared<Workers>();
  std::atomic<bool> entered{false};
  kinds->Add("wait", std::make_shared<FnWorker>([&](const platform::Ctx& ctx, auto&) -> Status {
    entered = true;
    ctx.Wait();
    return Fail(*ctx.Err());
  }));
  auto idle = Make(Config{});
  auto waiting = idle->Insert("wait", "{}", Opts("other"));
  auto cancelled = idle->Cancel(waiting->Job.Id);
  ASSERT_TRUE(cancelled);
  EXPECT_EQ(cancelled->St, State::kCancelled);
  EXPECT_TRUE(cancelled->FinalizedAt.has_value());

  auto c = Make(Working(kinds));
  ASSERT_TRUE(c->Start());
  auto id = c->Insert("wait", "{}", Opts("q", 5))->Job.Id;
  while (!entered) std::this_thread::sleep_for(5ms);
  auto asked = idle->Cancel(id);
  ASSERT_TRUE(asked);
  EXPECT_EQ(asked->St, State::kRunning);
  EXPECT_TRUE(asked->CancelRequested());
  auto j = WaitFinal(*c, id);
  EXPECT_EQ(j.St, State::kCancelled);
  EXPECT_EQ(j.Attempt, 1);
  EXPECT_TRUE(c->Stop(5s));

  auto missing = idle->Cancel(999999);
  ASSERT_FALSE(missing);
  EXPECT_TRUE(IsNotFound(missing.error()));
}

TEST_F(QueueTest, LateFinishNeverOverwritesASettledJob) {
  auto kinds = std::make_shared<Workers>();
  std::atomic<bool> entered{false};
  std::atomic<bool> release{false};
  kinds->Add("k", std::make_shared<FnWorker>([&](auto&, auto&) -> Status {
    entered = true;
    while (!release) std::this_thread::sleep_for(5ms);  // ignores its ctx on purpose
    return Ok();
  }));
  auto cfg = Working(kinds);
  cfg.CancelPoll = 1h;  // keep the client from noticing before it finishes
  auto c = Make(cfg);
  ASSERT_TRUE(c->Start());
  auto id = c->Insert("k", "{}", Opts("q"))->Job.Id;
  while (!entered) std::this_thread::sleep_for(5ms);
  // Someone else settled it meanwhile.
  ASSERT_TRUE(db_.Exec("UPDATE nurv_job SET state = 'cancelled', finalized_at = now() WHERE id = ?", id));
  release = true;
  c->WaitIdle();
  EXPECT_EQ(c->Get(id)->St, State::kCancelled);
  EXPECT_TRUE(c->Stop(5s));
}

TEST_F(QueueTest, StopCancelsRunningJobsAndReportsStragglers) {
  auto kinds = std::make_shared<Workers>();
  std::atomic<int> entered{0};
  std::atomic<bool> release{false};
  kinds->Add("polite", std::make_shared<FnWorker>([&](const platform::Ctx& ctx, auto&) -> Status {
    ++entered;
    ctx.Wait();
    return Fail(*ctx.Err());
  }));
  kinds->Add("stubborn", std::make_shared<FnWorker>([&](auto&, auto&) -> Status {
    ++entered;
    while (!release) std::this_thread::sleep_for(5ms);
    return Ok();
  }));
  auto c = Make(Working(kinds));
  ASSERT_TRUE(c->Start());
  auto polite = c->Insert("polite", "{}", Opts("q", 3))->Job.Id;
  auto stubborn = c->Insert("stubborn", "{}", Opts("q"))->Job.Id;
  while (entered < 2) std::this_thread::sleep_for(5ms);
  auto st = c->Stop(2s);
  EXPECT_FALSE(st);  // the stubborn one is still running
  EXPECT_EQ(c->Running(), 1u);
  // Waiting again (a slot that was fetching as the client stopped hands it back as available).
  auto p = c->Get(polite)->St;
  EXPECT_TRUE(p == State::kRetryable || p == State::kAvailable) << StateName(p);
  release = true;
  c->WaitIdle();
  EXPECT_EQ(c->Get(stubborn)->St, State::kCompleted);
  // A second stop succeeds once the completer has returned from its last write.
  EXPECT_TRUE(c->Stop(2s));
}

TEST_F(QueueTest, PerQueueLimitsHold) {
  auto kinds = std::make_shared<Workers>();
  std::atomic<int> now{0};
  std::atomic<int> most{0};
  kinds->Add("k", std::make_shared<FnWorker>([&](auto&, auto&) -> Status {
    int n = ++now;
    int m = most.load();
    while (n > m && !most.compare_exchange_weak(m, n)) {
    }
    std::this_thread::sleep_for(20ms);
    --now;
    return Ok();
  }));
  auto c = Make(Working(kinds, 2));
  std::vector<int64_t> ids;
  for (int i = 0; i < 8; ++i) ids.push_back(c->Insert("k", "{}", Opts("q"))->Job.Id);
  ASSERT_TRUE(c->Start());
  for (auto id : ids) EXPECT_EQ(WaitFinal(*c, id).St, State::kCompleted);
  EXPECT_LE(most.load(), 2);
  EXPECT_TRUE(c->Stop(5s));
}

TEST_F(QueueTest, UpkeepRescuesRetainsAndRunsPeriodicJobsOnce) {
  auto kinds = std::make_shared<Workers>();
  kinds->Add("tick", std::make_shared<FnWorker>([](auto&, auto&) -> Status { return Ok(); }));
  auto cfg = Working(kinds);
  cfg.RetentionBatch = 2;
  cfg.RescueAfter = 1h;
  cfg.Maintenance = 1h;  // one upkeep pass at start
  PeriodicJob p;
  p.Interval = 1h;
  p.RunOnStart = true;
  p.Make = [] { return std::make_optional(std::make_tuple(std::string("tick"), std::string("{}"), Opts("q"))); };
  cfg.Periodic = {p};

  auto setup = Make(Config{});
  std::vector<int64_t> old_done;
  for (int i = 0; i < 5; ++i) old_done.push_back(setup->Insert("x", "{}", Opts("q"))->Job.Id);
  auto fresh = setup->Insert("x", "{}", Opts("q"))->Job.Id;
  auto stuck = setup->Insert("x", "{}", Opts("q", 2))->Job.Id;
  ASSERT_TRUE(db_.Exec("UPDATE nurv_job SET state = 'completed', finalized_at = now() - interval '8 days'"
                       " WHERE id = ANY(?::bigint[])",
                       old_done));
  ASSERT_TRUE(db_.Exec("UPDATE nurv_job SET state = 'completed', finalized_at = now() - interval '6 days'"
                       " WHERE id = ?",
                       fresh));
  ASSERT_TRUE(db_.Exec("UPDATE nurv_job SET state = 'running', attempt = 1, attempted_at = now() - interval '2 hours',"
                       " attempted_by = '{gone}' WHERE id = ?",
                       stuck));

  // Two working clients: the periodic job is inserted once for the period.
  auto c1 = Make(cfg);
  auto c2 = Make(cfg);
  ASSERT_TRUE(c1->Start());
  ASSERT_TRUE(c2->Start());
  for (int i = 0; i < 500; ++i) {
    auto t = setup->List(Kinds({"tick"}));
    auto s = setup->Get(stuck);
    bool old_gone = !setup->Get(old_done.back());
    if (old_gone && t && !t->empty() && t->front().St == State::kCompleted && s && s->FinalizedAt) break;
    std::this_thread::sleep_for(20ms);
  }
  ASSERT_TRUE(c1->Stop(5s));
  ASSERT_TRUE(c2->Stop(5s));

  for (auto id : old_done) EXPECT_FALSE(setup->Get(id)) << id;
  EXPECT_TRUE(setup->Get(fresh));
  auto s = setup->Get(stuck);
  ASSERT_TRUE(s);
  // Rescued, then taken again and failed (no worker of kind x) on its last attempt.
  EXPECT_NE(s->Errors.find("still running after the rescue period"), std::string::npos);
  auto ticks = setup->List(Kinds({"tick"}));
  ASSERT_TRUE(ticks);
  ASSERT_EQ(ticks->size(), 1u);
  EXPECT_EQ((*ticks)[0].St, State::kCompleted);
}

TEST_F(QueueTest, ListFiltersAndOrders) {
  auto c = Make(Config{});
  auto a = c->Insert("a", R"({"userId":"u1"})", Opts("q"))->Job.Id;
  auto b = c->Insert("b", R"({"userId":"u1"})", Opts("q"))->Job.Id;
  ASSERT_TRUE(c->Insert("a", R"({"userId":"u2"})", Opts("q")));
  auto p = Kinds({"a", "b"});
  p.ArgsEqual = {{"userId", "u1"}};
  auto l = c->List(p);
  ASSERT_TRUE(l);
  ASSERT_EQ(l->size(), 2u);
  EXPECT_EQ((*l)[0].Id, b);
  EXPECT_EQ((*l)[1].Id, a);
  ListParams ids;
  ids.Ids = {a};
  ids.Sort = ListParams::Order::kIdAsc;
  ids.Limit = 5;
  auto by_id = c->List(ids);
  ASSERT_TRUE(by_id);
  ASSERT_EQ(by_id->size(), 1u);
  ListParams running;
  running.States = {State::kRunning};
  auto none = c->List(running);
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->empty());
  auto del = c->Delete(a);
  ASSERT_TRUE(del);
  EXPECT_FALSE(c->Get(a));
}

}  // namespace
}  // namespace nurv::jobs::queue
