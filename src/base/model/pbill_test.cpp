#include "base/model/pbill.h"

#include <gtest/gtest.h>

#include <thread>

#include "base/core/req_meta.h"
#include "base/core/user.h"

namespace nurv::base {
namespace {

ExchangeSet UsdBased() {
  ExchangeSet set;
  set.BaseCode = "USD";
  for (const char* month : {"2024-07-01", "2024-08-01"}) {
    set.ByDate.push_back(ExchangeByDate{month, {Rate{"CNY", 7, false, 0}, Rate{"EUR", 0.5, false, 0}}, false});
  }
  return set;
}

ABill AccountBill(std::string id, std::string currency, double price, double payment, std::string ts = "2024-08") {
  ABill a;
  a.Id = id;
  a.Name = "name-" + id;
  a.Type = "AWS";
  a.GroupBy = "service";
  a.Bill = NewBill("monthly", ts, currency);
  a.Bill.Price->Total = price;
  a.Bill.Payment.Curr->Total = payment;
  a.Bill.Invoice.Curr->Total = payment;
  ABillGroup& g = a.NewGroup("ec2", "EC2");
  g.Bill.Price->Total = price;
  g.Bill.Payment.Curr->Total = payment;
  g.Bill.Invoice.Curr->Total = payment;
  return a;
}

TEST(PBill, FinishConvertsIntoTheTargetCurrency) {
  auto p = PBill::New("monthly", "2024-08");
  p->AddABill(AccountBill("cny", "CNY", 100.004, 50));
  p->AddABill(AccountBill("usd1", "USD", 10.126, 10));
  p->AddABill(AccountBill("usd2", "USD", 0, 0.001));
  p->AddABill(AccountBill("eur", "EUR", 2, 2));
  p->AddABill(AccountBill("other", "CNY", 1, 1, "2024-07"));  // another period: not added
  ASSERT_EQ(p->ABills.size(), 4u);

  ReqMeta meta;
  ASSERT_TRUE(p->Finish(meta, UsdBased(), "CNY"));
  EXPECT_EQ(p->Bill.Currency, "CNY");
  // 100.004 unconverted; 10.126 -> 10.13 * 7 = 70.91; EUR 2 * 14 = 28.
  EXPECT_NEAR(p->Bill.Price->Total, 100.004 + 70.91 + 28, 1e-9);
  ASSERT_EQ(p->RateList.size(), 2u);
  EXPECT_EQ(p->RateList[0].From, "USD");
  EXPECT_EQ(p->RateList[0].Rate, 7);
  EXPECT_EQ(p->RateList[1].From, "EUR");
  EXPECT_EQ(p->RateList[1].Rate, 14);
  ASSERT_EQ(p->ByCurrency.size(), 3u);
  for (const auto& b : p->ByCurrency) {
    EXPECT_EQ(b.Arrears->Total, 0) << b.Currency;
    if (b.Currency == "USD") {
      EXPECT_NEAR(b.Price->Total, 10.126, 1e-12);
    }
  }
  ASSERT_TRUE(p->Bill.Payment.Est.has_value());
  // Account bills are in CNY, rounded to 2 places, without zero groups.
  const ABill* usd1 = p->GetABillById("usd1");
  ASSERT_NE(usd1, nullptr);
  EXPECT_EQ(usd1->Bill.Currency, "CNY");
  EXPECT_DOUBLE_EQ(usd1->Bill.Price->Total, 70.88);  // 10.126 * 7 = 70.882
  const ABill* usd2 = p->GetABillById("usd2");
  ASSERT_NE(usd2, nullptr);
  EXPECT_EQ(usd2->Groups.size(), 1u);  // 0.007 rounds to 0.01: kept
  EXPECT_FALSE(p->NoData());
}

TEST(PBill, FinishWithoutCurrencyOrUserChangesNothing) {
  auto p = PBill::New("monthly", "2024-08");
  p->AddABill(AccountBill("usd", "USD", 1, 1));
  ReqMeta detached;
  auto st = p->Finish(detached, UsdBased(), "");
  ASSERT_FALSE(st);
  EXPECT_EQ(st.error().Code(), 2001);
  EXPECT_TRUE(p->Bill.Currency.empty());
  EXPECT_FALSE(p->Bill.Price.has_value());
  EXPECT_EQ(p->ABills[0].Bill.Currency, "USD");

  auto user = std::make_shared<User>();
  user->Currency = "CNY";
  ReqMeta with_user;
  with_user.User = user;
  ASSERT_TRUE(p->Finish(with_user, UsdBased(), ""));
  EXPECT_EQ(p->Bill.Currency, "CNY");
}

TEST(PBill, EmptyBillAndJson) {
  auto p = PBill::New("daily", "2024-08-02");
  EXPECT_TRUE(p->NoData());
  ASSERT_TRUE(p->Finish(ReqMeta{}, ExchangeSet{}, "USD"));
  EXPECT_TRUE(p->RateList.empty());
  EXPECT_TRUE(p->ByCurrency.empty());
  EXPECT_EQ(p->Bill.Payment.Est->Total, 0);
  std::string json = common::ToJson(*p);
  EXPECT_EQ(json.find("{\"granularity\":\"daily\",\"timestamp\":\"2024-08-02\",\"currency\":\"USD\""), 0u) << json;
  EXPECT_NE(json.find(R"("rateList":[],"byCurrency":[],"aBills":[],"byVTag":null})"), std::string::npos) << json;
}

TEST(PBill, AddABillFromManyTasks) {
  auto p = PBill::New("monthly", "2024-08");
  std::vector<std::thread> workers;
  for (int t = 0; t < 8; ++t) {
    workers.emplace_back([&, t] {
      for (int i = 0; i < 50; ++i) p->AddABill(AccountBill(std::to_string(t * 100 + i), "USD", 1, 1));
    });
  }
  for (auto& w : workers) w.join();
  EXPECT_EQ(p->ABills.size(), 400u);
}

TEST(PBill, BuildByVTagGathersValues) {
  auto p = PBill::New("monthly", "2024-08");
  ABill a = AccountBill("a", "USD", 0, 0);
  a.Groups.clear();
  a.NewGroup("total", "").Bill.Payment.Curr->Total = 1;
  a.NewGroup("team-b", "").Bill.Payment.Curr->Total = 5;
  ABill b = AccountBill("b", "USD", 0, 0);
  b.Groups.clear();
  b.NewGroup("team-b", "").Bill.Payment.Curr->Total = 7;
  b.NewGroup("team-b", "").Bill.Payment.Curr->Total = 1;
  p->AddABill(a);
  p->AddABill(b);
  ASSERT_TRUE(p->Finish(ReqMeta{}, ExchangeSet{}, "USD"));
  p->BuildByVTag();
  ASSERT_TRUE(p->ByVTag.has_value());
  ASSERT_EQ(p->ByVTag->size(), 2u);
  EXPECT_EQ((*p->ByVTag)[0].Value, "team-b");
  EXPECT_EQ((*p->ByVTag)[0].Bill.Payment.Curr->Total, 13);
  ASSERT_EQ((*p->ByVTag)[0].ByAccount.size(), 3u);
  EXPECT_EQ((*p->ByVTag)[0].ByAccount[0].AccountId, "b");
  EXPECT_EQ((*p->ByVTag)[1].Value, "N/A");
}

TEST(PBillList, SumsRatesAndRankings) {
  PBillList list;
  for (const char* ts : {"2024-07", "2024-08"}) {
    auto p = PBill::New("monthly", ts);
    p->AddABill(AccountBill("a", "USD", 10, 8, ts));
    p->AddABill(AccountBill("b", "EUR", 4, 0, ts));
    ASSERT_TRUE(p->Finish(ReqMeta{}, UsdBased(), "USD"));
    list.push_back(p);
  }
  // Prices: 10 + 4 * 2 per month.
  EXPECT_EQ(Price(list).String(), "36");
  EXPECT_EQ(Payment(list).String(), "16");
  EXPECT_EQ(PaymentAvg(list, {"2024-07", "2024-08"}), 0);
  EXPECT_EQ(PaymentAvg(list, {"2024-07"}), 8);
  EXPECT_NEAR(DisRate(list), 0.4444, 1e-12);
  EXPECT_EQ(DisRateString(list), "44.44%");
  auto rates = GroupByCurrencyDisRate(list);
  EXPECT_EQ(rates.at("EUR"), 0);  // a price without invoice: 0, not 1
  EXPECT_EQ(GroupByCurrencyPayment(list).at("USD").String(), "16");
  auto ranked = AsABillListSortByPaymentDesc(list, "en");
  ASSERT_EQ(ranked.size(), 2u);
  EXPECT_EQ(ranked[0].Unit, "name-a(AWS)");
  EXPECT_EQ(ranked[0].Value, 16);
  EXPECT_EQ(MapByABill(list).at("a").size(), 2u);
  User user;
  auto sun = ForSunBurst(list, user);
  EXPECT_EQ(sun.at("AWS").at("name-a(a)").at(GroupKey{"ec2", "EC2"}).String(), "16");
  EXPECT_EQ(ProvList(list, user), std::vector<std::string>{"AWS"});
  SortByTimestampDesc(list);
  EXPECT_EQ(list[0]->Timestamp(), "2024-08");
  BillOverview o = ToBillOverview(list);
  EXPECT_EQ(o.Meta.ScopeMode, "provider");
  ASSERT_EQ(o.Periods.size(), 2u);
  EXPECT_EQ(o.Periods[0].Groups.GroupRows[0].size(), 11u);
  EXPECT_TRUE(ToBillOverview(PBillList{}).Periods.empty());
}

}  // namespace
}  // namespace nurv::base
