#include "common/decimal.h"

#include <array>
#include <boost/multiprecision/cpp_int.hpp>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <limits>
#include <string>
#include <system_error>
#include <utility>

#include "common/json_in.h"
#include "common/json_writer.h"
#include "common/record.h"

namespace nurv::common {

namespace decimal_internal {

using BigInt = boost::multiprecision::cpp_int;
__extension__ typedef __int128 Int128;
__extension__ typedef unsigned __int128 UInt128;

struct BigCoefficient {
  BigInt v;
};

namespace {

// Bounds on what Parse accepts from outside; values built by arithmetic may
// go beyond them.
constexpr size_t kMaxParseDigits = 1000;
constexpr int64_t kMaxParseExponent = 1000;

constexpr int64_t kInt64Min = std::numeric_limits<int64_t>::min();
constexpr int64_t kInt64Max = std::numeric_limits<int64_t>::max();

constexpr std::array<int64_t, 19> kPow10 = [] {
  std::array<int64_t, 19> p{};
  p[0] = 1;
  for (size_t i = 1; i < p.size(); ++i) p[i] = p[i - 1] * 10;
  return p;
}();

// 10^0 .. 10^22 are exact doubles.
constexpr std::array<double, 23> kPow10Double = [] {
  std::array<double, 23> p{};
  p[0] = 1;
  for (size_t i = 1; i < p.size(); ++i) p[i] = p[i - 1] * 10;
  return p;
}();

Int128 Pow10Wide(int64_t n) {  // n <= 38
  Int128 p = 1;
  for (int64_t i = 0; i < n; ++i) p *= 10;
  return p;
}

BigInt Pow10Big(int64_t n) { return boost::multiprecision::pow(BigInt(10), static_cast<unsigned>(n)); }

BigInt ToBig(Int128 v) {
  const bool neg = v < 0;
  // Magnitude as unsigned, which also covers the most negative value.
  const UInt128 m = neg ? ~static_cast<UInt128>(v) + 1 : static_cast<UInt128>(v);
  BigInt b = static_cast<uint64_t>(m >> 64);
  b <<= 64;
  b += static_cast<uint64_t>(m);
  return neg ? BigInt(-b) : b;
}

uint64_t Magnitude(int64_t v) { return v < 0 ? ~static_cast<uint64_t>(v) + 1 : static_cast<uint64_t>(v); }

std::string SmallDigits(uint64_t v) {
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

Error ParseError(std::string_view text, std::string_view why) {
  constexpr size_t kShown = 64;
  std::string msg = "can't convert \"";
  msg += text.substr(0, kShown);
  if (text.size() > kShown) msg += "...";
  msg += "\" to decimal";
  if (!why.empty()) {
    msg += ": ";
    msg += why;
  }
  return Error::Plain(std::move(msg));
}

}  // namespace

struct Access {
  static int32_t ClampExp(int64_t e) {
    // Exponents come from Parse (bounded) and from adding a few of them; going
    // past int32 would take absurd inputs, so this is a plain narrowing.
    return static_cast<int32_t>(e);
  }
  static Decimal Small(int64_t c, int64_t e) {
    Decimal d;
    d.coef_ = c;
    d.exp_ = c == 0 ? 0 : ClampExp(e);  // zero keeps no scale: nothing to rescale later
    return d;
  }
  static Decimal Big(BigInt v, int64_t e) {
    if (v >= kInt64Min && v <= kInt64Max) return Small(static_cast<int64_t>(v), e);
    Decimal d;
    d.exp_ = ClampExp(e);
    d.big_ = std::make_shared<const BigCoefficient>(BigCoefficient{std::move(v)});
    return d;
  }
  static Decimal Wide(Int128 v, int64_t e) {
    if (v >= kInt64Min && v <= kInt64Max) return Small(static_cast<int64_t>(v), e);
    return Big(ToBig(v), e);
  }
  static bool IsSmall(const Decimal& d) { return !d.big_; }
  static int64_t SmallCoef(const Decimal& d) { return d.coef_; }
  static int64_t Exp(const Decimal& d) { return d.exp_; }
  static BigInt Coef(const Decimal& d) { return d.big_ ? d.big_->v : BigInt(d.coef_); }

  // The coefficients of a and b brought to the smaller of their exponents.
  static void AlignBig(const Decimal& a, const Decimal& b, BigInt& ca, BigInt& cb, int64_t& e) {
    e = std::min(Exp(a), Exp(b));
    ca = Coef(a);
    cb = Coef(b);
    if (Exp(a) > e) ca *= Pow10Big(Exp(a) - e);
    if (Exp(b) > e) cb *= Pow10Big(Exp(b) - e);
  }

