#include "base/contract/provider_section.h"
#include "common/round.h"

#include <yaml-cpp/yaml.h>

#include <cctype>
#include <string>

namespace nurv::base {

namespace {

// A map key as text: a scalar's own text, anything else in its YAML form.
std::string KeyText(const YAML::Node& key) {
  if (key.IsScalar()) return key.Scalar();
  YAML::Emitter out;
  out << YAML::Flow << key;
  return out.c_str();
}

}  // namespace

void MergeBillingDefaults(YAML::Node content, const YAML::Node& defaults) {
  if (!content.IsDefined() || !content.IsMap()) return;
  YAML::Node merged(YAML::NodeType::Map);
  const YAML::Node& content_view = content;
  YAML::Node own = content_view["billing"];
  if (own.IsDefined() && own.IsMap()) {
    for (auto it = own.begin(); it != own.end(); ++it) merged[common::AsciiLower(KeyText(it->first))] = YAML::Clone(it->second);
  }
  if (defaults.IsMap()) {
    const YAML::Node def = defaults["billing"];
    if (def.IsDefined() && def.IsMap()) {
      for (auto it = def.begin(); it != def.end(); ++it) {
        if (!it->first.IsScalar()) continue;  // only text keys count as defaults
        std::string key = common::AsciiLower(it->first.Scalar());
        const YAML::Node& view = merged;  // a const lookup adds no key
        if (!view[key].IsDefined()) merged[key] = YAML::Clone(it->second);
      }
    }
  }
  content["billing"] = merged;
}

}  // namespace nurv::base
