#include "offer/offer_entry.h"

#include <spdlog/spdlog.h>
#include <yaml-cpp/yaml.h>

#include <array>
#include <cstdlib>

#include <nlohmann/json.hpp>

#include "offer/builtin.h"
#include "offer/public_source.h"
#include "offer/schedule.h"
#include "platform/boot/app.h"
#include "platform/boot/log_entries.h"
#include "platform/boot/yaml_util.h"

namespace nurv::offer {

namespace alibaba = provider::alibaba;
namespace aws = provider::aws;
namespace azure = provider::azure;
namespace huawei = provider::huawei;
namespace tencent = provider::tencent;
namespace ucloud = provider::ucloud;
namespace volcengine = provider::volcengine;

void SyncItem::Describe(common::RecordBuilder<SyncItem>& b) {
  NURV_FIELD(b, Key, "key");
  NURV_FIELD(b, Source, "source");
  NURV_FIELD(b, At, "at");
  NURV_FIELD(b, DataAt, "dataAt");
  NURV_FIELD(b, OK, "ok");
  NURV_FIELD(b, Error, "error").OmitEmpty();
}

void SyncStatus::Describe(common::RecordBuilder<SyncStatus>& b) {
  NURV_FIELD(b, Source, "source");
  NURV_FIELD(b, Syncing, "syncing");
  NURV_FIELD(b, Items, "items");
}

namespace {

constexpr std::string_view kNoData = "no data for this source";

constexpr std::string_view kAlibabaRegions = "regions/alibaba_regions.json";
constexpr std::string_view kAwsRegions = "regions/aws_regions.json";
constexpr std::string_view kHuaweiRegions = "regions/huawei_regions.json";
constexpr std::string_view kTencentRegions = "regions/tencent_regions.json";
constexpr std::string_view kUCloudRegions = "regions/ucloud_regions.json";
constexpr std::string_view kAzureRegions = "regions/azure_regions.json";
constexpr std::string_view kVolcRegions = "regions/volc_regions.json";
constexpr std::string_view kExchange = "exchange/exchange.json";
constexpr std::string_view kAzureSkus = "skus/azure_sku_vm.json";
constexpr std::string_view kHuaweiServices = "services/huawei_services.json";
constexpr std::string_view kAlibabaServices = "services/alibaba_services.json";
constexpr std::string_view kVolcServices = "services/volc_services.json";
constexpr std::string_view kHuaweiTagServices = "services/huawei_services_for_tag.json";
constexpr std::array<std::string_view, 6> kStatusKeys = {
    "status/v2/alibaba/status_china.json.gz", "status/v2/alibaba/status_global.json.gz",
    "status/v2/huawei/status_china.json.gz",  "status/v2/huawei/status_global.json.gz",
    "status/v2/tencent/status_china.json.gz", "status/v2/tencent/status_global.json.gz"};
constexpr std::string_view kWebEn = "status/web/clouds.json";
constexpr std::string_view kWebZh = "status/web/clouds-zh.json";

enum StatusSlot { kAlibabaChina, kAlibabaGlobal, kHuaweiChina, kHuaweiGlobal, kTencentChina, kTencentGlobal };

std::shared_ptr<const pkg::CloudStatus> NewStatus(std::string provider, std::string location) {
  return std::make_shared<const pkg::CloudStatus>(pkg::CloudStatus{std::move(provider), std::move(location), {}, {}});
}

// Replaces `field` by `value` under `mu`; the old value dies after the lock
// is released, so readers never wait for a large destruction.
template <class T>
void SwapIn(std::mutex& mu, T& field, T value) {
  {
    std::lock_guard lock(mu);
    std::swap(field, value);
  }
}

template <class T>
Result<T> DecodeList(std::string_view bytes) {
  auto list = common::FromJson<std::vector<typename T::value_type>>(bytes);
  if (!list) return Fail(list.error());
  return T(std::move(*list));
}

}  // namespace

struct OfferEntry::Data {
  alibaba::Regions alibaba_regions;
  aws::Regions aws_regions;
  azure::Regions azure_regions;
  huawei::Regions huawei_regions;
  tencent::Regions tencent_regions;
  ucloud::Regions ucloud_regions;
  volcengine::Regions volc_regions;
  std::shared_ptr<const azure::SkuVMs> azure_skus = std::make_shared<const azure::SkuVMs>();
  huawei::ServiceByCode huawei_services;
  alibaba::ResourceTypeByCode alibaba_types;
  volcengine::ResourceTypeList volc_types;
  huawei::ServiceForTagByCode huawei_tag_services;
  base::pex::ExchangeSet exchange;
  std::array<std::shared_ptr<const pkg::CloudStatus>, 6> status = {
      NewStatus("AlibabaCloud", "china"), NewStatus("AlibabaCloud", "global"), NewStatus("HuaweiCloud", "china"),
      NewStatus("HuaweiCloud", "global"), NewStatus("TencentCloud", "china"), NewStatus("TencentCloud", "global")};
  std::shared_ptr<const std::string> web_en = std::make_shared<const std::string>();
  std::shared_ptr<const std::string> web_zh = std::make_shared<const std::string>();
};

struct OfferEntry::ReadResult {
  std::string bytes;
  std::string origin;
  Status status = Ok();
  bool no_data = false;
};

OfferEntry::OfferEntry(BootConfigE config, std::shared_ptr<platform::LoggerEntry> logger,
                       std::shared_ptr<platform::EventEntry> event, OfferOptions options)
    : config_(std::move(config)),
      logger_entry_(std::move(logger)),
      event_entry_(std::move(event)),
      options_(std::move(options)),
      data_(std::make_unique<Data>()) {
  if (!options_.clock) options_.clock = SystemClock();
}

OfferEntry::~OfferEntry() { Interrupt(); }

void OfferEntry::Interrupt() {
  StopCron();
  stopping_ = true;
  std::thread sync;
  {
    std::lock_guard lock(cron_mu_);
    sync = std::move(sync_thread_);
  }
  if (sync.joinable()) sync.join();
}

common::Time OfferEntry::Now() const {
  if (options_.now) return options_.now();
  return std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now());
}

