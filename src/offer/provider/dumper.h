// Provider: the dumper of one cloud's reference-data documents, and the
// registry of the seven dumpers by cloud name. A dumper rebuilds the
// documents from the cloud's own sources and writes them under the working
// folder with the data-set keys as relative paths; the server registers none
// and runs none (the maintenance program nurv-offer-dump does).
//
// Thread safety: the registry is filled once (RegisterDumpers) before use and
// then only read. A dump runs on its caller's thread.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "error/error.h"
#include "offer/pkg/cloud_status.h"

namespace nurv::platform {
class ConfigEntry;
class Cursor;
}  // namespace nurv::platform

namespace nurv::offer::provider {

// The China and the global status record of one cloud.
using StatusPair = std::pair<pkg::CloudStatus, pkg::CloudStatus>;

class Provider {
 public:
  virtual ~Provider() = default;
  virtual Status DumpRegions(platform::Cursor& cursor) = 0;
  virtual Status DumpServices(platform::Cursor& cursor) = 0;
  virtual Status DumpSkus(platform::Cursor& cursor) = 0;
  virtual void Init(std::shared_ptr<platform::ConfigEntry> config) = 0;
  virtual Result<StatusPair> ListStatus(platform::Cursor& cursor, int days_before) = 0;
  virtual std::string Name() const = 0;
};

// Stores a dumper under its Name(), replacing one of the same name.
void Register(std::shared_ptr<Provider> provider);
// The dumper of that exact name; null when none.
std::shared_ptr<Provider> Lookup(std::string_view name);
// The registered names in ascending order.
std::vector<std::string> RegisteredNames();

// The frame of every dump that writes a file: logs "Start dump <cloud>
// <kind>" and, on every return, "Finished dump <cloud> <kind>"; gathers the
// document (compact JSON); writes it to `key` under the working folder,
// replacing the file atomically with mode 0644. A gathering failure writes
// nothing.
Status DumpDocument(platform::Cursor& cursor, std::string_view cloud, std::string_view kind, std::string_view key,
                    const std::function<Result<std::string>()>& gather);

// The answer of the dumpers without a status reader: two empty records.
inline StatusPair EmptyStatus() { return {}; }

// Default time limit of every request a dumper sends.
inline constexpr int kDumpRequestTimeoutSeconds = 30;

}  // namespace nurv::offer::provider
