#include "api/resource/metrics.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <random>
#include <thread>

#include "api/resource/lists.h"
#include "api/resource/shared.h"
#include "api/util/route.h"
#include "base/alloc/nrn.h"
#include "base/contract/provider.h"
#include "base/contract/provider_registry.h"
#include "base/core/user.h"
#include "base/db/nurvdb_accounts.h"
#include "common/time_period.h"
#include "demodata/demodata.h"
#include "error/nerr.h"

namespace nurv::api::resource {

void ProvServerAccount::Describe(common::RecordBuilder<ProvServerAccount>& b) {
  NURV_FIELD(b, AccountId, "accountId");
  NURV_FIELD(b, AccountName, "accountName");
  NURV_FIELD(b, AccountType, "accountType");
  NURV_FIELD(b, ServiceCode, "serviceCode");
  NURV_FIELD(b, ServiceName, "serviceName");
}
void ProvServerAccountData::Describe(common::RecordBuilder<ProvServerAccountData>& b) {
  NURV_FIELD(b, List, "list");
}

MockMetricName mockMetricName(std::string_view id) {
  std::string lower(id);
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char ch) { return std::tolower(ch); });
  auto has = [&](std::string_view part) { return lower.find(part) != std::string::npos; };
  if (has("mem")) return {"mem", "Memory utilization", "%"};
  if (has("disk")) return {"disk", "Disk utilization", "%"};
  if (has("iops")) return {"iops", "IOPS utilization", "%"};
  if (has("networkout") || has("netout")) return {"net", "Network out", "kbps"};
  return {"cpu", "CPU utilization", "%"};
}

namespace {

// The resource id of an NRN, else the text as sent.
std::string ResourceKey(const std::string& nrn) {
  if (auto n = base::NrnFromString(nrn); n && !n->ResourceId.empty()) return n->ResourceId;
  return nrn;
}

constexpr int64_t kHour = 3600;
constexpr int64_t kMaxPoints = 744;

int64_t FloorHour(int64_t sec) { return sec - ((sec % kHour) + kHour) % kHour; }

}  // namespace

Result<base::MetricsSet> mockMetricSeries(const base::GetResourceMetricsReqV2& req) {
  auto start = common::StringToTime(req.TimePeriod.Start);
  if (!start) return Fail(start.error());
  auto end = common::StringToTime(req.TimePeriod.End);
  if (!end) return Fail(end.error());
  if (!(*end > *start)) return Fail(Error::Plain("metric end must be after start"));
  const auto name = mockMetricName(req.Id);
  base::MetricsSet set;
  set.MetricsName = name.name;
  set.Description = "Synthetic monitoring data for the demo account";
  set.Unit = name.unit;
  set.Period = "3600";
  set.ValueType = "Avg";
  const std::string key = ResourceKey(req.Nrn);
  const int64_t start_sec = start->UnixSec(), end_sec = end->UnixSec();
  int64_t first = FloorHour(start_sec);
  if (first < start_sec) first += kHour;
  int64_t points = (end_sec - first) / kHour + 1;
  if (points > kMaxPoints) {
    first = FloorHour(end_sec - (kMaxPoints - 1) * kHour);
    points = kMaxPoints;
  }
  const bool aws_bytes = name.key == "net" && req.Id.starts_with("AWS/");
  if (aws_bytes) set.Unit = "bytes";
  for (int64_t i = 0; i < points; ++i) {
    const int64_t t = first + i * kHour;
    double value = demodata::MetricValue(demodata::Sample(key, t), name.key);
    if (aws_bytes) value = ((3600 * value) * 1000) * 0.125;  // bytes sent in the hour
    if (auto st = set.AddData(key, std::to_string(t), value, 2); !st) return Fail(st.error());
  }
  return set;
}

std::vector<base::UsageUtil> mockMetricLast(const base::GetResourceMetricsLastReqV2& req, const common::ZonedTime& at) {
  const auto name = mockMetricName(req.MetricsId);
  const std::string key = ResourceKey(req.Nrn);
  const auto s = demodata::Summarize(key, at.UnixSec(), name.key);
  base::UsageUtil u;
  u.Available = true;
  u.Provider = "MOCK";
  u.Attrs = {key};
  u.Avg = s.Avg;
  u.P50 = s.P50;
  u.P90 = s.P90;
  u.P95 = s.P95;
  u.Max = s.Max;
  u.Min = s.Min;
  return {u};
}

namespace {

// 3000 for an empty path id, the account read's errors (3003, 1003).
Result<base::Account> PathAccount(const Handler& h, util::Call& c) {
  std::string id = c.Param("accountId");
  if (id.empty()) return Fail(nerr::BadAccountId());
  return base::GetAccount(*h.nurvDB, CallerId(c), id);
}

Result<std::shared_ptr<base::Provider>> AdapterOf(const base::Account& a) {
  auto p = base::GetProvider(a.Type);
  if (!p) return Fail(nerr::BadProvider());
  return p;
}

// The wait before a latest-summary call spreads the calls of a page that
// asks for many resources at once over the provider's rate limit.
std::chrono::milliseconds SpreadDelay() {
  thread_local std::mt19937_64 gen{std::random_device{}()};
  return std::chrono::milliseconds(std::uniform_int_distribution<int>(0, 799)(gen));
}

}  // namespace

