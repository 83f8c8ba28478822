#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "base/db/nurv_db.h"
#include "base/db/shared_db_state.h"
#include "testing/test_db.h"

namespace nurv::base {
namespace {

class NurvDbPg : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetSharedDbStateForTest();
    auto d = Db::Open(tdb.dsn());
    ASSERT_TRUE(d) << d.error().Text();
    db = *d;
  }
  void TearDown() override { ResetSharedDbStateForTest(); }
  bool TableExists(const std::string& name) {
    auto r = db.Exec("SELECT to_regclass(?) IS NOT NULL", name);
    return r && r->Text(0, 0) == "t";
  }
  testing::TestDatabase tdb;
  Db db;
};

TEST_F(NurvDbPg, MigratesAndSetsTheGlobal) {
  auto nurv = NewNurvDB(db);
  EXPECT_EQ(GlobalNurvDB(), nurv);
  for (const char* table : {"users", "accounts", "dashboards", "budgets", "settings", "mcp_tokens", "nodes",
                            "budget_periods", "budget_alert_rules", "budget_alert_events"}) {
    EXPECT_TRUE(TableExists(table)) << table;
  }
  EXPECT_FALSE(MigrationFailure());
}

TEST_F(NurvDbPg, DryRunMigratesNothingButSetsTheGlobal) {
  auto dry = Db::Open(tdb.dsn(), DbOptions{"Nurv", true, nullptr});
  ASSERT_TRUE(dry);
  auto nurv = NewNurvDB(*dry);
  EXPECT_EQ(GlobalNurvDB(), nurv);
  EXPECT_FALSE(TableExists("settings"));
}

TEST_F(NurvDbPg, Settings) {
  auto nurv = NewNurvDB(db);
  auto none = nurv->GetSetting("missing");
  ASSERT_TRUE(none);
  EXPECT_EQ(none->Value, "");
  EXPECT_EQ(none->UpdatedAt, common::Time{});

  ASSERT_TRUE(nurv->SetSetting("k", "one"));
  auto first = nurv->GetSetting("k");
  ASSERT_TRUE(first);
  std::this_thread::sleep_for(std::chrono::milliseconds(2));
  ASSERT_TRUE(nurv->SetSetting("k", "two"));
  auto second = nurv->GetSetting("k");
  ASSERT_TRUE(second);
  EXPECT_EQ(second->Value, "two");
  EXPECT_GT(second->UpdatedAt, first->UpdatedAt);
  EXPECT_EQ(*db.Count<Setting>(), 1);

  EXPECT_EQ(*nurv->InitSetting("k", "three"), false);
  EXPECT_EQ(nurv->GetSetting("k")->Value, "two");
  EXPECT_EQ(*nurv->InitSetting("fresh", "v"), true);

  // Several keys in one transaction: all or nothing.
  auto st = nurv->InTransaction([](SettingsTx& tx) -> Status {
    if (auto s = tx.SetSetting("a", "1"); !s) return s;
    if (auto s = tx.SetSetting("k", "rolled back"); !s) return s;
    return Fail(Error::Plain("stop"));
  });
  EXPECT_FALSE(st);
  EXPECT_EQ(nurv->GetSetting("a")->Value, "");
  EXPECT_EQ(nurv->GetSetting("k")->Value, "two");

  ASSERT_TRUE(nurv->SetSetting("signup_domains", "example.com"));
  EXPECT_TRUE(*nurv->SignupDomainAllowed("a@example.com"));
  EXPECT_FALSE(*nurv->SignupDomainAllowed("a@other.com"));
}

TEST_F(NurvDbPg, InitSettingHasOneWinnerAmongRacers) {
  auto nurv = NewNurvDB(db);
  constexpr int kRacers = 8;
  std::vector<Db> handles;
  for (int i = 0; i < kRacers; ++i) {
    auto h = Db::Open(tdb.dsn());  // separate pools: separate connections
    ASSERT_TRUE(h);
    handles.push_back(*h);
  }
  std::atomic<int> winners{0};
  std::atomic<int> failures{0};
  std::atomic<bool> go{false};
  std::vector<std::thread> threads;
  for (int i = 0; i < kRacers; ++i) {
    threads.emplace_back([&, i] {
      NurvDB mine(handles[static_cast<size_t>(i)]);
      while (!go) std::this_thread::yield();
      auto won = mine.InitSetting("admin_password", "hash-" + std::to_string(i));
      if (!won) {
        ++failures;
      } else if (*won) {
        ++winners;
      }
    });
  }
  go = true;
  for (auto& t : threads) t.join();
  EXPECT_EQ(failures, 0);
  EXPECT_EQ(winners, 1);
  EXPECT_EQ(*db.Count<Setting>(Query().Eq("key", "admin_password")), 1);
}

TEST_F(NurvDbPg, DatabaseFailuresAreCoded) {
  auto nurv = NewNurvDB(db);
  ASSERT_TRUE(db.Exec("DROP TABLE settings"));
  auto r = nurv->GetSetting("k");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().Code(), 1003);
  EXPECT_TRUE(r.error().Loggable());
  EXPECT_EQ(SqlState(r.error()), "42P01");
}

struct Broken {
  std::string Id;
  std::string Other;
  static void Describe(common::RecordBuilder<Broken>& b) {
    b.Table("broken");
    NURV_FIELD(b, Id, "id").PrimaryKey();
    NURV_FIELD(b, Other, "other");
    b.ForeignKey("fk_broken_missing", {"other"}, "missing_table", {"id"});
  }
};

TEST_F(NurvDbPg, FailedBatchIsRecordedAndLaterBatchesRun) {
  std::vector<std::vector<const common::RecordDesc*>> batches = {
      {&common::DescOf<Setting>()}, {&common::DescOf<Broken>()}, {&common::DescOf<MigrationMark>()}};
  auto nurv = NewNurvDB(db, batches);
  ASSERT_NE(nurv, nullptr);
  EXPECT_TRUE(TableExists("settings"));
  EXPECT_FALSE(TableExists("broken"));
  EXPECT_TRUE(TableExists("nurv_migration_mark"));
  auto failure = MigrationFailure();
  ASSERT_TRUE(failure);
  EXPECT_NE(failure->find("batch 2"), std::string::npos) << *failure;
  EXPECT_NE(failure->find("broken"), std::string::npos) << *failure;
}

TEST_F(NurvDbPg, SharedModeSkipsAMarkedBuild) {
  SetSharedDbMode(true, "owner@example.com");
  auto nurv = NewNurvDB(db);
  EXPECT_FALSE(SkipMigrate());
  ASSERT_FALSE(BuildFingerprint().empty());
  EXPECT_EQ(BuildFingerprint().size(), 64u);
  ASSERT_TRUE(db.Migrate<MigrationMark>());
  MigrationMark mark{BuildFingerprint(), {}};
  ASSERT_TRUE(db.Create(mark));
  ASSERT_TRUE(db.Exec("DROP TABLE settings"));
  NewNurvDB(db);
  EXPECT_TRUE(SkipMigrate());
  EXPECT_FALSE(TableExists("settings"));  // skipped
}

}  // namespace
}  // namespace nurv::base
