// OfferEntry: the cloud reference-data entry. It holds the region lists of
// seven clouds, the service and resource-type catalogues, the Azure VM
// sizes, the exchange-rate set and the cloud status records, loads them at
// start from the built-in copies or the cache folder (no network), then
// keeps them fresh from the public data service: one background sync right
// after start, every data set but the status daily at 00:00 local time, the
// status every 30 minutes, and a background sync on request (SyncNow).
//
// It is built by the boot framework from the `offer` section (a list of
// items, or one map) and found under the kind "NurvOfferEntry" and the name
// "nurv-offer-entry".
//
// Thread safety: every accessor may be called from any thread. One lock
// guards the data; a refresh decodes outside it and only swaps the new value
// in. Readers get copies, except the VM-size map, the status records and the
// web status documents, which are shared and never changed in place.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "base/model/ref_exchange.h"
#include "common/record.h"
#include "error/error.h"
#include "offer/pkg/cloud_status.h"
#include "offer/provider/alibaba/alibaba.h"
#include "offer/provider/aws/aws.h"
#include "offer/provider/azure/azure.h"
#include "offer/provider/huawei/huawei.h"
#include "offer/provider/tencent/tencent.h"
#include "offer/provider/ucloud/ucloud.h"
#include "offer/provider/volcengine/volcengine.h"
#include "platform/boot/entry.h"

namespace YAML {
class Node;
}

namespace nurv::platform {
class App;
class LoggerEntry;
class EventEntry;
}  // namespace nurv::platform

namespace nurv::offer {

class Clock;
class PeriodicTask;
class PublicSource;

inline constexpr std::string_view kOfferEntryKind = "NurvOfferEntry";
inline constexpr std::string_view kOfferEntryName = "nurv-offer-entry";
inline constexpr std::string_view kOfferEntryDescription = "nurv offer client entry";

// One item of the `offer` section.
struct BootConfigE {
  std::string Name = std::string(kOfferEntryName);
  bool Enabled = false;
  std::string Domain;
  std::string Source;  // "local"; anything else means "public"
  bool DisableRefresh = false;
  std::vector<std::string> BaseUrls;
  std::string CacheDir;  // empty: NURV_OFFER_CACHE_DIR; both empty: no cache
  std::string LoggerEntry;
  std::string EventEntry;
};

struct SyncItem {
  std::string Key;
  std::string Source;  // "builtin", "cache", the fetched address, or empty
  common::Time At{};
  common::Time DataAt{};
  bool OK = false;
  std::string Error;
  static void Describe(common::RecordBuilder<SyncItem>& b);
};

struct SyncStatus {
  std::string Source;
  bool Syncing = false;
  std::vector<SyncItem> Items;  // by key
  static void Describe(common::RecordBuilder<SyncStatus>& b);
};

// What tests replace: clocks, the built-in time and the fetch limits.
struct OfferOptions {
  std::function<common::Time()> now;          // system time when empty
  std::optional<common::Time> binary_time;    // the executable's time when empty
  std::shared_ptr<const Clock> clock;         // of the schedule; the system clock when null
  std::chrono::milliseconds request_timeout{90'000};
  std::chrono::seconds status_period{1800};
  size_t max_document_bytes = 64 * 1024 * 1024;
};

class OfferEntry : public platform::Entry {
 public:
  OfferEntry(BootConfigE config, std::shared_ptr<platform::LoggerEntry> logger,
             std::shared_ptr<platform::EventEntry> event, OfferOptions options = {});
  ~OfferEntry() override;

  std::string Name() const override { return std::string(kOfferEntryName); }
  std::string Kind() const override { return std::string(kOfferEntryKind); }
  std::string GetName() const { return Name(); }
  std::string GetType() const { return Kind(); }
  std::string GetDescription() const { return std::string(kOfferEntryDescription); }
  std::string String() const { return "{}"; }
  Status Bootstrap() override;
  // Stops the schedule and any background sync (it ends between requests).
  void Interrupt() override;

  // The schedule: started by Bootstrap (source "public" and refresh on).
  void StartCron();
  void StopCron();

  const BootConfigE& config() const { return config_; }

