// The one rounding rule of the system and small text helpers.
//
// Every amount that is rounded to a number of decimal places goes through
// RoundFloat64: scale by 10^len, round halves away from zero, scale back, all
// in double precision (so 1.005 to 2 places is 1.00: 100.49999... is below the
// half). Nothing here keeps state; every function is thread-safe.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "error/error.h"

namespace nurv::common {

// in rounded to len decimal places; len below 1 means 2. Never negative zero.
// More than 308 places give NaN.
double RoundFloat64(double in, int len);
// in read as a double and rounded like RoundFloat64; a text that is not a
// number, or lies outside the double range, gives the reader's error.
Result<double> RoundFloat64FromString(std::string_view in, int len);

// An optional boolean set from a plain value.
inline std::optional<bool> BoolP(bool in) { return in; }

// Leading and trailing white space (Unicode) removed, then every remaining
// blank (U+0020); other inner white space such as tabs stays.
std::string RemoveSpace(std::string_view src);

// The parts with `sep` between them.
std::string Join(std::span<const std::string> parts, std::string_view sep);

// Equal when ASCII letters are compared without regard to case.
bool EqualFold(std::string_view a, std::string_view b);

// ASCII letters lowered; every other byte as it is.
std::string AsciiLower(std::string_view s);

// Text for HTML: &, <, >, " and ' as character references.
std::string EscapeHtml(std::string_view text);

// Leading and trailing ASCII white space (" \t\n\v\f\r") removed.
std::string_view TrimAsciiSpace(std::string_view s);

// Leading and trailing Unicode white space removed.
std::string_view TrimSpace(std::string_view s);

// The pieces of s between runs of Unicode white space, none empty.
std::vector<std::string_view> SplitFields(std::string_view s);

// A double read the way the system reads numbers from text: optional sign,
// decimal digits with optional point and exponent, "Inf"/"Infinity"/"NaN" in
// any case, or a hexadecimal mantissa "0x…p…"; the whole text. Out of range
// is an error; underflow gives the nearest representable value.
Result<double> ParseFloat64(std::string_view in);

// The general short form of a number as text: the shortest digits that read
// back as v, with an exponent (1e+06, 1.5e-05) when the decimal exponent is
// below -4 or at least 6, else plain (123456, 0.5); "NaN", "+Inf", "-Inf".
std::string FormatFloatG(double v);

}  // namespace nurv::common
