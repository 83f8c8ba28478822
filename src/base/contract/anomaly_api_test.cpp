#include <gtest/gtest.h>

#include "base/contract/anomaly_api.h"

namespace nurv::base {
namespace {

TEST(AnomalyRequests, LookBackWindows) {
  struct Case {
    const char* granularity;
    const char* start;
    const char* want;
  };
  for (const auto& c : std::vector<Case>{{"monthly", "2024-08", "2023-08"},
                                         {"daily", "2024-08-15", "2024-04"},
                                         {"daily", "2024-02-10", "2023-10"},
                                         {"monthly", "2024-01", "2023-01"},
                                         {"Monthly", "2024-08", "2024-04"},
                                         {"daily", "not a date", ""}}) {
    EXPECT_EQ(AnomalyLookBackStart(c.granularity, c.start), c.want) << c.granularity << " " << c.start;
  }
  ListABillAnomalyReq r;
  r.Granularity = "daily";
  r.GroupBy = "service";
  r.TimePeriod = {"2024-02-10", "2024-02-20"};
  auto q = r.ToListABillReq();
  EXPECT_EQ(q.Query.TimePeriod.Start, "2023-10");
  EXPECT_EQ(q.Query.TimePeriod.End, "2024-02-20");
  EXPECT_TRUE(q.SkipOverride);
  EXPECT_TRUE(q.SkipRows);

  auto now = common::ZonedTime::DateUtc(2025, 3, 14);
  auto w = AnomalySubscriptionWindow(now);
  EXPECT_EQ(w.Start, "2024-10-01");
  EXPECT_EQ(w.End, "2025-03-14");
}

TEST(AnomalyRequests, GroupKeysAndParameterElements) {
  NotifyABillAnomalyReq n;
  n.GroupBy = "service";
  n.GroupKey = AllGroupsLabel("service");
  n.NormaliseGroupKey();
  EXPECT_EQ(n.GroupKey, "");
  n.GroupKey = AllGroupsLabel("region");
  n.NormaliseGroupKey();
  EXPECT_EQ(n.GroupKey, AllGroupsLabel("region"));

  GetABillAnomalyRootCauseReq rc;
  rc.Req.Includes.Dimensions.push_back(Dimension{"region", {"r1"}});
  auto copy = rc.Copy();
  copy.Req.Includes.Dimensions[0].Values.push_back("r2");
  EXPECT_EQ(rc.Req.Includes.Dimensions[0].Values.size(), 1u);

  UpdateAnomalyParamsOnDemandReq u;
  u.GroupBy = "service";
  u.GroupKey = "ecs";
  u.Granularity = "daily";
  u.Params = ParamsOnDemand{};
  auto e = u.ToParamEV2();
  ASSERT_EQ(e.Key.Includes.Dimensions.size(), 1u);
  EXPECT_EQ(e.Key.Includes.Dimensions[0].Key, "service");
  EXPECT_EQ(e.Key.Includes.Dimensions[0].Values, std::vector<std::string>{"ecs"});
  EXPECT_TRUE(e.HoltWinters.OnDemand.has_value());
  EXPECT_FALSE(e.HoltWinters.Subscription.has_value());

  UpdateUBillAnomalyParamsSubscriptionReq uu;
  uu.GroupBy = "unit";
  uu.GroupId = "x";
  uu.ApplyToAll = true;
  EXPECT_EQ(uu.ToParamEV2().Key.GroupId, "");

  ListABillAnomalyResp resp;
  auto meta = resp.ExtractAccountMeta();
  EXPECT_EQ(meta.size(), 3u);
  EXPECT_EQ(meta["timePeriod"], "");
  resp.DataPlane.Anomalies.resize(2);
  resp.DataPlane.Anomalies[0].Bill.Timestamp = "2024-03";
  resp.DataPlane.Anomalies[1].Bill.Timestamp = "2024-08";
  EXPECT_EQ(resp.ExtractAccountMeta()["timePeriod"], "2024-03 ~ 2024-08");
}

TEST(AnomalyRequests, UnitListMetadataFromItsRows) {
  ListUBillAnomalyResp resp;
  resp.DataPlane.Summary.emplace().Currency = "USD";
  resp.DataPlane.Summary->UnitId = "u1";
  resp.ExtractMeta();  // no rows: the summary stays as the caller made it
  EXPECT_EQ(resp.DataPlane.Summary->Currency, "USD");
  EXPECT_EQ(resp.DataPlane.Summary->TimePeriod.Start, "");

  resp.DataPlane.Anomalies.resize(3);
  const char* stamps[] = {"2024-03", "2024-05", "2024-08"};
  for (int i = 0; i < 3; ++i) {
    auto& b = resp.DataPlane.Anomalies[i].Bill;
    b.Timestamp = stamps[i];
    b.Currency = i == 0 ? "CNY" : "EUR";
    b.Granularity = "monthly";
  }
  resp.ExtractMeta();
  const auto& s = *resp.DataPlane.Summary;
  EXPECT_EQ(s.Currency, "CNY");
  EXPECT_EQ(s.Granularity, "monthly");
  EXPECT_EQ(s.TimePeriod.Start, "2024-03");
  EXPECT_EQ(s.TimePeriod.End, "2024-08");
  EXPECT_EQ(s.UnitId, "u1");

  // A list filled before its summary was made gets one rather than failing.
  ListUBillAnomalyResp bare;
  bare.DataPlane.Anomalies = resp.DataPlane.Anomalies;
  bare.ExtractMeta();
  ASSERT_TRUE(bare.DataPlane.Summary);
  EXPECT_EQ(bare.DataPlane.Summary->TimePeriod.End, "2024-08");

  std::string json = common::ToJson(bare);
  EXPECT_TRUE(json.starts_with(R"({"dataPlane":{"summary":{"domainId":"")")) << json;
  EXPECT_NE(json.find(R"(,"children":[],"accounts":[]}})"), std::string::npos) << json;
}

}  // namespace
}  // namespace nurv::base

