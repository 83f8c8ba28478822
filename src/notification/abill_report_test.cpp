#include "notification/abill_report.h"

#include <gtest/gtest.h>

#include "base/core/date_text.h"
#include "notification/card_model.h"

namespace nurv::notification {
namespace {

base::Amount Amt(double v) {
  base::Amount a;
  a.Total = v;
  return a;
}

base::ABill Bill(std::string ts, std::string gran, double curr, double prev = 0,
                 std::vector<std::pair<std::string, double>> groups = {}) {
  base::ABill b;
  b.Name = "acct";
  b.Type = "aws";
  b.GroupBy = "service";
  b.Bill.Timestamp = std::move(ts);
  b.Bill.Granularity = std::move(gran);
  b.Bill.Currency = "USD";
  b.Bill.Payment.Curr = Amt(curr);
  b.Bill.Payment.Prev = Amt(prev);
  for (const auto& [k, v] : groups) {
    base::ABillGroup g;
    g.GroupKey.Key = k;
    g.Bill.Payment.Curr = Amt(v);
    g.Bill.Payment.Prev = Amt(0);
    b.Groups.push_back(std::move(g));
  }
  return b;
}

ABillReportContext Ctx(double balance) {
  ABillReportContext c;
  c.Balance.Amount = common::Decimal::FromDouble(balance);
  c.Balance.Currency = "USD";
  c.User.Language = "en";
  return c;
}

TEST(ABillReport, ShareAndRunway) {
  EXPECT_EQ(ShareText(123.5, 1000), "12.35%");
  EXPECT_EQ(ShareText(-50, 1000), "5.00%");
  EXPECT_EQ(RunwayDays(1000, 300), "3");
  EXPECT_EQ(RunwayDays(0, 300), "");
  EXPECT_EQ(RunwayDays(-5, 300), "");
  EXPECT_EQ(RunwayDays(1000, 0), "");
}

TEST(ABillReport, GroupTop3SkipsZeroAndCredit) {
  auto b = Bill("2026-11", "monthly", 1000, 0, {{"c", 0}, {"credit", -50}, {"b", 300}, {"a", 500}});
  const auto top = GroupTop3(b, base::GetAC("USD"));
  ASSERT_EQ(top.List.size(), 2u);
  EXPECT_EQ(top.List[0].Name, "a");
  EXPECT_EQ(top.List[0].Percentage, "50.00%");
  EXPECT_EQ(top.List[0].Payment, "$500.00");
  EXPECT_EQ(top.List[1].Percentage, "30.00%");
  EXPECT_EQ(top.Names, "a, b");

  auto zero = Bill("2026-11", "monthly", 0, 0, {{"a", 5}});
  EXPECT_TRUE(GroupTop3(zero, base::GetAC("USD")).List.empty());
}

TEST(ABillReport, Monthly) {
  const auto now = common::ZonedTime::Now();
  base::ABillList monthly = {Bill("2026-09", "monthly", 100, 0),
                             Bill(now.MonthText(), "monthly", 100, 100, {{"EC2", 60}, {"S3", 40}})};
  base::ABillList daily;
  for (int i = 19; i >= 0; --i) daily.push_back(Bill(now.AddDays24h(-i).DayText(), "daily", 10));
  daily.front().Bill.NoData = true;
  auto c = Ctx(50);
  c.User.Language = "zh";
  ABillReportMonthlyV2Generator g(monthly, daily, c);
  g.Generate();
  const auto& r = g.Report.Report;
  EXPECT_EQ(r.Monthly.ChangeDir, "flat");
  EXPECT_EQ(r.Monthly.ChangeVsPrev, "→ 0.0%");
  EXPECT_EQ(r.GroupBy, "服务");
  EXPECT_EQ(r.Balance, "$50.00");
  ASSERT_EQ(r.Monthly.Top3.List.size(), 2u);
  EXPECT_EQ(r.Monthly.Top3.List[0].Percentage, "60.00%");
  ASSERT_EQ(r.Daily.List.size(), 15u);
  EXPECT_EQ(r.Daily.List[0].Timestamp, now.DayText());
  EXPECT_EQ(r.Daily.PaymentUntil, now.AddDays24h(-1).DayText());
  EXPECT_EQ(r.History.PaymentUntil, base::LastMonthString(now));
  EXPECT_EQ(r.History.List.size(), 2u);
  EXPECT_EQ(r.History.Spark, "▁▁  $100.00 → $100.00");
  EXPECT_EQ(r.History.Top3Names, "EC2, S3");
  EXPECT_TRUE(r.RunwayDays.empty());
}

TEST(ABillReport, Daily) {
  const auto now = common::ZonedTime::Now();
  base::ABillList daily;
  // Five complete days of 300 each, then yesterday and today, which the
  // average leaves out.
  for (int i = 6; i >= 2; --i) daily.push_back(Bill(now.AddDays24h(-i).DayText(), "daily", 300));
  daily.push_back(Bill(now.AddDays24h(-1).DayText(), "daily", 900));
  daily.push_back(Bill(now.DayText(), "daily", 330, 0, {{"EC2", 330}}));
  daily[0].Bill.NoData = true;
  daily[0].Bill.Payment.Curr = Amt(0);
  ABillReportDailyV2Generator g(daily, Ctx(1000));
  g.Generate();
  const auto& r = g.Report.Report;
  EXPECT_EQ(r.History.PaymentAvg, "$300.00");
  EXPECT_EQ(r.RunwayDays, "3");
  EXPECT_EQ(r.Daily.ChangeVsPrev, "🔺+10.0% ($30.00)");
  EXPECT_EQ(r.Daily.Top3.List.at(0).Percentage, "100.00%");
  ASSERT_EQ(r.History.List.size(), 7u);
  EXPECT_EQ(r.History.List.back().Payment, "-");
  EXPECT_EQ(r.History.PaymentUntil, now.AddDays24h(-1).DayText());
  EXPECT_EQ(r.GroupBy, "Service");
}

}  // namespace
}  // namespace nurv::notification