  // Accessors.
  base::pex::ExchangeSet GetExchangeSet() const;
  std::shared_ptr<const provider::azure::SkuVMs> SkuVmsAzure() const;
  provider::alibaba::Regions RegionsAlibaba() const;
  provider::aws::Regions RegionsAws() const;
  provider::huawei::Regions RegionsHuawei() const;
  provider::tencent::Regions RegionsTencent() const;
  provider::volcengine::Regions RegionsVolc() const;
  provider::ucloud::Regions RegionsUCloud() const;
  provider::azure::Regions RegionsAzure() const;
  provider::huawei::ServiceByCode ServicesMapHuawei() const;
  provider::huawei::ServiceForTagByCode ServicesForTagMapHuawei() const;
  provider::alibaba::ResourceTypeByCode ResourceTypeMapAlibaba() const;
  provider::volcengine::ResourceTypeList ResourceTypeListVolcengine() const;
  // The held document (empty before the first load).
  std::shared_ptr<const std::string> WebStatus(bool zh) const;
  std::shared_ptr<const pkg::CloudStatus> ListStatus(std::string_view provider, std::string_view location) const;
  std::shared_ptr<const pkg::CloudStatus> StatusAlibaba(std::string_view location) const;
  std::shared_ptr<const pkg::CloudStatus> StatusHuawei(std::string_view location) const;
  SyncStatus GetSyncStatus() const;

  // A background sync from the public source (source "public" only); at
  // most one runs at a time.
  void SyncNow();

  // Loads from a read source: "local", "boot" or "public".
  Status RefreshRegions(std::string_view source);
  Status RefreshExchange(std::string_view source);
  Status RefreshSkuVms(std::string_view source);
  Status RefreshServices(std::string_view source);
  Status RefreshServicesForTag(std::string_view source);
  Status RefreshStatus(std::string_view source);
  Status RefreshAll(std::string_view source);
  // The daily job: every data set but the status, from "public".
  Status RefreshDaily();

 private:
  struct Data;
  struct ReadResult;

  ReadResult Read(std::string_view source, std::string_view key) const;
  Status Load(std::string_view source, std::string_view key);
  // Decodes one key's document and swaps it in.
  Status ApplyKey(std::string_view key, std::string_view bytes);
  Status LoadAll(std::string_view source, std::initializer_list<std::string_view> keys);
  Status LoadSteps(std::initializer_list<std::function<Status()>> steps);
  void Track(std::string_view key, const std::string& origin, const Status& result);
  void SyncInBackground(std::string_view source);
  void ResetData();
  common::Time Now() const;
  common::Time BinaryTime() const;
  bool Stopping() const { return stopping_.load(); }

  BootConfigE config_;
  std::shared_ptr<platform::LoggerEntry> logger_entry_;
  std::shared_ptr<platform::EventEntry> event_entry_;
  OfferOptions options_;

  mutable std::mutex locker_;
  std::unique_ptr<Data> data_;  // guarded by locker_

  std::unique_ptr<PublicSource> public_;  // set in Bootstrap, then read-only

  mutable std::mutex sync_mu_;
  std::map<std::string, SyncItem> items_;  // guarded by sync_mu_
  bool syncing_ = false;                   // guarded by sync_mu_

  std::mutex cron_mu_;
  bool started_ = false;                   // guarded by cron_mu_ (run-once)
  std::unique_ptr<PeriodicTask> daily_;    // guarded by cron_mu_
  std::unique_ptr<PeriodicTask> ticker_;   // guarded by cron_mu_
  std::thread sync_thread_;                // guarded by cron_mu_
  std::atomic<bool> stopping_{false};
};

// Builds the entry from the `offer` section (a list of items, or a map as a
// one-item list): of the enabled items whose domain applies, a
// domain-specific one wins over a wildcard one whatever the order; of two
// specific items the later wins, of two wildcard items the first.
Result<std::shared_ptr<OfferEntry>> NewOfferEntry(const YAML::Node& section, const platform::App& app);
// Ties the section "offer" to the entry kind.
void RegisterOfferEntryKind(platform::App& app);

}  // namespace nurv::offer
