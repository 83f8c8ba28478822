#include "base/alloc/unit_path.h"

#include <vector>

namespace nurv::base {

std::string PathClean(std::string_view p) {
  if (p.empty()) return ".";
  bool rooted = p.front() == '/';
  std::vector<std::string_view> parts;
  size_t i = 0;
  while (i < p.size()) {
    size_t j = p.find('/', i);
    if (j == std::string_view::npos) j = p.size();
    std::string_view el = p.substr(i, j - i);
    i = j + 1;
    if (el.empty() || el == ".") continue;
    if (el == "..") {
      if (!parts.empty() && parts.back() != "..") {
        parts.pop_back();
      } else if (!rooted) {
        parts.push_back(el);
      }
      continue;
    }
    parts.push_back(el);
  }
  std::string out = rooted ? "/" : "";
  for (size_t k = 0; k < parts.size(); ++k) {
    if (k) out += '/';
    out += parts[k];
  }
  if (out.empty()) return ".";
  return out;
}

std::string PathJoin(std::string_view a, std::string_view b) { return PathJoin(a, b, {}); }

std::string PathJoin(std::string_view a, std::string_view b, std::string_view c) {
  std::string joined;
  for (std::string_view el : {a, b, c}) {
    if (el.empty()) continue;
    if (!joined.empty()) joined += '/';
    joined += el;
  }
  if (joined.empty()) return "";
  return PathClean(joined);
}

std::string PathDir(std::string_view p) {
  size_t slash = p.rfind('/');
  return PathClean(slash == std::string_view::npos ? std::string_view() : p.substr(0, slash + 1));
}

std::string PathBase(std::string_view p) {
  if (p.empty()) return ".";
  while (p.size() > 1 && p.back() == '/') p.remove_suffix(1);
  if (p == "/") return "/";
  size_t slash = p.rfind('/');
  return std::string(slash == std::string_view::npos ? p : p.substr(slash + 1));
}

}  // namespace nurv::base
