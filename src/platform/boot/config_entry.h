// ConfigEntry: a named tree of configuration values from the `config` section
// of the boot document (`name`, `content`), read by dotted keys
// ("mode.web", "jobs.opsWorkers") matched without regard to case.
//
// A missing key reads as false, 0 or empty. Texts "true", "t" and "1" (any
// case) read as true; numbers are parsed from text, anything else reads 0.
//
// Thread safety: immutable after the boot document is loaded; any thread may
// read it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/boot/entry.h"

namespace YAML {
class Node;
}

namespace nurv::platform {

class App;

class ConfigEntry : public Entry {
 public:
  static constexpr std::string_view kKind = "ConfigEntry";

  ConfigEntry(std::string name, const YAML::Node& content);
  ~ConfigEntry() override;

  std::string Name() const override { return name_; }
  std::string Kind() const override { return std::string(kKind); }
  Status Bootstrap() override { return Ok(); }
  void Interrupt() override {}

  bool Has(std::string_view key) const;
  std::string GetString(std::string_view key) const;
  bool GetBool(std::string_view key) const;
  int64_t GetInt(std::string_view key) const;
  double GetDouble(std::string_view key) const;
  // A list of texts; a scalar counts as a list of one.
  std::vector<std::string> GetStrings(std::string_view key) const;
  // The whole tree (a map), for readers that walk it.
  const YAML::Node& Content() const;

 private:
  std::string name_;
  std::unique_ptr<YAML::Node> content_;
};

}  // namespace nurv::platform
