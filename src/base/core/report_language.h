// The languages of notification reports: whatever a user or a channel stored
// as its language becomes one of the thirteen report languages, "en" by
// default.
//
// Pure functions, thread-safe.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace nurv::base {

inline constexpr std::array<std::string_view, 13> ReportLanguages = {
    "en", "zh", "zh-TW", "ja", "ko", "es", "pt-BR", "id", "vi", "th", "de", "fr", "it"};

// One of ReportLanguages, never empty: white space trimmed, "_" read as "-",
// case ignored; Chinese variants map to "zh" or "zh-TW", "pt" to "pt-BR"; a
// regional form falls back to its language ("fr-CA" → "fr"); anything else is
// "en".
std::string NormalizeReportLanguage(std::string_view value);
// The report's own language when it has one (not blank), else the channel's.
std::string ResolveReportLanguage(std::string_view report, std::string_view channel);
// "" (no language of its own) for an absent or blank language, else its
// normalised form.
std::string NewReportLanguage(const std::optional<std::string>& language);

}  // namespace nurv::base
