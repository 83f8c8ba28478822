#include "base/contract/usage_v2.h"

#include <gtest/gtest.h>

#include "base/contract/usage_test_util.h"

namespace nurv::base {
namespace {

using testing::P;
using testing::Period;

UsageByGroupRef Row(std::string item, std::string region, double payment, std::string ts = "2024-03") {
  auto r = std::make_shared<UsageByGroup>();
  r->GroupKey = {"g", "G"};
  r->ServiceCode = "cdn";
  r->ServiceName = "CDN";
  r->ChargeItemCode = item;
  r->ChargeItemName = item;
  r->RegionName = region;
  r->DimList = {ABillGroupRowDim{"region", GroupKey{region, ""}}};
  r->Bill = NewBill("monthly", ts, "USD");
  r->Bill.Payment.Curr->Total = payment;
  r->Bill.Invoice.Curr->Total = payment;
  return r;
}

TEST(UsageV2Keys, GoldenTexts) {
  EXPECT_EQ(displayChangeAmount(12.5, 10), "+2.50");
  EXPECT_EQ(displayChangeAmount(10, 12.5), "-2.50");
  EXPECT_EQ(displayChangeAmount(10.004, 10), "");
  EXPECT_EQ(UsageSummaryKey("a<b", "", "", "CDN", "", "Traffic"), "summary:[\"a\\u003cb\",\"\",\"CDN\",\"Traffic\"]");

  auto r = Row("traffic", "r1", 1);
  EXPECT_EQ(r->Key(), "traffic::" + GetId(r->DimList));
  r->SourceCurrency = "EUR";
  EXPECT_EQ(r->Key(), "traffic::" + GetId(r->DimList) + "::currency:EUR");
  r->SourceCurrency.clear();
  r->DeferredDetail = std::make_shared<DeferredUsageDetail>();
  EXPECT_EQ(r->Key(), "traffic::" + GetId(r->DimList));  // empty DimListId falls through
  r->DimListId = "dim-x";
  EXPECT_EQ(r->Key(), "traffic::dim-x");
  r->DeferredDetail = nullptr;
  r->Summary = true;
  EXPECT_EQ(r->Key(), UsageSummaryKey("g", "G", "cdn", "CDN", "traffic", "traffic"));
  EXPECT_EQ(r->ReadableKey(), "traffic:r1");
  EXPECT_EQ(r->ReadableKeySimple(), "traffic, CDN, r1");
}

TEST(UsageV2, ChangeTexts) {
  auto r = Row("Instance", "", 13);
  r->ServiceName = "ECS";
  r->Bill.Payment.Prev->Total = 10;
  r->RunningPeriodByUnit = {P("h", 5, 5), P("d", 2, 1)};
  EXPECT_EQ(r->ToUsageChangeStr("payment", ""), "Instance:  h | +3.00 | (ECS),Instance: +1.00 d | +3.00 | (ECS)");
}

TEST(UsageV2, ApplyLastPairsFirstRowOfKeyAndCarriesOverRows) {
  auto a = Row("cpu", "r1", 5);
  auto dup = Row("cpu", "r1", 1);
  auto prev_a = Row("cpu", "r1", 3, "2024-02");
  prev_a->ResourceCount.Curr = 4;
  auto gone_zero = Row("disk", "r1", 0, "2024-02");
  auto gone = Row("net", "r1", 0, "2024-02");
  gone->Bill.Invoice.Curr->Total = 5;
  gone->OrderList = {OrderByType{"new", 1, 1, 1}};
  auto cur = Period("2024-03", {a, dup});
  auto prev = Period("2024-02", {prev_a, gone_zero, gone});
  cur->ApplyLast(prev.get());
  EXPECT_EQ(a->Bill.Invoice.Prev->Total, 3);
  EXPECT_EQ(a->ResourceCount.Prev, 4);
  EXPECT_EQ(dup->Bill.Invoice.Prev->Total, 0);
  ASSERT_EQ(cur->ByGroup.size(), 3u);
  const auto& carried = *cur->ByGroup[2];
  EXPECT_EQ(carried.ChargeItemCode, "net");
  EXPECT_EQ(carried.Bill.Timestamp, "2024-03");
  EXPECT_EQ(carried.Bill.Invoice.Curr->Total, 0);
  EXPECT_EQ(carried.Bill.Invoice.Prev->Total, 5);
  auto j = common::ToJson(carried);
  EXPECT_NE(j.find("\"usageByUnit\":null,\"priceByUnit\":null,\"runningPeriodByUnit\":null"), std::string::npos) << j;
  EXPECT_NE(j.find("\"orderList\":null"), std::string::npos) << j;
  EXPECT_NE(common::ToJson(*a).find("\"usageByUnit\":[]"), std::string::npos);
}

TEST(UsageV2, ToGroupMapSumsIntoACopyAndRowsAreShared) {
  auto a = Row("cpu", "r1", 5);
  auto b = Row("cpu", "r1", 2);
  auto u = Period("2024-03", {a, b});
  auto m = u->ToGroupMap();
  ASSERT_EQ(m.size(), 1u);
  EXPECT_EQ(m.begin()->second->Bill.Payment.Curr->Total, 7);
  EXPECT_EQ(a->Bill.Payment.Curr->Total, 5);  // the record's own row is unchanged

  // A row held by two lists: converting it through one shows in the other.
  UsageByGroupList other{a};
  ExchangeSet none;
  u->ApplyExchange("EUR", none);
  EXPECT_EQ(other[0]->Bill.Currency, "EUR");
}

TEST(UsageV2, GroupingLabels) {
  auto r = Row("cpu", "r1", 1);
  UsageByGroupList l{r};
  EXPECT_EQ(l.GroupByV2("TOTAL").begin()->first, "cpu\u279CCDN");
  EXPECT_EQ(l.GroupByV2("region").begin()->first, "g");
  EXPECT_EQ(l.GroupByV2("zone").begin()->first, "cpu\u279CCDN");
  EXPECT_EQ(l.GroupBy("service").begin()->first, "cpu\u279Cg");
  EXPECT_EQ(l.GroupBy("Service").begin()->first, "cpu\u279CCDN\u279Cg");
  auto empty = UsageByGroupList{}.Bill();
  EXPECT_EQ(empty.Granularity, "monthly");
  EXPECT_EQ(empty.Currency, "CNY");
}

TEST(UsageV2List, ApplyPrevSkipZeroFilterAndDailyCurve) {
  auto jan = Row("cpu", "r1", 1, "2024-01");
  jan->UsageByUnit = {P("GB", 4)};
  auto mar = Row("cpu", "r1", 1);
  mar->UsageByUnit = {P("GB", 1.23456789)};
  auto deferred = Row("disk", "r1", 1);
  deferred->DeferredDetail = std::make_shared<DeferredUsageDetail>();
  auto jan_disk = Row("disk", "r1", 1, "2024-01");
  UsageV2List l{Period("2024-03", {mar, deferred}), Period("2024-01", {jan, jan_disk})};
  l.applyPrev();
  EXPECT_EQ(l[0]->Timestamp, "2024-01");
  EXPECT_EQ(mar->UsageByUnit[0]->Prev, 4);
  EXPECT_EQ(deferred->DeferredDetail->Previous, jan_disk);
  l.RoundPrec(2);
  EXPECT_EQ(mar->UsageByUnit[0]->Curr, 1.234568);

  auto gone = Row("x", "r1", 0);
  gone->Bill.Payment.Prev->Total = 0.0000004;
  auto fell = Row("y", "r1", 0);
  fell->Bill.Invoice.Prev->Total = 0.01;
  auto nameless = Row("", "r1", 1);
  l[1]->ByGroup = {gone, fell, nameless};
  l.SkipZeroAtPrecision(6);
  ASSERT_EQ(l[1]->ByGroup.size(), 2u);
  EXPECT_EQ(l[1]->ByGroup[0], fell);
  l.FilterChargeItemKey("\u2014");
  ASSERT_EQ(l[1]->ByGroup.size(), 1u);
  EXPECT_EQ(l[1]->ByGroup[0], nameless);
  EXPECT_TRUE(l[0]->ByGroup.empty());

  auto d1 = Row("Traffic", "r1", 1, "2024-03-02");
  d1->UsageByUnit = {P("GB", 2), P("gb", 1)};
  auto d2 = Row("Traffic", "r1", 1, "2024-03-01");
  d2->UsageByUnit = {P("\u0120B", 5), P(" Gb ", 3)};
  UsageV2List days{Period("2024-03-02", {d1}), Period("2024-03-01", {d2})};
  auto curve = days.ProjectDailyUsage({"CDN", "Traffic", " gb "});
  EXPECT_EQ(curve, (std::vector<DailyUsagePoint>{{"2024-03-01", 3}, {"2024-03-02", 3}}));
  EXPECT_TRUE(days.ProjectDailyUsage({"CDN", "None", "gb"}).empty());
}

TEST(UsageV2List, ProjectBriefSumsExactly) {
  auto a = Row("traffic", "r1", 0.1);
  a->UsageByUnit = {P("GB", 1), P("gb", 1)};
  a->OrderList = {OrderByType{"B", 1, 1, 2}};
  auto b = Row("traffic", "r2", 0.2);
  b->UsageByUnit = {P("GB", 2)};
  b->OrderList = {OrderByType{"B", 1, 1, 3}, OrderByType{"A", 1, 1, 1}};
  auto other = Row("traffic", "r1", 1);
  other->GroupKey = {"a-first", ""};
  auto u = Period("2024-03", {a, b, other});
  UsageV2List l{u};
  auto brief = l.ProjectBrief();
  ASSERT_EQ(brief[0]->ByGroup.size(), 2u);
  const auto& r = *brief[0]->ByGroup[1];
  EXPECT_EQ(brief[0]->ByGroup[0]->GroupKey.Key, "a-first");  // sorted by summary key
  EXPECT_EQ(r.Bill.Payment.Curr->Total, 0.3);
  EXPECT_EQ(r.UsageByUnit.size(), 2u);
  EXPECT_EQ(r.UsageByUnit[0]->Curr, 3);
  ASSERT_EQ(r.OrderList.size(), 2u);
  EXPECT_EQ(r.OrderList[0].Type, "A");
  EXPECT_EQ(r.OrderList[1].Count, 5);
  EXPECT_EQ(a->Bill.Payment.Curr->Total, 0.1);  // the input is not changed
  auto j = common::ToJson(*brief[0]->ByGroup[0]);
  EXPECT_NE(j.find("\"usageByUnit\":null,\"priceByUnit\":null"), std::string::npos) << j;
}

TEST(ListUsageReqV2, RefusesContradictoryOptions) {
  struct Case {
    std::function<void(ListUsageReqV2&)> set;
    std::string cause;
  };
  for (const auto& c : std::vector<Case>{
           {[](auto& r) { r.Brief = true, r.HasLimit = true; },
            "brief requires unbounded usage without detail/history projection"},
           {[](auto& r) { r.DetailPage = UsageDetailPageReq{}, r.SkipDetail = true; },
            "detailPage requires full detail without history projection or top limits"},
           {[](auto& r) { r.UsageHistory = UsageHistorySelection{}, r.Granularity = "monthly"; },
            "usageHistory requires daily granularity, full unit data and hasLimit=false"},
           {[](auto& r) { r.DetailMode = "lazy"; }, "invalid usage detail mode"},
           {[](auto& r) { r.DetailMode = "legacy"; }, ""},
       }) {
    ListUsageReqV2 r;
    r.Granularity = "daily";
    c.set(r);
    auto st = r.Validate();
    if (c.cause.empty()) {
      EXPECT_TRUE(st.has_value());
      continue;
    }
    ASSERT_FALSE(st.has_value()) << c.cause;
    EXPECT_EQ(st.error().Code(), 1000);
    EXPECT_NE(st.error().Text().find(c.cause), std::string::npos) << st.error().Text();
  }
  ListUsageReqV2 r;
  r.GroupBy = "vtag::k1";
  r.Includes.Dimensions = {Dimension{"vtag::k2", {"a", "b"}}};
  auto [key, values] = r.GetVTagKeyAndValues();
  EXPECT_EQ(key, "k2");
  EXPECT_EQ(values, (std::vector<std::string>{"a", "b"}));
  EXPECT_TRUE(r.UseVTagBill());
}

TEST(ListUsageRespV2, ExtractAccountMetaAndJson) {
  ListUsageRespV2 resp;
  EXPECT_EQ(resp.ExtractAccountMeta()["timePeriod"], "");
  resp.Data.UsageList = {Period("2024-05", {Row("cpu", "r1", 1)}), Period("2024-04", {})};
  auto m = resp.ExtractAccountMeta();
  EXPECT_EQ(m["timePeriod"], "2024-04 ~ 2024-05");
  EXPECT_EQ(m["currency"], "USD");
  auto j = common::ToJson(resp);
  EXPECT_EQ(j.find("dailyUsage"), std::string::npos);
  EXPECT_EQ(j.find("detailPage"), std::string::npos);
  EXPECT_NE(j.find("\"byGroup\":[]"), std::string::npos);
}

}  // namespace
}  // namespace nurv::base
