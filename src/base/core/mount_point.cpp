#include "base/core/mount_point.h"

#include <vector>

namespace nurv::base {

std::string ExtractMountPointId(std::string_view id) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  while (true) {
    size_t dash = id.find('-', start);
    if (dash == std::string_view::npos) {
      parts.push_back(id.substr(start));
      break;
    }
    parts.push_back(id.substr(start, dash - start));
    start = dash + 1;
  }
  if (parts.size() < 4) return "";
  return "mount-" + std::string(parts[1]) + "-" + std::string(parts[2]) + "-" + std::string(parts[3]);
}

std::string ExtractUnitId(std::string_view mpId, std::string_view in) {
  std::string prefix = std::string(mpId) + "-";
  if (in.starts_with(prefix)) in.remove_prefix(prefix.size());
  if (in.ends_with("@root")) return std::string(in);
  if (in.starts_with("domain")) return "";
  return std::string(in);
}

}  // namespace nurv::base
