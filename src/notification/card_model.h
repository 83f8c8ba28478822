// The channel-neutral report card: every bill report is reduced to one card
// before a renderer turns it into a chat message or an e-mail, so every
// report kind looks alike in every channel. Builders are pure and never fail.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "notification/abill_report.h"

namespace nurv::notification {

struct CardTop3 {
  std::string Name;
  std::string Payment;
  std::string Pct;
};

struct CardMetric {
  std::string Label;
  std::string Value;
  std::string Muted;
  bool Mono = false;  // a sparkline: shown in fixed-width style
};

struct CardModel {
  std::string Brand;
  std::string ReportKind;
  std::string Account;
  std::string AccountType;
  std::string Timestamp;
  std::string GroupLabel;
  std::string Hero;
  std::string HeroLabel;
  std::string Change;
  std::string ChangeDir;
  std::string ChangeLabel;
  std::string Summary;
  std::string Top3Label;
  std::vector<CardTop3> Top3;
  std::string Top3BLabel;
  std::vector<CardTop3> Top3B;
  std::vector<CardMetric> Metrics;
  std::string FooterMeta;
};

CardModel ABillMonthlyCardModel(const ABillReportMonthlyV2& report, std::string_view language,
                                std::string_view sparkline);
CardModel ABillDailyCardModel(const ABillReportDailyV2& report, std::string_view language,
                              std::string_view sparkline);

CardModel ABillHistoryCardModel(const ABillReportHistoryV2& report, std::string_view language);
CardModel ABillGroupMonthlyCardModel(const ABillGroupReportMonthlyV2& report, std::string_view language,
                                     std::string_view sparkline);
CardModel ABillGroupDailyCardModel(const ABillGroupReportDailyV2& report, std::string_view language,
                                   std::string_view sparkline);

// Metric rows of a history list: the first 7 days, or the first 12 months.
std::vector<CardMetric> HistoryRows(const std::vector<ABillReportV2Element>& list);

}  // namespace nurv::notification
