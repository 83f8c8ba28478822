// Decimal: an exact decimal number, for the amounts that must not drift the way
// binary floats do (differences between periods, run rates, overrides,
// balances, shares).
//
// A value is coefficient × 10^exponent with an integer coefficient of any size.
// Addition, subtraction and multiplication are exact; division rounds to a
// given number of decimal places (kDivisionPrecision unless told); every
// rounding goes half away from zero. Values compare by number, so 1.50 == 1.5,
// and have one canonical text (String): no exponent, no trailing zeros after
// the point, "0" for zero, a leading "-" for negatives ("12.5", "100",
// "-0.001"). In JSON a decimal is a bare number in that text, never quoted.
//
// Representation: small coefficients live inline in an int64; larger ones in a
// shared, immutable arbitrary-precision integer kept out of this header.
//
// Thread safety: values are immutable; any number of threads may read and
// copy the same Decimal.
#pragma once

#include <compare>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "error/error.h"

namespace nurv::common {

// Decimal places of Div when the caller gives none.
inline constexpr int32_t kDivisionPrecision = 16;

namespace decimal_internal {
struct BigCoefficient;
struct Access;
}  // namespace decimal_internal

// From common/record.h, declared here so that every record holding a Decimal
// finds its codec without this header pulling in the record machinery.
class JsonWriter;
class JsonIn;
struct SqlValue;
template <class T, class Enable>
struct Codec;

class Decimal {
 public:
  // Zero.
  Decimal() = default;

  static Decimal FromInt(int64_t v);
  // coefficient × 10^exponent, e.g. New(125, -2) is 1.25.
  static Decimal New(int64_t coefficient, int32_t exponent);
  // The shortest decimal text that reads back as v, so 0.1 becomes exactly
  // 0.1 rather than the binary value nearest to it. NaN and infinities have no
  // decimal value and become zero.
  static Decimal FromDouble(double v);
  // A decimal text: optional sign, digits with at most one point, optional
  // exponent ("12.345", "-0.5", ".5", "1e3", "1.2E-3"). No white space. Texts
  // with more than 1000 significant digits or a scale beyond 10^±1000 are
  // refused, so outside input cannot make a value too large to handle.
  // Errors are plain, naming the text; code that answers a request wraps them
  // as a bad request.
  static Result<Decimal> Parse(std::string_view text);

  Decimal Add(const Decimal& other) const;
  Decimal Sub(const Decimal& other) const;
  Decimal Mul(const Decimal& other) const;
  // this / other rounded half away from zero to `places` decimal places
  // (1/3 → 0.3333333333333333, 2/3 → 0.6666666666666667). Dividing by zero is
  // a (plain) error: amounts are divided by totals that can be zero, and
  // that must not pass as a number.
  Result<Decimal> Div(const Decimal& other, int32_t places = kDivisionPrecision) const;

  // Rounded half away from zero to `places` decimal places; negative places
  // round to tens, hundreds... (2.345 → 2.35, -2.345 → -2.35, Round(-1) of
  // 545 → 550).
  Decimal Round(int32_t places) const;
  // Digits after `places` decimal places dropped (toward zero); negative
  // places drop integer digits too (1234 at -2 → 1200).
  Decimal Truncate(int32_t places) const;

  Decimal Neg() const;
  Decimal Abs() const;
  // -1, 0 or 1.
  int Sign() const { return big_ ? BigSign() : (coef_ > 0) - (coef_ < 0); }
  // A big coefficient is never zero.
  bool IsZero() const { return !big_ && coef_ == 0; }

  // -1, 0 or 1 as this is less than, equal to or greater than other.
  int Cmp(const Decimal& other) const;

  // The canonical text (see above).
  std::string String() const;
  // Exactly `places` decimals after rounding half away from zero (2.345 with 2
  // → "2.35", 1 with 2 → "1.00"); places of 0 or below give an integer text.
  std::string StringFixed(int32_t places) const;
  // The nearest double (±infinity beyond its range).
  double ToDouble() const;
  double Float64() const { return ToDouble(); }

  Decimal operator-() const { return Neg(); }
  friend Decimal operator+(const Decimal& a, const Decimal& b) { return a.Add(b); }
  friend Decimal operator-(const Decimal& a, const Decimal& b) { return a.Sub(b); }
  friend Decimal operator*(const Decimal& a, const Decimal& b) { return a.Mul(b); }
  Decimal& operator+=(const Decimal& b) { return *this = Add(b); }
  Decimal& operator-=(const Decimal& b) { return *this = Sub(b); }
  Decimal& operator*=(const Decimal& b) { return *this = Mul(b); }

  friend bool operator==(const Decimal& a, const Decimal& b) { return a.Cmp(b) == 0; }
  friend std::strong_ordering operator<=>(const Decimal& a, const Decimal& b) {
    return a.Cmp(b) <=> 0;
  }

 private:
  friend struct decimal_internal::Access;
  int BigSign() const;

  // The coefficient when big_ is null. Whenever the coefficient fits in an
  // int64 it is kept here, so big_ only holds values beyond that range.
  int64_t coef_ = 0;
  int32_t exp_ = 0;
  std::shared_ptr<const decimal_internal::BigCoefficient> big_;
};

// JSON: written as a bare number in the canonical text; read from a JSON
// number or a numeric string. A decimal is never empty for OmitEmpty (zero is
// written as 0). SQL: numeric, as its canonical text.
template <>
struct Codec<Decimal, void> {
  static constexpr std::string_view kName = "decimal";
  static constexpr std::string_view kSqlType = "numeric";
  static void Write(JsonWriter& w, const Decimal& v);
  static Status Read(JsonIn in, Decimal& v);
  static bool Empty(const Decimal&) { return false; }
  static void ToSql(const Decimal& v, SqlValue& s);
  static Status FromSql(std::string_view text, Decimal& v);
};

}  // namespace nurv::common
