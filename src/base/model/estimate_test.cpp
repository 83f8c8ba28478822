#include "base/model/estimate.h"

#include <gtest/gtest.h>

#include "base/model/account.h"

namespace nurv::base {
namespace {

using common::Decimal;
using common::ZonedTime;

ZonedTime Day(int y, int m, int d) { return ZonedTime::Date(y, m, d, 12, 0, 0, 0, common::TimeZone::Utc()); }

TEST(Estimate, MonthlyRunRate) {
  struct Case {
    ZonedTime now;
    const char* want;
  } cases[] = {
      {Day(2024, 9, 10), "300"},   // 30-day month, 10th
      {Day(2024, 8, 1), "3100"},   // 31-day month, 1st
      {Day(2024, 2, 29), "100"},   // leap February, last day
      {Day(2023, 2, 14), "200"},   // 28 days
      {Day(2024, 9, 7), "428.571429"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MonthlyRunRate(Decimal::FromInt(100), c.now).String(), c.want) << c.now.DayText();
  }
}

TEST(Estimate, LightweightExtrapolatesOnDemandOfTheCurrentMonthOnly) {
  const ZonedTime now = Day(2024, 9, 15);
  Bill b = NewBill("monthly", "2024-09", "CNY");
  b.Invoice.Curr->OnDemand = 10;
  b.Invoice.Curr->Subscription = 50;
  b.Invoice.Curr->Total = 60;
  b.Payment.Curr->OnDemand = 1;
  b.Payment.Curr->Total = 1;
  ApplyLightweightEST(b, now);
  EXPECT_EQ(b.Invoice.Est->OnDemand, 20);
  EXPECT_EQ(b.Invoice.Est->Subscription, 50);
  EXPECT_EQ(b.Invoice.Est->Total, 70);
  EXPECT_EQ(b.Payment.Est->Total, 2);
  EXPECT_EQ(b.Invoice.Curr->Total, 60);

  for (auto [gran, ts] : {std::pair{"daily", "2024-09-15"}, std::pair{"monthly", "2024-08"}}) {
    Bill other = NewBill(gran, ts, "CNY");
    other.Invoice.Curr->OnDemand = 10;
    other.Invoice.Curr->Total = 10;
    other.Payment.Est = NewAmount("CNY");  // an earlier estimate is replaced
    other.Payment.Curr->Total = 3;
    ApplyLightweightEST(other, now);
    EXPECT_EQ(other.Invoice.Est->Total, 10) << gran;
    EXPECT_EQ(other.Payment.Est->Total, 3) << gran;
  }
}

ABillList OneBill() {
  Account acc;
  acc.Id = "account1";
  ABill b = NewABill(acc, "2024-09", "monthly", "CNY", "service");
  ABillGroup& g = b.NewGroup("ecs", "ECS");
  g.Bill.Invoice.Curr->OnDemand = 10;
  g.Bill.Invoice.Curr->Total = 10;
  g.Rows.emplace();
  ABillGroupRow r;
  r.Bill = NewBill("monthly", "2024-09", "CNY");
  r.Bill.Invoice.Curr->OnDemand = 4;
  r.Bill.Invoice.Curr->Total = 4;
  g.Rows->push_back(r);
  b.Bill.Invoice.Curr->Total = 10;
  b.Bill.Invoice.Est->Total = 99;
  return {b};
}

TEST(Estimate, ListForms) {
  ABillList light = OneBill();
  WithLightweightEST(light, Day(2024, 9, 15));
  EXPECT_EQ(light[0].Bill.Invoice.Est->Total, 99);  // the bill's own figures are untouched
  EXPECT_EQ(light[0].Groups[0].Bill.Invoice.Est->Total, 20);
  EXPECT_EQ((*light[0].Groups[0].Rows)[0].Bill.Invoice.Est->Total, 8);

  ABillList actual = OneBill();
  WithActualEST(actual);
  EXPECT_EQ(actual[0].Bill.Invoice.Est->Total, 10);
  EXPECT_EQ(actual[0].Groups[0].Bill.Invoice.Est->Total, 10);
  EXPECT_EQ((*actual[0].Groups[0].Rows)[0].Bill.Invoice.Est->Total, 4);
}

// A daily history bill of one group whose rows have the given services and
// current invoice/payment on-demand values.
ABill HistoryBill(const std::string& day, std::vector<std::pair<std::string, double>> rows, bool no_data = false) {
  Account acc;
  acc.Id = "account1";
  ABill b = NewABill(acc, day, "daily", "CNY", "region");
  b.Bill.NoData = no_data;
  ABillGroup& g = b.NewGroup("r1", "");
  g.Rows.emplace();
  for (const auto& [svc, v] : rows) {
    ABillGroupRow r;
    r.Dims = {ABillGroupRowDim{"service", GroupKey{svc, ""}}};
    r.Bill = NewBill("daily", day, "CNY");
    r.Bill.Invoice.Curr->OnDemand = v;
    r.Bill.Invoice.Curr->Total = v;
    r.Bill.Payment.Curr->OnDemand = v;
    r.Bill.Payment.Curr->Total = v;
    g.Rows->push_back(r);
  }
  return b;
}

ABill ForecastBill(const std::string& day, double invoice_od, double payment_sub) {
  Account acc;
  acc.Id = "account1";
  ABill b = NewABill(acc, day, "daily", "CNY", "region");
  b.Bill.NoData = true;
  ABillGroup& g = b.NewGroup("r1", "");
  g.Bill.Invoice.Est->OnDemand = invoice_od;
  g.Bill.Invoice.Est->Total = invoice_od;
  g.Bill.Payment.Est = NewAmount("CNY");
  g.Bill.Payment.Est->Subscription = payment_sub;
  g.Bill.Payment.Est->Total = payment_sub;
  return b;
}

TEST(ForecastRows, SharesAddUpToTheGroupEstimate) {
  const ZonedTime now = Day(2024, 9, 15);
  ABillList history = {HistoryBill("2024-09-01", {{"a", 1}, {"b", 1}, {"c", 1}})};
  ABillList forecasts = {ForecastBill("2024-09-20", 10, 0)};
  PopulateForecastRows(forecasts, history, now);
  const auto& rows = *forecasts[0].Groups[0].Rows;
  ASSERT_EQ(rows.size(), 3u);
  // Rows come in ascending id order; the last weighted row takes the rest.
  std::vector<double> shares;
  double sum = 0;
  for (const auto& r : rows) {
    EXPECT_EQ(r.Id, r.GetId());
    EXPECT_EQ(r.Bill.Invoice.Curr->Total, 0);
    shares.push_back(r.Bill.Invoice.Est->OnDemand);
    sum += r.Bill.Invoice.Est->OnDemand;
    EXPECT_EQ(r.Bill.Invoice.Est->Total, r.Bill.Invoice.Est->OnDemand);
  }
  std::sort(shares.begin(), shares.end());
  EXPECT_EQ(shares[0], 3.333333);
  EXPECT_EQ(shares[1], 3.333333);
  EXPECT_NEAR(shares[2], 3.333334, 1e-12);
  EXPECT_NEAR(sum, 10, 1e-12);
  EXPECT_TRUE(std::is_sorted(rows.begin(), rows.end(), [](const auto& x, const auto& y) { return x.Id < y.Id; }));
}

TEST(ForecastRows, WindowNoDataAndNonPositiveHistory) {
  const ZonedTime now = Day(2024, 9, 15);
  ABillList history = {
      HistoryBill("2024-09-15", {{"today", 5}}),         // today is excluded
      HistoryBill("2024-08-10", {{"old", 5}}),           // 36 days ago
      HistoryBill("2024-09-02", {{"nodata", 5}}, true),  // no data
      HistoryBill("2024-08-11", {{"pos", 2}, {"neg", -1}}),
  };
  ABillList forecasts = {ForecastBill("2024-09-20", 10, 6)};
  PopulateForecastRows(forecasts, history, now);
  const auto& rows = *forecasts[0].Groups[0].Rows;
  ASSERT_EQ(rows.size(), 2u);  // "neg" and "pos"; the row still exists without a share
  for (const auto& r : rows) {
    const std::string svc = r.Dims[0].GroupKey.Key;
    if (svc == "pos") {
      EXPECT_EQ(r.Bill.Invoice.Est->Total, 10);
      // The payment estimate's subscription part has no positive history.
      EXPECT_EQ(r.Bill.Payment.Est.has_value() ? r.Bill.Payment.Est->Total : 0, 0);
    } else {
      EXPECT_EQ(svc, "neg");
      EXPECT_EQ(r.Bill.Invoice.Est->Total, 0);
    }
  }
}

TEST(ForecastRows, GroupsWithRowsOrDataAreLeftAlone) {
  const ZonedTime now = Day(2024, 9, 15);
  ABillList history = {HistoryBill("2024-09-01", {{"a", 1}})};
  ABillList forecasts = {ForecastBill("2024-09-20", 10, 0), ForecastBill("2024-09-21", 10, 0)};
  forecasts[0].Groups[0].Rows.emplace(1);  // already has a row
  forecasts[1].Bill.NoData = false;        // has data
  PopulateForecastRows(forecasts, history, now);
  EXPECT_EQ(forecasts[0].Groups[0].Rows->size(), 1u);
  EXPECT_FALSE(forecasts[1].Groups[0].Rows.has_value());
}

}  // namespace
}  // namespace nurv::base