namespace nurv::base {
namespace {

std::shared_ptr<UsageByGroup> Row(const std::string& key, double curr, double prev) {
  auto r = std::make_shared<UsageByGroup>();
  r->GroupKey.Key = key;
  r->ServiceCode = key;
  r->Bill.Invoice.Curr = Amount{};
  r->Bill.Invoice.Curr->OnDemand = curr;
  r->Bill.Invoice.Prev = Amount{};
  r->Bill.Invoice.Prev->OnDemand = prev;
  return r;
}

TEST(AnomalyRequests, FillUsageTakesTheTopThreeRises) {
  ListABillAnomalyResp resp;
  resp.DataPlane.Anomalies.resize(2);
  resp.DataPlane.Anomalies[0].Bill.Timestamp = "2024-08-02";
  resp.DataPlane.Anomalies[0].Anomaly.Invoice.OnDemand.Range.IsAnomaly = true;
  resp.DataPlane.Anomalies[1].Bill.Timestamp = "2024-08";
  resp.DataPlane.Anomalies[1].Anomaly.Invoice.OnDemand.Range.IsAnomaly = true;
  resp.DataPlane.Anomalies[1].Anomaly.Invoice.OnDemand.Range.TopUsage = {"kept"};

  auto day = std::make_shared<UsageV2>();
  day->Timestamp = "2024-08-02";
  // Rises of 10, 0.004, -1, -2 and a rise of 5 on a current part of 0.
  day->ByGroup.push_back(Row("b", 10.004, 10));
  day->ByGroup.push_back(Row("a", 20, 10));
  day->ByGroup.push_back(Row("c", 0, -5));
  day->ByGroup.push_back(Row("d", 1, 2));
  day->ByGroup.push_back(Row("e", 1, 3));
  auto month = std::make_shared<UsageV2>();
  month->Timestamp = "2024-08-01";
  UsageV2List usage;
  usage.push_back(day);
  usage.push_back(month);
  resp.FillUsage(usage);

  const auto& top = resp.DataPlane.Anomalies[0].Anomaly.Invoice.OnDemand.Range.TopUsage;
  ASSERT_EQ(top.size(), 1u);
  EXPECT_EQ(top[0], day->ByGroup[0]->ToUsageChangeStr("invoice", "onDemand"));
  EXPECT_EQ(day->ByGroup[0]->GroupKey.Key, "a");
  // "2024-08" is not "2024-08-01": the range keeps its texts.
  EXPECT_EQ(resp.DataPlane.Anomalies[1].Anomaly.Invoice.OnDemand.Range.TopUsage, std::vector<std::string>{"kept"});
  EXPECT_TRUE(resp.DataPlane.Anomalies[0].Anomaly.Payment.OnDemand.Range.TopUsage.empty());
}

}  // namespace
}  // namespace nurv::base