Status listAccountServersV2(const Handler& h, util::Call& c, base::ListAccountServersRespV2& resp) {
  auto account = PathAccount(h, c);
  if (!account) return Fail(account.error());
  auto p = AdapterOf(*account);
  if (!p) return Fail(p.error());
  auto got = (*p)->ListAccountServersV2(c.meta, *account, c.Query("currency"));
  if (!got) return Fail(got.error());
  resp.Data.Servers = std::move(got->first);
  resp.Data.Stat = std::move(got->second);
  return Ok();
}

Status listResourceMetricsMetaV2(const Handler& h, util::Call& c, base::ListResourceMetricsMetaResp& resp) {
  auto account = PathAccount(h, c);
  if (!account) return Fail(account.error());
  if (isMockAccount(&*account)) {
    const bool en = c.meta.User && c.meta.User->Language == "en";
    struct Entry {
      const char *id, *en, *zh;
    };
    static constexpr Entry kCatalogue[] = {
        {"MOCK::CPUUtilization", "CPU utilization", "CPU 利用率"},
        {"MOCK::MemoryUtilization", "Memory utilization", "内存利用率"},
        {"MOCK::DiskUtilization", "Disk utilization", "磁盘利用率"},
        {"MOCK::IOPSUtilization", "IOPS utilization", "IOPS 利用率"},
        {"MOCK::NetworkOut", "Network out", "网络出带宽"},
    };
    for (const auto& e : kCatalogue) resp.Data.List.push_back(base::MetricsMeta{e.id, en ? e.en : e.zh});
    return Ok();
  }
  auto p = AdapterOf(*account);
  if (!p) return Fail(p.error());
  auto list = (*p)->ListResourceMetricsMetaV2(c.meta, *account, c.Param("serviceCode"));
  if (!list) return Fail(list.error());
  resp.Data.List = std::move(*list);
  return Ok();
}

Status getResourceMetricsV2(const Handler& h, util::Call& c, const base::GetResourceMetricsReqV2& req,
                            base::GetResourceMetricsRespV2& resp) {
  auto account = PathAccount(h, c);
  if (!account) return Fail(account.error());
  if (isMockAccount(&*account)) {
    auto set = mockMetricSeries(req);
    if (!set) return Fail(nerr::BadRequest(set.error()));
    resp.Data.Set = std::move(*set);
  } else {
    auto p = AdapterOf(*account);
    if (!p) return Fail(p.error());
    auto set = (*p)->GetResourceMetricsV2(c.meta, *account, req);
    if (!set) return Fail(set.error());
    resp.Data.Set = std::move(*set);
  }
  resp.Data.Set.ConsistValues();
  return Ok();
}

Status getResourceMetricsLastV2(const Handler& h, util::Call& c, const base::GetResourceMetricsLastReqV2& req,
                                base::GetResourceMetricsLastRespV2& resp) {
  if (req.MetricsId.empty()) return Ok();
  auto account = PathAccount(h, c);
  if (!account) return Fail(account.error());
  if (isMockAccount(&*account)) {
    resp.Data.Metrics = mockMetricLast(req, common::ZonedTime::Now());
    return Ok();
  }
  auto p = AdapterOf(*account);
  if (!p) return Fail(p.error());
  std::this_thread::sleep_for(SpreadDelay());
  auto list = (*p)->GetResourceMetricsLastV2(c.meta, *account, req);
  if (!list) return Fail(list.error());
  resp.Data.Metrics = std::move(*list);
  std::stable_sort(resp.Data.Metrics.begin(), resp.Data.Metrics.end(),
                   [](const auto& a, const auto& b) { return a.Avg > b.Avg; });
  return Ok();
}

Status listProvServerAccounts(const Handler& h, util::Call& c, ListProvServerAccountResp& resp) {
  auto accounts = base::ListAccounts(*h.nurvDB, CallerId(c));
  if (!accounts) return Fail(accounts.error());
  bool unsupported = false;
  for (const auto& a : *accounts) {
    auto p = base::GetProvider(a.Type);
    if (!p) {
      unsupported = true;
      continue;
    }
    auto s = p->IsAccountServerSupported(c.meta);
    if (s.Supported) resp.Data.List.push_back(ProvServerAccount{a.Id, a.Name, a.Type, s.ServiceCode, s.ServiceName});
  }
  // Clients read the list also when an account's type has no adapter.
  if (unsupported) return Fail(nerr::BadProvider());
  return Ok();
}

}  // namespace nurv::api::resource
