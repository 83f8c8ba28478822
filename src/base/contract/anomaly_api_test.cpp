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

}  // namespace
}  // namespace nurv::base
