// Text helpers shared by the report generators, card builders and senders:
// translation lookups, sparklines, the change against the previous period and
// the rising cost items. Pure functions of their arguments and the read-only
// translation table; thread-safe.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/core/money_text.h"

namespace nurv::base {
struct ReqMeta;
}

namespace nurv::notification {

// The key's text in the language (any accepted spelling), else its English
// text, else the key itself.
std::string ReportText(std::string_view language, std::string_view key);
// Display label of a group-by dimension or group key: the part after "::" of a
// "tag::"/"vtag::" key, the translated "dim:" label of a known dimension, else
// the text unchanged.
std::string ReportGroup(std::string_view language, std::string_view group);

// One block character per value, lowest "▁" to highest "█".
std::string Sparkline(const std::vector<double>& values);

struct MoverItem {
  std::string Name;
  double Curr = 0;
  double Prev = 0;
};
// The at most n items that rose most (by at least minPct percent when they
// had a previous amount), joined with " · "; "" when none rose.
std::string TopMovers(std::vector<MoverItem> items, int n, double minPct, const base::MoneyFormatter& money);

// "→ 0.0%", "🔺<diff>" against nothing, else arrow, signed percent and the
// amount of the change.
std::string ChangeVsPrev(double curr, double prev, const base::MoneyFormatter& money);

// A private copy of the request context whose user (also a copy) carries the
// language of one report; the caller's context and user stay unchanged.
base::ReqMeta ReportMeta(const base::ReqMeta& meta, std::string_view reportLanguage,
                         std::string_view channelLanguage);

// Card helpers.
// The non-empty texts joined by sep (a blank is not empty).
std::string JoinNonEmpty(std::string_view sep, const std::vector<std::string>& texts);
// "down" when the text holds "⬇", else "up" when it holds "🔺", else "flat".
std::string ChangeDirFromStr(std::string_view change);
// "12.5%" → "12%": a percent text rounded to a whole number (ties to even);
// a text that is not one is returned unchanged.
std::string RoundPct(std::string_view text);

}  // namespace nurv::notification
