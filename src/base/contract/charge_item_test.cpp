#include "base/contract/charge_item.h"

#include <gtest/gtest.h>

#include "base/contract/usage_test_util.h"

#include <algorithm>

namespace nurv::base {
namespace {

using testing::P;

ChargeItemElementRef E(std::string key, UnitValuePairList usage, UnitValuePairList price = {}) {
  auto e = std::make_shared<ChargeItemElement>();
  e->Key = std::move(key);
  e->Bill = NewBill("monthly", "2024-03", "USD");
  e->UsageByUnit = std::move(usage);
  e->PriceByUnit = std::move(price);
  return e;
}

double UnitValueOf(const UnitValuePairList& l, std::string_view unit) {
  auto p = FirstPair(l, unit);
  return p ? p->Curr : -1;
}

TEST(ChargeItemElement, MergeAddsQuantitiesKeepsPricesAndSharesTakenPairs) {
  auto a = E("k", {P("GB", 2)}, {P("GB", 0.5)});
  auto b = E("k", {P("GB", 3), P("hours", 4)}, {P("GB", 0.7)});
  b->Bill.Invoice.Curr->Total = 1.25;
  a->Merge(*b);
  EXPECT_EQ(UnitValueOf(a->UsageByUnit, "GB"), 5);
  EXPECT_EQ(UnitValueOf(a->UsageByUnit, "hours"), 4);
  EXPECT_EQ(UnitValueOf(a->PriceByUnit, "GB"), 0.5);
  EXPECT_EQ(a->Bill.Invoice.Curr->Total, 1.25);
  // The pair of a unit only b had is taken over, not copied: a later change
  // through b shows in a.
  FirstPair(b->UsageByUnit, "hours")->Curr = 9;
  EXPECT_EQ(UnitValueOf(a->UsageByUnit, "hours"), 9);

  auto other = E("other", {P("GB", 100)});
  a->Merge(*other);
  EXPECT_EQ(UnitValueOf(a->UsageByUnit, "GB"), 5);
}

TEST(ChargeItem, MergeCollapsesOwnKeysAndTakesOverElements) {
  ChargeItem c;
  c.Bill = NewBill("monthly", "2024-03", "USD");
  c.Elements = {E("k1", {P("GB", 1)}), E("k1", {P("GB", 2)}), E("k2", {P("h", 1)})};
  ChargeItem o;
  o.Bill = NewBill("monthly", "2024-03", "USD");
  o.Bill.Payment.Curr->Total = 0.1234567;
  auto shared = E("k3", {P("GB", 7)});
  o.Elements = {E("k2", {P("h", 2)}), shared};
  c.Merge(o);
  ASSERT_EQ(c.Elements.size(), 3u);
  EXPECT_EQ(UnitValueOf(c.GetChargeItemElement("k1")->UsageByUnit, "GB"), 3);
  EXPECT_EQ(UnitValueOf(c.GetChargeItemElement("k2")->UsageByUnit, "h"), 3);
  EXPECT_EQ(c.GetChargeItemElement("k3"), shared);  // the same record
  EXPECT_EQ(c.Bill.Payment.Curr->Total, 0.123457);  // rounded to 6 places
}

TEST(ChargeItem, FinishSumsByUnitAndAppends) {
  ChargeItem c;
  c.Finish();
  EXPECT_TRUE(c.UsageSum.empty());
  // A unit listed twice in one element counts with its later value.
  c.Elements = {E("a", {P("GB", 1), P("GB", 2)}), E("b", {P("GB", 10), P("h", 3)})};
  c.Finish();
  EXPECT_EQ(c.UsageSum.size(), 2u);
  EXPECT_EQ(c.GetUsageSum("GB")->Curr, 12);
  EXPECT_EQ(c.GetUsageSum("h")->Curr, 3);
  c.Finish();  // not cleared first: a second set
  EXPECT_EQ(c.UsageSum.size(), 4u);
}

TEST(ChargeItem, BytesToReadable) {
  struct Case {
    std::string unit;
    double curr, prev;
    std::string want_unit;
    double want_curr, want_prev;
  };
  for (const auto& c : std::vector<Case>{
           {"bytes", 999, 0, "bytes", 999, 0},
           {"bytes", 1000, 0, "KB", 1, 0},
           {"bytes", 1'536'000, 500, "MB", 1.54, 0},
           {"Bytes", 1'536'000, 0, "Bytes", 1'536'000, 0},
       }) {
    ChargeItem item;
    item.UsageSum = {P(c.unit, c.curr, c.prev)};
    item.Elements = {E("k", {P(c.unit, c.curr, c.prev)}, {P(c.unit, c.curr)})};
    item.BytesToReadable();
    for (const auto* p : {item.UsageSum[0].get(), item.Elements[0]->UsageByUnit[0].get()}) {
      EXPECT_EQ(p->Unit, c.want_unit) << c.curr;
      EXPECT_EQ(p->Curr, c.want_curr) << c.curr;
      EXPECT_EQ(p->Prev, c.want_prev) << c.curr;
    }
    EXPECT_EQ(item.Elements[0]->PriceByUnit[0]->Unit, c.unit);  // prices are not converted
  }
}

TEST(ChargeItem, ToSlimDiscountRate) {
  struct Case {
    double price, invoice;
    std::string want;
  };
  for (const auto& c : std::vector<Case>{{0, 50, ""}, {100, 0.004, ""}, {100, 85.23, "85.23%"}}) {
    ChargeItem item;
    item.Name = "CPU";
    item.Bill = NewBill("monthly", "2024-03", "USD");
    item.Bill.Price->Total = c.price;
    item.Bill.Invoice.Curr->Total = c.invoice;
    item.UsageSum = {P("h", 3)};
    auto s = item.ToSlim();
    EXPECT_EQ(s.DiscountRate, c.want) << c.price << " " << c.invoice;
    ASSERT_EQ(s.UsageList.size(), 1u);
    EXPECT_EQ(s.UsageList[0].Value, 3);
  }
}

TEST(ChargeItem, ApplyLastLeavesElementsWithoutCounterpart) {
  ChargeItem c, l;
  c.Bill = NewBill("monthly", "2024-03", "USD");
  l.Bill = NewBill("monthly", "2024-02", "USD");
  l.Bill.Invoice.Curr->Total = 8;
  c.UsageSum = {P("GB", 5)};
  l.UsageSum = {P("GB", 4)};
  c.Elements = {E("a", {P("GB", 5)}), E("b", {P("GB", 1, 42)})};
  l.Elements = {E("a", {P("GB", 4)})};
  c.ApplyLast(&l);
  EXPECT_EQ(c.Bill.Invoice.Prev->Total, 8);
  EXPECT_EQ(c.UsageSum[0]->Prev, 4);
  EXPECT_EQ(c.Elements[0]->UsageByUnit[0]->Prev, 4);
  EXPECT_EQ(c.Elements[1]->UsageByUnit[0]->Prev, 42);
  c.ApplyLast(nullptr);
  EXPECT_EQ(c.UsageSum[0]->Prev, 4);
}

TEST(ChargeItem, GroupForUsageV2AndSubAndSortUnit) {
  ChargeItem c;
  c.Bill = NewBill("monthly", "2024-03", "USD");
  auto a = E("a", {P("h", 5), P("GB", 2)});
  a->RegionCode = "ap-1";
  a->ChargeType = "prepaid";
  auto b = E("b", {P("GB", 1)});
  b->RegionCode = "ap-1";
  b->ChargeType = "postpaid";
  c.Elements = {a, b};
  auto groups = c.GroupForUsageV2();
  ASSERT_EQ(groups.size(), 2u);
  EXPECT_EQ(groups["ap-1::prepaid"].front(), a);
  EXPECT_EQ(groups["ap-1::postpaid"].front(), b);

  ChargeItem o;
  o.Bill = NewBill("monthly", "2024-02", "USD");
  o.Elements = {E("a", {P("GB", 0.5)})};
  auto d = c.Sub(o);
  EXPECT_EQ(UnitValueOf(d.GetChargeItemElement("a")->UsageByUnit, "GB"), 1.5);
  EXPECT_EQ(d.GetChargeItemElement("b"), b);  // no counterpart: the element itself

  c.SortUnit();
  EXPECT_EQ(a->UsageByUnit[0]->Unit, "GB");
}

TEST(ChargeItemHtml, ChangeMarkersAndCells) {
  auto usd = GetAC("USD");
  ChargeItem c;
  c.Bill = NewBill("monthly", "2024-03", "USD");
  c.Bill.Payment.Prev->Total = 100;
  c.Bill.Payment.Curr->Total = 112.345;
  EXPECT_EQ(c.PaymentAbnormalAsHtml(usd).str(),
            "<span style=\"color:red\">&#9650;</span><span style=\"color:red\">" +
                usd.FormatMoney(common::Decimal::FromDouble(12.35)) + "</span>");
  c.Bill.Payment.Curr->Total = 99.996;
  EXPECT_EQ(c.PaymentAbnormalAsHtml(usd).str(), "\u2796");

  struct Discount {
    double price, invoice;
    std::string want;
  };
  const std::string badge =
      "<div style=\"border-radius:5px;background-color:#bcddf5;padding:2px 4px;text-align:center;"
      "font-weight:bold;color:#293959\">";
  for (const auto& d : std::vector<Discount>{{100, 0, badge + "Free</div>"},
                                             {0, 0, "\u2796"},
                                             {100, 120, "\u2796"},
                                             {100, 85.26, badge + "85.3%</div>"},
                                             {100, 80, badge + "80.0%</div>"}}) {
    c.Bill.Price->Total = d.price;
    c.Bill.Invoice.Curr->Total = d.invoice;
    EXPECT_EQ(c.CalcDiscountAsHTML().str(), d.want) << d.price << " " << d.invoice;
  }

  c.UsageSum = {P("GB", 10), P("Hours<b>", 2.5)};
  EXPECT_EQ(c.UsageAsHtml().str(),
            "<div><div>**10**</div><div style=\"font-size:10px;color:gray\">GB</div></div><br>"
            "<div><div>**2.5**</div><div style=\"font-size:10px;color:gray\">Hours&lt;b&gt;</div></div>");
  c.Elements = {E("k", {}, {P("GB", 0.123456789)})};
  EXPECT_EQ(c.PriceAsHtml().str(), "<div>**0.12345679**</div><div style=\"font-size:10px;color:gray\">GB</div>");

  c.Bill.Payment.Curr->Total = 1;
  EXPECT_EQ(c.PercentileAsHtmlPayment(common::Decimal()), "0%");
  EXPECT_EQ(c.PercentileAsHtmlPayment(common::Decimal::FromInt(3)), "33.33%");
  c.Bill.Payment.Curr->Total = 12.5;
  EXPECT_EQ(c.PercentileAsHtmlPayment(common::Decimal::FromInt(100)), "12.5%");
}

TEST(ChargeItem, JsonKeys) {
  ChargeItem c;
  c.Code = "c";
  c.Bill = NewBill("monthly", "2024-03", "USD");
  auto j = common::ToJson(c);
  EXPECT_NE(j.find("{\"code\":\"c\",\"name\":\"\",\"bill\":{"), std::string::npos) << j;
  EXPECT_NE(j.find("\"usageSum\":[],\"elements\":[]}"), std::string::npos) << j;
  UnitValuePair p{"GB", 1, 2, 3, {"x"}};
  EXPECT_EQ(common::ToJson(p), "{\"unit\":\"GB\",\"curr\":1,\"prev\":2,\"est\":3}");
}

}  // namespace
}  // namespace nurv::base
