// Dimensions of bill filters, named values with a unit, and the attribute
// flattener that turns a structured value (a resource description read from a
// provider, a bill item about to be exported) into sorted key/value texts
// whose keys are the paths of the leaves ("a.b", "a.c.0").
//
// Plain values; Flatter is immutable and safe to use from any thread.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "common/json_in.h"
#include "common/record.h"
#include "error/error.h"

namespace nurv::base {

// A dimension of a bill filter: its name and the values to include.
struct Dimension {
  std::string Key;                  // "key", e.g. "service"
  std::vector<std::string> Values;  // "values", e.g. service codes

  static void Describe(common::RecordBuilder<Dimension>& b);

  Dimension Copy() const { return *this; }
  bool HasValue(std::string_view value) const;
  // The values as text parameters of a statement, in order.
  std::vector<std::string> ValueToInterfaceSlice() const { return Values; }
  bool operator==(const Dimension&) const = default;
};

// A named value with a unit.
struct Field {
  std::string Name;  // "name"
  double Value = 0;  // "value"
  std::string Unit;  // "unit"

  static void Describe(common::RecordBuilder<Field>& b);

  // Name and Unit replaced by their translations for lang (see
  // common::Translate); Value unchanged.
  void Translate(std::string_view lang);
  bool operator==(const Field&) const = default;
};

struct Attribute {
  std::string Key;    // "key"
  std::string Value;  // "value"

  static void Describe(common::RecordBuilder<Attribute>& b);
  bool operator==(const Attribute&) const = default;
};

class flattenToAttributes {
 public:
  explicit flattenToAttributes(std::string seperator) : Seperator(std::move(seperator)) {}

  // The text placed between the parts of a key.
  std::string Seperator;

  // A parsed JSON object or array is flattened as it is; null gives no
  // attributes; any other JSON value fails with code 1004.
  Result<std::vector<Attribute>> ToAttributes(common::JsonIn value) const;
  // A value is flattened through its JSON form, which must be an object (or
  // null): a typed list, a number or a text fails with code 1004.
  template <class T>
  Result<std::vector<Attribute>> ToAttributes(const T& value) const {
    return ToAttributesOfJson(common::ToJson(value));
  }
  // The same for a value already written as JSON text.
  Result<std::vector<Attribute>> ToAttributesOfJson(std::string_view json) const;
};

// The process-wide flattener, with "." between key parts.
const flattenToAttributes& Flatter();

}  // namespace nurv::base