common::Time OfferEntry::BinaryTime() const {
  return options_.binary_time ? *options_.binary_time : ExecutableTime();
}

void OfferEntry::ResetData() {
  auto fresh = std::make_unique<Data>();
  std::lock_guard lock(locker_);
  std::swap(data_, fresh);
}

Status OfferEntry::Bootstrap() {
  if (!logger_entry_) logger_entry_ = platform::StdoutLoggerEntry();
  if (!event_entry_) event_entry_ = platform::StdoutEventEntry();
  stopping_ = false;
  ResetData();
  if (config_.Source != "local") {
    std::string dir = config_.CacheDir;
    if (dir.empty()) {
      const char* env = std::getenv("NURV_OFFER_CACHE_DIR");
      if (env) dir = env;
    }
    PublicSourceOptions po;
    po.timeout = options_.request_timeout;
    po.max_document_bytes = options_.max_document_bytes;
    po.now = options_.now;
    po.stopping = [this] { return Stopping(); };
    public_ = std::make_unique<PublicSource>(config_.BaseUrls, std::move(dir), std::move(po));
    config_.Source = "public";
  }
  if (auto st = RefreshAll(config_.Source == "public" ? "boot" : "local"); !st) return st;
  StartCron();
  logger_entry_->Logger()->info("Bootstrap OfferEntry without server connection");
  return Ok();
}

// ---- reading and loading ---------------------------------------------------

OfferEntry::ReadResult OfferEntry::Read(std::string_view source, std::string_view key) const {
  ReadResult r;
  if (source == "local") {
    r.origin = "builtin";
    if (auto b = Builtin(key)) {
      r.bytes = std::string(*b);
    } else {
      r.no_data = true;
      r.status = Fail(Error::Plain(std::string(kNoData)));
    }
    return r;
  }
  if (source == "public") {
    if (!public_) {
      r.origin = "public";
      r.status = Fail(Error::Plain("public source not configured"));
      return r;
    }
    auto got = public_->Get(key);
    if (!got) {
      r.status = Fail(got.error());
      return r;
    }
    r.bytes = std::move(got->bytes);
    r.origin = std::move(got->origin);
    return r;
  }
  if (source == "boot") {
    if (public_) {
      if (auto cached = public_->GetCached(key)) {
        bool has_builtin = Builtin(key).has_value();
        if (!has_builtin || cached->meta.SyncedAt > BinaryTime()) {
          r.bytes = std::move(cached->bytes);
          r.origin = "cache";
          return r;
        }
      }
    }
    return Read("local", key);
  }
  r.origin = std::string(source);
  r.status = Fail(Error::Plain(fmt::format("unknown offer source {}", common::JsonQuote(source))));
  return r;
}

