#include "notification/card_model.h"

#include <fmt/format.h>

#include "notification/report_text.h"

namespace nurv::notification {

namespace {

struct Captions {
  std::string_view lang;
  std::string operator()(std::string_view key) const { return ReportText(lang, key); }
};

// Brand, subject, period and group caption shared by the account-bill cards.
template <class Body>
CardModel ABillCard(const Body& r, const Captions& T, std::string_view kind, const std::string& timestamp) {
  CardModel c;
  c.Brand = T("Cloud cost report");
  c.ReportKind = T(kind);
  c.Account = r.AccountName;
  c.AccountType = r.AccountType;
  c.Timestamp = timestamp;
  c.GroupLabel = T("by ") + ReportGroup(T.lang, r.GroupBy);
  c.Summary = T("Overview");
  c.Top3Label = T("Top 3 sources");
  c.FooterMeta = fmt::format("{} · {}", r.Currency, c.GroupLabel);
  return c;
}

// The headline amount and its change against the previous period.
void Headline(CardModel& c, std::string hero, std::string heroLabel, std::string change, std::string dir,
              std::string changeLabel) {
  c.Hero = std::move(hero);
  c.HeroLabel = std::move(heroLabel);
  c.Change = std::move(change);
  c.ChangeDir = std::move(dir);
  c.ChangeLabel = std::move(changeLabel);
}

void AddTop3(CardModel& c, const ReportTop3& top) {
  for (const auto& t : top.List) c.Top3.push_back({t.Name, t.Payment, RoundPct(t.Percentage)});
}

void AddTrend(CardModel& c, const Captions& T, std::string_view sparkline) {
  if (!sparkline.empty()) c.Metrics.push_back({T("Trend"), std::string(sparkline), T("7d"), true});
}

// A group card: the group caption carries the group key.
template <class Body>
CardModel GroupCard(const Body& r, const Captions& T, std::string_view kind) {
  CardModel c = ABillCard(r, T, kind, r.Timestamp);
  c.GroupLabel += " · " + r.GroupKey;
  c.FooterMeta = fmt::format("{} · {}", r.Currency, c.GroupLabel);
  return c;
}

void AddDiscount(CardModel& c, const Captions& T, const GroupPeriodBlock& p) {
  c.Metrics.push_back({T("Discount"), p.DiscountRate, T("saved ") + p.DiscountAmount, false});
}

}  // namespace

CardModel ABillMonthlyCardModel(const ABillReportMonthlyV2& report, std::string_view language,
                                std::string_view sparkline) {
  const Captions T{language};
  const auto& r = report.Report;
  CardModel c = ABillCard(r, T, "Monthly cost report", r.Timestamp);
  Headline(c, r.Monthly.Payment, T("payment this month"), r.Monthly.ChangeVsPrev, r.Monthly.ChangeDir, T("MoM"));
  AddTop3(c, r.Monthly.Top3);
  AddTrend(c, T, sparkline);
  c.Metrics.push_back({T("Daily"), r.Daily.PaymentAvg, "", false});
  c.Metrics.push_back({T("Monthly"), r.History.PaymentAvg, "", false});
  c.Metrics.push_back({T("Discount"), r.Monthly.DiscountRate, T("saved ") + r.Monthly.DiscountAmount, false});
  c.Metrics.push_back({T("Balance"), r.Balance, "", false});
  return c;
}

CardModel ABillDailyCardModel(const ABillReportDailyV2& report, std::string_view language,
                              std::string_view sparkline) {
  const Captions T{language};
  const auto& r = report.Report;
  CardModel c = ABillCard(r, T, "Daily cost report", r.Timestamp);
  Headline(c, r.Daily.Payment, T("payment this day"), r.Daily.ChangeVsPrev, ChangeDirFromStr(r.Daily.ChangeVsPrev),
           T("DoD"));
  AddTop3(c, r.Daily.Top3);
  AddTrend(c, T, sparkline);
  c.Metrics.push_back({T("Daily avg"), r.History.PaymentAvg, "", false});
  c.Metrics.push_back({T("Discount"), r.Daily.DiscountRate, T("saved ") + r.Daily.DiscountAmount, false});
  c.Metrics.push_back({T("Balance"), r.Balance, "", false});
  return c;
}


CardModel ABillHistoryCardModel(const ABillReportHistoryV2& report, std::string_view language) {
  const Captions T{language};
  const auto& r = report.Report;
  CardModel c = ABillCard(r, T, "History cost report", r.TimeRange);
  Headline(c, r.Payment, T("total for range"), "", "", "");
  AddTop3(c, r.Top3);
  c.Metrics = HistoryRows(r.List);
  c.FooterMeta = fmt::format("{} · {} · {} {}", r.Currency, c.GroupLabel, T("Balance"), r.Balance);
  return c;
}

CardModel ABillGroupMonthlyCardModel(const ABillGroupReportMonthlyV2& report, std::string_view language,
                                     std::string_view sparkline) {
  const Captions T{language};
  const auto& r = report.Report;
  CardModel c = GroupCard(r, T, "Monthly group report");
  Headline(c, r.Monthly.Payment, T("payment this month"), r.Monthly.ChangeVsPrev,
           ChangeDirFromStr(r.Monthly.ChangeVsPrev), T("MoM"));
  AddTop3(c, r.Monthly.Top3);
  AddTrend(c, T, sparkline);
  c.Metrics.push_back({T("Daily"), r.Daily.PaymentAvg, "", false});
  c.Metrics.push_back({T("Monthly"), r.History.PaymentAvg, "", false});
  AddDiscount(c, T, r.Monthly);
  c.Metrics.push_back({T("Balance"), r.Balance, "", false});
  return c;
}

CardModel ABillGroupDailyCardModel(const ABillGroupReportDailyV2& report, std::string_view language,
                                   std::string_view sparkline) {
  const Captions T{language};
  const auto& r = report.Report;
  CardModel c = GroupCard(r, T, "Daily group report");
  Headline(c, r.Daily.Payment, T("payment this day"), r.Daily.ChangeVsPrev, ChangeDirFromStr(r.Daily.ChangeVsPrev),
           T("DoD"));
  AddTop3(c, r.Daily.Top3);
  AddTrend(c, T, sparkline);
  c.Metrics.push_back({T("Daily avg"), r.History.PaymentAvg, "", false});
  AddDiscount(c, T, r.Daily);
  c.Metrics.push_back({T("Balance"), r.Balance, "", false});
  return c;
}

std::vector<CardMetric> HistoryRows(const std::vector<ABillReportV2Element>& list) {
  std::vector<CardMetric> rows;
  if (list.empty()) return rows;
  const size_t n = list.front().Timestamp.size() >= 10 ? 7 : 12;
  for (size_t i = 0; i < list.size() && i < n; ++i) rows.push_back({list[i].Timestamp, list[i].Payment, "", false});
  return rows;
}

}  // namespace nurv::notification
