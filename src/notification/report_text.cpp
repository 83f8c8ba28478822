#include "notification/report_text.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <memory>

#include <fmt/format.h>

#include "base/core/report_language.h"
#include "base/core/req_meta.h"
#include "base/core/user.h"
#include "notification/vocabulary.h"

namespace nurv::notification {

namespace {

const std::string* Lookup(const ReportTranslationTable& table, std::string_view lang, std::string_view key) {
  auto l = table.find(lang);
  if (l == table.end()) return nullptr;
  auto k = l->second.find(key);
  return k == l->second.end() ? nullptr : &k->second;
}

constexpr std::array<std::string_view, 8> kSparkTicks = {"▁", "▂", "▃", "▄", "▅", "▆", "▇", "█"};

}  // namespace

std::string ReportText(std::string_view language, std::string_view key) {
  const auto& table = ReportTranslations();
  const std::string lang = base::NormalizeReportLanguage(language);
  if (const auto* t = Lookup(table, lang, key); t != nullptr && !t->empty()) return *t;
  if (const auto* t = Lookup(table, "en", key); t != nullptr && !t->empty()) return *t;
  return std::string(key);
}

std::string ReportGroup(std::string_view language, std::string_view group) {
  if (group.starts_with("tag::") || group.starts_with("vtag::")) return std::string(group.substr(group.find("::") + 2));
  const std::string key = "dim:" + std::string(group);
  if (Lookup(ReportTranslations(), "en", key) != nullptr) return ReportText(language, key);
  return std::string(group);
}

std::string Sparkline(const std::vector<double>& values) {
  if (values.empty()) return "";
  const auto [lo, hi] = std::minmax_element(values.begin(), values.end());
  const double least = *lo;
  const double span = *hi - least;
  std::string out;
  for (double v : values) {
    int tick = 0;
    if (span != 0) {
      const double r = std::round((v - least) / span * 7);  // half away from zero
      if (std::isfinite(r)) tick = static_cast<int>(std::clamp(r, 0.0, 7.0));
    }
    out += kSparkTicks[static_cast<size_t>(tick)];
  }
  return out;
}

std::string TopMovers(std::vector<MoverItem> items, int n, double minPct, const base::MoneyFormatter& money) {
  std::erase_if(items, [&](const MoverItem& it) {
    const double rise = it.Curr - it.Prev;
    if (!(rise > 0)) return true;
    return it.Prev > 0 && rise / it.Prev * 100 < minPct;
  });
  std::sort(items.begin(), items.end(),
            [](const MoverItem& a, const MoverItem& b) { return a.Curr - a.Prev > b.Curr - b.Prev; });
  std::string out;
  for (size_t i = 0; i < items.size() && static_cast<int>(i) < n; ++i) {
    const auto& it = items[i];
    if (!out.empty()) out += " · ";
    out += fmt::format("{} 🔺+{}", it.Name, money.FormatMoney(it.Curr - it.Prev));
    if (it.Prev > 0) out += fmt::format(" (+{:.0f}%)", (it.Curr - it.Prev) / it.Prev * 100);
  }
  return out;
}

std::string ChangeVsPrev(double curr, double prev, const base::MoneyFormatter& money) {
  const double diff = curr - prev;
  if (diff == 0) return "→ 0.0%";
  if (prev == 0) return "🔺" + money.FormatMoney(diff);
  return fmt::format("{}{:+.1f}% ({})", diff < 0 ? "⬇" : "🔺", diff / std::abs(prev) * 100,
                     money.FormatMoney(std::abs(diff)));
}

base::ReqMeta ReportMeta(const base::ReqMeta& meta, std::string_view reportLanguage,
                         std::string_view channelLanguage) {
  base::ReqMeta copy = meta;
  auto user = meta.User ? std::make_shared<base::User>(*meta.User) : std::make_shared<base::User>();
  user->Language = base::ResolveReportLanguage(reportLanguage, channelLanguage);
  copy.User = std::move(user);
  return copy;
}

std::string JoinNonEmpty(std::string_view sep, const std::vector<std::string>& texts) {
  std::string out;
  bool first = true;
  for (const auto& t : texts) {
    if (t.empty()) continue;
    if (!first) out += sep;
    out += t;
    first = false;
  }
  return out;
}

std::string ChangeDirFromStr(std::string_view change) {
  if (change.find("⬇") != std::string_view::npos) return "down";
  if (change.find("🔺") != std::string_view::npos) return "up";
  return "flat";
}

std::string RoundPct(std::string_view text) {
  std::string_view s = text;
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  if (s.ends_with('%')) s.remove_suffix(1);
  double v = 0;
  auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (s.empty() || ec != std::errc() || ptr != s.data() + s.size()) return std::string(text);
  return fmt::format("{:.0f}%", v);
}

}  // namespace nurv::notification
