#include "platform/boot/config_entry.h"

#include <yaml-cpp/yaml.h>

#include "platform/boot/yaml_util.h"

namespace nurv::platform {

ConfigEntry::ConfigEntry(std::string name, const YAML::Node& content)
    : name_(std::move(name)),
      content_(std::make_unique<YAML::Node>(content.IsDefined() && content.IsMap() ? YAML::Clone(content)
                                                                                 : YAML::Node(YAML::NodeType::Map))) {}

ConfigEntry::~ConfigEntry() = default;

bool ConfigEntry::Has(std::string_view key) const {
  YAML::Node n = At(*content_, key);
  return n.IsDefined() && !n.IsNull();
}

std::string ConfigEntry::GetString(std::string_view key) const { return LenientString(At(*content_, key)); }
bool ConfigEntry::GetBool(std::string_view key) const { return LenientBool(At(*content_, key)); }
int64_t ConfigEntry::GetInt(std::string_view key) const { return LenientInt(At(*content_, key)); }
double ConfigEntry::GetDouble(std::string_view key) const { return LenientDouble(At(*content_, key)); }

std::vector<std::string> ConfigEntry::GetStrings(std::string_view key) const {
  YAML::Node n = At(*content_, key);
  std::vector<std::string> out;
  if (!n.IsDefined() || n.IsNull()) return out;
  if (n.IsScalar()) {
    out.push_back(n.Scalar());
  } else if (n.IsSequence()) {
    for (const auto& item : n) out.push_back(LenientString(item));
  }
  return out;
}

const YAML::Node& ConfigEntry::Content() const { return *content_; }

}  // namespace nurv::platform
