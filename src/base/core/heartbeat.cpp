#include "base/core/heartbeat.h"

#include "platform/boot/config_entry.h"

namespace nurv::base {

void Node::Describe(common::RecordBuilder<Node>& b) {
  b.Table("nodes");
  NURV_FIELD(b, Id, "id").PrimaryKey();
  NURV_FIELD(b, Mode, "mode");
  NURV_FIELD(b, Version, "version");
  NURV_FIELD(b, Port, "port");
  NURV_FIELD(b, StartedAt, "startedAt");
  NURV_FIELD(b, LastSeen, "lastSeen");
}

std::string NodeMode(const platform::ConfigEntry* config) {
  if (config == nullptr) return "all-in-one";
  if (config->GetBool("mode.demo")) return "demo";
  if (config->GetBool("mode.web")) return "web";
  if (config->GetBool("mode.worker")) return "worker";
  return "all-in-one";
}

std::string NodeVersion(const platform::ConfigEntry* config) {
  std::string v = config ? config->GetString("version") : "";
  return v.empty() ? "local" : v;
}

}  // namespace nurv::base
