// Unit values: the quantity of one unit (GB, hour, request) in a usage, price
// or running-period figure, and the byte units of usage figures.
//
// Plain values; the functions are pure and thread-safe.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace nurv::common {
template <class T>
class RecordBuilder;
}

namespace nurv::base {

struct UnitValue {
  std::string Unit;               // "unit"
  double Value = 0;               // "value"
  std::vector<std::string> Attr;  // "attr": extra attributes, such as names a ranking shows

  static void Describe(common::RecordBuilder<UnitValue>& b);
  UnitValue Copy() const { return *this; }
  bool operator==(const UnitValue&) const = default;
};

struct UnitString {
  std::string Unit;               // "unit"
  std::string Value;              // "value"
  std::vector<std::string> Attr;  // "ß"

  static void Describe(common::RecordBuilder<UnitString>& b);
  UnitString Copy() const { return *this; }
  bool operator==(const UnitString&) const = default;
};

// A unit's current, previous and estimated quantity.
struct UnitValuePair {
  std::string Unit;               // "unit"
  double Curr = 0;                // "curr"
  double Prev = 0;                // "prev"
  double Est = 0;                 // "est"
  std::vector<std::string> Attr;  // not serialised

  static void Describe(common::RecordBuilder<UnitValuePair>& b);
  bool operator==(const UnitValuePair&) const = default;
};

// One pair per distinct unit, in order of first appearance; the unit's last
// value is both Curr and Est (values are not added), Prev is 0.
std::vector<UnitValuePair> UnitValuePairDedupFromUV(const std::vector<UnitValue>& in);

// A byte count in the largest power-of-1000 unit below it: ("bytes", value)
// below 1000, then "KB", "MB", "GB", "TB", the scaled value rounded to 2
// places; NaN gives ("bytes", NaN).
std::pair<std::string, double> bytesToReadable(double value);
// value in "KB", "MB", "GB" or "TB" (powers of 1000), rounded to 2 places; any
// other target gives value unchanged.
double bytesToXX(double value, std::string_view target);

}  // namespace nurv::base
