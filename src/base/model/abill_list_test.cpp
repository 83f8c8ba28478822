#include "base/model/abill_list.h"

#include <gtest/gtest.h>

#include "base/core/slope.h"
#include "base/model/account.h"
#include "base/model/exchange.h"

namespace nurv::base {
namespace {

Account Acc(std::string location = "china") {
  Account a;
  a.Id = "account1";
  a.Name = "main";
  a.Type = "TencentCloud";
  a.Location = std::move(location);
  return a;
}

ABill Monthly(const std::string& ts, std::vector<std::pair<std::string, double>> groups,
              const std::string& currency = "CNY") {
  ABill b = NewABill(Acc(), ts, "monthly", currency, "service");
  for (const auto& [key, v] : groups) {
    ABillGroup& g = b.NewGroup(key, key + "-desc");
    g.Bill.Price->Total = v * 2;
    g.Bill.Invoice.Curr->Total = v;
    g.Bill.Payment.Curr->Total = v;
    g.Bill.Coupon->Total = 1;
    g.Rows = ABillGroupRowList{};
    ABillGroupRow r;
    r.Dims = {ABillGroupRowDim{"region", GroupKey{"r1", ""}}};
    r.Bill = NewBill("monthly", ts, currency);
    r.Bill.Invoice.Curr->Total = v;
    r.Bill.Payment.Curr->Total = v;
    g.Rows->push_back(r);
  }
  return b;
}

ABillListRequest Req(std::string start, std::string end) {
  ABillListRequest r;
  r.Period = common::TimePeriod{std::move(start), std::move(end)};
  r.Granularity = "monthly";
  r.GroupBy = "service";
  return r;
}

TEST(ABillList, FinishFillsLinksAndTrims) {
  ABillList in = {Monthly("2024-09", {{"ecs", 10}}), Monthly("2024-07", {{"ecs", 4}, {"cdn", 2}}),
                  Monthly("2024-05", {{"old", 1}})};
  int calls = 0;
  ABillList out = FinishABillList(std::move(in), Acc(), Req("2024-07", "2024-09"),
                                  [&](ABill& b) { ++calls, b.UserDiscount = 0.9; });
  EXPECT_EQ(calls, 3);
  ASSERT_EQ(out.size(), 2u);
  const ABill& aug = out[0];
  EXPECT_EQ(aug.Bill.Timestamp, "2024-08");
  EXPECT_TRUE(aug.Bill.NoData);
  EXPECT_EQ(aug.Bill.Invoice.Curr->Total, 0);
  EXPECT_EQ(aug.Bill.Invoice.Prev->Total, 6);  // one group per July group
  ASSERT_EQ(aug.Groups.size(), 2u);
  EXPECT_EQ(aug.UserDiscount, 0.9);
  const ABill& sep = out[1];
  EXPECT_EQ(sep.Bill.Invoice.Curr->Total, 10);
  EXPECT_EQ(sep.Bill.Invoice.Prev->Total, 0);
  EXPECT_EQ(sep.Bill.Coupon->Total, 1);
  EXPECT_EQ(sep.Groups[0].Rows->size(), 1u);
  EXPECT_EQ(sep.Groups[0].Rows->at(0).Id, "");  // ids wait for GenRowId

  // The finished bill equals the sum of its groups.
  double sum = 0;
  for (const auto& g : sep.Groups) sum += g.Bill.Payment.Curr->Total;
  EXPECT_EQ(sep.Bill.Payment.Curr->Total, sum);
}

TEST(ABillList, EmptyListTakesTheAccountCurrency) {
  for (auto [loc, cur] : {std::pair{"global", "USD"}, std::pair{"china", "CNY"}}) {
    ABillList out = FinishABillList({}, Acc(loc), Req("2024-07", "2024-08"), nullptr);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].Bill.Currency, cur);
    EXPECT_EQ(out[0].Id, "account1");
  }
  EXPECT_TRUE(FinishABillList({}, Acc(), Req("", ""), nullptr).empty());
}

