#include <gtest/gtest.h>

#include <set>

#include <fmt/format.h>

#include "base/db/nurvdb_anomaly.h"
#include "base/db/security_pg_fixture_test_util.h"
#include "common/zoned_time.h"

namespace nurv::base {
namespace {

using AnomalyPg = testing::SecurityDbTest;

AnomalyAlertEvent Event(std::string user, std::string sub, std::string group, std::string month,
                        std::string alerted_at) {
  AnomalyAlertEvent e;
  e.UserId = std::move(user);
  e.SubscriptionId = std::move(sub);
  e.GroupKey = std::move(group);
  e.Month = std::move(month);
  e.AlertedAt = std::move(alerted_at);
  return e;
}

TEST_F(AnomalyPg, EventsNewestFirstPagedAndCleared) {
  // Equal alerted_at texts: pages must still not overlap.
  for (int i = 0; i < 70; ++i) {
    auto e = Event("u1", "s1", "g", i < 5 ? "2023-12" : "2024-05", fmt::format("2024-05-01 {:02}", i / 2));
    ASSERT_TRUE(CreateAnomalyAlertEvent(*nurv, e));
  }
  DbScope first;
  first.Paginator = DbPaginator{0, 0};
  auto top = ListAnomalyAlertEvent(*nurv, "u1", "s1", first);
  ASSERT_TRUE(top) << top.error().Text();
  ASSERT_EQ(top->size(), 10u);
  EXPECT_EQ(top->front().AlertedAt, "2024-05-01 34");

  std::set<std::string> seen;
  for (int page = 1; page <= 4; ++page) {
    DbScope s;
    s.Paginator = DbPaginator{20, page};
    auto page_events = ListAnomalyAlertEvent(*nurv, "u1", "s1", s).value();
    for (const auto& e : page_events) {
      EXPECT_TRUE(seen.insert(e.Id).second) << "event on two pages: " << e.Id;
    }
  }
  EXPECT_EQ(seen.size(), 70u);

  auto latest = GetAnomalyAlertEventLatest(*nurv, "s1", "g");
  ASSERT_TRUE(latest.Event);
  EXPECT_EQ(latest.Event->AlertedAt, "2024-05-01 34");
  auto none = GetAnomalyAlertEventLatest(*nurv, "s1", "other");
  EXPECT_FALSE(none.Event);
  EXPECT_FALSE(none.DbFailed);
  ASSERT_TRUE(none.Err);

  ASSERT_TRUE(ClearAnomalyAlertBeforeMonth(*nurv, "2024-05"));
  EXPECT_EQ(CountAnomalyAlertEvent(*nurv, "u1", "s1").value(), 65);
}

TEST_F(AnomalyPg, SubscriptionsOfOtherUsersAndUnitsByMapping) {
  AnomalySubscription mine, other;
  mine.UserId = "u1";
  mine.TargetType = "unit";
  mine.TargetId = "d1";
  other.UserId = "u2";
  other.TargetType = "tencent";
  other.TargetId = "acc";
  ASSERT_TRUE(CreateAnomalySubscription(*nurv, mine));
  ASSERT_TRUE(CreateAnomalySubscription(*nurv, other));
  ASSERT_TRUE(DeleteAnomalySubscription(*nurv, "u1", other.Id));
  EXPECT_TRUE(GetAnomalySubscriptionAdmin(*nurv, other.Id));
  EXPECT_FALSE(GetAnomalySubscription(*nurv, "u1", other.Id));

  EXPECT_TRUE(ListAnomalySubscriptionWithAccountIdOnlyForUnit(*nurv, "acc").value().empty());
  const std::string month = common::ZonedTime::Now().Local().MonthText();
  ASSERT_TRUE(db.Exec("INSERT INTO monthly_mapping_v2 (id, user_id, domain_id, month, monthly_mapping) VALUES "
                      "('m1', 'u1', 'd1', ?, '{\"accountMappingList\":[{\"accountId\":\"x\"},{\"accountId\":\"acc\"}]}')",
                      month));
  auto units = ListAnomalySubscriptionWithAccountIdOnlyForUnit(*nurv, "acc");
  ASSERT_TRUE(units) << units.error().Text();
  ASSERT_EQ(units->size(), 1u);
  EXPECT_EQ(units->front().Id, mine.Id);
}

TEST_F(AnomalyPg, ParameterResolutionOwnThenApplyToAllThenDefault) {
  AccountAnomalyParamsEV2Key svc{"service", "ecs", "daily", {}};
  EXPECT_EQ(GetAnomalyParamOnDemandHW(*nurv, "u1", "a1", "", svc).WindowSize, 7);
  AccountAnomalyParamsEV2Key monthly{"service", "ecs", "monthly", {}};
  auto m = GetAnomalyParamOnDemandHW(*nurv, "u1", "a1", "", monthly);
  EXPECT_EQ(m.WindowSize, 3);
  EXPECT_EQ(m.SeasonLen, 6);
  EXPECT_EQ(m.NewNormalDays, 3);

  // An apply-to-all element for daily and no filter serves every daily group.
  ASSERT_TRUE(ChangeAnomalyParamsHW(*nurv, "u1", "a1", "", [](AccountAnomalyParams& p) {
    AccountAnomalyParamsEV2 all{{"region", "", "daily", {}}, {}};
    all.HoltWinters.OnDemand = ParamsOnDemandDefaultDaily;
    all.HoltWinters.OnDemand->Sensitivity = 42;
    p.UpdateApplyToAllElement(&all);
  }));
  EXPECT_EQ(GetAnomalyParamOnDemandHW(*nurv, "u1", "a1", "", svc).Sensitivity, 42);

  // Own parameters with a zero minimum threshold are completed and stored.
  ASSERT_TRUE(ChangeAnomalyParamsHW(*nurv, "u1", "a1", "", [](AccountAnomalyParams& p) {
    AccountAnomalyParamsEV2 own{{"service", "ecs", "daily", {}}, {}};
    own.HoltWinters.OnDemand = ParamsOnDemand{};
    own.HoltWinters.OnDemand->Sensitivity = 7;
    own.HoltWinters.Subscription = ParamsSubscription{};
    p.UpdateElement(&own);
  }));
  auto got = GetAnomalyParamOnDemandHW(*nurv, "u1", "a1", "", svc);
  EXPECT_EQ(got.Sensitivity, 7);
  EXPECT_EQ(got.MinThreshold, 10);
  auto stored = GetAnomalyParamsHW(*nurv, "u1", "a1", "").value().value();
  auto look = svc.Copy();
  ASSERT_NE(stored.GetElement(look), nullptr);
  EXPECT_EQ(stored.GetElement(look)->HoltWinters.OnDemand->MinThreshold, 10);
  // Own subscription parameters come back unchanged, zeros and all.
  auto sub = GetAnomalyParamSubscriptionHW(*nurv, "u1", "a1", "", svc);
  EXPECT_EQ(sub.WindowSize, 0);

  // Units: own, then apply-to-all of the group-by, then default.
  ASSERT_TRUE(ChangeUnitAnomalyParamsHW(*nurv, "u1", "d1", "r1", "", [](UnitAnomalyParams& p) {
    UnitAnomalyParamsEV2 all{{"unit", "", "daily"}, {}};
    all.HoltWinters.OnDemand = ParamsOnDemandDefaultDaily;
    all.HoltWinters.OnDemand->WindowSize = 11;
    p.UpdateApplyToAllElement(&all);
  }));
  EXPECT_EQ(GetUnitAnomalyParamOnDemandHW(*nurv, "u1", "d1", "r1", "", {"unit", "c1", "daily"}).WindowSize, 11);
  EXPECT_EQ(GetUnitAnomalyParamOnDemandHW(*nurv, "u1", "d1", "r1", "", {"account", "c1", "daily"}).WindowSize, 7);
}

}  // namespace
}  // namespace nurv::base
