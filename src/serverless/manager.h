// Manager: runs sync jobs in cloud functions when `serverless.enabled` is set
// (`serverless.provider` "aws", "alibaba", "huawei" or "tencent").
//
// This build has no function clients yet: the manager records the two keys
// and runs nothing. The serverless runner replaces it in this package.
//
// Thread safety: immutable after construction.
#pragma once

#include <memory>
#include <string>

namespace nurv::platform {
class ConfigEntry;
}

namespace nurv::serverless {

class Manager {
 public:
  Manager(bool enabled, std::string provider) : enabled_(enabled), provider_(std::move(provider)) {}
  bool Enabled() const { return enabled_; }
  const std::string& Provider() const { return provider_; }

 private:
  bool enabled_;
  std::string provider_;
};

std::shared_ptr<Manager> NewManager(const platform::ConfigEntry& config);

}  // namespace nurv::serverless
