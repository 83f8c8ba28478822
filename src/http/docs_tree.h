// DocsTree: the tree of API documents the HTTP server offers (the boot
// framework's entry of kind "SWEntry", found by the server entry's name):
// the API description as Swagger 2.0 JSON and YAML under "docs/" and the
// documentation page "docs/index.html".
//
// The server's `sw` option lists every "docs/*.json" file of the tree and
// serves the files; its `docs` option serves "docs/index.html". The program
// fills the tree once its routes are registered; until then the pages answer
// 404.
//
// Thread safety: Put and the readers may be called from any thread.
#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/boot/entry.h"

namespace nurv::http {

class DocsTree : public platform::Entry {
 public:
  static constexpr std::string_view kKind = "SWEntry";

  struct File {
    std::string content;
    std::string content_type;
  };

  explicit DocsTree(std::string name) : name_(std::move(name)) {}

  std::string Name() const override { return name_; }
  std::string Kind() const override { return std::string(kKind); }
  Status Bootstrap() override { return Ok(); }
  void Interrupt() override {}

  // Adds or replaces a file ("docs/swagger.json").
  void Put(std::string path, std::string content, std::string content_type);
  std::optional<File> Get(std::string_view path) const;
  // Paths of the files directly in `folder` ("docs") whose names end with
  // `suffix`, sorted.
  std::vector<std::string> List(std::string_view folder, std::string_view suffix) const;

 private:
  const std::string name_;
  mutable std::mutex mu_;
  std::map<std::string, File, std::less<>> files_;
};

}  // namespace nurv::http
