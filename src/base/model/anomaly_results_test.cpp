#include <gtest/gtest.h>

#include "base/model/anomaly_results.h"

namespace nurv::base {
namespace {

TEST(AnomalyResults, AmountOutsideTheRangeAndChargeTypes) {
  BillRange r;
  r.Lower = 10;
  r.Upper = 20;
  for (auto [curr, want] : std::vector<std::pair<double, double>>{{25, 5}, {6, -4}, {15, 0}}) {
    r.Curr = curr;
    EXPECT_EQ(r.AnomalyAmount(), want) << curr;
  }
  Anomaly a;
  a.Invoice.OnDemand.Range.IsAnomaly = true;
  a.Invoice.Subscription.Range.IsAnomaly = true;
  EXPECT_EQ(a.GetAnomalyChargeType("invoice"), (std::vector<std::string>{"onDemand", "Subscription"}));
  EXPECT_TRUE(a.GetAnomalyChargeType("payment").empty());
  a.Invoice.OnDemand.Range.IsAnomaly = false;
  EXPECT_EQ(a.GetAnomalyChargeType("invoice"), (std::vector<std::string>{"Subscription"}));
  EXPECT_FALSE(a.HasAnomaly("anything else"));
}

TEST(AnomalyResults, ContributorTextForm) {
  Contributor c;
  c.Name = "ecs";
  c.Curr = 10;
  c.Prev = 30;
  c.AnomalyAmount = -20;
  c.AnomalyPct = -66.6666;
  c.UsageCurr = 12.5;
  c.UsagePrev = 3;
  c.UsageAnomaly = 9.5;
  for (int i = 0; i < 5; ++i) c.AccountList.push_back(Contributor{});
  c.ChargeItemList.resize(2);
  MoneyFormatter f{"$", 2};
  auto t = c.ToFormat(f);
  EXPECT_EQ(t.AccountList.size(), 3u);
  EXPECT_EQ(t.ChargeItemList.size(), 2u);
  EXPECT_TRUE(t.AnomalyAmount.starts_with("⬇")) << t.AnomalyAmount;
  EXPECT_EQ(t.UsageAnomaly, "🔺9.5");
  EXPECT_EQ(t.UsageCurr, "12.5");
  EXPECT_EQ(t.UsagePrev, "3");
  EXPECT_EQ(t.AnomalyPct, -66.67);
  c.UsageAnomaly = 0;
  EXPECT_EQ(c.ToFormat(f).UsageAnomaly, "");
  EXPECT_EQ(ToContributorChargeItem({c}).front().Name, "ecs");
}

TEST(AnomalyResults, EventsSendOnceAndCompareSorted) {
  AnomalyAlertEvent e;
  EXPECT_TRUE(e.ShouldSend("2024-05-01"));
  std::vector<std::string> none;
  EXPECT_FALSE(e.SameAnomalies(none));
  e.Anomalies = std::vector<std::string>{"b", "a"};
  EXPECT_FALSE(e.ShouldSend("a"));
  EXPECT_TRUE(e.ShouldSend("c"));
  std::vector<std::string> in{"a", "b"};
  EXPECT_TRUE(e.SameAnomalies(in));
  e.Id = "mine";
  e.BeforeCreate();
  EXPECT_TRUE(e.Id.starts_with("aae-"));
  EXPECT_EQ(e.Id.size(), 44u);
}

}  // namespace
}  // namespace nurv::base
