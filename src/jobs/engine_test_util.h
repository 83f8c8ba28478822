// A test engine over a fresh database, with short intervals, and a provider
// whose operations the test scripts.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>

#include "base/db/nurv_db.h"
#include "base/db/orm/db.h"
#include "error/nerr.h"
#include "jobs/manager.h"
#include "testing/test_db.h"

namespace nurv::jobs::testing {

using namespace std::chrono_literals;

struct ScriptedProvider : JobProvider {
  std::mutex mu;
  std::vector<std::string> calls;
  std::function<Status(base::ReqMeta&, const base::Account&)> on_sync;
  std::function<Status(base::ReqMeta&, const base::Account&)> on_ops;
  Status Record(std::string what) {
    std::lock_guard lk(mu);
    calls.push_back(std::move(what));
    return Ok();
  }
  size_t Count() {
    std::lock_guard lk(mu);
    return calls.size();
  }
  Status DecryptSensitive(base::ReqMeta&, base::Account&) override { return Ok(); }
  Status SyncBills(base::ReqMeta& m, const base::Account& a, const SyncBillsReq&) override {
    (void)Record("SyncBills");
    return on_sync ? on_sync(m, a) : Ok();
  }
  Status ExportBills(base::ReqMeta& m, const base::Account& a, const ExportBillsReq&) override {
    (void)Record("ExportBills");
    return on_sync ? on_sync(m, a) : Ok();
  }
  Status NurvAction(base::ReqMeta& m, const base::Account& a, const NurvActionReq&,
                    const base::NewRecorderF&) override {
    (void)Record("NurvAction");
    return on_sync ? on_sync(m, a) : Ok();
  }
  Status DeleteAccount(base::ReqMeta& m, const base::Account& a) override {
    (void)Record("DeleteAccount");
    return on_ops ? on_ops(m, a) : Ok();
  }
  Status PurgeBills(base::ReqMeta& m, const base::Account& a, const PurgeABillReq&) override {
    (void)Record("PurgeBills");
    return on_ops ? on_ops(m, a) : Ok();
  }
  Status TagVTagResource(base::ReqMeta& m, const base::Account& a, const TagVTagResourceReq&) override {
    (void)Record("TagVTagResource");
    return on_ops ? on_ops(m, a) : Ok();
  }
};

class EngineFixture : public ::testing::Test {
 public:
  static Config Fast(bool work = true) {
    Config c;
    c.Work = work;
    c.T.Refresh = 100ms;
    c.T.FetchPoll = 20ms;
    c.T.CancelPoll = 20ms;
    c.T.LivenessCheck = 20ms;
    c.T.StopWait = 4s;  // generous: a sanitizer build finishes its last job slowly
    c.T.VTagPoll = 20ms;
    c.T.RetryDelay = [](int) { return 0ms; };
    return c;
  }

 protected:
  void SetUp() override {
    auto db = base::Db::Open(tdb_.dsn());
    ASSERT_TRUE(db) << db.error().Text();
    db_ = std::make_shared<base::Db>(*db);
    nurv_ = base::NewNurvDB(*db_, {{&common::DescOf<base::Setting>()}});
    provider_ = std::make_shared<ScriptedProvider>();
  }

  // An engine whose backend knows the accounts of `accounts_`, users u1 and
  // u2, and the provider type "fake".
  std::shared_ptr<Manager> Engine(Config c) {
    auto m = New(db_, nurv_, std::move(c));
    EXPECT_TRUE(m) << (m ? "" : m.error().Text());
    if (!m) return nullptr;
    Backend& b = (*m)->Deps();
    b.GetProvider = [p = provider_](std::string_view type) -> std::shared_ptr<JobProvider> {
      return type == "fake" ? p : nullptr;
    };
    b.GetUserById = [](std::string_view id) -> Result<base::User> {
      if (id != "u1" && id != "u2") return Fail(nerr::BadUser());
      base::User u;
      u.Id = id;
      return u;
    };
    b.GetAccount = [this](std::string_view user, std::string_view id) -> Result<base::Account> {
      std::lock_guard lk(mu_);
      for (auto& a : accounts_) {
        if (a.Id == id && a.UserId == user) return a;
      }
      return Fail(nerr::BadAccount());
    };
    b.ListAccountsWithIdsAsMap = [this](const std::vector<std::string>& ids)
        -> Result<std::map<std::string, base::Account>> {
      std::lock_guard lk(mu_);
      std::map<std::string, base::Account> out;
      for (auto& a : accounts_) {
        if (std::find(ids.begin(), ids.end(), a.Id) != ids.end()) out[a.Id] = a;
      }
      return out;
    };
    return *m;
  }

  void AddAccount(std::string id, std::string user, std::string type = "fake") {
    base::Account a;
    a.Id = std::move(id);
    a.UserId = std::move(user);
    a.Type = std::move(type);
    a.Name = a.Id + "-name";
    std::lock_guard lk(mu_);
    accounts_.push_back(std::move(a));
  }

  static queue::InsertOpts Opts(std::string q, int max = 0) {
    queue::InsertOpts o;
    o.Queue = std::move(q);
    o.MaxAttempts = max;
    return o;
  }

  queue::JobRow WaitFinal(Manager& m, int64_t id) {
    for (int i = 0; i < 1000; ++i) {
      auto j = m.Client()->Get(id);
      if (j && j->FinalizedAt) return *j;
      std::this_thread::sleep_for(10ms);
    }
    auto j = m.Client()->Get(id);
    return j ? *j : queue::JobRow{};
  }

  ::nurv::testing::TestDatabase tdb_;
  std::shared_ptr<base::Db> db_;
  std::shared_ptr<base::NurvDB> nurv_;
  std::shared_ptr<ScriptedProvider> provider_;
  std::mutex mu_;
  std::vector<base::Account> accounts_;
};

}  // namespace nurv::jobs::testing
