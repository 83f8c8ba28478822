// Environment overrides of the boot document (the rules are in app.h).
// Package-private: used by App and its tests.
#pragma once

#include <yaml-cpp/yaml.h>

#include <string>
#include <utility>
#include <vector>

namespace nurv::platform {

// The NURV_BOOT_ variables of the process environment, sorted by name, with
// the prefix removed.
std::vector<std::pair<std::string, std::string>> BootOverridesFromEnvironment();

// Applies (path, value) overrides to the document in order. Returns the paths
// that could not be walked.
std::vector<std::string> ApplyOverrides(YAML::Node& doc, const std::vector<std::pair<std::string, std::string>>& vars);

}  // namespace nurv::platform
