// Helpers for entries that read their section of the boot document. Keys of
// the document are matched without regard to case, because environment
// overrides create missing keys in lower case.
//
// Include only from .cpp files: yaml-cpp stays out of widely included headers.
#pragma once

#include <yaml-cpp/yaml.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/record.h"
#include "error/error.h"

namespace nurv::platform {

// The member of a map whose key equals `key` ignoring case (an exact match
// wins); an undefined node when missing or when `map` is no map.
YAML::Node Child(const YAML::Node& map, std::string_view key);
// The node at a dotted path ("middleware.jwt.enabled"), each step as Child.
YAML::Node At(const YAML::Node& root, std::string_view dotted);

// Scalar readers: a missing or null node gives the fallback; a node of the
// wrong shape is an error naming `what`.
Result<std::string> ReadString(const YAML::Node& n, std::string_view what, std::string fallback = {});
Result<bool> ReadBool(const YAML::Node& n, std::string_view what, bool fallback = false);
Result<int64_t> ReadInt(const YAML::Node& n, std::string_view what, int64_t fallback = 0);
// A list of texts; a single scalar counts as a list of one.
Result<std::vector<std::string>> ReadStrings(const YAML::Node& n, std::string_view what);

// Decodes a section into a record through its declaration (common/record.h):
// each field is read from the member named by its JSON key, matched as Child
// does (a dotted key such as "healthCheck.enabled" walks nested maps), with the
// scalar readers above for flags, integers and texts; nested records, lists
// (a single scalar counts as a list of one), maps and optionals follow their
// declarations. A missing or null member leaves the field as it is; a value of
// the wrong shape is an error naming its path below `where`.
Status DecodeYaml(const YAML::Node& n, const common::RecordDesc& d, void* record, std::string_view where);
template <common::Described T>
Status DecodeYaml(const YAML::Node& n, T& record, std::string_view where) {
  return DecodeYaml(n, common::DescOf<T>(), &record, where);
}

// Lenient conversions of the configuration reader: "true", "t", "1" (any case)
// are true; numbers are parsed from text; anything else is false or 0.
bool LenientBool(const YAML::Node& n);
int64_t LenientInt(const YAML::Node& n);
double LenientDouble(const YAML::Node& n);
std::string LenientString(const YAML::Node& n);

// Whether an item's `domain` lets it apply in `deployment_domain`.
bool DomainApplies(const YAML::Node& item, std::string_view deployment_domain);
// The items of a list section that apply, as the App's domain filter keeps
// them (see app.h); plug-ins that read nested lists use it too.
YAML::Node FilterItems(const YAML::Node& list, std::string_view deployment_domain);

bool EqualsIgnoreCase(std::string_view a, std::string_view b);

}  // namespace nurv::platform
