#include "notification/abill_report.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "base/core/date_text.h"
#include "common/i18n.h"
#include "common/round.h"
#include "notification/report_text.h"

namespace nurv::notification {

namespace {

double Pay(const base::Bill& b) { return b.Payment.Curr ? b.Payment.Curr->Total : 0; }
double PrevPay(const base::Bill& b) { return b.Payment.Prev ? b.Payment.Prev->Total : 0; }
double CouponOf(const base::Bill& b) { return b.Coupon ? b.Coupon->Total : 0; }

// Report currency, balance in it, money formatting and account type, from the
// newest bill of the first list.
void Prepare(const base::ABillList& first, ABillReportContext& ctx, std::string& aType, base::MoneyFormatter& ac) {
  const base::ABill& newest = first.back();
  const std::string& currency = newest.Bill.Currency;
  if (ctx.Balance.Currency != currency && ctx.Rates != nullptr)
    ctx.Balance.ApplyExchange(*ctx.Rates, currency, ctx.Now);
  ac = base::GetAC(currency);
  aType = ctx.User.Language == "zh" ? common::ToChinese(newest.Type) : newest.Type;
}

std::vector<ABillReportV2Element> Elements(const base::ABillList& newestFirst, size_t limit,
                                           const base::MoneyFormatter& money) {
  std::vector<ABillReportV2Element> out;
  for (size_t i = 0; i < newestFirst.size() && i < limit; ++i) {
    const auto& b = newestFirst[i].Bill;
    out.push_back({b.Timestamp, b.NoData ? "-" : money.FormatMoney(Pay(b)), ""});
  }
  return out;
}

// The sparkline of the payments oldest first, then the oldest and newest
// amounts; "" for no bills.
std::string Spark(const base::ABillList& newestFirst, const base::MoneyFormatter& money) {
  if (newestFirst.empty()) return "";
  std::vector<double> values;
  for (auto it = newestFirst.rbegin(); it != newestFirst.rend(); ++it) values.push_back(Pay(it->Bill));
  return Sparkline(values) + "  " + money.FormatMoney(values.front()) + " → " + money.FormatMoney(values.back());
}

std::string FirstThreeNames(const std::vector<base::UnitValue>& ranked) {
  std::vector<std::string> names;
  for (size_t i = 0; i < ranked.size() && i < 3; ++i) names.push_back(ranked[i].Unit);
  return common::Join(names, ", ");
}

std::string DailyUntil(const base::ABillList& newestFirst, const common::ZonedTime& now) {
  const std::string& ts = newestFirst.front().Bill.Timestamp;
  return ts == now.DayText() ? now.AddDays24h(-1).DayText() : ts;
}

std::string MonthlyUntil(const base::ABillList& newestFirst, const common::ZonedTime& now) {
  const std::string& ts = newestFirst.front().Bill.Timestamp;
  return ts == now.MonthText() ? base::LastMonthString(now) : ts;
}

double DailyAvg(const base::ABillList& daily, const common::ZonedTime& now) {
  return base::PaymentAvg(daily, base::BillT2Daily(now));
}

double MonthlyAvg(const base::ABillList& monthly, const common::ZonedTime& now) {
  const std::string skip[] = {now.MonthText()};
  return base::PaymentAvg(monthly, skip);
}

template <class Body>
void Header(Body& r, const base::ABill& newest, const ABillReportContext& ctx, const base::MoneyFormatter& ac,
            const std::string& aType) {
  r.Timestamp = newest.Bill.Timestamp;
  r.AccountName = newest.Name;
  r.AccountType = aType;
  r.Currency = newest.Bill.Currency;
  r.Filters = ctx.Req.FilterString();
  r.Balance = ac.FormatMoney(ctx.Balance.Amount);
  r.GroupBy = ReportGroup(ctx.User.Language, newest.GroupBy);
}

}  // namespace

std::string ShareText(double v, double t) {
  return fmt::format("{:.2f}%", std::abs(common::RoundFloat64(v / t, 6)) * 100);
}

std::string RunwayDays(double balance, double dailyAvg) {
  if (!(balance > 0) || !(dailyAvg > 0)) return "";
  return fmt::format("{}", static_cast<int64_t>(std::trunc(balance / dailyAvg)));
}

ReportTop3 GroupTop3(base::ABill& bill, const base::MoneyFormatter& money) {
  bill.SortByPaymentDesc();
  ReportTop3 top;
  const double total = Pay(bill.Bill);
  if (total == 0) return top;
  std::vector<std::string> names;
  for (size_t i = 0; i < bill.Groups.size() && i < 3; ++i) {
    const auto& g = bill.Groups[i];
    const double p = Pay(g.Bill);
    if (p == 0) continue;
    top.List.push_back({g.GroupKey.Key, money.FormatMoney(p), g.ResourceCount, ShareText(p, total)});
    names.push_back(g.GroupKey.Key);
  }
  top.Names = common::Join(names, ", ");
  return top;
}

ABillReportMonthlyV2Generator::ABillReportMonthlyV2Generator(base::ABillList monthly, base::ABillList daily,
                                                             ABillReportContext c)
    : aBillsMonthly(std::move(monthly)), aBillsDaily(std::move(daily)), ctx(std::move(c)) {
  Prepare(aBillsMonthly, ctx, aType, ac);
}

void ABillReportMonthlyV2Generator::Generate() {
  auto& r = Report.Report;
  base::SortDesc(aBillsMonthly);
  base::SortDesc(aBillsDaily);
  base::ABill& b = aBillsMonthly.front();
  Header(r, b, ctx, ac, aType);

  const double curr = Pay(b.Bill), prev = PrevPay(b.Bill);
  r.Monthly.Payment = ac.FormatMoney(curr);
  r.Monthly.ChangeVsPrev = ChangeVsPrev(curr, prev, ac);
  r.Monthly.ChangeDir = curr > prev ? "up" : curr < prev ? "down" : "flat";
  r.Monthly.DiscountRate = b.DisRateString();
  r.Monthly.DiscountAmount = ac.FormatMoney(b.DisAmount());
  r.Monthly.Coupon = ac.FormatMoney(CouponOf(b.Bill));
  r.Monthly.Top3 = GroupTop3(b, ac);

  std::vector<MoverItem> movers;
  for (const auto& g : b.Groups) movers.push_back({g.GroupKey.Key, Pay(g.Bill), PrevPay(g.Bill)});
  r.Monthly.Movers = TopMovers(std::move(movers), 3, 5, ac);

  r.Daily.PaymentAvg = ac.FormatMoney(DailyAvg(aBillsDaily, ctx.Now));
  r.Daily.List = Elements(aBillsDaily, 15, ac);
  r.Daily.PaymentUntil = DailyUntil(aBillsDaily, ctx.Now);

  r.History.PaymentAvg = ac.FormatMoney(MonthlyAvg(aBillsMonthly, ctx.Now));
  r.History.PaymentUntil = MonthlyUntil(aBillsMonthly, ctx.Now);
  r.History.Top3Names = FirstThreeNames(base::AsGroupListSortByPaymentDesc(aBillsMonthly));
  r.History.List = Elements(aBillsMonthly, aBillsMonthly.size(), ac);
  r.History.Spark = Spark(aBillsMonthly, ac);
}

ABillReportDailyV2Generator::ABillReportDailyV2Generator(base::ABillList daily, ABillReportContext c)
    : aBillsDaily(std::move(daily)), ctx(std::move(c)) {
  Prepare(aBillsDaily, ctx, aType, ac);
}

void ABillReportDailyV2Generator::Generate() {
  auto& r = Report.Report;
  base::SortDesc(aBillsDaily);
  base::ABill& b = aBillsDaily.front();
  Header(r, b, ctx, ac, aType);

  const double dailyAvg = DailyAvg(aBillsDaily, ctx.Now);
  r.Daily.Payment = ac.FormatMoney(Pay(b.Bill));
  r.Daily.ChangeVsPrev = ChangeVsPrev(Pay(b.Bill), dailyAvg, ac);
  r.Daily.DiscountRate = b.DisRateString();
  r.Daily.DiscountAmount = ac.FormatMoney(b.DisAmount());
  r.Daily.Coupon = ac.FormatMoney(CouponOf(b.Bill));
  r.Daily.Top3 = GroupTop3(b, ac);
  r.RunwayDays = RunwayDays(ctx.Balance.Amount.ToDouble(), dailyAvg);

  r.History.PaymentAvg = ac.FormatMoney(dailyAvg);
  r.History.PaymentUntil = DailyUntil(aBillsDaily, ctx.Now);
  r.History.Top3Names = FirstThreeNames(base::AsGroupListSortByPaymentDesc(aBillsDaily));
  r.History.List = Elements(aBillsDaily, aBillsDaily.size(), ac);
  r.History.Spark = Spark(aBillsDaily, ac);
}

}  // namespace nurv::notification
