#include "jobs/limits.h"

#include <gtest/gtest.h>

#include "base/core/fake_settings_test_util.h"
#include "base/db/shared_db_state.h"

namespace nurv::jobs {
namespace {

TEST(Limits, ValidateOfAndRescue) {
  Limits d;
  EXPECT_TRUE(d.Validate());
  EXPECT_EQ(d.Of("sync"), std::chrono::minutes(120));
  EXPECT_EQ(d.Of("ops"), std::chrono::minutes(30));
  EXPECT_EQ(d.Of("anything"), std::chrono::minutes(30));
  EXPECT_EQ(d.Rescue(), std::chrono::minutes(180));
  EXPECT_EQ((Limits{30, 200}).Rescue(), std::chrono::minutes(300));
  EXPECT_EQ((Limits{60, 120}).Rescue(), std::chrono::minutes(180));

  struct Case {
    int ops, sync;
    const char* want;
  } cases[] = {{4, 120, "opsMinutes must be 5 to 360"}, {361, 120, "opsMinutes must be 5 to 360"},
               {4, 10, "opsMinutes must be 5 to 360"},  {30, 29, "syncMinutes must be 30 to 1440"},
               {30, 1441, "syncMinutes must be 30 to 1440"}, {5, 30, ""}, {360, 1440, ""}};
  for (auto& c : cases) {
    auto st = Limits{c.ops, c.sync}.Validate();
    EXPECT_EQ(st ? std::string() : st.error().Text(), c.want) << c.ops << "/" << c.sync;
  }
}

TEST(Limits, LoadAndSave) {
  base::testing::FakeSettings db;
  auto l = LoadLimits(db);
  ASSERT_TRUE(l);
  EXPECT_EQ(*l, Limits{});

  auto bad = SaveLimits(db, Limits{4, 120});
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().Text(), "opsMinutes must be 5 to 360");
  EXPECT_EQ(db.GetSetting(kLimitsSetting)->Value, "");

  ASSERT_TRUE(SaveLimits(db, Limits{30, 120}));
  EXPECT_EQ(db.GetSetting(kLimitsSetting)->Value, R"({"opsMinutes":30,"syncMinutes":120})");

  for (const char* stored : {R"({"opsMinutes":400,"syncMinutes":60})", "not json", "[]"}) {
    ASSERT_TRUE(db.SetSetting(kLimitsSetting, stored));
    EXPECT_EQ(*LoadLimits(db), Limits{}) << stored;
  }
  ASSERT_TRUE(db.SetSetting(kLimitsSetting, R"({"opsMinutes":45,"syncMinutes":200})"));
  EXPECT_EQ(*LoadLimits(db), (Limits{45, 200}));
}

TEST(Limits, QueueNames) {
  base::ResetSharedDbStateForTest();
  EXPECT_EQ(QueueFor("sync", "Ab_9.x"), "sync");
  EXPECT_EQ(Queue("ops"), "ops");
  base::SetSharedDbMode(true, "owner@example.com");
  EXPECT_EQ(QueueFor("sync", "Ab_9.x"), "u_ab-9-x_sync");
  EXPECT_EQ(QueueFor("ops", "--A__b--"), "u_-a-b-_ops");
  // No owner user yet: no queue.
  EXPECT_EQ(Queue("ops"), "");
  base::ResetSharedDbStateForTest();
}

}  // namespace
}  // namespace nurv::jobs
