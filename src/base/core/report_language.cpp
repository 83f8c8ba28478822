#include "base/core/report_language.h"

#include "common/round.h"

namespace nurv::base {

namespace {

std::string NormalizeLower(const std::string& v) {
  if (v == "pt" || v == "pt-br") return "pt-BR";
  if (v == "zh" || v == "zh-cn" || v == "zh-sg" || v == "zh-hans" || v == "zh-hans-cn") return "zh";
  if (v == "zh-tw" || v == "zh-hk" || v == "zh-hant" || v == "zh-hant-tw") return "zh-TW";
  for (auto lang : ReportLanguages) {
    if (v == common::AsciiLower(lang)) return std::string(lang);
  }
  size_t dash = v.find('-');
  if (dash != std::string::npos && dash > 0) return NormalizeLower(v.substr(0, dash));
  return "en";
}

}  // namespace

std::string NormalizeReportLanguage(std::string_view value) {
  std::string v(common::TrimSpace(value));
  for (char& c : v) {
    if (c == '_') c = '-';
  }
  return NormalizeLower(common::AsciiLower(v));
}

std::string ResolveReportLanguage(std::string_view report, std::string_view channel) {
  if (!common::TrimSpace(report).empty()) return NormalizeReportLanguage(report);
  return NormalizeReportLanguage(channel);
}

std::string NewReportLanguage(const std::optional<std::string>& language) {
  if (!language || common::TrimSpace(*language).empty()) return "";
  return NormalizeReportLanguage(*language);
}

}  // namespace nurv::base
