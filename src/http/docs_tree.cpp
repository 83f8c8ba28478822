#include "http/docs_tree.h"

namespace nurv::http {

void DocsTree::Put(std::string path, std::string content, std::string content_type) {
  std::lock_guard lock(mu_);
  files_[std::move(path)] = File{std::move(content), std::move(content_type)};
}

std::optional<DocsTree::File> DocsTree::Get(std::string_view path) const {
  std::lock_guard lock(mu_);
  auto it = files_.find(path);
  if (it == files_.end()) return std::nullopt;
  return it->second;
}

std::vector<std::string> DocsTree::List(std::string_view folder, std::string_view suffix) const {
  std::string prefix = std::string(folder) + "/";
  std::vector<std::string> out;
  std::lock_guard lock(mu_);
  for (const auto& [path, file] : files_) {
    if (!path.starts_with(prefix) || !path.ends_with(suffix)) continue;
    if (path.find('/', prefix.size()) != std::string::npos) continue;
    out.push_back(path);
  }
  return out;
}

}  // namespace nurv::http
