#include "common/round.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace nurv::common {
namespace {

TEST(RoundFloat64, HalvesAwayFromZeroInDoubles) {
  struct Case {
    double in;
    int len;
    double want;
  } cases[] = {
      {0.125, 2, 0.13},   {-0.125, 2, -0.13}, {1.005, 2, 1.00},  {1234.5678, 2, 1234.57},
      {1.23456, 0, 1.23}, {1.23456, -3, 1.23}, {1.23456, 4, 1.2346}, {2.5, 1, 2.5},
      {0.0000005, 6, 0.000001},
  };
  for (const auto& c : cases) EXPECT_EQ(RoundFloat64(c.in, c.len), c.want) << c.in << " " << c.len;
}

TEST(RoundFloat64, NeverNegativeZero) {
  double r = RoundFloat64(-0.001, 2);
  EXPECT_EQ(r, 0.0);
  EXPECT_FALSE(std::signbit(r));
  EXPECT_FALSE(std::signbit(RoundFloat64(-0.0, 2)));
}

TEST(RoundFloat64, BeyondTheDoubleRangeOfScalesIsNotANumber) {
  EXPECT_TRUE(std::isnan(RoundFloat64(5, 309)));
  EXPECT_EQ(RoundFloat64(1.5, 308), 1.5);
}

TEST(RoundFloat64FromString, ReadsThenRounds) {
  EXPECT_EQ(RoundFloat64FromString("12.3456", 2).value(), 12.35);
  EXPECT_EQ(RoundFloat64FromString("-1e3", 2).value(), -1000);
  EXPECT_EQ(RoundFloat64FromString("+.5", 2).value(), 0.5);
  EXPECT_EQ(RoundFloat64FromString("0x1p-2", 2).value(), 0.25);
  EXPECT_TRUE(std::isinf(RoundFloat64FromString("Inf", 2).value()));
  EXPECT_EQ(RoundFloat64FromString("1e-400", 2).value(), 0);  // underflow reads as zero
  for (const char* bad : {"", "abc", " 1", "1 ", "1e", "1.2.3", "0x10", "--1", "+nan", "1e400", "1_000"}) {
    auto r = RoundFloat64FromString(bad, 2);
    EXPECT_FALSE(r) << bad;
  }
  EXPECT_EQ(RoundFloat64FromString("abc", 2).error().Text(), "parsing \"abc\": invalid syntax");
  EXPECT_EQ(RoundFloat64FromString("1e400", 2).error().Text(), "parsing \"1e400\": value out of range");
}

TEST(TextHelpers, RemoveSpace) {
  EXPECT_EQ(RemoveSpace(" cn hangzhou\n"), "cnhangzhou");
  EXPECT_EQ(RemoveSpace("\t a b\tc \u3000"), "ab\tc");
  EXPECT_EQ(RemoveSpace(""), "");
  EXPECT_EQ(TrimSpace("\u00a0x\u2003"), "x");
  EXPECT_EQ(BoolP(true).value(), true);
  EXPECT_EQ(SplitFields("  a\tb\n\n c\u3000d "), (std::vector<std::string_view>{"a", "b", "c", "d"}));
  EXPECT_TRUE(SplitFields(" \n ").empty());
}

TEST(TextHelpers, FormatFloatG) {
  struct Case {
    double v;
    const char* want;
  } cases[] = {
      {123456, "123456"},     {1234567, "1.234567e+06"}, {0.5, "0.5"},   {1000000, "1e+06"},
      {0.00001, "1e-05"},     {0.0001, "0.0001"},        {-12.25, "-12.25"}, {0, "0"},
      {1e21, "1e+21"},        {100, "100"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatFloatG(c.v), c.want) << c.v;
  EXPECT_EQ(FormatFloatG(std::numeric_limits<double>::infinity()), "+Inf");
  EXPECT_EQ(FormatFloatG(std::nan("")), "NaN");
}

}  // namespace
}  // namespace nurv::common
