#include "common/record_yaml.h"

#include <yaml-cpp/yaml.h>

#include <nlohmann/json.hpp>

namespace nurv::common {

namespace detail {
extern thread_local bool yaml_keys;
}  // namespace detail

namespace {

using ojson = nlohmann::ordered_json;

// A plain scalar resolved by the YAML core schema; quoted scalars are text.
ojson Scalar(const YAML::Node& n) {
  const std::string& text = n.Scalar();
  if (n.Tag() != "?") return ojson(text);  // quoted or explicitly tagged
  if (text.empty() || text == "~" || text == "null" || text == "Null" || text == "NULL") return nullptr;
  if (text == "true" || text == "True" || text == "TRUE") return true;
  if (text == "false" || text == "False" || text == "FALSE") return false;
  int64_t i = 0;
  if (YAML::convert<int64_t>::decode(n, i) && text.find_first_of(".eE") == std::string::npos) return i;
  double d = 0;
  if (text.find_first_of("0123456789") != std::string::npos && YAML::convert<double>::decode(n, d)) return d;
  return ojson(text);
}

ojson ToJsonValue(const YAML::Node& n) {
  switch (n.Type()) {
    case YAML::NodeType::Undefined:
    case YAML::NodeType::Null: return nullptr;
    case YAML::NodeType::Scalar: return Scalar(n);
    case YAML::NodeType::Sequence: {
      ojson arr = ojson::array();
      for (const auto& e : n) arr.push_back(ToJsonValue(e));
      return arr;
    }
    case YAML::NodeType::Map: {
      ojson obj = ojson::object();
      for (const auto& kv : n) obj[kv.first.as<std::string>()] = ToJsonValue(kv.second);
      return obj;
    }
  }
  return nullptr;
}

}  // namespace

Result<std::string> YamlToJson(const YAML::Node& node) {
  try {
    return ToJsonValue(node).dump();
  } catch (const std::exception& e) {
    return Fail(Error::Plain(std::string("cannot read YAML: ") + e.what()));
  }
}

Result<std::string> YamlToJson(std::string_view yaml_text) {
  try {
    return YamlToJson(YAML::Load(std::string(yaml_text)));
  } catch (const std::exception& e) {
    return Fail(Error::Plain(std::string("cannot read YAML: ") + e.what()));
  }
}

Status detail::ReadWithYamlKeys(const std::string& json, void* out, Status (*read)(JsonIn, void*)) {
  auto doc = JsonDoc::Parse(json);
  if (!doc) return Fail(doc.error());
  bool was = yaml_keys;
  yaml_keys = true;
  Status st = read(doc->root(), out);
  yaml_keys = was;
  return st;
}

}  // namespace nurv::common