  // The digits of |coefficient| and whether it is negative.
  static std::string Digits(const Decimal& d, bool& negative) {
    if (!d.big_) {
      negative = d.coef_ < 0;
      return SmallDigits(Magnitude(d.coef_));
    }
    negative = d.big_->v < 0;
    return BigInt(abs(d.big_->v)).str();
  }

  // d brought to exponent target when that drops digits (rounding half away
  // from zero, or truncating); d itself when it has no digits to drop.
  static Decimal Reduce(const Decimal& d, int64_t target, bool round) {
    const int64_t k = target - Exp(d);
    if (k <= 0 || d.IsZero()) return d;
    if (!d.big_) {
      // |coefficient| < 10^19, so beyond 19 dropped digits nothing is left, and
      // not even half a unit.
      if (k > 19) return Decimal();
      const Int128 c = d.coef_;
      const Int128 p = Pow10Wide(k);
      Int128 q = c / p;
      const Int128 r = c % p;
      const Int128 ar = r < 0 ? -r : r;
      if (round && ar >= p - ar) q += c < 0 ? -1 : 1;
      return Wide(q, target);
    }
    const BigInt& c = d.big_->v;
    // |c| < 2^(msb+1) <= 10^(msb/3+1): drop more digits than that and nothing,
    // not even half a unit, remains.
    const int64_t digits_bound = static_cast<int64_t>(boost::multiprecision::msb(BigInt(abs(c)))) / 3 + 1;
    if (k > digits_bound + 1) return Decimal();
    const BigInt p = Pow10Big(k);
    BigInt q, r;
    boost::multiprecision::divide_qr(c, p, q, r);
    if (round) {
      BigInt ar = abs(r);
      if (ar * 2 >= p) q += c < 0 ? -1 : 1;
    }
    return Big(std::move(q), target);
  }

