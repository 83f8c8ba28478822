#include "jobs/engine_test_util.h"
#include "jobs/ops.h"

namespace nurv::jobs {
namespace {

using testing::EngineFixture;
using namespace std::chrono_literals;

class OpsTest : public EngineFixture {};
class ViewsTest : public EngineFixture {};

TEST_F(OpsTest, CancelsWithoutRetryWhenProviderOrAccountIsGone) {
  auto m = Engine(Fast());
  m->Start();
  auto del = m->Client()->Insert("delete_account", R"({"userId":"u1","accountId":"a1","accountType":"gone"})",
                                 Opts(Queue("ops")));
  AddAccount("a2", "u1");
  auto purge = m->Client()->Insert(
      "purge_bills", R"({"userId":"u1","accountId":"a-deleted","start":"2024-01-01","end":"2024-02-01"})",
      Opts(Queue("ops")));
  auto ok = m->Client()->Insert("purge_bills",
                                R"({"userId":"u1","accountId":"a2","start":"2024-01-01","end":"2024-02-01"})",
                                Opts(Queue("ops")));
  ASSERT_TRUE(del && purge && ok);
  auto d = WaitFinal(*m, del->Job.Id);
  EXPECT_EQ(d.St, queue::State::kCancelled);
  EXPECT_EQ(d.Attempt, 1);
  EXPECT_EQ(d.LastError(), "no provider gone");
  auto p = WaitFinal(*m, purge->Job.Id);
  EXPECT_EQ(p.St, queue::State::kCancelled);
  EXPECT_EQ(WaitFinal(*m, ok->Job.Id).St, queue::State::kCompleted);
  EXPECT_EQ(provider_->Count(), 1u);  // only the purge of the existing account reached the adapter
  m->Stop();
}

TEST_F(OpsTest, OpsJobSeesItsCancel) {
  AddAccount("a1", "u1");
  std::atomic<bool> entered{false};
  provider_->on_ops = [&](base::ReqMeta& meta, const base::Account&) -> Status {
    entered = true;
    for (int i = 0; i < 500 && !meta.Cancelled(); ++i) std::this_thread::sleep_for(10ms);
    return meta.Cancelled() ? Fail(Error::Plain("stopped early")) : Ok();
  };
  auto m = Engine(Fast());
  m->Start();
  auto id = m->Client()->Insert("purge_bills", R"({"userId":"u1","accountId":"a1"})", Opts(Queue("ops")))->Job.Id;
  while (!entered) std::this_thread::sleep_for(5ms);
  ASSERT_TRUE(m->Cancel(id, "u1"));
  auto j = WaitFinal(*m, id);
  EXPECT_EQ(j.St, queue::State::kCancelled);
  EXPECT_EQ(j.LastError(), "stopped early");
  m->Stop();
}

TEST_F(OpsTest, VTagApplyWaitsForItsGroupAndRecordsTheLastFailure) {
  AddAccount("a1", "u1");
  std::mutex mu;
  std::map<std::string, VTagMappingGroup> groups;
  std::vector<std::string> stored_errors;
  auto put = [&](std::string id, std::string status) {
    VTagMappingGroup g;
    g.Id = id;
    g.UserId = "u1";
    g.AccountId = "a1";
    g.Status = std::move(status);
    std::lock_guard lk(mu);
    groups[id] = g;
  };
  put("gfail", "");
  put("gok", "");
  auto m = Engine(Fast());
  Backend& b = m->Deps();
  b.GetVTagMappingGroupWithId = [&](std::string_view, std::string_view id) -> Result<std::optional<VTagMappingGroup>> {
    std::lock_guard lk(mu);
    auto it = groups.find(std::string(id));
    if (it == groups.end()) return std::optional<VTagMappingGroup>();
    return std::optional<VTagMappingGroup>(it->second);
  };
  b.UntagVTagMappingGroup = [](std::string_view, const VTagMappingGroup&) -> Status { return Ok(); };
  b.UpdateVTagMappingGroupError = [&](std::string_view id, std::string_view text) -> Status {
    std::lock_guard lk(mu);
    stored_errors.push_back(std::string(id) + ":" + std::string(text));
    return Ok();
  };
  // The adapter's tagging: gfail fails, gok reports 40 of 100 and then ends, gdel disappears.
  provider_->on_ops = [&](base::ReqMeta&, const base::Account&) -> Status {
    std::thread([&] {
      std::this_thread::sleep_for(30ms);
      std::lock_guard lk(mu);
      groups["gfail"].Status = "Failed";
      groups["gfail"].Error = "tag quota exceeded";
      groups["gok"].Processed = 40;
      groups["gok"].TotalCount = 100;
      groups.erase("gdel");
    }).detach();
    return Ok();
  };
  m->Start();
  auto fail = m->Client()->Insert("vtag_apply", R"({"userId":"u1","groupId":"gfail"})", Opts(Queue("ops")))->Job.Id;
  auto f = WaitFinal(*m, fail);
  EXPECT_EQ(f.St, queue::State::kDiscarded);
  EXPECT_EQ(f.Attempt, 3);
  EXPECT_EQ(f.LastError(), "tag quota exceeded");
  {
    std::lock_guard lk(mu);
    ASSERT_EQ(stored_errors.size(), 1u);  // attempts 1 and 2 leave the group alone
    EXPECT_EQ(stored_errors[0], "gfail:tag quota exceeded");
  }
  std::this_thread::sleep_for(100ms);  // the last attempt's tagging has ended
  put("gdel", "");
  auto del = m->Client()->Insert("vtag_apply", R"({"userId":"u1","groupId":"gdel"})", Opts(Queue("ops")))->Job.Id;
  EXPECT_EQ(WaitFinal(*m, del).St, queue::State::kCompleted);

  auto ok = m->Client()->Insert("vtag_apply", R"({"userId":"u1","groupId":"gok"})", Opts(Queue("ops")))->Job.Id;
  for (int i = 0; i < 300; ++i) {
    auto v = m->Get(ok, "u1");
    if (v && v->Progress && v->Progress->Done == 40) break;
    std::this_thread::sleep_for(10ms);
  }
  auto v = m->Get(ok, "u1");
  ASSERT_TRUE(v && v->Progress);
  EXPECT_EQ(v->Progress->Done, 40);
  EXPECT_EQ(v->Progress->Total, 100);
  {
    std::lock_guard lk(mu);
    groups["gok"].Status = "OK";
  }
  EXPECT_EQ(WaitFinal(*m, ok).St, queue::State::kCompleted);
  m->Stop();
  std::this_thread::sleep_for(100ms);
}

TEST_F(ViewsTest, ViewsOfRowsAndOwnership) {
  auto m = Engine(Fast(false));
  auto c = m->Client();
  auto ins = [&](const char* kind, const char* args) { return c->Insert(kind, args, Opts("ops"))->Job.Id; };
  int64_t running = ins("purge_bills", R"({"userId":"u1","accountId":"a1","accountName":"n","accountType":"fake"})");
  int64_t discarded = ins("purge_bills", R"({"userId":"u1"})");
  int64_t cancelled = ins("delete_account", R"({"userId":"u1"})");
  int64_t fire = ins("cron_fire", R"({"userId":"u1"})");
  ASSERT_TRUE(db_->Exec("UPDATE nurv_job SET state = 'running', attempt = 1, created_at = now() - interval '3605 s',"
                        " attempted_at = now() WHERE id = ?",
                        running));
  ASSERT_TRUE(db_->Exec("UPDATE nurv_job SET state = 'discarded', attempt = 3, finalized_at = created_at +"
                        " interval '65 s', errors = '[{\"error\":\"first\"},{\"error\":\"last\"}]' WHERE id = ?",
                        discarded));
  ASSERT_TRUE(c->Cancel(cancelled));

  auto r = m->Get(running, "u1");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->Id, "r" + std::to_string(running));
  EXPECT_EQ(r->State, "running");
  EXPECT_EQ(r->Elapsed, "1h0m5s");
  ASSERT_EQ(r->AccountList.size(), 1u);
  EXPECT_EQ(r->AccountList[0].Type, "fake");
  auto d = m->Get(discarded, "u1");
  ASSERT_TRUE(d);
  EXPECT_EQ(d->State, "failed");
  EXPECT_EQ(d->Error, "last");
  EXPECT_EQ(d->Elapsed, "1m5s");
  EXPECT_NE(common::ToJson(*d).find(R"("accountList":[])"), std::string::npos);
  EXPECT_EQ(m->Get(cancelled, "u1")->State, "canceled");

