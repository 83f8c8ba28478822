#include "base/contract/usage.h"

#include <gtest/gtest.h>

#include "base/contract/usage_test_util.h"

#include "base/contract/usage_v2.h"

namespace nurv::base {
namespace {

using testing::P;

ChargeItemElementRef Element(std::string key, std::string region, UnitValuePairList usage,
                             UnitValuePairList price = {}) {
  auto e = std::make_shared<ChargeItemElement>();
  e->Key = std::move(key);
  e->RegionCode = std::move(region);
  e->ChargeType = "postpaid";
  e->Bill = NewBill("monthly", "2024-03", "CNY");
  e->Bill.Invoice.Curr->Total = 1;
  e->UsageByUnit = std::move(usage);
  e->PriceByUnit = std::move(price);
  return e;
}

UsageRef Period(std::string ts, std::vector<ChargeItemRef> items) {
  auto s = std::make_shared<UsageByService>();
  s->ServiceCode = "ecs";
  s->ServiceName = "ECS";
  s->Bill = NewBill("monthly", ts, "CNY");
  s->ChargeItemList = std::move(items);
  s->OrderList = {OrderByType{"new", 10, 10, 1}};
  auto u = std::make_shared<Usage>();
  u->Granularity = "monthly";
  u->Timestamp = std::move(ts);
  u->ByService = {s};
  return u;
}

ChargeItemRef Item(std::string code, double invoice, std::vector<ChargeItemElementRef> elements) {
  auto c = std::make_shared<ChargeItem>();
  c->Code = code;
  c->Name = code;
  c->Bill = NewBill("monthly", "2024-03", "CNY");
  c->Bill.Invoice.Curr->Total = invoice;
  c->Bill.Payment.Curr->Total = invoice;
  c->Elements = std::move(elements);
  return c;
}

// One month's rates: base counts 1, `code` is worth `rate` of it.
ExchangeSet OneRate(std::string base, std::string code, double rate) {
  ExchangeSet set;
  set.BaseCode = std::move(base);
  ExchangeByDate d;
  d.Date = "2024-03";
  Rate r;
  r.CurrencyCode = std::move(code);
  r.Rate = rate;
  d.RateList = {r};
  set.ByDate = {d};
  return set;
}

TEST(ListUsageReq, GetTimePeriodWidensByOnePeriod) {
  struct Case {
    std::string granularity, start, end, want_start, want_end;
  };
  for (const auto& c : std::vector<Case>{{"monthly", "2024-03-05", "2024-05-20", "2024-02", "2024-05-20"},
                                         {"daily", "2024-03-01", "2024-03-07", "2024-02-29", "2024-03-07"},
                                         {"hourly", "2024-03-01", "2024-03-07", "2024-03-01", "2024-03-07"}}) {
    ListUsageReq r;
    r.Granularity = c.granularity;
    r.TimePeriod = {c.start, c.end};
    auto tp = r.GetTimePeriod();
    EXPECT_EQ(tp.Start, c.want_start) << c.granularity;
    EXPECT_EQ(tp.End, c.want_end) << c.granularity;
  }
  ListUsageReq empty;
  empty.Granularity = "monthly";
  empty.TimePeriod = {"", "2024-03"};
  auto tp = empty.GetTimePeriod();
  EXPECT_EQ(tp.Start, tp.End);
  EXPECT_EQ(tp.Start.size(), 7u);
}

TEST(UsageList, FullFillAddsMissingPeriodsAndPairsPrevious) {
  auto feb = Period("2024-02", {Item("cpu", 4, {Element("k", "r1", {P("GB", 1), P("h", 2)})})});
  auto mar = Period("2024-03", {Item("cpu", 6, {Element("k", "r1", {P("GB", 3)})})});
  UsageList l{mar, feb};
  int calls = 0;
  auto out = l.FullFill({"2024-01-01", "2024-04-30"}, "monthly", [&](Usage&) { ++calls; });
  ASSERT_EQ(out.size(), 4u);
  EXPECT_EQ(calls, 4);
  EXPECT_EQ(out[0]->Timestamp, "2024-01");
  EXPECT_TRUE(out[0]->ByService.empty());
  EXPECT_EQ(out[2], mar);  // shared, not copied
  const auto& item = mar->ByService[0]->ChargeItemList[0];
  EXPECT_EQ(item->Bill.Invoice.Prev->Total, 4);
  const auto& usage = item->Elements[0]->UsageByUnit;
  ASSERT_EQ(usage.size(), 2u);  // sorted by unit; h carried over with Curr 0
  EXPECT_EQ(usage[0]->Unit, "GB");
  EXPECT_EQ(usage[0]->Prev, 1);
  EXPECT_EQ(usage[1]->Unit, "h");
  EXPECT_EQ(usage[1]->Curr, 0);
  EXPECT_EQ(usage[1]->Prev, 2);

  auto days = UsageList{}.FullFill({"2024-03-01", "2024-03-03"}, "", nullptr);
  EXPECT_EQ(days.size(), 3u);
}

TEST(UsageList, ApplyExchangeConvertsPricesAndInvoicesOnly) {
  auto set = OneRate("USD", "CNY", 2);
  auto u = Period("2024-03", {Item("cpu", 3, {Element("k", "r1", {P("GB", 7)}, {P("GB", 0.5)})})});
  UsageList l{u};
  l.ApplyExchange(set, "");
  EXPECT_EQ(u->ByService[0]->Bill.Currency, "CNY");
  l.ApplyExchange(set, "USD");
  const auto& s = *u->ByService[0];
  EXPECT_EQ(s.Bill.Currency, "USD");
  EXPECT_EQ(s.OrderList[0].Invoice, 5);
  EXPECT_EQ(s.OrderList[0].Payment, 10);  // payments keep their value
  const auto& e = *s.ChargeItemList[0]->Elements[0];
  EXPECT_EQ(e.PriceByUnit[0]->Curr, 0.25);
  EXPECT_EQ(e.UsageByUnit[0]->Curr, 7);
}

TEST(UsageList, PaymentByNameAcrossServices) {
  auto u = Period("2024-03", {Item("cpu", 3, {})});
  auto s2 = std::make_shared<UsageByService>(*u->ByService[0]);
  s2->ServiceName = "RDS";
  s2->ChargeItemList = {Item("cpu", 4, {}), Item("disk", 5, {})};
  u->ByService.push_back(s2);
  auto l = u->AsChargeItemListSortByPaymentDesc();
  ASSERT_EQ(l.size(), 2u);
  EXPECT_EQ(l[0].Unit, "cpu");
  EXPECT_EQ(l[0].Value, 7);
}

TEST(UsageList, ToUsageV2ListGroupsByRegionAndCopiesOrders) {
  auto item = Item("cpu", 3,
                   {Element("a", "r1", {P("GB", 2)}, {P("GB", 0.5)}), Element("b", "r1", {P("GB", 3)}, {P("GB", 0.7)}),
                    Element("c", "r2", {P("GB", 1)})});
  UsageList l{Period("2024-03", {item})};
  auto v2 = l.ToUsageV2List(GroupKey{"g", "G"});
  ASSERT_EQ(v2.size(), 1u);
  auto& rows = v2[0]->ByGroup;
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0]->UniqKey, rows[1]->UniqKey);
  auto r1 = rows[0]->RegionCode == "r1" ? rows[0] : rows[1];
  EXPECT_EQ(r1->UsageByUnit.size(), 1u);
  EXPECT_EQ(r1->UsageByUnit[0]->Curr, 5);
  EXPECT_EQ(r1->PriceByUnit[0]->Curr, 0.7);
  EXPECT_EQ(r1->UsageByUnit[0]->Attr, (std::vector<std::string>{"g", "ECS", "", "", "postpaid", "cpu"}));
  EXPECT_EQ(r1->Bill.Invoice.Curr->Total, 2);

  // Converting the record converts every group's orders once.
  auto set = OneRate("CNY", "USD", 0.5);
  v2.ApplyExchange(set, "USD");
  EXPECT_EQ(rows[0]->OrderList[0].Invoice, 5);
  EXPECT_EQ(rows[1]->OrderList[0].Invoice, 5);
}

}  // namespace
}  // namespace nurv::base
