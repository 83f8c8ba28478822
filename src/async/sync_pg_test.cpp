#include "async/sync.h"

#include <set>

#include "cloudretry/cloudretry.h"
#include "jobs/engine_test_util.h"

namespace nurv::async {
namespace {

using jobs::testing::EngineFixture;
using namespace std::chrono_literals;

class SyncTest : public EngineFixture {
 protected:
  std::shared_ptr<jobs::Manager> Started() {
    auto m = Engine(Fast());
    Register(*m);
    m->Start();
    return m;
  }

  base::ReqMeta Meta(std::string user) {
    base::ReqMeta meta = base::NewReqMeta(nullptr);
    meta.Claim->UserId = std::move(user);
    return meta;
  }

  std::string EnqueueOne(jobs::Manager& m, std::vector<base::Job> jobs) {
    EXPECT_EQ(jobs.size(), 1u);
    if (jobs.empty()) return "";
    auto id = Enqueue(m, jobs[0]);
    EXPECT_TRUE(id) << id.error().Text();
    return id ? *id : "";
  }

  jobs::queue::JobRow Final(jobs::Manager& m, const std::string& rid) {
    return WaitFinal(m, std::stoll(rid.substr(1)));
  }

  std::string StateOf(const std::string& account, const std::string& type) {
    auto r = db_->Exec("SELECT state FROM account_sync_state WHERE account_id = ? AND type = ?", account, type);
    if (!r || r->empty()) return "";
    return std::string(r->Text(0, 0));
  }