  // Another user's job, a missing job and a job of a kind users do not see look the same.
  for (auto [id, user] : {std::pair{running, "u2"}, std::pair{int64_t(999999), "u1"}, std::pair{fire, "u1"}}) {
    auto g = m->Get(id, user);
    ASSERT_FALSE(g);
    EXPECT_TRUE(IsErrNotFound(g.error()));
    EXPECT_EQ(g.error().Text(), "job not found");
  }
  EXPECT_TRUE(IsErrNotFound(m->Delete(fire, "u1").error()));
  EXPECT_TRUE(IsErrNotFound(m->Retry(fire, "u1").error()));

  auto del = m->Delete(running, "u1");
  ASSERT_FALSE(del);
  EXPECT_EQ(del.error().Text(), "job still running: cancel it first");
  ASSERT_TRUE(m->Delete(discarded, "u1"));
  EXPECT_FALSE(c->Get(discarded));

  auto recent = m->Recent("u1");
  ASSERT_TRUE(recent);
  ASSERT_EQ(recent->first.size(), 1u);
  EXPECT_EQ(recent->first[0].Id, "r" + std::to_string(running));
  ASSERT_EQ(recent->second.size(), 1u);
  EXPECT_EQ(recent->second[0].State, "canceled");

  auto w = m->Wait(platform::Ctx::Background(), running, 50ms);
  ASSERT_TRUE(w);
  EXPECT_FALSE(*w);
  auto fin = m->Wait(platform::Ctx::Background(), cancelled, 50ms);
  ASSERT_TRUE(fin && *fin);
}

TEST_F(ViewsTest, RetryIsRefusedWhileAnEqualJobIsActive) {
  auto m = Engine(Fast(false));
  auto o = Opts("sync", 1);
  o.Unique.ArgsField = "uniq";
  o.Unique.States = queue::ActiveStates();
  auto first = m->Client()->Insert("nurv_sync", R"({"userId":"u1","uniq":"SyncBills:a1"})", o)->Job.Id;
  ASSERT_TRUE(db_->Exec("UPDATE nurv_job SET state = 'discarded', finalized_at = now() WHERE id = ?", first));
  auto second = m->Client()->Insert("nurv_sync", R"({"userId":"u1","uniq":"SyncBills:a1"})", o);
  ASSERT_TRUE(second);
  EXPECT_FALSE(second->Duplicate);
  auto retry = m->Retry(first, "u1");
  ASSERT_FALSE(retry);
  EXPECT_TRUE(queue::IsDuplicateActive(retry.error()));
  EXPECT_EQ(m->Client()->Get(first)->St, queue::State::kDiscarded);
}

TEST_F(ViewsTest, ProgressKeepsTheLast200LinesAndWritesOncePerSecond) {
  auto m = Engine(Fast(false));
  auto id = m->Client()->Insert("purge_bills", R"({"userId":"u1"})", Opts("ops"))->Job.Id;
  auto p = m->NewProgress(id);
  p->Set(1, 10, "first");
  p->Set(2, 10, "second");  // within a second: not written yet
  auto v = m->Get(id, "u1");
  ASSERT_TRUE(v && v->Progress);
  EXPECT_EQ(v->Progress->Done, 1);
  EXPECT_EQ(v->Progress->Message, "first");
  for (int i = 1; i <= 250; ++i) p->Log("line " + std::to_string(i));
  ASSERT_TRUE(p->Flush());
  v = m->Get(id, "u1");
  ASSERT_TRUE(v && v->Progress);
  EXPECT_EQ(v->Progress->Done, 2);
  std::string want;
  for (int i = 51; i <= 250; ++i) want += (i > 51 ? "\n" : "") + std::string("line ") + std::to_string(i);
  EXPECT_EQ(v->Progress->Log, want);
  // Steps stored beside the counts leave them alone.
  ASSERT_TRUE(m->SaveSteps(id, R"([{"id":"s"}])"));
  EXPECT_EQ(m->Get(id, "u1")->Progress->Done, 2);
  EXPECT_EQ(m->Steps(id), R"([{"id": "s"}])");
  EXPECT_EQ(m->Steps(424242), "[]");
}

TEST_F(ViewsTest, SyncStateKeepsTheLastSuccess) {
  auto m = Engine(Fast(false));
  EXPECT_TRUE(m->SyncStates("u1", "a1", false)->empty());
  SyncState s{"u1", "a1", "SyncBills", "r1", "user", "h1"};
  ASSERT_TRUE(m->SyncStarted(s));
  ASSERT_TRUE(m->SyncFinished(s, "success"));
  SyncState later{"u1", "a1", "SyncBills", "r2", "system", "h2"};
  ASSERT_TRUE(m->SyncStarted(later));
  ASSERT_TRUE(m->SyncFinished(s, "failed"));  // the earlier job's finish changes nothing now
  ASSERT_TRUE(m->SyncFinished(later, "failed"));

  auto all = m->SyncStates("u1", "a1", false);
  ASSERT_TRUE(all);
  EXPECT_EQ(all->at("SyncBills").State, "failed");
  EXPECT_EQ(all->at("SyncBills").InvokedRole, "system");
  auto ok = m->SyncStates("u1", "a1", true);
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->at("SyncBills").State, "success");
  EXPECT_EQ(ok->at("SyncBills").InvokedRole, "user");
  EXPECT_EQ(ok->at("SyncBills").InvokedInstance, "h1");
  auto last = m->LastBillSyncs();
  ASSERT_TRUE(last);
  EXPECT_EQ(last->at("a1").State, "failed");
}

