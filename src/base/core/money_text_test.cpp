#include "base/core/money_text.h"

#include <gtest/gtest.h>

namespace nurv::base {
namespace {

using common::Decimal;

TEST(MoneyText, NarrowSymbols) {
  EXPECT_EQ(GetAC("USD").Symbol, "$");
  EXPECT_EQ(GetAC("CNY").Symbol, "¥");
  EXPECT_EQ(GetAC("EUR").Symbol, "€");
  EXPECT_EQ(GetAC("GBP").Symbol, "£");
  EXPECT_EQ(GetAC("USD").Precision, 2);
  // Codes the data does not know show as themselves; non-codes get nothing.
  EXPECT_EQ(GetAC("XYZ").Symbol, "XYZ");
  EXPECT_EQ(GetAC("<b>").Symbol, "");
  EXPECT_EQ(GetAC("").Symbol, "");
}

TEST(MoneyText, FormatsDoubles) {
  auto usd = GetAC("USD");
  struct Case {
    double v;
    const char* want;
  } cases[] = {
      {1234.5, "$1,234.50"},     {-1234.5, "-$1,234.50"}, {0, "$0.00"},          {-0.001, "$0.00"},
      {0.125, "$0.12"},          {999.999, "$1,000.00"},  {1234567.891, "$1,234,567.89"},
      {12, "$12.00"},
  };
  for (const auto& c : cases) EXPECT_EQ(usd.FormatMoney(c.v), c.want) << c.v;
}

TEST(MoneyText, FormatsDecimalsHalfAwayFromZero) {
  auto cny = GetAC("CNY");
  EXPECT_EQ(cny.FormatMoney(Decimal::Parse("0.125").value()), "¥0.13");
  EXPECT_EQ(cny.FormatMoney(Decimal::Parse("-1234567.005").value()), "-¥1,234,567.01");
  EXPECT_EQ(cny.FormatMoney(Decimal::Parse("-0.001").value()), "¥0.00");
}

TEST(MoneyText, IconTexts) {
  EXPECT_EQ(BillByCurrencyIconFrom("USD", 1234.5), "🇺🇸 **$1,234.50**");
  EXPECT_EQ(BillByCurrencyIconFrom("KRW", 1), " **₩1.00**");
  EXPECT_EQ(BillByCurrencyIconFromDecimal("EUR", Decimal::Parse("10.005").value()), "🇪🇺 **€10.01**");
  EXPECT_EQ(DisRateByCurrencyIcon("CNY", 0.8523), "🇨🇳 **85.23%**");
  EXPECT_EQ(CurrencyFlag("usd"), "");
  EXPECT_EQ(CurrencyFlag("JPY"), "🇯🇵");
}

}  // namespace
}  // namespace nurv::base
