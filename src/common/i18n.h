// Chinese texts for the English words of the bill views (provider names,
// column and row titles of workbooks and report tables, amount kinds), for
// users whose language is "zh".
//
// The table is built once on first use and only read afterwards; the
// functions are thread-safe.
#pragma once

#include <string>
#include <string_view>

namespace nurv::common {

// One entry of the translation list.
struct Translation {
  std::string English;
  std::string Chinese;
};

// The Chinese text of the word, compared without regard to case; the word
// unchanged when the list has no entry for it.
std::string ToChinese(std::string_view eng);
// ToChinese(val) when lang in lower case is exactly "zh"; otherwise val.
std::string Translate(std::string_view val, std::string_view lang);

}  // namespace nurv::common