Status OfferEntry::Load(std::string_view source, std::string_view key) {
  ReadResult r = Read(source, key);
  Status st = r.status;
  if (st) {
    auto plain = PublicSource::MaybeGunzip(key, r.bytes, options_.max_document_bytes);
    if (!plain) {
      st = Fail(plain.error());
    } else {
      st = ApplyKey(key, *plain);
    }
  }
  auto log = logger_entry_ ? logger_entry_->Logger() : spdlog::default_logger();
  if (!st && r.origin == "cache") {
    public_->Drop(key);
    log->warn("offer cache unreadable, using builtin key={} error={}", key, st.error().Text());
    return Load("local", key);
  }
  if (!st && r.no_data) return Ok();
  Track(key, r.origin, st);
  if (!st) log->error("offer: failed to load key={} source={} error={}", key, source, st.error().Text());
  return st;
}

Status OfferEntry::ApplyKey(std::string_view key, std::string_view bytes) {
  auto swap_list = [&](auto& field) -> Status {
    using T = std::remove_reference_t<decltype(field)>;
    auto v = DecodeList<T>(bytes);
    if (!v) return Fail(v.error());
    SwapIn(locker_, field, std::move(*v));
    return Ok();
  };
  Data& d = *data_;  // the pointer itself changes only in ResetData, before any load
  if (key == kAlibabaRegions) return swap_list(d.alibaba_regions);
  if (key == kAwsRegions) return swap_list(d.aws_regions);
  if (key == kHuaweiRegions) return swap_list(d.huawei_regions);
  if (key == kTencentRegions) return swap_list(d.tencent_regions);
  if (key == kUCloudRegions) return swap_list(d.ucloud_regions);
  if (key == kAzureRegions) return swap_list(d.azure_regions);
  if (key == kVolcRegions) return swap_list(d.volc_regions);
  if (key == kVolcServices) return swap_list(d.volc_types);
  if (key == kExchange) {
    auto v = common::FromJson<base::pex::ExchangeSet>(bytes);
    if (!v) return Fail(v.error());
    SwapIn(locker_, d.exchange, std::move(*v));
    return Ok();
  }
  if (key == kAzureSkus) {
    auto v = azure::DecodeSkuVMs(bytes);
    if (!v) return Fail(v.error());
    SwapIn(locker_, d.azure_skus, std::shared_ptr<const azure::SkuVMs>(std::make_shared<azure::SkuVMs>(std::move(*v))));
    return Ok();
  }
  if (key == kHuaweiServices) {
    auto v = common::FromJson<huawei::ServiceList>(bytes);
    if (!v) return Fail(v.error());
    SwapIn(locker_, d.huawei_services, huawei::ServiceByCode::Index(std::move(*v)));
    return Ok();
  }
  if (key == kHuaweiTagServices) {
    auto v = common::FromJson<std::vector<huawei::ServiceForTag>>(bytes);
    if (!v) return Fail(v.error());
    SwapIn(locker_, d.huawei_tag_services, huawei::ServiceForTagByCode::Index(std::move(*v)));
    return Ok();
  }
  if (key == kAlibabaServices) {
    auto v = common::FromJson<alibaba::ResourceTypeList>(bytes);
    if (!v) return Fail(v.error());
    alibaba::ResourceTypeByCode m;
    for (auto& t : *v) {
      std::string code = t.FullCode;
      m.insert_or_assign(std::move(code), std::move(t));
    }
    SwapIn(locker_, d.alibaba_types, std::move(m));
    return Ok();
  }
  for (size_t i = 0; i < kStatusKeys.size(); ++i) {
    if (key != kStatusKeys[i]) continue;
    auto v = common::FromJson<pkg::CloudStatus>(bytes);
    if (!v) return Fail(v.error());
    SwapIn(locker_, d.status[i], std::shared_ptr<const pkg::CloudStatus>(std::make_shared<pkg::CloudStatus>(std::move(*v))));
    return Ok();
  }
  if (key == kWebEn || key == kWebZh) {
    if (!nlohmann::json::accept(bytes.begin(), bytes.end())) return Fail(Error::Plain("not valid JSON"));
    auto doc = std::make_shared<const std::string>(bytes);
    SwapIn(locker_, key == kWebEn ? d.web_en : d.web_zh, std::move(doc));
    return Ok();
  }
  return Fail(Error::Plain(fmt::format("unknown offer key {}", common::JsonQuote(key))));
}

