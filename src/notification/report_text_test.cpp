#include "notification/report_text.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "base/core/req_meta.h"
#include "base/core/user.h"
#include "notification/vocabulary.h"

namespace nurv::notification {
namespace {

const base::MoneyFormatter kUsd = base::GetAC("USD");

TEST(ReportText, ChangeVsPrev) {
  struct Case {
    double curr, prev;
    const char* want;
  } cases[] = {
      {110, 100, "🔺+10.0% ($10.00)"},
      {90, 100, "⬇-10.0% ($10.00)"},
      {0, 0, "→ 0.0%"},
      {5, 5, "→ 0.0%"},
      {-10, 0, "🔺-$10.00"},
      {100, 0, "🔺$100.00"},
      {-5, -10, "🔺+50.0% ($5.00)"},  // against the absolute previous value
  };
  for (const auto& c : cases) EXPECT_EQ(ChangeVsPrev(c.curr, c.prev, kUsd), c.want) << c.curr << " vs " << c.prev;
}

TEST(ReportText, Sparkline) {
  EXPECT_EQ(Sparkline({}), "");
  EXPECT_EQ(Sparkline({3}), "▁");
  EXPECT_EQ(Sparkline({4, 4, 4}), "▁▁▁");
  EXPECT_EQ(Sparkline({0, 10}), "▁█");
  EXPECT_EQ(Sparkline({0, 5, 10}), "▁▅█");
  EXPECT_EQ(Sparkline({0, 1, 2, 3, 4, 5, 6, 7}), "▁▂▃▄▅▆▇█");
  // A value that cannot be placed takes the lowest tick instead of crashing.
  EXPECT_EQ(Sparkline({0, std::numeric_limits<double>::quiet_NaN(), 7}), "▁▁█");
}

TEST(ReportText, TopMovers) {
  std::vector<MoverItem> items = {{"A", 105, 100}, {"B", 104, 100}, {"C", 10, 0}, {"D", 260, 200}};
  EXPECT_EQ(TopMovers(items, 3, 5, kUsd), "D 🔺+$60.00 (+30%) · C 🔺+$10.00 · A 🔺+$5.00 (+5%)");
  EXPECT_EQ(TopMovers(items, 1, 5, kUsd), "D 🔺+$60.00 (+30%)");
  EXPECT_EQ(TopMovers({{"F", 50, 100}, {"G", 7, 7}}, 3, 5, kUsd), "");
  EXPECT_EQ(TopMovers({}, 3, 5, kUsd), "");
}

TEST(ReportText, CardHelpers) {
  EXPECT_EQ(RoundPct("12.34%"), "12%");
  EXPECT_EQ(RoundPct("12.5%"), "12%");
  EXPECT_EQ(RoundPct("13.5%"), "14%");
  EXPECT_EQ(RoundPct(" 7% "), "7%");
  EXPECT_EQ(RoundPct("-"), "-");
  EXPECT_EQ(RoundPct("7.6 %"), "7.6 %");
  EXPECT_EQ(RoundPct(""), "");

  EXPECT_EQ(ChangeDirFromStr("🔺+10.0% ($10.00)"), "up");
  EXPECT_EQ(ChangeDirFromStr("⬇-10.0% ($10.00)"), "down");
  EXPECT_EQ(ChangeDirFromStr("🔺 ⬇"), "down");
  EXPECT_EQ(ChangeDirFromStr("→ 0.0%"), "flat");
  EXPECT_EQ(ChangeDirFromStr(""), "flat");

  EXPECT_EQ(JoinNonEmpty(" · ", {"a", "", " ", "b"}), "a ·   · b");
  EXPECT_EQ(JoinNonEmpty(", ", {"", ""}), "");
}

TEST(ReportText, Lookups) {
  struct Case {
    const char* lang;
    const char* key;
    std::string want;
  } cases[] = {
      {"pt_BR", "Overview", ReportTranslations().at("pt-BR").at("Overview")},
      {"PT-br", "Overview", ReportTranslations().at("pt-BR").at("Overview")},
      {"pt", "Overview", ReportTranslations().at("pt-BR").at("Overview")},
      {"fr-CA", "Trend", ReportTranslations().at("fr").at("Trend")},
      {"zh-Hant", "Balance", ReportTranslations().at("zh-TW").at("Balance")},
      {"zh-HK", "Balance", ReportTranslations().at("zh-TW").at("Balance")},
      {"xx", "Balance", "Balance"},
      {"de", "Database", "Datenbank"},
      {"de", "no such key", "no such key"},
      {"zh", "%d accounts", "%d 个云账号"},
  };
  for (const auto& c : cases) EXPECT_EQ(ReportText(c.lang, c.key), c.want) << c.lang << " " << c.key;

  EXPECT_EQ(ReportGroup("zh", "service"), "服务");
  EXPECT_EQ(ReportGroup("en", "region"), "Region");
  EXPECT_EQ(ReportGroup("de", "tag::env"), "env");
  EXPECT_EQ(ReportGroup("zh", "vtag::team::a"), "team::a");
  EXPECT_EQ(ReportGroup("zh", "colour"), "colour");
}

TEST(ReportText, ReportMetaCopiesTheUser) {
  base::ReqMeta meta;
  auto user = std::make_shared<base::User>();
  user->Language = "en";
  user->Email = "a@example.com";
  meta.User = user;
  meta.Payload["k"] = "v";

  auto m1 = ReportMeta(meta, "", "de");
  EXPECT_EQ(m1.User->Language, "de");
  EXPECT_EQ(m1.User->Email, "a@example.com");
  EXPECT_EQ(ReportMeta(meta, "ja", "de").User->Language, "ja");
  EXPECT_EQ(ReportMeta(meta, "", "").User->Language, "en");
  m1.Payload["k"] = "changed";
  EXPECT_EQ(meta.User->Language, "en");
  EXPECT_EQ(meta.Payload.at("k"), "v");
}

}  // namespace
}  // namespace nurv::notification