TEST(ABillList, OverridesRowsAndOptions) {
  Account acc = Acc();
  acc.SetBillOverride("2024-09", "service",
                      {AccountBillOverrideV2{"ecs", common::Decimal::FromInt(3), {}, false}});
  acc.SetBillOverride("2024-08", "service",
                      {AccountBillOverrideV2{"ecs", common::Decimal::FromInt(2), {}, false}});
  ABillList in = {Monthly("2024-09", {{"ecs", 10}})};
  ABillList out = FinishABillList(in, acc, Req("2024-08", "2024-09"), nullptr);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].Groups[0].Bill.Payment.Curr->Total, 3);
  EXPECT_TRUE(out[0].Groups[0].Bill.Payment.Curr->Overridden);
  EXPECT_EQ(out[0].Groups[0].Bill.Payment.Prev->Total, 2);
  EXPECT_EQ(out[0].Bill.Payment.Curr->Total, 3);

  ABillListRequest skip = Req("2024-08", "2024-09");
  skip.SkipOverride = true;
  skip.SkipRows = true;
  out = FinishABillList(in, acc, skip, nullptr);
  EXPECT_EQ(out[0].Groups[0].Bill.Payment.Curr->Total, 10);
  EXPECT_FALSE(out[0].Groups[0].Rows.has_value());
  EXPECT_NE(common::ToJson(out[0]).find(R"("rows":null)"), std::string::npos);
}

TEST(ABillList, DailyPeriodsLinkYesterday) {
  Account acc = Acc();
  ABill d1 = NewABill(acc, "2024-03-01", "daily", "CNY", "service");
  d1.NewGroup("ecs", "").Bill.Invoice.Curr->Total = 5;
  ABill d2 = NewABill(acc, "2024-03-02", "daily", "CNY", "service");
  d2.NewGroup("ecs", "").Bill.Invoice.Curr->Total = 7;
  ABillListRequest req;
  req.Period = common::TimePeriod{"2024-03-01", "2024-03-02"};
  req.Granularity = "daily";
  ABillList out = FinishABillList({d2, d1}, acc, req, nullptr);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].Bill.Timestamp, "2024-03-02");
  EXPECT_EQ(out[0].Bill.Invoice.Prev->Total, 5);
}

TEST(ABillList, FullFillGroupsAndGenRowId) {
  ABillList list = {Monthly("2024-08", {{"a", 1}}), Monthly("2024-09", {{"b", 2}})};
  FullFillGroups(list);
  for (const auto& b : list) {
    ASSERT_EQ(b.Groups.size(), 2u);
    for (const auto& g : b.Groups) EXPECT_EQ(g.Bill.Timestamp, b.Bill.Timestamp);
  }
  EXPECT_EQ(GetGroup(list[0].Groups, "b")->Bill.Invoice.Curr->Total, 0);
  GenRowId(list);
  const auto& row = list[0].Groups[0].Rows->at(0);
  EXPECT_EQ(row.Id, GetId(row.Dims));
  DropRows(list);
  EXPECT_FALSE(list[0].Groups[0].Rows.has_value());
}

TEST(ABillList, ApplyExchange) {
  const pex::ExchangeSet ref{"USD",
                             {pex::ExchangeByDate{"2024-09-15", {{"USD", 1}, {"CNY", 7.1}}},
                              pex::ExchangeByDate{"2024-08-31", {{"USD", 1}, {"CNY", 7.2}}}}};
  auto set = ToExchangeRatePub(&ref, {}, common::ZonedTime::Date(2024, 9, 15, 12, 0, 0, 0, {}));
  ASSERT_TRUE(set.has_value());
  ABillList list = {Monthly("2024-09", {{"ecs", 10}}, "USD")};
  list[0].Bill.Invoice.Prev->Total = 1;
  list[0].Groups[0].Bill.Invoice.Prev->Total = 2;
  ApplyExchange(list, *set, "");
  EXPECT_FALSE(list[0].RateList.has_value());
  ApplyExchange(list, *set, "CNY");
  EXPECT_EQ(list[0].Bill.Currency, "CNY");
  EXPECT_EQ(list[0].Bill.Invoice.Prev->Total, 7.2);
  EXPECT_EQ(list[0].Groups[0].Bill.Invoice.Curr->Total, 71);
  EXPECT_EQ(list[0].Groups[0].Bill.Invoice.Prev->Total, 14.4);
  EXPECT_EQ(list[0].Groups[0].Bill.Currency, "CNY");
  EXPECT_EQ(list[0].Groups[0].Rows->at(0).Bill.Invoice.Curr->Total, 71);
  ASSERT_EQ(list[0].RateList->size(), 2u);
  EXPECT_EQ(list[0].RateList->at(0).Timestamp, "2024-09");
  EXPECT_EQ(list[0].RateList->at(1).Timestamp, "2024-08");
  // Already in the target currency: rate 1 twice, figures only rounded.
  ApplyExchange(list, *set, "CNY");
  EXPECT_EQ(list[0].RateList->size(), 4u);
  EXPECT_EQ(list[0].RateList->at(3).Rate, 1);
  EXPECT_EQ(list[0].Groups[0].Bill.Invoice.Curr->Total, 71);
}

