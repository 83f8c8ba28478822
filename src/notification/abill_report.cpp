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

// Average of complete days, the "until" day and the 15 newest days.
DailyListBlock RecentDays(const base::ABillList& newestFirst, const common::ZonedTime& now,
                          const base::MoneyFormatter& ac) {
  return {ac.FormatMoney(DailyAvg(newestFirst, now)), DailyUntil(newestFirst, now), Elements(newestFirst, 15, ac)};
}

double MonthlyAvg(const base::ABillList& monthly, const common::ZonedTime& now) {
  const std::string skip[] = {now.MonthText()};
  return base::PaymentAvg(monthly, skip);
}

// The top 3 of a ranked list against a total; zero entries stay in.
ReportTop3 RankedTop3(const std::vector<base::UnitValue>& ranked, double total, const base::MoneyFormatter& money) {
  ReportTop3 top;
  if (total == 0) return top;
  std::vector<std::string> names;
  for (size_t i = 0; i < ranked.size() && i < 3; ++i) {
    top.List.push_back({ranked[i].Unit, money.FormatMoney(ranked[i].Value), 0, ShareText(ranked[i].Value, total)});
    names.push_back(ranked[i].Unit);
  }
  top.Names = common::Join(names, ", ");
  return top;
}

// The charge items of the newest usage record; a report without usage
// records has an empty ranking rather than reading one that is not there.
ReportTop3 UsageTop3(const base::UsageList& usages, double total, const base::MoneyFormatter& money) {
  if (usages.empty() || !usages.back()) return {};
  return RankedTop3(usages.back()->AsChargeItemListSortByPaymentDesc(), total, money);
}

void Figures(GroupPeriodBlock& out, const base::ABill& b, double prev, const base::MoneyFormatter& ac) {
  out.Payment = ac.FormatMoney(Pay(b.Bill));
  out.ChangeVsPrev = ChangeVsPrev(Pay(b.Bill), prev, ac);
  out.DiscountRate = b.DisRateString();
  out.DiscountAmount = ac.FormatMoney(b.DisAmount());
  out.Coupon = ac.FormatMoney(CouponOf(b.Bill));
}