Status OfferEntry::LoadAll(std::string_view source, std::initializer_list<std::string_view> keys) {
  Status first = Ok();
  for (auto key : keys) {
    if (Stopping()) {
      if (first) first = Fail(Error::Plain("offer: stopped before every document was loaded"));
      break;
    }
    auto st = Load(source, key);
    if (!st && first) first = st;
  }
  return first;
}

Status OfferEntry::LoadSteps(std::initializer_list<std::function<Status()>> steps) {
  Status first = Ok();
  for (const auto& step : steps) {
    auto st = step();
    if (!st && first) first = st;
  }
  return first;
}

void OfferEntry::Track(std::string_view key, const std::string& origin, const Status& result) {
  std::lock_guard lock(sync_mu_);
  SyncItem item;
  item.Key = key;
  item.Source = origin;
  item.At = Now();
  item.DataAt = item.At;
  item.OK = result.has_value();
  if (origin == "cache" && public_) {
    if (auto cached = public_->GetCached(key)) item.DataAt = cached->meta.SyncedAt;
  } else if (origin == "builtin") {
    item.DataAt = BinaryTime();
  }
  if (!result) {
    item.Error = result.error().Text();
    auto prev = items_.find(std::string(key));
    if (prev != items_.end() && prev->second.OK) {
      item.Source = prev->second.Source;
      item.At = prev->second.At;
      item.DataAt = prev->second.DataAt;
    }
  }
  items_[std::string(key)] = std::move(item);
}

// ---- refresh operations ----------------------------------------------------

Status OfferEntry::RefreshRegions(std::string_view source) {
  return LoadAll(source,
                 {kAlibabaRegions, kAwsRegions, kHuaweiRegions, kTencentRegions, kUCloudRegions, kAzureRegions,
                  kVolcRegions});
}
Status OfferEntry::RefreshExchange(std::string_view source) { return LoadAll(source, {kExchange}); }
Status OfferEntry::RefreshSkuVms(std::string_view source) { return LoadAll(source, {kAzureSkus}); }
Status OfferEntry::RefreshServices(std::string_view source) {
  return LoadAll(source, {kHuaweiServices, kAlibabaServices, kVolcServices});
}
Status OfferEntry::RefreshServicesForTag(std::string_view source) { return LoadAll(source, {kHuaweiTagServices}); }
Status OfferEntry::RefreshStatus(std::string_view source) {
  if (source == "local") return Ok();
  return LoadAll(source, {kStatusKeys[0], kStatusKeys[1], kStatusKeys[2], kStatusKeys[3], kStatusKeys[4],
                          kStatusKeys[5], kWebEn, kWebZh});
}

Status OfferEntry::RefreshAll(std::string_view source) {
  return LoadSteps({[&] { return RefreshRegions(source); }, [&] { return RefreshExchange(source); },
                    [&] { return RefreshSkuVms(source); }, [&] { return RefreshServices(source); },
                    [&] { return RefreshServicesForTag(source); }, [&] { return RefreshStatus(source); }});
}

Status OfferEntry::RefreshDaily() {
  return LoadSteps({[&] { return RefreshRegions("public"); }, [&] { return RefreshExchange("public"); },
                    [&] { return RefreshServices("public"); }, [&] { return RefreshServicesForTag("public"); },
                    [&] { return RefreshSkuVms("public"); }});
}

// ---- background work -------------------------------------------------------

void OfferEntry::SyncInBackground(std::string_view source) {
  auto st = RefreshAll(source);
  if (!st) {
    logger_entry_->Logger()->warn(
        "offer: background sync incomplete, keeping the previous data for what failed error={}", st.error().Text());
  }
  std::lock_guard lock(sync_mu_);
  syncing_ = false;
}

void OfferEntry::SyncNow() {
  if (config_.Source != "public" || Stopping()) return;
  {
    std::lock_guard lock(sync_mu_);
    if (syncing_) return;
    syncing_ = true;
  }
  std::lock_guard lock(cron_mu_);
  // The previous sync has ended (syncing_ was clear), so this join is short.
  if (sync_thread_.joinable()) sync_thread_.join();
  sync_thread_ = std::thread([this] { SyncInBackground("public"); });
}

