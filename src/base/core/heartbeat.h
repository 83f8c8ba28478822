// Node heartbeat records: every server process announces itself in the table
// `nodes` of the main database and refreshes its row every 30 s; rows not
// refreshed for 10 min are pruned by the others. The table operations are in
// base/db/nurvdb_nodes.h.
#pragma once

#include <chrono>
#include <string>

#include "common/record.h"

namespace nurv::platform {
class ConfigEntry;
}

namespace nurv::base {

inline constexpr std::chrono::seconds kNodeBeatInterval{30};
inline constexpr std::chrono::minutes kNodeAgeLimit{10};

struct Node {
  std::string Id;       // the machine's host name
  std::string Mode;     // "demo", "web", "worker" or "all-in-one"
  std::string Version;  // configuration `version`, "local" when empty
  int64_t Port = 0;     // the HTTP port, 0 without an HTTP server
  common::Time StartedAt{};
  common::Time LastSeen{};
  static void Describe(common::RecordBuilder<Node>& b);
};

// "demo" when mode.demo is set, else "web", "worker" by their keys, else
// "all-in-one"; mode.cron is not consulted. No configuration: "all-in-one".
std::string NodeMode(const platform::ConfigEntry* config);
// The configuration key `version`, "local" when empty.
std::string NodeVersion(const platform::ConfigEntry* config);

}  // namespace nurv::base
