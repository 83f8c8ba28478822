// YAML decoding of declare-once records: a YAML document is read through the
// same field declarations as JSON. A field whose key differs in YAML declares
// it with .Yaml("key") (a definition's `credFields` fills `credField`); every
// other field is matched by its JSON key, exactly, then ignoring case.
//
// Scalars take their YAML types (true, 12, 1.5, null; quoted text stays text);
// a number or boolean read into a text field keeps its text. Unknown keys are
// ignored, as in JSON.
//
// yaml-cpp stays out of this header: documents are passed as text, or as a
// node to the overload that takes one (include yaml-cpp where you call it).
#pragma once

#include <string>
#include <string_view>

#include "common/record.h"

namespace YAML {
class Node;
}

namespace nurv::common {

// The JSON text of a YAML document or node (mappings keep their order).
Result<std::string> YamlToJson(std::string_view yaml_text);
Result<std::string> YamlToJson(const YAML::Node& node);

namespace detail {
// Runs `read` with record keys matched as YAML keys.
Status ReadWithYamlKeys(const std::string& json, void* out, Status (*read)(JsonIn, void*));
}  // namespace detail

// Reads v from YAML text; fields absent from the document keep their values.
template <class T>
Status ReadYaml(std::string_view yaml_text, T& v) {
  auto json = YamlToJson(yaml_text);
  if (!json) return Fail(json.error());
  return detail::ReadWithYamlKeys(*json, &v, [](JsonIn in, void* p) { return ReadJson(in, *static_cast<T*>(p)); });
}

template <class T>
Result<T> FromYaml(std::string_view yaml_text) {
  T v{};
  if (auto st = ReadYaml(yaml_text, v); !st) return Fail(st.error());
  return v;
}

}  // namespace nurv::common
