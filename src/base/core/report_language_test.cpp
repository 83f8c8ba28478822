#include "base/core/report_language.h"

#include <gtest/gtest.h>

namespace nurv::base {
namespace {

TEST(ReportLanguage, Normalize) {
  struct Case {
    const char* in;
    const char* want;
  } cases[] = {
      {" EN_us ", "en"},    {"ja-JP", "ja"},   {"JA", "ja"},        {"pt-PT", "pt-BR"},   {"pt", "pt-BR"},
      {"fr-CA", "fr"},      {"zh_Hant_HK", "zh"}, {"zh-hant-tw", "zh-TW"}, {"zh-HK", "zh-TW"}, {"ZH-CN", "zh"},
      {"zh-Hans", "zh"},    {"xx", "en"},      {"", "en"},          {"-en", "en"},        {"de", "de"},
      {"it-IT-x", "it"},    {"\tko\n", "ko"},  {"pt-br", "pt-BR"},  {"zh-tw", "zh-TW"},
  };
  for (const auto& c : cases) EXPECT_EQ(NormalizeReportLanguage(c.in), c.want) << "[" << c.in << "]";
}

TEST(ReportLanguage, ResolveAndNew) {
  EXPECT_EQ(ResolveReportLanguage("  ", "zh-HK"), "zh-TW");
  EXPECT_EQ(ResolveReportLanguage("ja", "zh-HK"), "ja");
  EXPECT_EQ(ResolveReportLanguage("", ""), "en");
  EXPECT_EQ(NewReportLanguage(std::nullopt), "");
  EXPECT_EQ(NewReportLanguage(std::string(" ")), "");
  EXPECT_EQ(NewReportLanguage(std::string("fr_FR")), "fr");
}

}  // namespace
}  // namespace nurv::base
