#include "notification/resource_report.h"

#include <map>
#include <set>

#include <fmt/format.h>

#include "common/round.h"
#include "common/time_period.h"
#include "notification/card_render.h"
#include "notification/report_text.h"
#include "notification/vocabulary.h"

namespace nurv::notification {

namespace {

// Replaces the one "%d" of a translated text.
std::string FillCount(std::string text, int64_t n) {
  if (const auto p = text.find("%d"); p != std::string::npos) text.replace(p, 2, std::to_string(n));
  return text;
}

}  // namespace

std::string ResourceMoney(std::string_view currency, double v) {
  if (currency == "CNY") return fmt::format("¥{:.2f}", v);
  if (currency == "USD") return fmt::format("${:.2f}", v);
  return fmt::format("{} {:.2f}", currency, v);
}

ResourceReport BuildResourceReport(const std::vector<base::ResourceInventory>& rows, std::string_view language,
                                   std::string_view userCurrency, const base::ExchangeSet* rates,
                                   const common::ZonedTime& now) {
  struct Aggregate {
    int64_t count = 0;
    double payment = 0;
    std::map<std::string, int64_t, std::less<>> flags;
  };
  ResourceReport r;
  r.Currency = userCurrency.empty() ? "USD" : std::string(userCurrency);
  const std::string month = common::TimeToLayoutMonth(now);
  std::map<std::string, Aggregate, std::less<>> byType;
  std::set<std::string, std::less<>> seen;
  double total = 0;
  for (const auto& row : rows) {
    Aggregate& a = byType[row.Type];
    ++a.count;
    double v = common::RoundFloat64(row.MonthPayment, 6);
    if (rates != nullptr) {
      const std::string from = row.PaymentCurrency.empty() ? r.Currency : row.PaymentCurrency;
      v = rates->Exchange(month, from, r.Currency, row.MonthPayment).second;
    }
    a.payment += v;
    total += v;
    for (const auto& f : row.Flags) ++a.flags[f];
    if (seen.insert(row.AccountId).second) r.AccountNames.push_back(row.AccountName);
  }
  for (const auto& type : ResourceTypeOrder()) {
    const auto a = byType.find(type);
    if (a == byType.end()) continue;
    ResourceReportType t;
    t.Name = ReportText(language, ResourceTypeNames().find(type)->second.En);
    t.Count = a->second.count;
    t.PaymentRaw = a->second.payment;
    t.Payment = ResourceMoney(r.Currency, t.PaymentRaw);
    std::vector<std::string> parts;
    for (const auto& flag : ResourceFlagOrder()) {
      const auto n = a->second.flags.find(flag);
      if (n == a->second.flags.end() || n->second <= 0) continue;
      const std::string label = ReportText(language, ResourceFlagNames().find(flag)->second.En);
      parts.push_back(fmt::format("{}{}", label, n->second));
      t.Flags.push_back({flag, label, n->second});
    }
    t.FlagText = JoinNonEmpty(" · ", parts);
    r.Types.push_back(std::move(t));
  }
  r.Timestamp = common::TimeToLayoutDay(now);
  r.AccountCount = static_cast<int64_t>(seen.size());
  r.TotalCount = static_cast<int64_t>(rows.size());
  r.TotalPayment = ResourceMoney(r.Currency, total);
  return r;
}

std::string ResourceAccountLine(const ResourceReport& r, std::string_view language) {
  const std::string sep = ReportText(language, ", ");
  const auto& names = r.AccountNames;
  std::string line;
  for (size_t i = 0; i < names.size() && i < 3; ++i) line += (i == 0 ? "" : sep) + names[i];
  if (names.size() > 3) line += FillCount(ReportText(language, " +%d"), static_cast<int64_t>(names.size() - 3));
  return line;
}

std::string ResourceReportMarkdown(const ResourceReport& r, std::string_view language) {
  const auto T = [&](std::string_view key) { return ReportText(language, key); };
  std::string out = "# 📊 " + T("Resource report") + "\n";
  out += fmt::format("**{}{}** · {}\n\n", T("Accounts: "), EscapeMarkdownText(ResourceAccountLine(r, language)),
                     r.Timestamp);
  out += fmt::format("{} <font color=\"warning\">**{}**</font>\u3000·\u3000{}\n\n", T("Payment"), r.TotalPayment,
                     FillCount(T("%d resources"), r.TotalCount));
  out += "**" + T("By type") + "**\n";
  for (const auto& t : r.Types) {
    out += fmt::format("> **{}**\u3000{} · {}", t.Name, t.Count, t.Payment);
    if (!t.FlagText.empty()) out += fmt::format("\u3000<font color=\"comment\">{}</font>", t.FlagText);
    out += "\n";
  }
  return out;
}

}  // namespace nurv::notification