  // The text of d: no exponent; with trim, no trailing zeros after the point;
  // at least `pad` decimals.
  static std::string Format(const Decimal& d, bool trim, int64_t pad) {
    bool negative = false;
    const std::string digits = Digits(d, negative);
    const int64_t e = Exp(d);
    std::string out;
    if (negative) out += '-';
    std::string frac;
    if (e >= 0) {
      out += digits;
      if (digits != "0") out.append(static_cast<size_t>(e), '0');
    } else {
      const size_t n = static_cast<size_t>(-e);
      if (digits.size() > n) {
        out.append(digits, 0, digits.size() - n);
        frac.assign(digits, digits.size() - n);
      } else {
        out += '0';
        frac.assign(n - digits.size(), '0');
        frac += digits;
      }
    }
    if (trim) {
      size_t end = frac.find_last_not_of('0');
      frac.resize(end == std::string::npos ? 0 : end + 1);
    }
    if (static_cast<int64_t>(frac.size()) < pad) frac.append(static_cast<size_t>(pad) - frac.size(), '0');
    if (!frac.empty()) {
      out += '.';
      out += frac;
    }
    return out;
  }
};

}  // namespace decimal_internal

using decimal_internal::Access;
using decimal_internal::BigInt;
using decimal_internal::Int128;
using decimal_internal::kPow10;

Decimal Decimal::FromInt(int64_t v) { return Access::Small(v, 0); }

Decimal Decimal::New(int64_t coefficient, int32_t exponent) { return Access::Small(coefficient, exponent); }

Decimal Decimal::FromDouble(double v) {
  if (!std::isfinite(v)) return Decimal();
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, v);  // shortest text that reads back as v
  auto parsed = Parse(std::string_view(buf, static_cast<size_t>(r.ptr - buf)));
  return parsed ? *parsed : Decimal();
}

Result<Decimal> Decimal::Parse(std::string_view text) {
  using decimal_internal::ParseError;
  size_t i = 0;
  const size_t n = text.size();
  bool negative = false;
  if (i < n && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  // Mantissa digits without the point; leading zeros skipped.
  std::string sig;
  size_t mantissa_digits = 0;
  int64_t frac_digits = 0;
  bool seen_point = false;
  for (; i < n; ++i) {
    const char c = text[i];
    if (c >= '0' && c <= '9') {
      ++mantissa_digits;
      if (seen_point) ++frac_digits;
      if (sig.empty() && c == '0') continue;
      if (sig.size() > decimal_internal::kMaxParseDigits) continue;  // refused below; keep counting
      sig += c;
    } else if (c == '.') {
      if (seen_point) return Fail(ParseError(text, "too many .s"));
      seen_point = true;
    } else {
      break;
    }
  }
  if (mantissa_digits == 0) return Fail(ParseError(text, ""));
  int64_t exponent = 0;
  if (i < n && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    bool exp_negative = false;
    if (i < n && (text[i] == '+' || text[i] == '-')) {
      exp_negative = text[i] == '-';
      ++i;
    }
    size_t exp_digits = 0;
    for (; i < n && text[i] >= '0' && text[i] <= '9'; ++i, ++exp_digits) {
      // Saturates well past the accepted range instead of overflowing.
      if (exponent < 1'000'000'000'000) exponent = exponent * 10 + (text[i] - '0');
    }
    if (exp_digits == 0) return Fail(ParseError(text, "exponent is not numeric"));
    if (exp_negative) exponent = -exponent;
  }
  if (i != n) return Fail(ParseError(text, ""));
  if (sig.empty()) return Decimal();
  if (sig.size() > decimal_internal::kMaxParseDigits) return Fail(ParseError(text, "too many digits"));
  exponent -= frac_digits;
  if (exponent > decimal_internal::kMaxParseExponent || exponent < -decimal_internal::kMaxParseExponent) {
    return Fail(ParseError(text, "exponent out of range"));
  }
  if (sig.size() <= 18) {
    int64_t c = 0;
    for (char ch : sig) c = c * 10 + (ch - '0');
    return Access::Small(negative ? -c : c, exponent);
  }
  BigInt c(sig);
  if (negative) c = -c;
  return Access::Big(std::move(c), exponent);
}

Decimal Decimal::Add(const Decimal& other) const {
  if (other.IsZero()) return *this;
  if (IsZero()) return other;
  if (!big_ && !other.big_) {
    if (exp_ == other.exp_) {
      int64_t sum;
      if (!__builtin_add_overflow(coef_, other.coef_, &sum)) return Access::Small(sum, exp_);
      return Access::Wide(static_cast<Int128>(coef_) + other.coef_, exp_);
    }
    const Decimal& hi = exp_ > other.exp_ ? *this : other;
    const Decimal& lo = exp_ > other.exp_ ? other : *this;
    const int64_t diff = static_cast<int64_t>(hi.exp_) - lo.exp_;
    if (diff <= 18) {
      // |coef| * 10^18 + |coef| stays far inside 128 bits.
      const Int128 sum = static_cast<Int128>(hi.coef_) * kPow10[diff] + lo.coef_;
      return Access::Wide(sum, lo.exp_);
    }
  }
  BigInt a, b;
  int64_t e;
  Access::AlignBig(*this, other, a, b, e);
  return Access::Big(a + b, e);
}

Decimal Decimal::Sub(const Decimal& other) const { return Add(other.Neg()); }

Decimal Decimal::Mul(const Decimal& other) const {
  const int64_t e = static_cast<int64_t>(exp_) + other.exp_;
  if (!big_ && !other.big_) return Access::Wide(static_cast<Int128>(coef_) * other.coef_, e);
  if (IsZero() || other.IsZero()) return Decimal();
  return Access::Big(Access::Coef(*this) * Access::Coef(other), e);
}

Result<Decimal> Decimal::Div(const Decimal& other, int32_t places) const {
  if (other.IsZero()) return Fail(Error::Plain("decimal division by zero"));
  if (IsZero()) return Decimal();
  // this/other = (c1/c2)·10^(e1-e2); scaled by 10^places the quotient to round
  // is c1·10^s / c2 with s = e1 - e2 + places.
  const int64_t s = static_cast<int64_t>(exp_) - other.exp_ + places;
  const int64_t target = -static_cast<int64_t>(places);
  if (!big_ && !other.big_ && s >= -18 && s <= 18) {
    Int128 num = coef_;
    Int128 den = other.coef_;
    if (s >= 0) {
      num *= kPow10[s];
    } else {
      den *= kPow10[-s];
    }
    Int128 q = num / den;
    const Int128 r = num % den;
    const Int128 ar = r < 0 ? -r : r;
    const Int128 ad = den < 0 ? -den : den;
    if (ar >= ad - ar) q += (num < 0) != (den < 0) ? -1 : 1;
    return Access::Wide(q, target);
  }
  BigInt num = Access::Coef(*this);
  BigInt den = Access::Coef(other);
  if (s >= 0) {
    num *= decimal_internal::Pow10Big(s);
  } else {
    den *= decimal_internal::Pow10Big(-s);
  }
  BigInt q, r;
  boost::multiprecision::divide_qr(num, den, q, r);
  if (BigInt(abs(r)) * 2 >= BigInt(abs(den))) q += (num < 0) != (den < 0) ? -1 : 1;
  return Access::Big(std::move(q), target);
}

Decimal Decimal::Round(int32_t places) const { return Access::Reduce(*this, -static_cast<int64_t>(places), true); }

Decimal Decimal::Truncate(int32_t places) const {
  return Access::Reduce(*this, -static_cast<int64_t>(places), false);
}

Decimal Decimal::Neg() const {
  if (!big_ && coef_ != decimal_internal::kInt64Min) return Access::Small(-coef_, exp_);
  return Access::Big(-Access::Coef(*this), exp_);
}

Decimal Decimal::Abs() const { return Sign() < 0 ? Neg() : *this; }

int Decimal::BigSign() const { return big_->v.sign(); }

int Decimal::Cmp(const Decimal& other) const {
  const int sa = Sign();
  const int sb = other.Sign();
  if (sa != sb) return sa < sb ? -1 : 1;
  if (sa == 0) return 0;
  if (!big_ && !other.big_) {
    if (exp_ == other.exp_) return (coef_ > other.coef_) - (coef_ < other.coef_);
    const int64_t diff = static_cast<int64_t>(exp_) - other.exp_;
    if (diff >= -18 && diff <= 18) {
      Int128 a = coef_;
      Int128 b = other.coef_;
      if (diff > 0) {
        a *= kPow10[diff];
      } else {
        b *= kPow10[-diff];
      }
      return (a > b) - (a < b);
    }
  }
  BigInt a, b;
  int64_t e;
  Access::AlignBig(*this, other, a, b, e);
  return a.compare(b) < 0 ? -1 : (a.compare(b) > 0 ? 1 : 0);
}

std::string Decimal::String() const {
  if (!big_ && exp_ == 0) return std::to_string(coef_);
  return Access::Format(*this, true, 0);
}

std::string Decimal::StringFixed(int32_t places) const {
  return Access::Format(Round(places), false, places > 0 ? places : 0);
}

double Decimal::ToDouble() const {
  if (!big_) {
    constexpr int64_t kExactInt = int64_t{1} << 53;
    if (coef_ == 0) return 0;
    if (coef_ >= -kExactInt && coef_ <= kExactInt && exp_ >= -22 && exp_ <= 22) {
      // Both operands exact, so the one operation rounds correctly.
      const double c = static_cast<double>(coef_);
      return exp_ >= 0 ? c * decimal_internal::kPow10Double[exp_] : c / decimal_internal::kPow10Double[-exp_];
    }
  }
  bool negative = false;
  std::string text = Access::Digits(*this, negative);
  const int64_t adjusted = exp_ + static_cast<int64_t>(text.size()) - 1;
  text += 'e';
  text += std::to_string(exp_);
  double v = 0;
  auto r = std::from_chars(text.data(), text.data() + text.size(), v);
  if (r.ec == std::errc::result_out_of_range) {
    v = adjusted > 0 ? std::numeric_limits<double>::infinity() : 0.0;
  }
  return negative ? -v : v;
}

void Codec<Decimal, void>::Write(JsonWriter& w, const Decimal& v) { w.Raw(v.String()); }

Status Codec<Decimal, void>::Read(JsonIn in, Decimal& v) {
  Result<Decimal> d;
  switch (in.type()) {
    // Numbers are read from the digits they were written with, never
    // through a double.
    case JsonIn::Type::Int:
    case JsonIn::Type::Uint:
    case JsonIn::Type::Double: d = Decimal::Parse(in.NumberText()); break;
    case JsonIn::Type::String: d = Decimal::Parse(in.GetString()); break;
    default: return Fail(JsonTypeError(kName, in));
  }
  if (!d) return Fail(d.error());
  v = *d;
  return Ok();
}

void Codec<Decimal, void>::ToSql(const Decimal& v, SqlValue& s) { s.text = v.String(); }

Status Codec<Decimal, void>::FromSql(std::string_view text, Decimal& v) {
  auto d = Decimal::Parse(text);
  if (!d) return Fail(SqlParseError(kName, text));
  v = *d;
  return Ok();
}

}  // namespace nurv::common
