// Money and percentage texts of the assistant reports: amounts with the
// currency's narrow symbol (CLDR data through ICU), thousands separators and
// two decimals, and the currency's flag.
//
// All functions are pure and thread-safe.
#pragma once

#include <string>
#include <string_view>

#include "common/decimal.h"

namespace nurv::base {

// Writes amounts as symbol, integer part with "," between thousands, "." and
// Precision decimals; a negative amount gets "-" before the symbol
// (-$1,234.50), an amount that rounds to zero is written like a positive one.
struct MoneyFormatter {
  std::string Symbol;
  int Precision = 2;

  // A double is rounded from its exact binary value, ties to the even digit
  // (0.125 gives 0.12).
  std::string FormatMoney(double v) const;
  // A decimal is rounded half away from zero (0.125 gives 0.13).
  std::string FormatMoney(const common::Decimal& v) const;
};

// The formatter of a currency code: its narrow symbol ("$" for USD, "¥" for
// CNY); a code the data does not know shows as itself (CHF, XYZ); a text that
// is not three letters gets no symbol.
MoneyFormatter GetAC(std::string_view currency);

// The flag emoji of a currency code (AUD, CAD, CHF, CNY, EUR, GBP, HKD, JPY,
// NZD, RUB, USD, exactly so); "" for any other code.
std::string_view CurrencyFlag(std::string_view currency);

// "%s **%s**": the flag and the amount written by GetAC(currency).
std::string BillByCurrencyIconFrom(std::string_view currency, double val);
std::string BillByCurrencyIconFromDecimal(std::string_view currency, const common::Decimal& val);
// "%s **%s**": the flag and val × 100 as "%.2f%%".
std::string DisRateByCurrencyIcon(std::string_view currency, double val);

}  // namespace nurv::base
