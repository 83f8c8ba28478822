#include <regex>
#include <set>

#include <gtest/gtest.h>

#include "base/core/report_language.h"
#include "notification/vocabulary.h"

namespace nurv::notification {
namespace {

std::multiset<std::string> Placeholders(const std::string& text) {
  static const std::regex re("%[a-z]");
  std::multiset<std::string> out;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), re); it != std::sregex_iterator(); ++it)
    out.insert(it->str());
  return out;
}

// Every language holds exactly the English keys, a text for each, and the
// same placeholders; the blanks that join texts survive translation.
TEST(ReportLocales, EveryFileIsComplete) {
  ASSERT_TRUE(InitReportTranslations().has_value());
  const auto& table = ReportTranslations();
  ASSERT_EQ(table.size(), base::ReportLanguages.size());
  const auto& en = table.at("en");
  ASSERT_EQ(en.size(), 107u);
  for (std::string_view code : base::ReportLanguages) {
    SCOPED_TRACE(std::string(code));
    const auto& texts = table.at(std::string(code));
    std::set<std::string> keys, enKeys;
    for (const auto& [k, v] : texts) {
      keys.insert(k);
      EXPECT_FALSE(v.empty()) << k;
      if (en.contains(k)) {
        EXPECT_EQ(Placeholders(v), Placeholders(en.at(k))) << k;
      }
    }
    for (const auto& [k, v] : en) enKeys.insert(k);
    EXPECT_EQ(keys, enKeys);
    if (code == "zh" || code == "zh-TW" || code == "ja") continue;  // these write no blank between words
    EXPECT_TRUE(texts.at("saved ").ends_with(' '));
    EXPECT_TRUE(texts.at("by ").ends_with(' '));
  }
}

TEST(ReportLocales, GivenRowsVerbatim) {
  const auto& t = ReportTranslations();
  const std::pair<const char*, const char*> de[] = {
      {"Cloud cost report", "Cloud-Kostenbericht"}, {"Monthly cost report", "Monatlicher Kostenbericht"},
      {"Daily cost report", "Täglicher Kostenbericht"}, {"History cost report", "Historischer Kostenbericht"},
      {"payment this month", "Zahlung diesen Monat"}, {"payment this day", "Zahlung an diesem Tag"},
      {"total for range", "Summe im Zeitraum"}, {"MoM", "Zum Vormonat"}, {"DoD", "Zum Vortag"},
      {"Top 3 accounts", "Top 3 Konten"}, {"Top 3 units", "Top 3 Kostenstellen"}, {"7d", "7 Tage"},
      {"%d accounts", "%d Konten"}, {", ", ", "}, {" +%d", " +%d"}, {"dim:service", "Dienst"},
  };
  for (const auto& [k, v] : de) EXPECT_EQ(t.at("de").at(k), v) << k;
  const std::pair<const char*, const char*> zh[] = {
      {"Cloud cost report", "云成本订阅报告"}, {"Top 3 sources", "主要来源 · Top 3"}, {"saved ", "省 "},
      {"by ", "按"}, {"Accounts: ", "覆盖账号:"}, {", ", "、"}, {" +%d", " 等 %d 个"},
      {"Automated email — please do not reply.", "系统自动发送，请勿回复。"},
      {"dim:pay_mode", "支付类型"}, {"dim:subscription", "订阅"}, {"dim:groupCount", "维度个数"},
      {"Nurv test message", "Nurv 测试消息"},
  };
  for (const auto& [k, v] : zh) EXPECT_EQ(t.at("zh").at(k), v) << k;
  // The resource labels are the English keys, and their Chinese labels the zh texts.
  for (const auto* names : {&ResourceTypeNames(), &ResourceFlagNames()})
    for (const auto& [key, label] : *names) {
      EXPECT_EQ(t.at("en").at(label.En), label.En) << key;
      EXPECT_EQ(t.at("zh").at(label.En), label.Zh) << key;
    }
  EXPECT_EQ(t.at("en").at("dim:groupCount"), "Dimension count");
  EXPECT_EQ(t.at("en").at("dim:owner_id"), "Account");
}

TEST(ReportLocales, Vocabulary) {
  EXPECT_EQ(ResourceTypeOrder().size(), 7u);
  EXPECT_EQ(ResourceFlagOrder().size(), 18u);
  EXPECT_EQ(ResourceFlagColor().size(), 15u);
  for (const auto& k : ResourceTypeOrder()) EXPECT_TRUE(ResourceTypeNames().contains(k)) << k;
  for (const auto& k : ResourceFlagOrder()) EXPECT_TRUE(ResourceFlagNames().contains(k)) << k;
  for (const char* grey : {"orphanDisk", "bucketEmpty", "bucketCold"}) EXPECT_FALSE(ResourceFlagColor().contains(grey));
  EXPECT_EQ(ResourceFlagColor().at("bucketPublic"), "red");
  EXPECT_EQ(ResourceFlagColor().at("lbIdle"), "orange");
}

TEST(ReportLocales, BadFilesFailTheTable) {
  std::vector<common::EmbeddedFile> files(ReportLocaleFiles().begin(), ReportLocaleFiles().end());
  ASSERT_TRUE(ParseReportLocales(files).has_value());
  struct Case {
    const char* name;
    std::string_view content;
  } cases[] = {{"not json", "{\"a\": "}, {"array", "[\"a\"]"}, {"number text", "{\"a\": 1}"}};
  for (const auto& c : cases) {
    auto broken = files;
    for (auto& f : broken)
      if (f.path == "fr.json") f.content = c.content;
    EXPECT_FALSE(ParseReportLocales(broken).has_value()) << c.name;
  }
  auto missing = files;
  std::erase_if(missing, [](const common::EmbeddedFile& f) { return f.path == "it.json"; });
  EXPECT_FALSE(ParseReportLocales(missing).has_value());
}

}  // namespace
}  // namespace nurv::notification