TEST(ABillList, LookupsAndSeries) {
  ABillList empty;
  EXPECT_EQ(GetCurrency(empty), "CNY");
  EXPECT_EQ(GetAccountId(empty), "");
  EXPECT_EQ(GetGroupBy(empty), "");
  EXPECT_EQ(GetTimePeriod(empty), common::TimePeriod{});
  EXPECT_EQ(DisRateLatest(empty), 1);
  EXPECT_EQ(PaymentAvg(empty), 0);
  EXPECT_TRUE(TrimFirst(empty).empty());

  ABillList list = {Monthly("2024-09", {{"ecs", 10}, {"cdn", 4}}), Monthly("2024-07", {{"ecs", 6}}),
                    Monthly("2024-08", {{"cdn", 9}})};
  Finish(list);
  SortAsc(list);
  EXPECT_EQ(GetTimePeriod(list), (common::TimePeriod{"2024-07", "2024-09"}));
  EXPECT_EQ(HasTimestamp(list, "2024-08").second, true);
  EXPECT_EQ(GetABillByTimestamp(list, "2024-06"), nullptr);
  EXPECT_EQ(GetABill(list, "account1"), &list[0]);
  EXPECT_EQ(Invoice(list), 29);
  EXPECT_EQ(Price(list), 58);
  EXPECT_EQ(Coupon(list), 4);
  EXPECT_EQ(DisRate(list), 0.5);
  EXPECT_EQ(DisRateString(list), "50.00%");
  EXPECT_EQ(DisAmount(list), 29);
  EXPECT_EQ(DisAmountTotal(list).String(), "29");
  const std::vector<std::string> skip = {"2024-09"};
  EXPECT_EQ(PaymentAvg(list, skip), 7.5);
  list[1].Bill.NoData = true;
  EXPECT_EQ(PaymentAvg(list, skip), 6);
  auto groups = AsGroupListSortByPaymentDesc(list);  // August has no data now
  ASSERT_EQ(groups.size(), 2u);
  EXPECT_EQ(groups[0].Unit, "ecs");
  EXPECT_EQ(groups[0].Value, 16);
  EXPECT_EQ(groups[1].Value, 4);
  auto by_key = MapByABillGroup(list);
  EXPECT_EQ((by_key[GroupKey{"cdn", "cdn-desc"}].size()), 2u);
  const std::vector<double> invoices = {6, 9, 14};
  EXPECT_EQ(InvoiceSlope(list), CalcSlope(invoices, 0.5));
  EXPECT_EQ(CalcInvoiceSlopAsIcon(list), R"(<span style="color:red">&#9650;</span>)");

  ABillList over;
  over.push_back(Monthly("2024-09", {{"x", 10}}));
  over[0].Finish();
  over[0].Bill.Price->Total = 5;  // invoices above prices: no discount
  EXPECT_EQ(DisRate(over), 1);
  EXPECT_EQ(DisRateString(over), "N/A");
  EXPECT_EQ(DisAmount(over), 0);
  SortDesc(list);
  EXPECT_EQ(list[0].Bill.Timestamp, "2024-09");
}

}  // namespace
}  // namespace nurv::base
