#include "base/model/exchange.h"

#include <gtest/gtest.h>

namespace nurv::base {
namespace {

using common::ZonedTime;

ZonedTime Day(int y, int m, int d) { return ZonedTime::Date(y, m, d, 12, 0, 0, 0, common::TimeZone::Utc()); }

pex::ExchangeSet Reference(std::vector<std::pair<std::string, std::vector<pex::Rate>>> dates) {
  pex::ExchangeSet s;
  for (auto& [date, rates] : dates) s.ByDate.push_back(pex::ExchangeByDate{date, rates});
  return s;
}

// The reference rates of Sept. 2024 only, on the 15th of that month.
Result<ExchangeSet> SeptemberSet(std::vector<ExchangeOverride> overrides = {}) {
  const pex::ExchangeSet ref = Reference({{"2024-09-15", {{"USD", 1}, {"JPY", 160}, {"CNY", 7.1}}}});
  return ToExchangeRatePub(&ref, overrides, Day(2024, 9, 15));
}

TEST(ReferenceExchange, GetOrCreateHasByMonthAddRateFinish) {
  pex::ExchangeSet s = Reference({{"2024-10-31", {}}});
  EXPECT_TRUE(s.HasByMonth("2024-1"));  // a plain prefix test
  EXPECT_FALSE(s.HasByMonth("2024-03"));
  pex::ExchangeByDate& d = s.GetOrCreateByDate("2024-03-31");
  d.AddRate("EUR", 0.9);
  d.AddRate("EUR", 0.9);
  EXPECT_EQ(s.ByDate.size(), 2u);
  EXPECT_EQ(s.ByDate.back().RateList.size(), 2u);
  EXPECT_EQ(&s.GetOrCreateByDate("2024-03-31"), &s.ByDate.back());
  EXPECT_EQ(&s.GetOrCreateByDate("2024-03"), &s.ByDate.back());
  EXPECT_EQ(s.ByDate.size(), 2u);

  pex::ExchangeSet f = Reference({{"2024-02-29", {{"AUD", 1}, {"USD", 1}, {"CNY", 7}}},
                                  {"2024-10-31", {}},
                                  {"2024-09-30", {}}});
  f.Finish();
  EXPECT_EQ(f.ByDate[0].Date, "2024-10-31");
  EXPECT_EQ(f.ByDate[2].Date, "2024-02-29");
  EXPECT_EQ(f.ByDate[2].RateList[0].CurrencyCode, "USD");
  EXPECT_EQ(f.ByDate[2].RateList[2].CurrencyCode, "AUD");

  pex::ExchangeSet empty;
  pex::ExchangeSet copy = empty.Copy();
  EXPECT_EQ(copy.BaseCode, "USD");
  EXPECT_TRUE(copy.ByDate.empty());
  pex::ExchangeSet c2 = f.Copy();
  c2.ByDate[2].RateList[0].Rate = 99;
  EXPECT_EQ(f.ByDate[2].RateList[0].Rate, 1);
  EXPECT_EQ(common::ToJson(Reference({{"2024-09-30", {{"USD", 1}}}})),
            R"({"baseCode":"USD","byDate":[{"date":"2024-09-30","rateList":[{"currencyCode":"USD","rate":1}]}]})");
}

TEST(Exchange, GetRate) {
  auto set = SeptemberSet();
  ASSERT_TRUE(set.has_value());
  struct Case {
    const char *ts, *from, *to;
    double rate;
  } cases[] = {
      {"2024-09", "CNY", "USD", 0.140845}, {"2024-09-03", "USD", "CNY", 7.1}, {"2024-09", "CNY", "JPY", 22.535211},
      {"2024-09", "CNY", "CNY", 1},        {"2024-09", "CNY", "EUR", 1},      {"2022-05", "CNY", "USD", 1},
      {"garbage", "CNY", "USD", 0.140845},  // an unreadable month matches the first (newest) list
  };
  for (const auto& c : cases) {
    RateForCalc r = set->GetRate(c.ts, c.from, c.to);
    EXPECT_EQ(r.Rate, c.rate) << c.ts << " " << c.from << " " << c.to;
    EXPECT_EQ(r.From, c.from);
    EXPECT_EQ(r.To, c.to);
    EXPECT_FALSE(r.Overridden);
  }
  EXPECT_EQ(set->GetRate("2024-09-03", "CNY", "USD").Timestamp, "2024-09");

  auto [value_rate, value] = set->Exchange("2024-09", "USD", "CNY", 3.3333333);
  EXPECT_EQ(value_rate.Rate, 7.1);
  EXPECT_EQ(value, 23.666666);
  auto [cur, prev] = set->GetRateTwoMonths("2024-09-10", "USD", "CNY");
  EXPECT_EQ(cur.Timestamp, "2024-09");
  EXPECT_EQ(prev.Timestamp, "2024-08");
  EXPECT_EQ(prev.Rate, 7.1);  // August was filled with the newest rates
}

TEST(Exchange, MonthsWithoutReferenceRatesCopyTheNewest) {
  const pex::ExchangeSet ref = Reference({{"2024-02-29", {{"USD", 1}, {"CNY", 7.1}}},
                                          {"2023-12-31", {{"USD", 1}, {"CNY", 7.0}}}});
  auto set = ToExchangeRatePub(&ref, {}, Day(2024, 3, 5));
  ASSERT_TRUE(set.has_value());
  // 2023-01 .. 2024-03 is 15 months, two of them with reference rates.
  EXPECT_EQ(set->ByDate.size(), 15u);
  const ExchangeByDate* jan = set->GetRateByDate("2023-01");
  ASSERT_NE(jan, nullptr);
  EXPECT_EQ(jan->Date, "2023-01-01");
  EXPECT_TRUE(jan->IsOld);
  EXPECT_EQ(jan->GetByCurrency("CNY")->Rate, 7.1);
  EXPECT_EQ(set->ByDate.front().Date, "2024-03-01");  // newest first
  EXPECT_EQ(set->GetRateByDate("2022-12"), nullptr);
  EXPECT_EQ(set->GetRate("2022-12", "USD", "CNY").Rate, 1);
  EXPECT_EQ(set->GetRate("2023-12", "USD", "CNY").Rate, 7);
  // The base currency is left out of the lists; rates are rounded to 4 places.
  EXPECT_EQ(set->GetRateByDate("2024-02")->GetByCurrency("USD"), nullptr);
}

TEST(Exchange, UserOverrides) {
  auto set = SeptemberSet({ExchangeOverride{"2024-09-01", {{"CNY", 7.0}, {"EUR", 0.9}}},
                           ExchangeOverride{"2024-09", {{"JPY", 160.00001}}},
                           ExchangeOverride{"2025-01-01", {{"CNY", 6.5}}}});
  ASSERT_TRUE(set.has_value());
  const ExchangeByDate* sep = set->GetRateByDate("2024-09");
  const base::Rate* cny = sep->GetByCurrency("CNY");
  EXPECT_EQ(cny->UserRate, 7);
  EXPECT_TRUE(cny->Overridden);
  const base::Rate* jpy = sep->GetByCurrency("JPY");
  EXPECT_EQ(jpy->UserRate, 160.00001);
  EXPECT_FALSE(jpy->Overridden);  // equal at 4 places
  // User rates of currencies the list lacks are ignored.
  EXPECT_EQ(sep->GetByCurrency("EUR"), nullptr);

  RateForCalc r = set->GetRate("2024-09", "USD", "CNY");
  EXPECT_EQ(r.Rate, 7);
  EXPECT_TRUE(r.Overridden);
  EXPECT_EQ(set->GetRate("2024-09", "USD", "JPY").Rate, 160);

  // A month without a list gets one under the override's own date.
  const ExchangeByDate* jan = set->GetRateByDate("2025-01");
  ASSERT_NE(jan, nullptr);
  EXPECT_EQ(jan->Date, "2025-01-01");
  EXPECT_EQ(jan->GetByCurrency("CNY")->Rate, 1);
  EXPECT_TRUE(jan->GetByCurrency("CNY")->Overridden);
  EXPECT_EQ(jan->GetByCurrency("JPY")->Rate, 1);  // completed
  EXPECT_EQ(set->GetRate("2025-01", "USD", "CNY").Rate, 6.5);
  EXPECT_EQ(set->ByDate.front().Date, "2025-01-01");
}

TEST(Exchange, RatesThatAreNotAboveZeroAreRefusedWhenSavedAndIgnoredWhenRead) {
  for (double bad : {0.0, -7.0}) {
    std::vector<ExchangeOverride> saved = {ExchangeOverride{"2024-09-01", {{"CNY", bad}, {"JPY", 150}}},
                                           ExchangeOverride{"2030-01-01", {{"EUR", bad}}}};
    auto refused = ValidateExchangeOverrides(saved);
    ASSERT_FALSE(refused.has_value()) << bad;
    EXPECT_EQ(refused.error().Code(), 1000);
    EXPECT_NE(refused.error().Text().find("CNY"), std::string::npos) << refused.error().Text();
    // Already stored: the bad rate is left out, the user's other rates stay.
    auto set = SeptemberSet(saved);
    ASSERT_TRUE(set.has_value()) << bad;
    const ExchangeByDate* sep = set->GetRateByDate("2024-09");
    ASSERT_NE(sep, nullptr);
    EXPECT_FALSE(sep->GetByCurrency("CNY")->Overridden);
    EXPECT_EQ(sep->GetByCurrency("CNY")->UserRate, 0);
    EXPECT_TRUE(sep->GetByCurrency("JPY")->Overridden);
    EXPECT_EQ(set->GetRate("2024-09", "USD", "CNY").Rate, 7.1);
    EXPECT_EQ(set->GetRate("2024-09", "USD", "JPY").Rate, 150);
    EXPECT_EQ(set->GetRateByDate("2030-01"), nullptr);
  }
  std::vector<ExchangeOverride> good = {ExchangeOverride{"2024-09-01", {{"CNY", 7.2}}}};
  EXPECT_TRUE(ValidateExchangeOverrides(good).has_value());

  // A reference rate of 0 is dropped (and the currency converts at 1), never
  // divided by.
  const pex::ExchangeSet ref = Reference({{"2024-09-15", {{"USD", 1}, {"CNY", 0}}}});
  auto set = ToExchangeRatePub(&ref, {}, Day(2024, 9, 15));
  ASSERT_TRUE(set.has_value());
  EXPECT_EQ(set->GetRate("2024-09", "CNY", "USD").Rate, 1);
}

TEST(Exchange, AbsentOrEmptyReference) {
  auto none = ToExchangeRatePub(nullptr, {}, Day(2024, 9, 15));
  ASSERT_TRUE(none.has_value());
  EXPECT_EQ(common::ToJson(*none), R"({"baseCode":"USD","byDate":[]})");
  EXPECT_EQ(none->GetRate("2024-09", "USD", "CNY").Rate, 1);

  // A reference set without dates has nothing to fill months from.
  const pex::ExchangeSet empty;
  auto set = ToExchangeRatePub(&empty, {{ExchangeOverride{"2024-09-01", {{"CNY", 7}}}}}, Day(2024, 9, 15));
  ASSERT_TRUE(set.has_value());
  ASSERT_EQ(set->ByDate.size(), 1u);
  EXPECT_EQ(set->GetRate("2024-09", "USD", "CNY").Rate, 7);
}

TEST(Exchange, BalanceConversionIsExact) {
  auto set = SeptemberSet();
  ASSERT_TRUE(set.has_value());
  ABalance b{common::Decimal::Parse("100.10").value(), "USD"};
  b.ApplyExchange(*set, "CNY", Day(2024, 9, 15));
  EXPECT_EQ(b.Amount.String(), "710.71");
  EXPECT_EQ(b.Currency, "CNY");
  EXPECT_EQ(common::ToJson(b), R"({"amount":710.71,"currency":"CNY"})");
}

TEST(Exchange, Json) {
  auto set = SeptemberSet();
  ASSERT_TRUE(set.has_value());
  const std::string json = common::ToJson(*set->GetRateByDate("2024-09"));
  EXPECT_EQ(json,
            R"({"date":"2024-09-15","rateList":[{"currencyCode":"CNY","rate":7.1,"overridden":false,"userRate":0},)"
            R"({"currencyCode":"JPY","rate":160,"overridden":false,"userRate":0}],"isOld":false})");
  EXPECT_EQ(common::ToJson(set->GetRate("2024-09", "USD", "CNY")),
            R"({"timestamp":"2024-09","from":"USD","to":"CNY","rate":7.1,"overridden":false})");
}

}  // namespace
}  // namespace nurv::base
