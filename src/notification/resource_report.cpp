#include "notification/resource_report.h"

#include <map>
#include <set>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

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

std::string FlagColour(std::string_view flag) {
  const auto& colours = ResourceFlagColor();
  const auto c = colours.find(flag);
  return c == colours.end() ? "" : c->second;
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

std::string ResourceReportMarkdownDing(const ResourceReport& r, std::string_view language) {
  const auto T = [&](std::string_view key) { return ReportText(language, key); };
  std::string out = fmt::format("**{}{}** · {}\n\n", T("Accounts: "),
                                EscapeMarkdownText(ResourceAccountLine(r, language)), r.Timestamp);
  out += fmt::format("### {}\u3000·\u3000{}\n\n", r.TotalPayment, FillCount(T("%d resources"), r.TotalCount));
  out += T("Payment this month") + "\n\n---\n\n";
  for (const auto& t : r.Types) {
    out += fmt::format("**{}** {} · {}", t.Name, t.Count, t.Payment);
    for (const auto& f : t.Flags) out += fmt::format(" `{}{}`", f.Name, f.Count);
    out += "\n\n";
  }
  return out;
}

std::string ResourceReportLarkCard(const ResourceReport& r, std::string_view language) {
  using Json = nlohmann::ordered_json;
  const auto T = [&](std::string_view key) { return ReportText(language, key); };
  const auto md = [](std::string content) { return Json{{"tag", "markdown"}, {"content", std::move(content)}}; };
  Json els = Json::array();
  els.push_back(md(fmt::format("**{}{}** · {}", T("Accounts: "), EscapeMarkdownText(ResourceAccountLine(r, language)),
                               r.Timestamp)));
  els.push_back(md(fmt::format("**{}**\u3000·\u3000{}", r.TotalPayment, FillCount(T("%d resources"), r.TotalCount))));
  els.push_back({{"tag", "hr"}});
  for (const auto& t : r.Types) {
    std::string line = fmt::format("**{}**\u3000{} · {}", t.Name, t.Count, t.Payment);
    for (const auto& f : t.Flags) {
      const std::string colour = FlagColour(f.Key);
      line += fmt::format("\u3000<text_tag color='{}'>{}{}</text_tag>", colour.empty() ? "neutral" : colour, f.Name,
                          f.Count);
    }
    els.push_back(md(std::move(line)));
  }
  Json card = {{"config", {{"wide_screen_mode", true}}},
               {"header", {{"template", "blue"}, {"title", {{"tag", "plain_text"}, {"content", "📊 " + T("Resource report")}}}}},
               {"elements", std::move(els)}};
  return card.dump();
}

std::string ResourceReportSlack(const ResourceReport& r, std::string_view language) {
  using Json = nlohmann::ordered_json;
  const auto T = [&](std::string_view key) { return ReportText(language, key); };
  const auto mrkdwn = [](std::string text) { return Json{{"type", "mrkdwn"}, {"text", std::move(text)}}; };
  std::vector<std::string> lines;
  for (const auto& t : r.Types) {
    std::string line = fmt::format("*{}*  {} · {}", t.Name, t.Count, t.Payment);
    for (const auto& f : t.Flags) line += fmt::format("  `{}{}`", f.Name, f.Count);
    lines.push_back(std::move(line));
  }
  Json blocks = Json::array();
  blocks.push_back({{"type", "context"},
                    {"elements", Json::array({mrkdwn(fmt::format(
                                     "*{}* · {}", EscapeSlackText(ResourceAccountLine(r, language)), r.Timestamp))})}});
  blocks.push_back({{"type", "header"}, {"text", {{"type", "plain_text"}, {"text", r.TotalPayment}}}});
  blocks.push_back({{"type", "section"},
                    {"text", mrkdwn(T("Payment this month") + " · " + FillCount(T("%d resources"), r.TotalCount))}});
  blocks.push_back({{"type", "divider"}});
  blocks.push_back({{"type", "section"}, {"text", mrkdwn(JoinNonEmpty("\n", lines))}});
  return Json{{"blocks", std::move(blocks)}}.dump();
}

std::string ResourceReportEmailHTML(const ResourceReport& r, std::string_view language) {
  const auto T = [&](std::string_view key) { return ReportText(language, key); };
  const auto H = [](std::string_view s) { return common::EscapeHtml(s); };
  std::string out =
      "<!DOCTYPE html><html><head><meta charset=\"utf-8\"></head>"
      "<body style=\"margin:0;padding:16px;background:#f7fafc\">"
      "<div style=\"max-width:560px;margin:0 auto;background:#fff;padding:20px;border-radius:8px;color:#1a202c;"
      "font-family:-apple-system,Segoe UI,Helvetica,Arial,sans-serif\">";
  out += fmt::format("<h2 style=\"margin:0 0 4px\">📊 {}</h2>", H(T("Resource report")));
  out += fmt::format("<div style=\"color:#4a5568;margin-bottom:12px\"><b>{}{}</b> · {}</div>", H(T("Accounts: ")),
                     H(ResourceAccountLine(r, language)), H(r.Timestamp));
  out += fmt::format("<div style=\"font-size:28px;font-weight:bold\">{}</div>", H(r.TotalPayment));
  out += fmt::format("<div style=\"color:#718096;margin-bottom:14px\">{} · {}</div>", H(T("Payment this month")),
                     H(FillCount(T("%d resources"), r.TotalCount)));
  out += "<table style=\"width:100%;font-size:14px;border-collapse:collapse\">";
  for (const auto& t : r.Types) {
    out += fmt::format(
        "<tr style=\"border-top:1px solid #edf2f7\"><td style=\"padding:8px 0;font-weight:600\">{}</td>"
        "<td style=\"padding:8px 12px;white-space:nowrap\">{} · {}</td><td style=\"padding:8px 0\">",
        H(t.Name), t.Count, H(t.Payment));
    for (const auto& f : t.Flags) {
      const std::string colour = FlagColour(f.Key);
      out += fmt::format(
          "<span style=\"display:inline-block;background:{};color:#fff;font-size:12px;border-radius:4px;"
          "padding:1px 7px;margin:0 4px 2px 0\">{}{}</span>",
          colour == "red" ? "#e24b4a" : colour == "orange" ? "#e58e26" : "#8a94a6", H(f.Name), f.Count);
    }
    out += "</td></tr>";
  }
  return out + "</table></div></body></html>";
}

}  // namespace nurv::notification