TEST_F(ViewsTest, SyncJobQueries) {
  auto m = Engine(Fast(false));
  auto c = m->Client();
  std::vector<int64_t> ids;
  for (int i = 0; i < 205; ++i) {
    ids.push_back(c->Insert("nurv_sync", R"({"userId":"u1","accountId":"a1","type":"SyncBills"})", Opts("sync"))
                      ->Job.Id);
  }
  auto set = [&](int64_t id, base::SqlText sql) { ASSERT_TRUE(db_->Exec(sql, id)); };
  set(ids[0], "UPDATE nurv_job SET state = 'discarded', finalized_at = now() - interval '6 days' WHERE id = ?");
  set(ids[1], "UPDATE nurv_job SET state = 'completed', finalized_at = now() - interval '8 days' WHERE id = ?");
  set(ids[2], "UPDATE nurv_job SET state = 'cancelled', finalized_at = now() - interval '8 days' WHERE id = ?");

  auto page = m->ListSync("u1", {}, 0, 500);
  ASSERT_TRUE(page);
  EXPECT_EQ(page->first.size(), 200u);
  EXPECT_EQ(page->second, 205);
  EXPECT_EQ(page->first[0].Id, "r" + std::to_string(ids.back()));
  auto one = m->ListSync("u1", {}, 0, 0);
  ASSERT_TRUE(one);
  EXPECT_EQ(one->first.size(), 1u);
  auto failed = m->ListSync("u1", {"", "", "failed"}, 1, 10);
  ASSERT_TRUE(failed);
  ASSERT_EQ(failed->first.size(), 1u);
  EXPECT_EQ(failed->first[0].State, "failed");
  auto done = m->ListSync("u1", {"", "", "done"}, 1, 10);
  ASSERT_TRUE(done);
  EXPECT_TRUE(done->first.empty());
  EXPECT_EQ(done->second, 0);
  auto far = m->ListSync("u1", {}, std::numeric_limits<int64_t>::max(), 200);
  ASSERT_TRUE(far);
  EXPECT_TRUE(far->first.empty());

  auto fs = m->FailedSyncs(5);
  ASSERT_TRUE(fs);
  ASSERT_EQ(fs->size(), 1u);
  EXPECT_EQ((*fs)[0].Steps, "[]");
  EXPECT_EQ((*fs)[0].Type, "SyncBills");

  auto counts = m->SyncCounts();
  ASSERT_TRUE(counts);
  EXPECT_EQ(counts->at("created"), 202);
  EXPECT_EQ(counts->at("failed"), 1);
  EXPECT_TRUE(*m->SyncWaiting());

  ASSERT_TRUE(m->CleanSync("u1", 7));
  EXPECT_TRUE(c->Get(ids[0]));
  EXPECT_FALSE(c->Get(ids[1]));
  EXPECT_FALSE(c->Get(ids[2]));
  EXPECT_TRUE(c->Get(ids[3]));

  // Unhealthy: system full syncs between 2 and 24 hours old that did not complete.
  auto full = [&](const char* age) {
    auto id = c->Insert("nurv_sync", R"({"userId":"u2","type":"SyncAll","role":"system"})", Opts("sync"))->Job.Id;
    EXPECT_TRUE(db_->Exec("UPDATE nurv_job SET created_at = now() - ?::interval WHERE id = ?", age, id));
    return id;
  };
  full("90 minutes");
  full("25 hours");
  auto stale = full("3 hours");
  auto bad = m->Unhealthy("u2");
  ASSERT_TRUE(bad);
  ASSERT_EQ(bad->size(), 1u);
  EXPECT_EQ((*bad)[0].Id, "r" + std::to_string(stale));

  set(ids[3], "UPDATE nurv_job SET created_at = now() - interval '3 days' WHERE id = ?");
  ASSERT_TRUE(m->CancelOverdueSync("u1", 2));
  EXPECT_EQ(c->Get(ids[3])->St, queue::State::kCancelled);
  EXPECT_EQ(c->Get(ids[4])->St, queue::State::kAvailable);
}

}  // namespace
}  // namespace nurv::jobs