namespace nurv::notification {
namespace {

TEST(ABillReport, GroupReports) {
  const auto now = common::ZonedTime::Now();
  base::ABillList monthly = {Bill(now.MonthText(), "monthly", 1000, 800, {{"g", 1000}})};
  base::ABillList daily = {Bill(now.DayText(), "daily", 40, 0, {{"g", 40}})};
  auto ctx = Ctx(10);
  ctx.Req.Payload.GroupKey = "ecs";

  // Without usage records the ranking stays empty instead of reading one.
  ABillGroupReportMonthlyV2Generator none(monthly, daily, {}, ctx);
  none.Generate();
  EXPECT_TRUE(none.Report.Report.Monthly.Top3.List.empty());
  EXPECT_EQ(none.Report.Report.GroupKey, "ecs");
  EXPECT_EQ(none.Report.Report.GroupBy, "service");
  EXPECT_EQ(none.Report.Report.Monthly.ChangeVsPrev, "🔺+25.0% ($200.00)");

  ABillGroupReportDailyV2Generator d(daily, {}, ctx);
  d.Generate();
  EXPECT_EQ(d.Report.Report.Daily.Payment, "$40.00");
  EXPECT_TRUE(d.Report.Report.Daily.Top3.List.empty());

  const auto card = ABillGroupMonthlyCardModel(none.Report, "en", "");
  EXPECT_EQ(card.GroupLabel, "by Service · ecs");
  EXPECT_EQ(card.FooterMeta, "USD · by Service · ecs");
  EXPECT_EQ(card.ChangeDir, "up");
  EXPECT_EQ(ABillGroupDailyCardModel(d.Report, "zh", "").ChangeLabel, "环比");
}

TEST(ABillReport, History) {
  base::ABillList bills = {Bill("2026-09", "monthly", 100, 0, {{"EC2", 100}}),
                           Bill("2026-10", "monthly", 300, 0, {{"EC2", 200}, {"S3", 100}})};
  bills[0].Bill.NoData = true;
  auto ctx = Ctx(5);
  ctx.User.Language = "zh";
  ABillReportHistoryV2Generator g(bills, "monthly", {"2026-09-03", "2026-10-20"}, ctx);
  g.Generate();
  const auto& r = g.Report.Report;
  EXPECT_EQ(r.TimeRange, "2026-09->2026-10");
  EXPECT_EQ(r.Granularity, "每月");
  EXPECT_EQ(r.Payment, "$400.00");
  EXPECT_EQ(r.Extra, "平均每天 $6.56");  // 400 over the 61 days of September and October
  ASSERT_EQ(r.Top3.List.size(), 2u);
  EXPECT_EQ(r.Top3.List[0].Name, "EC2");
  EXPECT_EQ(r.List.front().Timestamp, "2026-10");
  EXPECT_EQ(r.List.back().Payment, "-");

  const auto card = ABillHistoryCardModel(g.Report, "en");
  EXPECT_EQ(card.Timestamp, "2026-09->2026-10");
  EXPECT_TRUE(card.Change.empty());
  EXPECT_EQ(card.Metrics.size(), 2u);
  EXPECT_EQ(card.FooterMeta, "USD · by Service · Balance $5.00");
}

}  // namespace
}  // namespace nurv::notification