  jobs::SyncBillsReq Bills(std::vector<std::string> ids) {
    jobs::SyncBillsReq r;
    r.AccountIds = std::move(ids);
    r.TimePeriod = jobs::TimePeriod{"2024-01-01", "2024-02-01"};
    return r;
  }
};

TEST_F(SyncTest, ConcurrentEnqueuesOfOneSyncGiveOneJob) {
  AddAccount("a1", "u1");
  auto m = Engine(Fast(false));
  auto jobs = NewSyncBillsJob(*m, Meta("u1"), Bills({"a1"}), "user");
  ASSERT_EQ(jobs.size(), 1u);
  std::mutex mu;
  std::set<std::string> ids;
  std::vector<std::thread> ts;
  for (int i = 0; i < 32; ++i) {
    ts.emplace_back([&] {
      // Each caller builds its own job (another builder id, same account).
      auto own = NewSyncBillsJob(*m, Meta("u1"), Bills({"a1"}), "user");
      auto id = Enqueue(*m, own.at(0));
      ASSERT_TRUE(id) << id.error().Text();
      std::lock_guard lk(mu);
      ids.insert(*id);
    });
  }
  for (auto& t : ts) t.join();
  ASSERT_EQ(ids.size(), 1u);
  EXPECT_EQ(ids.begin()->front(), 'r');
  auto rows = m->Client()->List({});
  ASSERT_TRUE(rows);
  EXPECT_EQ(rows->size(), 1u);
  EXPECT_EQ((*rows)[0].Queue, "sync");
  EXPECT_EQ((*rows)[0].MaxAttempts, 1);

  // A full sync of the same account is another key; exports are never merged.
  ASSERT_NE(EnqueueOne(*m, NewSyncAllJob(*m, Meta("u1"), jobs::SyncAllReq{{"a1"}, false}, "user")), *ids.begin());
  jobs::ExportBillsReq ex;
  ex.AccountIds = {"a1"};
  auto e1 = EnqueueOne(*m, NewExportBillsJob(*m, Meta("u1"), ex, "user"));
  auto e2 = EnqueueOne(*m, NewExportBillsJob(*m, Meta("u1"), ex, "user"));
  EXPECT_NE(e1, e2);
  // Finished: the same request makes a new job.
  ASSERT_TRUE(db_->Exec("UPDATE nurv_job SET state = 'completed', finalized_at = now() WHERE id = ?",
                        std::stoll(ids.begin()->substr(1))));
  EXPECT_NE(EnqueueOne(*m, NewSyncBillsJob(*m, Meta("u1"), Bills({"a1"}), "user")), *ids.begin());
}

TEST_F(SyncTest, BuildersKeepOnlyTheUsersExistingAccounts) {
  AddAccount("a1", "u1");
  AddAccount("b1", "u2");
  AddAccount("a2", "u1");
  auto m = Engine(Fast(false));
  auto jobs = NewSyncBillsJob(*m, Meta("u1"), Bills({"missing", "a2", "b1", "a1"}), "user");
  ASSERT_EQ(jobs.size(), 2u);
  EXPECT_EQ(jobs[0].Filter, "[a2]");
  EXPECT_EQ(jobs[1].Filter, "[a1]");
  EXPECT_EQ(jobs[0].Id.rfind("job-SyncBills-", 0), 0u);
  EXPECT_EQ(jobs[0].Id.size(), std::string("job-SyncBills-").size() + 20);
  auto p0 = common::FromJson<SyncBillPayload>(jobs[0].Payload.text);
  auto p1 = common::FromJson<SyncBillPayload>(jobs[1].Payload.text);
  ASSERT_TRUE(p0 && p1);
  EXPECT_EQ(p0->Req.AccountIds, p1->Req.AccountIds);
  EXPECT_EQ(p0->Account.Id, "a2");
  EXPECT_EQ(p1->Account.Id, "a1");
  EXPECT_EQ(p0->Account.UserId, "u1");
}

TEST_F(SyncTest, OutcomesFollowTheSteps) {
  AddAccount("ok", "u1");
  AddAccount("flaky", "u1");
  AddAccount("unsup", "u1");
  AddAccount("perm", "u1");
  AddAccount("fault", "u1");
  std::mutex mu;
  std::map<std::string, int> calls;
  provider_->on_sync = [&](base::ReqMeta& meta, const base::Account& a) -> Status {
    int n;
    {
      std::lock_guard lk(mu);
      n = ++calls[a.Id];
    }
    if (a.Id == "flaky" && n < 3) return Fail(Error::Plain("Connection reset by peer"));
    if (a.Id == "unsup") return Fail(nerr::BillingNotSupported());
    if (a.Id == "perm") return Fail(cloudretry::Permanent(Error::Plain("AccessDenied")));
    if (a.Id == "fault") throw std::runtime_error("adapter bug");
    meta.Skip("CDN", Error::Plain("no   access"));
    return Ok();
  };
  auto m = Started();
  auto run = [&](std::string_view type, const std::string& account) {
    if (type == kSyncAll) return EnqueueOne(*m, NewSyncAllJob(*m, Meta("u1"), jobs::SyncAllReq{{account}, false}, "user"));
    if (type == kNurvAction) {
      jobs::NurvActionReq r;
      r.AccountIds = {account};
      r.Action = "refresh";
      return EnqueueOne(*m, NewNurvActionJob(*m, Meta("u1"), r, "user"));
    }
    return EnqueueOne(*m, NewSyncBillsJob(*m, Meta("u1"), Bills({account}), "user"));
  };

  auto ok = Final(*m, run(kSyncBills, "ok"));
  EXPECT_EQ(ok.St, jobs::queue::State::kCompleted);
  EXPECT_EQ(StateOf("ok", "SyncBills"), "success");
  auto view = m->Get(ok.Id, "u1");
  ASSERT_TRUE(view);
  ASSERT_EQ(view->StepList.size(), 1u);
  EXPECT_EQ(view->StepList[0].Name, "▶️ Sync bills for id:ok");
  EXPECT_EQ(view->StepList[0].State, "success");
  EXPECT_EQ(view->InvokedRole, "user");
  ASSERT_EQ(view->AccountList.size(), 1u);
  EXPECT_EQ(view->AccountList[0].Id, "ok");
  bool skipped = false;
  for (auto& line : view->StepList[0].Output) skipped |= line.find("[CDN] skipped：no access") != std::string::npos;
  EXPECT_TRUE(skipped);

  EXPECT_EQ(Final(*m, run(kSyncBills, "flaky")).St, jobs::queue::State::kCompleted);
  calls["flaky"] = 0;
  ASSERT_TRUE(db_->Exec("DELETE FROM nurv_job"));
  auto all = Final(*m, run(kSyncAll, "flaky"));  // a full sync with a failed attempt fails
  EXPECT_EQ(all.St, jobs::queue::State::kDiscarded);
  EXPECT_EQ(StateOf("flaky", "SyncAll"), "failed");

  auto unsup = Final(*m, run(kSyncBills, "unsup"));
  EXPECT_EQ(unsup.St, jobs::queue::State::kDiscarded);
  EXPECT_NE(unsup.LastError().find("Unsupported, terminate job"), std::string::npos);
  EXPECT_EQ(calls["unsup"], 1);

  EXPECT_EQ(Final(*m, run(kSyncBills, "perm")).St, jobs::queue::State::kDiscarded);
  EXPECT_EQ(calls["perm"], 1);
  EXPECT_EQ(Final(*m, run(kNurvAction, "perm")).St, jobs::queue::State::kDiscarded);
  EXPECT_EQ(calls["perm"], 4);  // the action tries three times even so

  auto fault = Final(*m, run(kSyncBills, "fault"));
  EXPECT_EQ(fault.St, jobs::queue::State::kDiscarded);
  EXPECT_NE(fault.LastError().find("adapter bug"), std::string::npos);
  EXPECT_EQ(StateOf("fault", "SyncBills"), "failed");
  m->Stop();
}

TEST_F(SyncTest, UnknownTypeAndMissingAccountInPayload) {
  auto m = Started();
  base::Job foo;
  foo.Id = newJobId("Foo");
  foo.Type = "Foo";
  foo.UserId = "u1";
  foo.Payload.text = R"({"account":{"id":"a9","name":"n","userId":"u1","type":"fake"}})";
  auto f = Final(*m, *Enqueue(*m, foo));
  EXPECT_EQ(f.St, jobs::queue::State::kCancelled);
  EXPECT_EQ(f.LastError(), "unknown sync type Foo");
  EXPECT_EQ(StateOf("a9", "Foo"), "");

  base::Job res = foo;
  res.Id = newJobId("SyncResource");
  res.Type = "SyncResource";
  auto r = Final(*m, *Enqueue(*m, res));
  EXPECT_EQ(r.St, jobs::queue::State::kCancelled);
  EXPECT_EQ(r.LastError(), "not built yet: resource sync");

  base::Job bare;
  bare.Id = newJobId("SyncBills");
  bare.Type = "SyncBills";
  bare.UserId = "u1";
  bare.Payload.text = R"({"req":{"accountIds":[]}})";
  auto b = Final(*m, *Enqueue(*m, bare));
  EXPECT_EQ(b.St, jobs::queue::State::kCompleted);
  EXPECT_EQ(m->Steps(b.Id), "[]");
  m->Stop();
}

TEST_F(SyncTest, EngineStopCancelsARunningSync) {
  AddAccount("a1", "u1");
  std::atomic<bool> entered{false};
  provider_->on_sync = [&](base::ReqMeta& meta, const base::Account&) -> Status {
    entered = true;
    while (!meta.Cancelled()) std::this_thread::sleep_for(5ms);
    return Fail(Error::Plain("interrupted"));
  };
  auto m = Started();
  auto id = EnqueueOne(*m, NewSyncBillsJob(*m, Meta("u1"), Bills({"a1"}), "user"));
  while (!entered) std::this_thread::sleep_for(5ms);
  m->Stop();
  auto row = m->Client()->Get(std::stoll(id.substr(1)));
  ASSERT_TRUE(row);
  EXPECT_EQ(row->St, jobs::queue::State::kCancelled);
  EXPECT_EQ(StateOf("a1", "SyncBills"), "failed");
}

TEST(ProgressSaver, ThrottlesAndAlwaysWritesTheNewest) {
  std::mutex mu;
  std::vector<std::string> writes;
  progressSaver s(200ms, [&](const std::string& b) -> Status {
    std::lock_guard lk(mu);
    writes.push_back(b);
    return Ok();
  });
  for (int i = 0; i < 10; ++i) {
    ASSERT_TRUE(s.update("v" + std::to_string(i)));
    std::this_thread::sleep_for(5ms);
  }
  {
    std::lock_guard lk(mu);
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0], "v0");
  }
  std::this_thread::sleep_for(400ms);
  {
    std::lock_guard lk(mu);
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_EQ(writes[1], "v9");
  }
  ASSERT_TRUE(s.update("v10"));
  ASSERT_TRUE(s.finish("final", std::nullopt));
  EXPECT_TRUE(s.update("after"));
  std::lock_guard lk(mu);
  EXPECT_EQ(writes.back(), "final");
  EXPECT_EQ(std::count(writes.begin(), writes.end(), "after"), 0);
}

TEST(ToJob, ElapsedAndPayload) {
  base::Job j;
  j.Type = "SyncBills";
  j.CreatedAt = *common::ParseTime("2024-05-01T12:00:00.9Z");
  j.UpdatedAt = *common::ParseTime("2024-05-01T12:01:05.2Z");
  j.Payload.text = R"({"REQ":{"accountIds":["a1"]},"Account":{"id":"a1","type":"fake"}})";
  auto v = ToJob(j);
  EXPECT_EQ(v.Elapsed, "1m4s");
  ASSERT_EQ(v.AccountList.size(), 1u);
  EXPECT_EQ(v.AccountList[0].Id, "a1");
  EXPECT_NE(v.Payload.text.find(R"("accountIds":["a1"])"), std::string::npos);
  j.Type = "Other";
  auto o = ToJob(j);
  EXPECT_TRUE(o.AccountList.empty());
  EXPECT_TRUE(o.Payload.text.empty());
}

}  // namespace
}  // namespace nurv::async
