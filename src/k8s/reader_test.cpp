#include "k8s/reader.h"

#include <gtest/gtest.h>

namespace nurv::k8s {
namespace {

TEST(K8sPeriods, PrevPeriodAndBounds) {
  EXPECT_EQ(PrevPeriod("2024-03-01"), "2024-02-29");
  EXPECT_EQ(PrevPeriod("2024-01-01"), "2023-12-31");
  EXPECT_EQ(PrevPeriod("2024-03"), "2024-02");
  EXPECT_EQ(PrevPeriod("2024-01"), "2023-12");
  EXPECT_EQ(PrevPeriod("2024-0_"), "");
  EXPECT_EQ(PrevPeriod("march"), "");
  EXPECT_EQ(RangeBounds("daily", "2024-02", "2024-02"), std::make_pair(std::string("2024-02-01"), std::string("2024-02-31")));
  EXPECT_EQ(RangeBounds("monthly", "2024-02", ""), std::make_pair(std::string("2024-02"), std::string()));
  EXPECT_EQ(LabelFingerprint({{"tier", "db"}, {"app", "web"}}), "app=web;tier=db;");
  EXPECT_EQ(LabelFingerprint({}), "");
}

TEST(K8sRollup, MergesByKeyNodeAndLabels) {
  auto row = [](std::string node, Labels labels, int64_t pay) {
    K8sBill b;
    b.Base.Granularity = "daily";
    b.Base.Timestamp = "2024-08-01";
    b.Base.Category = "workload";
    b.ClusterId = "c1";
    b.Namespace = "default";
    b.Workload = "web";
    b.NodeInstanceId = std::move(node);
    b.Labels = std::move(labels);
    b.Payment = common::Decimal::FromInt(pay);
    b.Weight = 0.3;
    return b;
  };
  auto out = RollupDailyToMonth({row("i-1", {}, 1), row("i-1", {}, 2), row("i-2", {}, 10), row("i-1", {{"a", "b"}}, 4)},
                                "2024-08");
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(out[0].Payment, common::Decimal::FromInt(10));
  EXPECT_EQ(out[1].Payment, common::Decimal::FromInt(4));
  EXPECT_EQ(out[2].Payment, common::Decimal::FromInt(3));
  EXPECT_EQ(out[2].Base.Granularity, "monthly");
  EXPECT_EQ(out[2].Base.Timestamp, "2024-08");
  EXPECT_EQ(out[2].Weight, 0);
}

TEST(K8sView, ToViewCarriesAmounts) {
  K8sBill b;
  b.Base.Granularity = "monthly";
  b.Base.Timestamp = "2024-08";
  b.Base.Currency = "CNY";
  b.Gross = common::Decimal::FromInt(10);
  b.Invoice = common::Decimal::FromInt(8);
  b.Payment = common::Decimal::FromInt(7);
  auto v = ToView(b);
  EXPECT_EQ(v.Bill.Price->Total, 10);
  EXPECT_EQ(v.Bill.Invoice.Curr->Total, 8);
  EXPECT_EQ(v.Bill.Payment.Curr->Total, 7);
  EXPECT_EQ(v.Bill.Currency, "CNY");
}

}  // namespace
}  // namespace nurv::k8s

namespace nurv::k8s {
namespace {

TEST(K8sJson, EmptyLabelsAndDimsAndViewOmissions) {
  K8sBill b;
  auto text = common::ToJson(b);
  EXPECT_NE(text.find("\"labels\":{}"), std::string::npos) << text;
  EXPECT_NE(text.find("\"dims\":[]"), std::string::npos) << text;
  EXPECT_EQ(text.find("createdAt"), std::string::npos) << text;
  auto view = common::ToJson(ToView(b));
  EXPECT_EQ(view.find("\"labels\""), std::string::npos) << view;
  EXPECT_EQ(view.find("nodeInstanceId"), std::string::npos) << view;
  MoM m;
  EXPECT_EQ(common::ToJson(m).find("prev"), std::string::npos);
}

}  // namespace
}  // namespace nurv::k8s