// The header from the newest bill; the account reports translate the
// group-by, the group reports keep it and add the group's key and resources.
template <class Body>
void Header(Body& r, const base::ABill& newest, const ABillReportContext& ctx, const base::MoneyFormatter& ac,
            const std::string& aType) {
  r.Timestamp = newest.Bill.Timestamp;
  r.AccountName = newest.Name;
  r.AccountType = aType;
  r.Currency = newest.Bill.Currency;
  r.Filters = ctx.Req.FilterString();
  r.Balance = ac.FormatMoney(ctx.Balance.Amount);
  if constexpr (requires { r.GroupKey; }) {
    r.GroupBy = newest.GroupBy;
    r.GroupKey = ctx.Req.Payload.GroupKey;
    r.ResourceCount = newest.ResourceCount();
  } else {
    r.GroupBy = ReportGroup(ctx.User.Language, newest.GroupBy);
  }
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

  r.Daily = RecentDays(aBillsDaily, ctx.Now, ac);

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

ABillGroupReportMonthlyV2Generator::ABillGroupReportMonthlyV2Generator(base::ABillList monthly, base::ABillList daily,
                                                                       base::UsageList usages, ABillReportContext c)
    : aBillsMonthly(std::move(monthly)),
      aBillsDaily(std::move(daily)),
      aBillUsagesMonthly(std::move(usages)),
      ctx(std::move(c)) {
  Prepare(aBillsMonthly, ctx, aType, ac);
}

void ABillGroupReportMonthlyV2Generator::Generate() {
  auto& r = Report.Report;
  base::SortDesc(aBillsMonthly);
  base::SortDesc(aBillsDaily);
  const base::ABill& b = aBillsMonthly.front();
  Header(r, b, ctx, ac, aType);
  Figures(r.Monthly, b, PrevPay(b.Bill), ac);
  r.Monthly.Top3 = UsageTop3(aBillUsagesMonthly, Pay(b.Bill), ac);
  r.Daily = RecentDays(aBillsDaily, ctx.Now, ac);
  r.History.PaymentAvg = ac.FormatMoney(MonthlyAvg(aBillsMonthly, ctx.Now));
  r.History.PaymentUntil = MonthlyUntil(aBillsMonthly, ctx.Now);
  r.History.Top3Names = FirstThreeNames(aBillUsagesMonthly.AsChargeItemListSortByPaymentDesc());
  r.History.List = Elements(aBillsMonthly, aBillsMonthly.size(), ac);
  r.History.Spark = Spark(aBillsMonthly, ac);
}

ABillGroupReportDailyV2Generator::ABillGroupReportDailyV2Generator(base::ABillList daily, base::UsageList usages,
                                                                   ABillReportContext c)
    : aBillsDaily(std::move(daily)), aBillUsagesDaily(std::move(usages)), ctx(std::move(c)) {
  Prepare(aBillsDaily, ctx, aType, ac);
}

void ABillGroupReportDailyV2Generator::Generate() {
  auto& r = Report.Report;
  base::SortDesc(aBillsDaily);
  const base::ABill& b = aBillsDaily.front();
  Header(r, b, ctx, ac, aType);
  const double dailyAvg = DailyAvg(aBillsDaily, ctx.Now);
  Figures(r.Daily, b, dailyAvg, ac);
  r.Daily.Top3 = UsageTop3(aBillUsagesDaily, Pay(b.Bill), ac);
  r.History.PaymentAvg = ac.FormatMoney(dailyAvg);
  r.History.PaymentUntil = DailyUntil(aBillsDaily, ctx.Now);
  r.History.Top3Names = FirstThreeNames(aBillUsagesDaily.AsChargeItemListSortByPaymentDesc());
  r.History.List = Elements(aBillsDaily, aBillsDaily.size(), ac);
  r.History.Spark = Spark(aBillsDaily, ac);
}

ABillReportHistoryV2Generator::ABillReportHistoryV2Generator(base::ABillList bills, std::string gran,
                                                             common::TimePeriod period, ABillReportContext c)
    : aBills(std::move(bills)), granularity(std::move(gran)), tp(std::move(period)), ctx(std::move(c)) {
  Prepare(aBills, ctx, aType, ac);
}

void ABillReportHistoryV2Generator::Generate() {
  auto& r = Report.Report;
  const std::string& lang = ctx.User.Language;
  if (granularity == base::kMonthly) {
    if (auto m = common::StringToLayoutMonth(tp.Start)) tp.Start = *m;
    if (auto m = common::StringToLayoutMonth(tp.End)) tp.End = *m;
  }
  r.TimeRange = tp.Start + "->" + tp.End;
  r.Granularity = lang == "zh" ? (granularity == base::kMonthly ? "每月" : "每日") : granularity;
  const base::ABill& newest = aBills.back();
  r.AccountName = newest.Name;
  r.AccountType = aType;
  r.Currency = newest.Bill.Currency;
  r.Filters = ctx.Req.FilterString();
  r.GroupBy = newest.GroupBy;
  r.Balance = ac.FormatMoney(ctx.Balance.Amount);

  double total = 0, coupon = 0;
  for (const auto& b : aBills) {
    total += Pay(b.Bill);
    coupon += CouponOf(b.Bill);
  }
  r.Payment = ac.FormatMoney(total);
  const double avg = newest.Bill.Granularity == base::kDaily ? DailyAvg(aBills, ctx.Now) : MonthlyAvg(aBills, ctx.Now);
  r.PaymentAvg = ac.FormatMoney(avg);
  r.DiscountRate = base::DisRateString(aBills);
  r.DiscountAmount = ac.FormatMoney(base::DisAmount(aBills));
  r.Coupon = ac.FormatMoney(coupon);
  if (granularity == base::kMonthly) {
    const auto days = tp.ToDayList();
    if (!days.empty()) {
      const std::string perDay = ac.FormatMoney(total / static_cast<double>(days.size()));
      r.Extra = lang == "en" ? "Avg Daily " + perDay : "平均每天 " + perDay;
    }
  }
  r.Top3 = RankedTop3(base::AsGroupListSortByPaymentDesc(aBills), total, ac);
  base::SortDesc(aBills);
  r.List = Elements(aBills, aBills.size(), ac);
  r.Spark = Spark(aBills, ac);
}

}  // namespace nurv::notification
