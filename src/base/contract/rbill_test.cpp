#include "base/contract/rbill.h"

#include <gtest/gtest.h>

#include "base/contract/usage_util.h"

namespace nurv::base {
namespace {

UsageUtil Util(double avg, double max = 0, double min = 0) {
  UsageUtil u;
  u.Available = true;
  u.Provider = "CMS";
  u.Avg = avg;
  u.Max = max;
  u.Min = min;
  return u;
}

TEST(UsageUtilAggregator, Aggregate) {
  struct Case {
    std::vector<double> avgs;
    double avg, sum, p50, p90, p95;
  };
  std::vector<double> ten{1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  for (const auto& c : std::vector<Case>{{{3.333, 7, 10.5}, 6.94, 20.83, 7, 10.5, 10.5},
                                         {{10, 20}, 15, 30, 10, 20, 20},
                                         {ten, 5.5, 55, 5, 9, 10},
                                         {{4}, 4, 4, 4, 4, 4}}) {
    UsageUtilAggregator a;
    for (double v : c.avgs) a.Add(Util(v, -1, v));
    auto u = a.Aggregate();
    EXPECT_TRUE(u.Available);
    EXPECT_EQ(u.Avg, c.avg);
    EXPECT_EQ(u.Sum, c.sum);
    EXPECT_EQ(u.P50, c.p50);
    EXPECT_EQ(u.P90, c.p90);
    EXPECT_EQ(u.P95, c.p95);
    EXPECT_EQ(u.Max, 0);  // all maximums negative
    EXPECT_EQ(u.Min, c.avgs.front() < c.avgs.back() ? c.avgs.front() : c.avgs.back());
  }
  UsageUtilAggregator none;
  none.Add(nullptr);
  UsageUtil off;
  none.Add(off);
  EXPECT_FALSE(none.Aggregate().Available);
}

RBillSummary Summary(double invoice, double prev_invoice, double price = 0) {
  RBillSummary s;
  s.Bill = NewBill("monthly", "2024-03", "USD");
  s.Bill.Invoice.Curr->Total = invoice;
  s.Bill.Invoice.Prev->Total = prev_invoice;
  s.Bill.Price->Total = price;
  return s;
}

ChargeItemRef Item(std::string code, std::string name, double invoice, std::string currency = "USD") {
  auto c = std::make_shared<ChargeItem>();
  c->Code = std::move(code);
  c->Name = std::move(name);
  c->Bill = NewBill("monthly", "2024-03", currency);
  c->Bill.Invoice.Curr->Total = invoice;
  auto e = std::make_shared<ChargeItemElement>();
  e->Key = "e";
  e->Bill = NewBill("monthly", "2024-03", currency);
  e->Bill.Invoice.Curr->Total = invoice;
  c->Elements = {e};
  return c;
}

TEST(RBillSummary, Ratios) {
  EXPECT_EQ(Summary(150, 0).InvoiceAbnormalPctAbs(), 0);
  EXPECT_EQ(Summary(150, 100).InvoiceAbnormalPctAbs(), 0.5);
  EXPECT_EQ(Summary(50, -100).InvoiceAbnormalPctAbs(), 1.5);
  EXPECT_EQ(Summary(150, 0, 0).DiscountRate(), 0);
  EXPECT_EQ(Summary(150, 0, 200).DiscountRate(), 0.75);
}

TEST(RBillSummary, ApplyPreviousSummaryMatchesCodeAndNameExactly) {
  auto s = Summary(10, 99);
  s.ChargeItems = {Item("cpu", "CPU", 5, "EUR")};
  s.ChargeItems[0]->Bill.Invoice.Prev->Total = 77;
  s.ApplyPreviousSummary(nullptr);
  EXPECT_EQ(s.Bill.Invoice.Prev->Total, 0);
  EXPECT_EQ(s.ChargeItems[0]->Bill.Invoice.Prev->Total, 0);
  EXPECT_EQ(s.ChargeItems[0]->Bill.Invoice.Prev->Currency, "EUR");

  auto prev = Summary(8, 0);
  prev.ChargeItems = {Item("cpu", "Cpu", 4), Item("cpu", "CPU", 3)};
  s.ApplyPreviousSummary(&prev);
  EXPECT_EQ(s.Bill.Invoice.Prev->Total, 8);
  EXPECT_EQ(s.ChargeItems[0]->Bill.Invoice.Prev->Total, 3);
  EXPECT_EQ(s.ChargeItems[0]->Elements[0]->Bill.Invoice.Prev->Total, 3);
}

TEST(RBill, ExchangeConvertsInvoicesOfOrdersNotPayments) {
  auto b = NewRBill("monthly", "2024-03", "CNY");
  EXPECT_NE(common::ToJson(b).find("\"tags\":[]"), std::string::npos);
  EXPECT_NE(common::ToJson(b).find("\"chargeItems\":[],\"orderList\":[]"), std::string::npos);
  b.OrderList = {OrderByType{"new", 10, 10, 1}};
  b.ChargeItems = {Item("cpu", "CPU", 2, "CNY")};
  auto price = std::make_shared<UnitValuePair>();
  price->Unit = "h";
  price->Curr = 0.1234567;
  price->Prev = 3;
  b.ChargeItems[0]->Elements[0]->PriceByUnit = {price};
  b.ApplyExchange("USD", 0.5, 0.25);
  EXPECT_EQ(b.OrderList[0].Invoice, 5);
  EXPECT_EQ(b.OrderList[0].Payment, 10);
  EXPECT_EQ(b.Bill.Currency, "USD");
  EXPECT_EQ(b.ChargeItems[0]->Elements[0]->Bill.Invoice.Curr->Total, 1);
  EXPECT_EQ(price->Curr, 0.061729);
  EXPECT_EQ(price->Prev, 3);
}

TEST(RBillList, TimestampsAndHistory) {
  auto mk = [](std::string ts, double cpu) {
    auto b = std::make_shared<RBill>(NewRBill("monthly", ts, "USD"));
    b->ChargeItems = {Item("cpu", "CPU", cpu), Item("disk", "Disk", 1)};
    return b;
  };
  RBillList l{mk("2024-08-01", 1), mk("2024-08", 2), mk("2024-09", 5)};
  EXPECT_EQ(l.GetByTimestamp("2024-08").size(), 1u);
  EXPECT_EQ(l.GroupByTs().size(), 3u);

  GetRBillHistoryResp h;
  h.Data.DataPlane.History = {mk("2024-07", 2), mk("2024-09", 5)};
  h.Data.DataPlane.History[0]->ChargeItems.pop_back();  // no disk in July
  h.Finish("monthly");
  ASSERT_EQ(h.Data.ChartPlane.History.size(), 2u);
  for (const auto& g : h.Data.ChartPlane.History) EXPECT_EQ(g.Metrics.Values.size(), 2u) << g.GroupName;
  EXPECT_EQ(h.Data.DataPlane.History[0]->Bill.Timestamp, "2024-09");
  EXPECT_EQ(h.Data.DataPlane.History[0]->ChargeItems[0]->Code, "cpu");
}

TEST(RBillRequests, VTagKeysAndGrantNarrowing) {
  ListRBillSummaryReq r;
  r.Includes.Dimensions = {Dimension{"vtag:", {"x"}}, Dimension{"VTAG::team", {"y"}}};
  EXPECT_FALSE(r.UseVTagBill());
  r.Includes.Dimensions = {Dimension{"vtag::team", {"a", "b"}}, Dimension{"vtag::env", {"prod"}}};
  EXPECT_TRUE(r.UseVTagBill());
  auto [key, values] = r.GetVTagKeyAndValues();
  EXPECT_EQ(key, "env");
  EXPECT_EQ(values, (std::vector<std::string>{"a", "b", "prod"}));

  ReqMeta meta;
  meta.Payload["includes"] = R"({"dimensions":[{"key":"service","values":["ecs"]}]})";
  ListRBillSummaryReq summary;
  summary.Includes.Tag = Tags{"team", std::vector<std::string>{"a"}};
  ASSERT_TRUE(summary.WithRbacMeta(meta).has_value());
  EXPECT_FALSE(summary.Includes.Tag.has_value());
  ListRBillRangeSummaryReq range;
  range.Includes.Tag = Tags{"team", std::vector<std::string>{"a"}};
  ASSERT_TRUE(range.WithRbacMeta(meta).has_value());
  EXPECT_TRUE(range.Includes.Tag.has_value());
  ASSERT_EQ(range.Includes.Dimensions.size(), 1u);

  meta.Payload["includes"] = "not json";
  EXPECT_FALSE(range.WithRbacMeta(meta).has_value());  // refused, never read as no restriction
}

TEST(ListRBillSummaryResp, SortByAbnormalDesc) {
  ListRBillSummaryResp resp;
  auto a = Summary(10, 0);
  a.ResourceId = "b";
  auto b = Summary(0, 10);
  b.ResourceId = "a";
  auto c = Summary(30, 0);
  resp.Data.Summaries = {a, b, c};
  resp.SortByAbnormalDesc();
  EXPECT_EQ(resp.Data.Summaries[0].InvoiceAbnormalAbs(), 30);
  EXPECT_EQ(resp.Data.Summaries[1].ResourceId, "a");
}

}  // namespace
}  // namespace nurv::base
