#include "common/round.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace nurv::common {

namespace {

// 10^n as the product of two table entries, so that every scale is the same
// double on every platform; beyond 308 places the scale is infinite.
double Pow10(int n) {
  static constexpr std::array<double, 32> kSmall = {
      1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
      1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22, 1e23, 1e24, 1e25, 1e26, 1e27, 1e28, 1e29, 1e30, 1e31};
  static constexpr std::array<double, 10> kLarge = {1e0,   1e32,  1e64,  1e96,  1e128,
                                                    1e160, 1e192, 1e224, 1e256, 1e288};
  if (n <= 308) return kLarge[static_cast<size_t>(n / 32)] * kSmall[static_cast<size_t>(n % 32)];
  return std::numeric_limits<double>::infinity();
}

Error SyntaxError(std::string_view in) {
  return Error::Plain("parsing \"" + std::string(in) + "\": invalid syntax");
}
Error RangeError(std::string_view in) {
  return Error::Plain("parsing \"" + std::string(in) + "\": value out of range");
}

bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Mantissa digits with at most one point (at least one digit), then the
// exponent part; returns the position after the mantissa or npos.
size_t ScanMantissa(std::string_view s, bool hex) {
  size_t i = 0;
  size_t digits = 0;
  bool point = false;
  for (; i < s.size(); ++i) {
    if (s[i] == '.') {
      if (point) return std::string_view::npos;
      point = true;
    } else if (hex ? IsHexDigit(s[i]) : IsDigit(s[i])) {
      ++digits;
    } else {
      break;
    }
  }
  return digits == 0 ? std::string_view::npos : i;
}

bool ScanExponent(std::string_view s) {
  size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  if (i == s.size()) return false;
  for (; i < s.size(); ++i) {
    if (!IsDigit(s[i])) return false;
  }
  return true;
}

// Decodes one UTF-8 code point at s[i] (forward); returns its length, 0 when
// the bytes are not valid UTF-8.
size_t DecodeForward(std::string_view s, size_t i, char32_t& cp) {
  auto b = static_cast<unsigned char>(s[i]);
  if (b < 0x80) {
    cp = b;
    return 1;
  }
  size_t n = (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
  if (n == 0 || i + n > s.size()) return 0;
  cp = b & (0x7F >> n);
  for (size_t k = 1; k < n; ++k) {
    auto c = static_cast<unsigned char>(s[i + k]);
    if ((c >> 6) != 0x2) return 0;
    cp = (cp << 6) | (c & 0x3F);
  }
  return n;
}

bool IsUnicodeSpace(char32_t c) {
  switch (c) {
    case '\t': case '\n': case '\v': case '\f': case '\r': case ' ':
    case 0x85: case 0xA0: case 0x1680: case 0x2028: case 0x2029: case 0x202F: case 0x205F: case 0x3000:
      return true;
    default:
      return c >= 0x2000 && c <= 0x200A;
  }
}

}  // namespace

double RoundFloat64(double in, int len) {
  if (len < 1) len = 2;
  double scale = Pow10(len);
  double out = std::round(in * scale) / scale;
  if (out == 0) return 0;  // no negative zero
  return out;
}

Result<double> ParseFloat64(std::string_view in) {
  std::string_view s = in;
  if (s.empty()) return Fail(SyntaxError(in));
  bool neg = false;
  bool had_sign = false;
  if (s[0] == '+' || s[0] == '-') {
    neg = s[0] == '-';
    had_sign = true;
    s.remove_prefix(1);
  }
  if (EqualFold(s, "inf") || EqualFold(s, "infinity")) {
    return neg ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
  }
  if (!had_sign && EqualFold(s, "nan")) return std::numeric_limits<double>::quiet_NaN();

  bool hex = s.size() >= 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X');
  std::string_view body = hex ? s.substr(2) : s;
  size_t end = ScanMantissa(body, hex);
  if (end == std::string_view::npos) return Fail(SyntaxError(in));
  if (end < body.size()) {
    char e = body[end];
    bool ok = hex ? (e == 'p' || e == 'P') : (e == 'e' || e == 'E');
    if (!ok || !ScanExponent(body.substr(end + 1))) return Fail(SyntaxError(in));
  } else if (hex) {
    return Fail(SyntaxError(in));  // a hexadecimal mantissa needs its p exponent
  }

  double value = 0;
  auto fmt = hex ? std::chars_format::hex : std::chars_format::general;
  auto [ptr, ec] = std::from_chars(body.data(), body.data() + body.size(), value, fmt);
  if (ec == std::errc::result_out_of_range) {
    // Tell overflow (an error) from underflow (the nearest tiny value).
    std::string copy = (hex ? "0x" : "") + std::string(body);
    value = std::strtod(copy.c_str(), nullptr);
    if (std::isinf(value)) return Fail(RangeError(in));
  } else if (ec != std::errc() || ptr != body.data() + body.size()) {
    return Fail(SyntaxError(in));
  }
  return neg ? -value : value;
}

Result<double> RoundFloat64FromString(std::string_view in, int len) {
  auto v = ParseFloat64(in);
  if (!v) return Fail(v.error());
  return RoundFloat64(*v, len);
}

std::string_view TrimSpace(std::string_view s) {
  // Leading.
  size_t i = 0;
  while (i < s.size()) {
    char32_t cp = 0;
    size_t n = DecodeForward(s, i, cp);
    if (n == 0 || !IsUnicodeSpace(cp)) break;
    i += n;
  }
  s.remove_prefix(i);
  // Trailing: step back to the start of the last code point.
  while (!s.empty()) {
    size_t start = s.size() - 1;
    while (start > 0 && (static_cast<unsigned char>(s[start]) >> 6) == 0x2 && s.size() - start < 4) --start;
    char32_t cp = 0;
    size_t n = DecodeForward(s, start, cp);
    if (n == 0 || start + n != s.size() || !IsUnicodeSpace(cp)) break;
    s.remove_suffix(n);
  }
  return s;
}

std::vector<std::string_view> SplitFields(std::string_view s) {
  std::vector<std::string_view> out;
  size_t start = std::string_view::npos;
  size_t i = 0;
  while (i < s.size()) {
    char32_t cp = 0;
    size_t n = DecodeForward(s, i, cp);
    bool space = n != 0 && IsUnicodeSpace(cp);
    if (n == 0) n = 1;  // a stray byte is part of a field
    if (space) {
      if (start != std::string_view::npos) out.push_back(s.substr(start, i - start));
      start = std::string_view::npos;
    } else if (start == std::string_view::npos) {
      start = i;
    }
    i += n;
  }
  if (start != std::string_view::npos) out.push_back(s.substr(start));
  return out;
}

std::string RemoveSpace(std::string_view src) {
  std::string out;
  for (char c : TrimSpace(src)) {
    if (c != ' ') out += c;
  }
  return out;
}

std::string FormatFloatG(double v) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v > 0 ? "+Inf" : "-Inf";
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
  std::string sci(buf, res.ptr);
  // sci is [-]d[.ddd]e±XX: split it into sign, digits and exponent.
  size_t epos = sci.find('e');
  int exp = std::atoi(sci.c_str() + epos + 1);
  if (exp < -4 || exp >= 6) return sci;
  std::string mant = sci.substr(0, epos);
  bool neg = !mant.empty() && mant[0] == '-';
  if (neg) mant.erase(0, 1);
  std::string digits;
  for (char c : mant) {
    if (c != '.') digits += c;
  }
  std::string out = neg ? "-" : "";
  if (exp < 0) {
    out += "0.";
    out.append(static_cast<size_t>(-exp - 1), '0');
    out += digits;
  } else {
    size_t int_len = static_cast<size_t>(exp) + 1;
    if (digits.size() <= int_len) {
      out += digits;
      out.append(int_len - digits.size(), '0');
    } else {
      out += digits.substr(0, int_len);
      out += '.';
      out += digits.substr(int_len);
    }
  }
  return out;
}

std::string Join(std::span<const std::string> parts, std::string_view sep) {
  std::string out;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i) out += sep;
    out += parts[i];
  }
  return out;
}

bool EqualFold(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i];
    char y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

std::string_view TrimAsciiSpace(std::string_view s) {
  constexpr std::string_view kSpace = " \t\n\v\f\r";
  auto b = s.find_first_not_of(kSpace);
  if (b == std::string_view::npos) return {};
  return s.substr(b, s.find_last_not_of(kSpace) - b + 1);
}

std::string AsciiLower(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

std::string EscapeHtml(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&#34;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

}  // namespace nurv::common
