#include "base/model/overview.h"

#include <gtest/gtest.h>

#include "base/model/account.h"

namespace nurv::base {
namespace {

ABill Bill5() {
  Account a;
  a.Id = "account1";
  a.Name = "main";
  a.Type = "AWS";
  ABill b = NewABill(a, "2024-08", "monthly", "USD", "service");
  const double pays[] = {5, 1, 4, 2, 3};
  const double prevs[] = {5, 0, 0, 10, 0};  // changes: 0, 1, 4, -8, 3
  for (int i = 0; i < 5; ++i) {
    ABillGroup& g = b.NewGroup("g" + std::to_string(i), "G" + std::to_string(i));
    g.Bill.Price->Total = pays[i] * 2;
    g.Bill.Invoice.Curr->Total = pays[i] + 0.004;
    g.Bill.Payment.Curr->Total = pays[i];
    g.Bill.Payment.Prev->Total = prevs[i];
  }
  b.Finish();
  return b;
}

TEST(Overview, Period) {
  ABill b = Bill5();
  BillOverviewPeriod p = ToBillOverviewPeriod(b);
  EXPECT_EQ(p.Groups.GroupRows.size(), 5u);
  EXPECT_EQ(p.Groups.GroupTotalCount, 5);
  EXPECT_FALSE(p.Groups.GroupTruncated);
  EXPECT_EQ(p.Figures.InvoiceCurrent, 15.02);
  const std::string json = common::ToJson(p);
  EXPECT_TRUE(json.starts_with(R"({"timestamp":"2024-08","price":30,"invoiceCurrent":15.02,)")) << json;
  EXPECT_NE(json.find(R"("groupColumns":["groupName","groupCode","price","invoiceCurrent","invoicePrevious",)"
                      R"("invoiceEstimated","coupon","paymentCurrent","paymentPrevious","discountRate"],)"
                      R"("groupRows":[["g0","G0",10,5,0,0,0,5,5,0.5004],)"),
            std::string::npos)
      << json;
}

TEST(Overview, TopThreeReportsTruncation) {
  ABill b = Bill5();
  BillOverviewPeriod top = ToBillOverviewPeriodTopK(b);
  ASSERT_EQ(top.Groups.GroupRows.size(), 3u);
  EXPECT_EQ(top.Groups.GroupTotalCount, 5);
  EXPECT_TRUE(top.Groups.GroupTruncated);  // two groups were left out
  EXPECT_EQ(b.Groups[0].GroupKey.Key, "g0");  // the order persists in the bill
  EXPECT_EQ(b.Groups[1].GroupKey.Key, "g2");
  EXPECT_EQ(top.Groups.GroupRows[2][0].text, R"("g4")");

  BillOverviewPeriod variant = ToBillOverviewPeriodTopKVariant(b);
  EXPECT_EQ(b.Groups[0].GroupKey.Key, "g2");  // +4
  EXPECT_EQ(b.Groups[1].GroupKey.Key, "g4");  // +3
  EXPECT_EQ(b.Groups[2].GroupKey.Key, "g1");  // +1
  EXPECT_TRUE(variant.Groups.GroupTruncated);

  ABill small = Bill5();
  small.Groups.resize(3);
  EXPECT_FALSE(ToBillOverviewPeriodTopK(small).Groups.GroupTruncated);
}

TEST(Overview, List) {
  BillOverview none = ToBillOverview({});
  EXPECT_EQ(common::ToJson(none),
            R"({"scopeMode":"","scopeType":"","scopeId":"","scopeName":"","currency":"","granularity":"",)"
            R"("timePeriod":{"start":"","end":""},"groupBy":"","priceSummary":0,"invoiceSummary":0,)"
            R"("couponSummary":0,"paymentSummary":0,"discountRate":0,"periods":[]})");
  ABillList list = {Bill5(), Bill5()};
  list[1].Bill.Timestamp = "2024-09";
  BillOverview o = ToBillOverviewTopK(list);
  EXPECT_EQ(o.Meta.ScopeMode, "account");
  EXPECT_EQ(o.Meta.ScopeType, "AWS");
  EXPECT_EQ(o.Meta.TimePeriod, (common::TimePeriod{"2024-08", "2024-09"}));
  EXPECT_EQ(o.InvoiceSummary, 30.04);
  EXPECT_EQ(o.DiscountRate, 0.5007);
  ASSERT_EQ(o.Periods.size(), 2u);
  EXPECT_EQ(o.Periods[1].Timestamp, "2024-09");
  EXPECT_EQ(ToBillOverviewTopKVariant(list).Periods[0].Groups.GroupRows.size(), 3u);
}

TEST(Slim, Views) {
  ABill b = Bill5();
  b.Groups[0].Bill.Price->Total = 0;
  b.Groups[1].Bill.Invoice.Curr->Total = 20;
  b.Groups[1].Bill.Price->Total = 10;
  ABillSlim s = ToSlim(b);
  ASSERT_EQ(s.BillByGroups.size(), 5u);
  EXPECT_EQ(s.BillByGroups[0].GroupKey, b.Groups[0].GroupKey.Key);
  EXPECT_EQ(s.BillByGroups[0].Slim.DiscountRate, "");
  EXPECT_EQ(s.BillByGroups[1].Slim.DiscountRate, "200.00%");
  const std::string gj = common::ToJson(s.BillByGroups[1]);
  EXPECT_TRUE(gj.starts_with(R"({"groupKey":")" + b.Groups[1].GroupKey.Key + R"(","price":{)")) << gj;
  EXPECT_TRUE(gj.ends_with(R"("arrears":null,"discountRate":"200.00%","invoiceAnomaly":20})")) << gj;

  b.GroupBy = "total";
  EXPECT_TRUE(ToSlim(b).BillByGroups.empty());

  ABillSlimList none = ToSlim(ABillList{});
  EXPECT_TRUE(none.BillList.empty());
  ABillSlimList list = ToSlim(ABillList{b});
  EXPECT_EQ(list.BillMeta.AccountId, "account1");
  EXPECT_EQ(list.BillMeta.Timestamp, "");
  const std::string lj = common::ToJson(list);
  EXPECT_TRUE(lj.starts_with(R"({"billMeta":{"accountId":"account1","accountName":"main","accountType":"AWS",)"
                             R"("granularity":"monthly","timestamp":"","currency":"USD","groupBy":"total"},)"
                             R"("billList":[{"price":)"))
      << lj;
  EXPECT_TRUE(lj.ends_with(R"("billByGroups":[]}]})")) << lj;
}

}  // namespace
}  // namespace nurv::base