void OfferEntry::StartCron() {
  {
    std::lock_guard lock(cron_mu_);
    if (started_) return;
    started_ = true;
  }
  if (config_.DisableRefresh || config_.Source != "public") return;
  SyncNow();
  std::lock_guard lock(cron_mu_);
  daily_ = std::make_unique<PeriodicTask>(options_.clock, NextLocalMidnight, [this] {
    if (auto st = RefreshDaily(); !st) {
      logger_entry_->Logger()->error("failed daily offer refresh error={}", st.error().Text());
    }
  });
  auto period = std::chrono::duration_cast<WallTime::duration>(options_.status_period);
  ticker_ = std::make_unique<PeriodicTask>(
      options_.clock, [period](WallTime t) { return t + period; },
      [this] {
        if (auto st = RefreshStatus("public"); !st) {
          logger_entry_->Logger()->error("failed to refresh status from public error={}", st.error().Text());
        }
      });
  daily_->Start();
  ticker_->Start();
}

void OfferEntry::StopCron() {
  if (config_.DisableRefresh) return;
  std::unique_ptr<PeriodicTask> daily, ticker;
  {
    std::lock_guard lock(cron_mu_);
    daily = std::move(daily_);
    ticker = std::move(ticker_);
  }
  if (daily) daily->Stop();
  if (ticker) ticker->Stop();
}

// ---- accessors -------------------------------------------------------------

base::pex::ExchangeSet OfferEntry::GetExchangeSet() const {
  std::lock_guard lock(locker_);
  return data_->exchange.Copy();
}
std::shared_ptr<const azure::SkuVMs> OfferEntry::SkuVmsAzure() const {
  std::lock_guard lock(locker_);
  return data_->azure_skus;
}
alibaba::Regions OfferEntry::RegionsAlibaba() const {
  std::lock_guard lock(locker_);
  return data_->alibaba_regions.Copy();
}
aws::Regions OfferEntry::RegionsAws() const {
  std::lock_guard lock(locker_);
  return data_->aws_regions.Copy();
}
huawei::Regions OfferEntry::RegionsHuawei() const {
  std::lock_guard lock(locker_);
  return data_->huawei_regions.Copy();
}
tencent::Regions OfferEntry::RegionsTencent() const {
  std::lock_guard lock(locker_);
  return data_->tencent_regions;
}
volcengine::Regions OfferEntry::RegionsVolc() const {
  std::lock_guard lock(locker_);
  return data_->volc_regions;
}
ucloud::Regions OfferEntry::RegionsUCloud() const {
  std::lock_guard lock(locker_);
  return data_->ucloud_regions.Copy();
}
azure::Regions OfferEntry::RegionsAzure() const {
  std::lock_guard lock(locker_);
  return data_->azure_regions.Copy();
}
huawei::ServiceByCode OfferEntry::ServicesMapHuawei() const {
  std::lock_guard lock(locker_);
  return data_->huawei_services;
}
huawei::ServiceForTagByCode OfferEntry::ServicesForTagMapHuawei() const {
  std::lock_guard lock(locker_);
  return data_->huawei_tag_services;
}
alibaba::ResourceTypeByCode OfferEntry::ResourceTypeMapAlibaba() const {
  std::lock_guard lock(locker_);
  return data_->alibaba_types;
}
volcengine::ResourceTypeList OfferEntry::ResourceTypeListVolcengine() const {
  std::lock_guard lock(locker_);
  return data_->volc_types;
}
std::shared_ptr<const std::string> OfferEntry::WebStatus(bool zh) const {
  std::lock_guard lock(locker_);
  return zh ? data_->web_zh : data_->web_en;
}

std::shared_ptr<const pkg::CloudStatus> OfferEntry::ListStatus(std::string_view provider,
                                                              std::string_view location) const {
  bool china = location == "china";
  std::lock_guard lock(locker_);
  if (provider == "HuaweiCloud") return data_->status[china ? kHuaweiChina : kHuaweiGlobal];
  if (provider == "AlibabaCloud") return data_->status[china ? kAlibabaChina : kAlibabaGlobal];
  if (provider == "TencentCloud") return data_->status[china ? kTencentChina : kTencentGlobal];
  return NewStatus("unknown", "unknown");
}
std::shared_ptr<const pkg::CloudStatus> OfferEntry::StatusAlibaba(std::string_view location) const {
  return ListStatus("AlibabaCloud", location);
}
std::shared_ptr<const pkg::CloudStatus> OfferEntry::StatusHuawei(std::string_view location) const {
  return ListStatus("HuaweiCloud", location);
}

