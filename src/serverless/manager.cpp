#include "serverless/manager.h"

#include "platform/boot/config_entry.h"

namespace nurv::serverless {

std::shared_ptr<Manager> NewManager(const platform::ConfigEntry& config) {
  return std::make_shared<Manager>(config.GetBool("serverless.enabled"), config.GetString("serverless.provider"));
}

}  // namespace nurv::serverless
