#include "common/decimal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <ostream>
#include <random>
#include <string>

#include "common/record.h"

namespace nurv::common {

void PrintTo(const Decimal& d, std::ostream* os) { *os << d.String(); }

namespace {

Decimal D(std::string_view text) {
  auto d = Decimal::Parse(text);
  EXPECT_TRUE(d.has_value()) << text;
  return d.value_or(Decimal());
}

TEST(DecimalTest, ParseAndCanonicalText) {
  struct Case {
    const char* in;
    const char* want;
  };
  const Case cases[] = {
      {"12.345", "12.345"},
      {"-0.5", "-0.5"},
      {"1e3", "1000"},
      {"1.50", "1.5"},
      {"100", "100"},
      {"-0.001", "-0.001"},
      {"0", "0"},
      {"-0", "0"},
      {"0.000", "0"},
      {"0e999999", "0"},
      {"+5", "5"},
      {".5", "0.5"},
      {"-.5", "-0.5"},
      {"5.", "5"},
      {"1.2E-3", "0.0012"},
      {"1e+2", "100"},
      {"-1.23e1", "-12.3"},
      {"00012.5000", "12.5"},
      {"1e-20", "0.00000000000000000001"},
      {"9223372036854775807", "9223372036854775807"},
      {"-9223372036854775808", "-9223372036854775808"},
      {"123456789012345678901234567890.123456789", "123456789012345678901234567890.123456789"},
      {"-123456789012345678901234567890e-40", "-0.000000000012345678901234567890123456789"},
      {"1.000000000000000000000000000000", "1"},
  };
  for (const auto& c : cases) {
    auto d = Decimal::Parse(c.in);
    ASSERT_TRUE(d.has_value()) << c.in;
    EXPECT_EQ(d->String(), c.want) << c.in;
  }
}

TEST(DecimalTest, ParseRefusesBadText) {
  const std::string too_many_digits(1001, '7');
  const std::string too_long_fraction = "0." + std::string(1000, '0') + "1";
  const char* cases[] = {"",    "-",   "+",     ".",   "abc", "1.2.3", "1e",  "1ex",      " 1",   "1 ",
                         "1,5", "0x10", "1e1001", "1e-1001", "NaN", "Infinity", "1e3.5", "1e+-3", "--1", "1_000"};
  for (const char* c : cases) {
    auto d = Decimal::Parse(c);
    ASSERT_FALSE(d.has_value()) << c;
    EXPECT_NE(d.error().Text().find("to decimal"), std::string::npos) << d.error().Text();
  }
  EXPECT_FALSE(Decimal::Parse(too_many_digits).has_value());
  EXPECT_FALSE(Decimal::Parse(too_long_fraction).has_value());
  // The limits count significant digits and the final scale, not leading zeros.
  EXPECT_TRUE(Decimal::Parse(std::string(1000, '9')).has_value());
  EXPECT_TRUE(Decimal::Parse(std::string(2000, '0') + "1.5").has_value());
  EXPECT_TRUE(Decimal::Parse("123e998").has_value());
}

TEST(DecimalTest, ConstructionFromIntegersAndDoubles) {
  EXPECT_EQ(Decimal::FromInt(-7).String(), "-7");
  EXPECT_EQ(Decimal::New(125, -2).String(), "1.25");
  EXPECT_EQ(Decimal::New(3, 2).String(), "300");
  EXPECT_TRUE(Decimal::New(0, 5).IsZero());
  EXPECT_TRUE(Decimal().IsZero());

  struct Case {
    double in;
    const char* want;
  };
  const Case cases[] = {
      {0.1, "0.1"},
      {123.456, "123.456"},
      {-2.5, "-2.5"},
      {100, "100"},
      {0.1 + 0.2, "0.30000000000000004"},
      {1e21, "1000000000000000000000"},
      {1.5e-7, "0.00000015"},
      {-0.0, "0"},
      {std::numeric_limits<double>::quiet_NaN(), "0"},
      {std::numeric_limits<double>::infinity(), "0"},
      {-std::numeric_limits<double>::infinity(), "0"},
  };
  for (const auto& c : cases) EXPECT_EQ(Decimal::FromDouble(c.in).String(), c.want) << c.in;
  EXPECT_EQ(Decimal::FromDouble(5e-324), D("5e-324"));
  EXPECT_EQ(Decimal::FromDouble(1.7976931348623157e308), D("1.7976931348623157e308"));
}

TEST(DecimalTest, ToDouble) {
  struct Case {
    const char* in;
    double want;
  };
  const double inf = std::numeric_limits<double>::infinity();
  const Case cases[] = {
      {"0.1", 0.1},
      {"1.5", 1.5},
      {"-2.25", -2.25},
      {"0", 0},
      {"123456789012345678901234567890", 1.2345678901234568e29},
      {"0.30000000000000000000001", 0.3},
      {"9007199254740993", 9007199254740992.0},  // halfway: to even
      {"1e400", inf},
      {"-1e400", -inf},
      {"1e-400", 0},
      {"12345678.9e-30", 12345678.9e-30},
      {"5e-324", 5e-324},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(D(c.in).ToDouble(), c.want) << c.in;
    EXPECT_EQ(D(c.in).Float64(), c.want) << c.in;
  }
  EXPECT_TRUE(std::signbit(D("-1e-400").ToDouble()));
  // Every shortest double text survives the trip through a decimal.
  std::mt19937_64 rng(7);
  for (int i = 0; i < 2000; ++i) {
    const double v = std::ldexp(static_cast<double>(rng() >> 11), static_cast<int>(rng() % 200) - 150);
    EXPECT_EQ(Decimal::FromDouble(v).ToDouble(), v);
  }
}

TEST(DecimalTest, AddSubMul) {
  struct Case {
    const char* a;
    const char* b;
    const char* sum;
    const char* diff;
    const char* product;
  };
  const Case cases[] = {
      {"1.5", "2.25", "3.75", "-0.75", "3.375"},
      {"0.1", "0.2", "0.3", "-0.1", "0.02"},
      {"0", "-3.3", "-3.3", "3.3", "0"},
      {"1.50", "1.5", "3", "0", "2.25"},
      {"9223372036854775807", "1", "9223372036854775808", "9223372036854775806", "9223372036854775807"},
      {"-9223372036854775808", "-1", "-9223372036854775809", "-9223372036854775807", "9223372036854775808"},
      {"4611686018427387904", "2", "4611686018427387906", "4611686018427387902", "9223372036854775808"},
      {"1e30", "1e-30", "1000000000000000000000000000000.000000000000000000000000000001",
       "999999999999999999999999999999.999999999999999999999999999999", "1"},
      {"12345678901234567890.5", "0.5", "12345678901234567891", "12345678901234567890", "6172839450617283945.25"},
      {"99999999999999999999", "99999999999999999999", "199999999999999999998", "0",
       "9999999999999999999800000000000000000001"},
      {"-1e-19", "1e19", "9999999999999999999.9999999999999999999", "-10000000000000000000.0000000000000000001",
       "-1"},
  };
  for (const auto& c : cases) {
    const Decimal a = D(c.a);
    const Decimal b = D(c.b);
    EXPECT_EQ(a.Add(b).String(), c.sum) << c.a << " + " << c.b;
    EXPECT_EQ((a + b).String(), c.sum) << c.a << " + " << c.b;
    EXPECT_EQ(a.Sub(b).String(), c.diff) << c.a << " - " << c.b;
    EXPECT_EQ((a - b).String(), c.diff) << c.a << " - " << c.b;
    EXPECT_EQ(a.Mul(b).String(), c.product) << c.a << " * " << c.b;
    EXPECT_EQ((a * b).String(), c.product) << c.a << " * " << c.b;
  }
  Decimal acc;
  for (int i = 0; i < 10; ++i) acc += Decimal::FromDouble(0.1);
  EXPECT_EQ(acc, Decimal::FromInt(1));
  acc -= D("0.25");
  acc *= D("4");
  EXPECT_EQ(acc.String(), "3");
  // A result that fits again in 64 bits compares equal to the small value.
  EXPECT_EQ(D("9223372036854775808") - Decimal::FromInt(1),
            Decimal::FromInt(std::numeric_limits<int64_t>::max()));
}

TEST(DecimalTest, Div) {
  struct Case {
    const char* a;
    const char* b;
    int32_t places;
    const char* want;
  };
  const Case cases[] = {
      {"1", "3", 16, "0.3333333333333333"},
      {"2", "3", 16, "0.6666666666666667"},
      {"-2", "3", 16, "-0.6666666666666667"},
      {"2", "-3", 16, "-0.6666666666666667"},
      {"-2", "-3", 16, "0.6666666666666667"},
      {"6", "3", 16, "2"},
      {"1", "8", 2, "0.13"},
      {"-1", "8", 2, "-0.13"},
      {"10", "4", 0, "3"},
      {"1", "3", 0, "0"},
      {"1.5", "0.5", 16, "3"},
      {"1e-20", "3", 16, "0"},
      {"0", "7", 16, "0"},
      {"12345", "100", -2, "100"},
      {"1", "7", 40, "0.1428571428571428571428571428571428571429"},
      {"1e20", "1", 16, "100000000000000000000"},
      {"123456789012345678901234567890", "11", 2, "11223344455667788991021324353.64"},
      {"-123456789012345678901234567890.5", "0.3", 16, "-411522630041152263004115226301.6666666666666667"},
      {"2", "123456789012345678901234567890", 40, "0.0000000000000000000000000000162000001458"},
      {"9223372036854775807", "0.5", 16, "18446744073709551614"},
  };
  for (const auto& c : cases) {
    auto q = D(c.a).Div(D(c.b), c.places);
    ASSERT_TRUE(q.has_value()) << c.a << " / " << c.b;
    EXPECT_EQ(q->String(), c.want) << c.a << " / " << c.b << " to " << c.places;
  }
  EXPECT_EQ(Decimal::FromInt(1).Div(Decimal::FromInt(3))->String(), "0.3333333333333333");
  EXPECT_EQ(kDivisionPrecision, 16);

  auto by_zero = Decimal::FromInt(1).Div(Decimal());
  ASSERT_FALSE(by_zero.has_value());
  EXPECT_EQ(by_zero.error().Text(), "decimal division by zero");
  EXPECT_FALSE(D("123456789012345678901234567890").Div(D("0.000"), 2).has_value());
}

TEST(DecimalTest, RoundAndTruncate) {
  struct Case {
    const char* in;
    int32_t places;
    const char* round;
    const char* truncate;
  };
  const Case cases[] = {
      {"2.345", 2, "2.35", "2.34"},
      {"-2.345", 2, "-2.35", "-2.34"},
      {"2.344", 2, "2.34", "2.34"},
      {"2.5", 0, "3", "2"},
      {"-2.5", 0, "-3", "-2"},
      {"2.4", 0, "2", "2"},
      {"0.999", 0, "1", "0"},
      {"545", -1, "550", "540"},
      {"545", -3, "1000", "0"},
      {"444", -3, "0", "0"},
      {"1234", -2, "1200", "1200"},
      {"1.5", 3, "1.5", "1.5"},
      {"0.0005", 3, "0.001", "0"},
      {"-0.0005", 3, "-0.001", "0"},
      {"0.0004", 3, "0", "0"},
      {"5e-31", 2, "0", "0"},
      {"9223372036854775807", -1, "9223372036854775810", "9223372036854775800"},
      {"9223372036854775807", -19, "10000000000000000000", "0"},
      {"4999999999999999999", -19, "0", "0"},
      {"99999999999999999999.5", 0, "100000000000000000000", "99999999999999999999"},
      {"-123456789012345678901234567890.5", 0, "-123456789012345678901234567891", "-123456789012345678901234567890"},
      {"123456789012345678901234567890.999", 1, "123456789012345678901234567891", "123456789012345678901234567890.9"},
      {"1234567890123456789012345678901234567890e-100", 2, "0", "0"},
      {"5e-3", 2, "0.01", "0"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(D(c.in).Round(c.places).String(), c.round) << c.in << " round " << c.places;
    EXPECT_EQ(D(c.in).Truncate(c.places).String(), c.truncate) << c.in << " truncate " << c.places;
  }
}

TEST(DecimalTest, StringFixed) {
  struct Case {
    const char* in;
    int32_t places;
    const char* want;
  };
  const Case cases[] = {
      {"2.345", 2, "2.35"},   {"1", 2, "1.00"},       {"0", 2, "0.00"},       {"-0.001", 2, "0.00"},
      {"-0.005", 2, "-0.01"}, {"12345", -2, "12300"}, {"1.5", 0, "2"},        {"100", 1, "100.0"},
      {"1e3", 2, "1000.00"},  {"-1.5", 3, "-1.500"},  {"0.05", 1, "0.1"},     {"0", 0, "0"},
      {"0.000123", 4, "0.0001"}, {"123456789012345678901234567890.125", 2, "123456789012345678901234567890.13"},
  };
  for (const auto& c : cases) EXPECT_EQ(D(c.in).StringFixed(c.places), c.want) << c.in << " " << c.places;
}

TEST(DecimalTest, CompareSignNegAbs) {
  struct Case {
    const char* a;
    const char* b;
    int want;
  };
  const Case cases[] = {
      {"1.50", "1.5", 0},
      {"1", "1.0000000000000000000001", -1},
      {"-1", "0", -1},
      {"0", "-0.0", 0},
      {"1e30", "1e-30", 1},
      {"-1e30", "-1e29", -1},
      {"12345678901234567890123", "12345678901234567890123.000", 0},
      {"9223372036854775807", "9223372036854775808", -1},
      {"-9223372036854775808", "-9223372036854775809", 1},
      {"0.3", "0.29999999999999999999", 1},
  };
  for (const auto& c : cases) {
    const Decimal a = D(c.a);
    const Decimal b = D(c.b);
    EXPECT_EQ(a.Cmp(b), c.want) << c.a << " vs " << c.b;
    EXPECT_EQ(b.Cmp(a), -c.want) << c.b << " vs " << c.a;
    EXPECT_EQ(a == b, c.want == 0);
    EXPECT_EQ(a != b, c.want != 0);
    EXPECT_EQ(a < b, c.want < 0);
    EXPECT_EQ(a > b, c.want > 0);
    EXPECT_EQ(a <= b, c.want <= 0);
    EXPECT_EQ(a >= b, c.want >= 0);
  }

  EXPECT_EQ(D("-2.5").Sign(), -1);
  EXPECT_EQ(D("0.000").Sign(), 0);
  EXPECT_EQ(D("1e-30").Sign(), 1);
  EXPECT_EQ(D("-123456789012345678901234567890").Sign(), -1);
  EXPECT_FALSE(D("123456789012345678901234567890").IsZero());
  EXPECT_EQ(D("-1.5").Abs().String(), "1.5");
  EXPECT_EQ(D("1.5").Abs().String(), "1.5");
  EXPECT_EQ(D("1.5").Neg().String(), "-1.5");
  EXPECT_EQ((-D("1.5")).String(), "-1.5");
  EXPECT_EQ(Decimal::FromInt(std::numeric_limits<int64_t>::min()).Neg().String(), "9223372036854775808");
  EXPECT_EQ(D("9223372036854775808").Neg(), Decimal::FromInt(std::numeric_limits<int64_t>::min()));
  EXPECT_EQ(Decimal::FromInt(std::numeric_limits<int64_t>::min()).Abs().String(), "9223372036854775808");
}

// Identities over a mix of small and large values with assorted scales, so the
// 64-bit paths and the arbitrary-precision paths are checked against each other.
TEST(DecimalTest, ArithmeticIdentities) {
  std::mt19937_64 rng(42);
  auto random_decimal = [&] {
    const int64_t coef = static_cast<int64_t>(rng()) >> (rng() % 64);
    Decimal d = Decimal::New(coef, static_cast<int32_t>(rng() % 41) - 20);
    if (rng() % 4 == 0) d = d * Decimal::New(static_cast<int64_t>(rng()), 0);  // beyond 64 bits
    return d;
  };
  for (int i = 0; i < 3000; ++i) {
    const Decimal a = random_decimal();
    const Decimal b = random_decimal();
    const Decimal sum = a + b;
    EXPECT_EQ(sum - b, a);
    EXPECT_EQ(sum - a, b);
    EXPECT_EQ(a - b, -(b - a));
    EXPECT_EQ(a * b, b * a);
    EXPECT_EQ((a - b).Sign(), a.Cmp(b));
    EXPECT_EQ(D(a.String()), a);
    if (!b.IsZero()) {
      // The quotient to 60 places times b is within b·10^-60 of a.
      const Decimal q = *a.Div(b, 60);
      const Decimal err = (q * b - a).Abs();
      EXPECT_LE(err, b.Abs() * Decimal::New(1, -60)) << a.String() << " / " << b.String();
    }
  }
}

struct Holder {
  Decimal Value;
  Decimal Zero;
  std::optional<Decimal> Maybe;
  static void Describe(RecordBuilder<Holder>& b);
};

void Holder::Describe(RecordBuilder<Holder>& b) {
  NURV_FIELD(b, Value, "value");
  NURV_FIELD(b, Zero, "zero").OmitEmpty();
  NURV_FIELD(b, Maybe, "maybe");
}

TEST(DecimalTest, JsonIsABareNumber) {
  Holder h;
  h.Value = D("1234567890.1200");
  EXPECT_EQ(ToJson(h), R"({"value":1234567890.12,"zero":0,"maybe":null})");
  h.Value = D("-123456789012345678901234567890.5");
  h.Maybe = D("1e3");
  EXPECT_EQ(ToJson(h), R"({"value":-123456789012345678901234567890.5,"zero":0,"maybe":1000})");
}

TEST(DecimalTest, JsonReadsNumbersAndNumericStrings) {
  struct Case {
    const char* json;
    const char* want;
  };
  const Case cases[] = {
      {R"({"value":12.5})", "12.5"},
      {R"({"value":0.1})", "0.1"},
      {R"({"value":-7})", "-7"},
      {R"({"value":18446744073709551615})", "18446744073709551615"},
      {R"({"value":"12.345"})", "12.345"},
      {R"({"value":"-123456789012345678901234567890.5"})", "-123456789012345678901234567890.5"},
      {R"({"value":1e3})", "1000"},
  };
  for (const auto& c : cases) {
    auto h = FromJson<Holder>(c.json);
    ASSERT_TRUE(h.has_value()) << c.json;
    EXPECT_EQ(h->Value.String(), c.want) << c.json;
  }
  auto with_optional = FromJson<Holder>(R"({"maybe":"2.50"})");
  ASSERT_TRUE(with_optional.has_value());
  ASSERT_TRUE(with_optional->Maybe.has_value());
  EXPECT_EQ(with_optional->Maybe->String(), "2.5");

  for (const char* bad : {R"({"value":"abc"})", R"({"value":true})", R"({"value":[1]})", R"({"value":""})"}) {
    auto h = FromJson<Holder>(bad);
    EXPECT_FALSE(h.has_value()) << bad;
    if (!h) {
      EXPECT_NE(h.error().Text().find("value"), std::string::npos) << h.error().Text();
    }
  }
}

TEST(DecimalTest, SqlIsNumericText) {
  EXPECT_EQ(Codec<Decimal>::kSqlType, "numeric");
  SqlValue s;
  Codec<Decimal>::ToSql(D("-0.0010"), s);
  EXPECT_EQ(s.text, "-0.001");
  EXPECT_FALSE(s.null);
  Decimal d;
  ASSERT_TRUE(Codec<Decimal>::FromSql("12.3400", d).has_value());
  EXPECT_EQ(d.String(), "12.34");
  EXPECT_FALSE(Codec<Decimal>::FromSql("NaN", d).has_value());
  EXPECT_EQ(d.String(), "12.34");  // a failed read leaves the value alone
}

}  // namespace
}  // namespace nurv::common
