#include "base/core/money_text.h"

#include <unicode/ucurr.h>
#include <unicode/ustring.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <utility>

namespace nurv::base {

namespace {

bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

std::string NarrowSymbol(std::string_view code) {
  if (code.size() != 3 || !IsAsciiLetter(code[0]) || !IsAsciiLetter(code[1]) || !IsAsciiLetter(code[2])) {
    return "";
  }
  UChar ucode[4] = {static_cast<UChar>(code[0]), static_cast<UChar>(code[1]), static_cast<UChar>(code[2]), 0};
  UErrorCode ec = U_ZERO_ERROR;
  UBool is_choice = 0;
  int32_t len = 0;
  const UChar* name = ucurr_getName(ucode, "en", UCURR_NARROW_SYMBOL_NAME, &is_choice, &len, &ec);
  if (U_FAILURE(ec) || name == nullptr) return std::string(code);
  char buf[64];
  int32_t out_len = 0;
  UErrorCode ec2 = U_ZERO_ERROR;
  u_strToUTF8(buf, sizeof buf, &out_len, name, len, &ec2);
  if (U_FAILURE(ec2)) return std::string(code);
  return std::string(buf, static_cast<size_t>(out_len));
}

// Inserts "," between groups of three digits of an unsigned fixed-point text.
std::string Group(std::string_view fixed) {
  size_t dot = fixed.find('.');
  std::string_view int_part = fixed.substr(0, dot);
  std::string out;
  for (size_t i = 0; i < int_part.size(); ++i) {
    if (i > 0 && (int_part.size() - i) % 3 == 0) out += ',';
    out += int_part[i];
  }
  if (dot != std::string_view::npos) out += fixed.substr(dot);
  return out;
}

bool AllZero(std::string_view fixed) {
  for (char c : fixed) {
    if (c != '0' && c != '.') return false;
  }
  return true;
}

std::string Compose(const std::string& symbol, std::string fixed) {
  bool neg = !fixed.empty() && fixed[0] == '-';
  if (neg) fixed.erase(0, 1);
  std::string out = (neg && !AllZero(fixed)) ? "-" : "";
  return out + symbol + Group(fixed);
}

}  // namespace

std::string MoneyFormatter::FormatMoney(double v) const {
  char buf[400];
  std::snprintf(buf, sizeof buf, "%.*f", Precision < 0 ? 0 : Precision, v);
  return Compose(Symbol, buf);
}

std::string MoneyFormatter::FormatMoney(const common::Decimal& v) const {
  return Compose(Symbol, v.StringFixed(Precision));
}

MoneyFormatter GetAC(std::string_view currency) { return MoneyFormatter{NarrowSymbol(currency), 2}; }

std::string_view CurrencyFlag(std::string_view currency) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 11> kFlags = {{
      {"AUD", "🇦🇺"},
      {"CAD", "🇨🇦"},
      {"CHF", "🇨🇭"},
      {"CNY", "🇨🇳"},
      {"EUR", "🇪🇺"},
      {"GBP", "🇬🇧"},
      {"HKD", "🇭🇰"},
      {"JPY", "🇯🇵"},
      {"NZD", "🇳🇿"},
      {"RUB", "🇷🇺"},
      {"USD", "🇺🇸"},
  }};
  for (const auto& [code, flag] : kFlags) {
    if (code == currency) return flag;
  }
  return "";
}

std::string BillByCurrencyIconFrom(std::string_view currency, double val) {
  return std::string(CurrencyFlag(currency)) + " **" + GetAC(currency).FormatMoney(val) + "**";
}

std::string BillByCurrencyIconFromDecimal(std::string_view currency, const common::Decimal& val) {
  return std::string(CurrencyFlag(currency)) + " **" + GetAC(currency).FormatMoney(val) + "**";
}

std::string DisRateByCurrencyIcon(std::string_view currency, double val) {
  char buf[400];
  std::snprintf(buf, sizeof buf, "%.2f%%", val * 100);
  return std::string(CurrencyFlag(currency)) + " **" + buf + "**";
}

}  // namespace nurv::base