SyncStatus OfferEntry::GetSyncStatus() const {
  std::lock_guard lock(sync_mu_);
  SyncStatus s;
  s.Source = config_.Source;
  s.Syncing = syncing_;
  for (const auto& [_, item] : items_) s.Items.push_back(item);
  return s;
}

// ---- registration ----------------------------------------------------------

namespace {

Result<BootConfigE> ReadItem(const YAML::Node& item) {
  if (!item.IsMap()) return Fail(Error::Plain("boot document: an offer item must be a map"));
  BootConfigE c;
  auto enabled = platform::ReadBool(platform::Child(item, "enabled"), "offer.enabled", false);
  auto domain = platform::ReadString(platform::Child(item, "domain"), "offer.domain");
  auto source = platform::ReadString(platform::Child(item, "source"), "offer.source");
  auto no_refresh = platform::ReadBool(platform::Child(item, "disableRefresh"), "offer.disableRefresh", false);
  auto cache = platform::ReadString(platform::Child(item, "cacheDir"), "offer.cacheDir");
  auto logger = platform::ReadString(platform::Child(item, "loggerEntry"), "offer.loggerEntry");
  auto event = platform::ReadString(platform::Child(item, "eventEntry"), "offer.eventEntry");
  Result<std::vector<std::string>> urls = std::vector<std::string>{};
  if (auto n = platform::Child(item, "baseUrls"); n.IsDefined() && !n.IsNull()) {
    urls = platform::ReadStrings(n, "offer.baseUrls");
  }
  for (const Error* err : {enabled ? nullptr : &enabled.error(), domain ? nullptr : &domain.error(),
                           source ? nullptr : &source.error(), no_refresh ? nullptr : &no_refresh.error(),
                           cache ? nullptr : &cache.error(), logger ? nullptr : &logger.error(),
                           event ? nullptr : &event.error(), urls ? nullptr : &urls.error()}) {
    if (err) return Fail(*err);
  }
  c.Enabled = *enabled;
  c.Domain = *domain;
  c.Source = *source;
  c.DisableRefresh = *no_refresh;
  c.BaseUrls = std::move(*urls);
  c.CacheDir = *cache;
  c.LoggerEntry = *logger;
  c.EventEntry = *event;
  return c;
}

template <class E>
std::shared_ptr<E> ResolveEntry(const platform::App& app, std::string_view kind, const std::string& name,
                                std::shared_ptr<E> (*fallback)(const platform::App&)) {
  if (!name.empty()) {
    if (auto e = app.FindAs<E>(kind, name)) return e;
  }
  return fallback(app);
}

}  // namespace

Result<std::shared_ptr<OfferEntry>> NewOfferEntry(const YAML::Node& section, const platform::App& app) {
  std::vector<YAML::Node> items;
  if (section.IsSequence()) {
    for (const auto& item : section) items.push_back(item);
  } else if (section.IsMap()) {
    items.push_back(section);
  } else {
    return Fail(Error::Plain("boot document: the offer section must be a list of items or a map"));
  }
  std::optional<BootConfigE> kept;
  for (const auto& node : items) {
    auto item = ReadItem(node);
    if (!item) return Fail(item.error());
    if (!item->Enabled || !platform::DomainApplies(node, app.Domain())) continue;
    bool wildcard = item->Domain.empty() || item->Domain == "*";
    if (kept && wildcard) continue;
    kept = std::move(*item);
  }
  if (!kept) return std::shared_ptr<OfferEntry>();
  auto logger = ResolveEntry<platform::LoggerEntry>(app, platform::LoggerEntry::kKind, kept->LoggerEntry,
                                                    &platform::DefaultLoggerEntry);
  auto event = ResolveEntry<platform::EventEntry>(app, platform::EventEntry::kKind, kept->EventEntry,
                                                  &platform::DefaultEventEntry);
  return std::make_shared<OfferEntry>(std::move(*kept), std::move(logger), std::move(event));
}

void RegisterOfferEntryKind(platform::App& app) {
  app.RegisterKind("offer", [](const YAML::Node& section,
                               platform::App& a) -> Result<std::vector<std::shared_ptr<platform::Entry>>> {
    auto entry = NewOfferEntry(section, a);
    if (!entry) return Fail(entry.error());
    std::vector<std::shared_ptr<platform::Entry>> out;
    if (*entry) out.push_back(std::move(*entry));
    return out;
  });
}

}  // namespace nurv::offer
