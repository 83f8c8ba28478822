#include "api/resource/stats.h"

#include <algorithm>
#include <functional>

#include "api/resource/lists.h"
#include "api/resource/rows.h"
#include "api/resource/shared.h"
#include "api/util/route.h"
#include "base/contract/provider.h"
#include "base/contract/provider_registry.h"
#include "base/db/nurvdb_accounts.h"
#include "base/db/nurvdb_inventory.h"
#include "common/zoned_time.h"
#include "fmt/format.h"

namespace nurv::api::resource {

std::vector<base::LabelCount> sortedCounts(const std::map<std::string, int64_t>& counts) {
  std::vector<base::LabelCount> out;
  out.reserve(counts.size());
  for (const auto& [label, n] : counts) out.push_back(base::LabelCount{label, n});
  std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.Value > b.Value; });
  return out;
}

int UtilBand(double p95) { return std::clamp(static_cast<int>(p95 / 20), 0, 4); }

int64_t WholeGiB(int64_t bytes) { return bytes >> 30; }

namespace {

constexpr size_t kServerScatterCap = 500;
constexpr size_t kStoppedNamesCap = 5;

using Row = base::ResourceInventory;
using Labels = std::map<std::string, std::map<std::string, int64_t>>;

std::string RowName(const Row& r) { return r.Name.empty() ? r.NativeId : r.Name; }
std::string Dash(const std::string& v) { return v.empty() ? "-" : v; }

// What differs per kind: the distribution keys, the row walk, the cost tables.
struct Kind {
  std::string_view type;
  std::vector<std::string> keys;
  std::function<void(const Row&, base::ServerStats&, Labels&)> walk;
  std::function<CodeList(std::string_view account_type)> codes;
  std::function<CodeList(std::string_view account_type)> families;  // may be empty
  bool server = false;  // orphan counts, capped scatter
  bool eip = false;     // AWS inventory payments added to the cost
};

void RegionAccount(const Row& r, Labels& l) {
  ++l["region"][r.RegionName.empty() ? r.RegionCode : r.RegionName];
  ++l["account"][r.AccountName.empty() ? r.AccountId : r.AccountName];
}

// Bands, averages' sums and the scatter point of a row's CPU and memory p95.
struct Util {
  double cpu_sum = 0, mem_sum = 0;
  int64_t cpu_n = 0, mem_n = 0;
};

void Utilisation(const Row& r, base::ServerStats& s, Util& u, bool capped) {
  const base::UsageUtil* cpu = r.Metrics && r.Metrics->CpuUtil && r.Metrics->CpuUtil->Available ? &*r.Metrics->CpuUtil : nullptr;
  const base::UsageUtil* mem = r.Metrics && r.Metrics->MemUtil && r.Metrics->MemUtil->Available ? &*r.Metrics->MemUtil : nullptr;
  if (cpu) {
    ++s.CpuBands[UtilBand(cpu->P95)];
    u.cpu_sum += cpu->P95;
    ++u.cpu_n;
  }
  if (mem) {
    ++s.MemBands[UtilBand(mem->P95)];
    u.mem_sum += mem->P95;
    ++u.mem_n;
  }
  if (cpu && mem && (!capped || s.Scatter.size() < kServerScatterCap)) {
    s.Scatter.push_back(base::ScatterPoint{cpu->P95, mem->P95, RowName(r)});
  }
}

CodeList One(const std::map<std::string, std::string, std::less<>>& t, std::string_view type) {
  auto code = TableValue(t, type);
  return code.empty() ? CodeList{} : CodeList{code};
}

Status Stats(const Handler& h, util::Call& c, base::ServerStatsResp& resp, const Kind& kind) {
  auto& s = resp.Data;
  s.CpuBands.assign(5, 0);
  s.MemBands.assign(5, 0);
  const std::string user = CallerId(c);
  auto rows = base::ListResourceInventoryByType(*h.nurvDB, user, kind.type);
  if (!rows) return Fail(rows.error());
  Labels labels;
  for (const auto& key : kind.keys) labels[key];
  Util u;
  for (const auto& r : *rows) {
    kind.walk(r, s, labels);
    if (kind.type == base::kInvCompute || kind.type == base::kInvRds) Utilisation(r, s, u, kind.server);
  }
  if (u.cpu_n > 0) s.AvgCpu = u.cpu_sum / static_cast<double>(u.cpu_n);
  if (u.mem_n > 0) s.AvgMem = u.mem_sum / static_cast<double>(u.mem_n);
  s.Signals.AvgCpu = s.AvgCpu;
  s.Signals.AvgMem = s.AvgMem;
  for (const auto& [key, counts] : labels) s.Distribution[key] = sortedCounts(counts);
  if (kind.server) {
    if (auto n = base::CountOrphanResources(*h.nurvDB, user, base::kInvVolume)) s.Signals.OrphanDiskCount = *n;
    if (auto n = base::CountOrphanResources(*h.nurvDB, user, base::kInvEip)) s.Signals.IdleEipCount = *n;
  }
  // The cost of the kind over the accounts with inventory; failures add 0.
  const paymentConv pc = newPaymentConv(h, c.meta);
  s.Currency = pc.userCurrency;
  const auto now = common::ZonedTime::Now();
  const std::string month = common::TimeToLayoutMonth(now), prev = PrevMonth(now);
  auto with_rows = base::DistinctInventoryAccountIds(*h.nurvDB, user);
  auto accounts = base::ListAccounts(*h.nurvDB, user);
  if (with_rows && accounts) {
    for (const auto& account : *accounts) {
      if (!with_rows->contains(account.Id)) continue;
      auto provider = base::GetProvider(account.Type);
      if (!provider) continue;
      const CodeList codes = kind.codes(account.Type);
      const CodeList families = kind.families ? kind.families(account.Type) : CodeList{};
      s.Cost += categoryBillCost(c.meta, account, *provider, codes, families, month, pc).value_or(0);
      s.CostPrev += categoryBillCost(c.meta, account, *provider, codes, families, prev, pc).value_or(0);
    }
  }
  if (kind.eip) {
    if (auto sums = base::SumInventoryMonthPaymentByCurrency(*h.nurvDB, user, base::kInvEip, "AWS")) {
      for (const auto& [cur, sum] : *sums) s.Cost += pc.convert(sum, cur);
    }
  }
  if (auto synced = base::LatestInventorySyncedAt(*h.nurvDB, user)) s.SyncedAt = SyncedText(*synced);
  return Ok();
}

int64_t FlagCount(const Row& r, std::string_view flag) {
  return std::count(r.Flags.begin(), r.Flags.end(), flag);
}

// The row builders read the detail documents; no payment is converted.
const paymentConv& NoConv() {
  static const paymentConv pc;
  return pc;
}

}  // namespace

Status getServerStats(const Handler& h, util::Call& c, base::ServerStatsResp& resp) {
  static const Kind kind{
      base::kInvCompute,
      {"region", "account", "type", "charge", "status"},
      [](const Row& r, base::ServerStats& s, Labels& l) {
        ++s.Total;
        if (r.Active) ++s.Running;
        s.CpuCores += r.CpuCores;
        s.MemGB += r.MemGB;
        s.TotalDiskGB += r.TotalDiskGB;
        RegionAccount(r, l);
        ++l["type"][Dash(r.InstanceTypeCode)];
        ++l["charge"][Dash(r.ChargeType)];
        ++l["status"][Dash(r.Status)];
        auto& sig = s.Signals;
        if (!r.Active) {
          ++sig.StoppedCount;
          if (sig.StoppedNames.size() < kStoppedNamesCap) sig.StoppedNames.push_back(RowName(r));
        }
        if (r.Metrics && r.Metrics->CpuUtil && r.Metrics->CpuUtil->Available) {
          ++sig.CpuMetricCount;
          if (r.Metrics->CpuUtil->P95 < 10) ++sig.LowCpuCount;
        }
        if (r.Metrics && r.Metrics->MemUtil && r.Metrics->MemUtil->Available) {
          const double m = r.Metrics->MemUtil->P95;
          ++sig.MemMetricCount;
          if (m < 30) ++sig.LowMemCount;
          if (m >= 80) {
            ++sig.HighMemCount;
            if (sig.HighMemName.empty() || m > sig.HighMemPct) {
              sig.HighMemName = RowName(r);
              sig.HighMemPct = m;
            }
          }
        }
      },
      [](std::string_view t) { return TableValue(computeBillServiceCodes(), t); },
      [](std::string_view t) { return TableValue(computeBillFamilies(), t); },
      true};
  return Stats(h, c, resp, kind);
}

Status getDatabaseStats(const Handler& h, util::Call& c, base::ServerStatsResp& resp) {
  static const Kind kind{
      base::kInvRds,
      {"region", "account", "engine", "status"},
      [](const Row& r, base::ServerStats& s, Labels& l) {
        ++s.Total;
        if (r.Active) ++s.Running;
        s.CpuCores += r.CpuCores;
        s.MemGB += r.MemGB;
        s.TotalDiskGB += r.SizeGB;
        RegionAccount(r, l);
        ++l["engine"][Dash(r.InstanceFamily)];
        ++l["status"][Dash(r.Status)];
        auto& sig = s.Signals;
        if (!r.Active && sig.StoppedNames.size() < kStoppedNamesCap) sig.StoppedNames.push_back(RowName(r));
        if (r.Metrics && r.Metrics->CpuUtil && r.Metrics->CpuUtil->Available) ++sig.CpuMetricCount;
        if (r.Metrics && r.Metrics->MemUtil && r.Metrics->MemUtil->Available) ++sig.MemMetricCount;
        sig.LowCpuCount += FlagCount(r, "cpuOver");
        sig.LowMemCount += FlagCount(r, "memOver");
        sig.HighMemCount += FlagCount(r, "memHigh");
        sig.StoppedCount += FlagCount(r, "stopped");
        sig.StorageHighCount += FlagCount(r, "storageHigh");
      },
      [](std::string_view t) { return TableValue(dbBillServiceCodes(), t); },
      nullptr};
  return Stats(h, c, resp, kind);
}

Status getDiskStats(const Handler& h, util::Call& c, base::ServerStatsResp& resp) {
  static const Kind kind{
      base::kInvVolume,
      {"region", "account", "category", "status"},
      [](const Row& r, base::ServerStats& s, Labels& l) {
        const auto d = DiskRow(r, NoConv());
        if (d.IsSystem && !r.AttachedTo.empty()) return;  // the same rule as the list and summary
        ++s.Total;
        s.TotalDiskGB += r.SizeGB;
        if (!r.AttachedTo.empty()) {
          ++s.Running;
        } else {
          ++s.Signals.OrphanDiskCount;
        }
        RegionAccount(r, l);
        ++l["category"][Dash(d.Category)];
        ++l["status"][Dash(r.Status)];
      },
      [](std::string_view t) { return One(diskBillServiceCodes(), t); },
      [](std::string_view t) { return TableValue(diskBillFamilies(), t); }};
  return Stats(h, c, resp, kind);
}

Status getEipStats(const Handler& h, util::Call& c, base::ServerStatsResp& resp) {
  static const Kind kind{
      base::kInvEip,
      {"region", "account", "chargeType", "status", "bandwidth"},
      [](const Row& r, base::ServerStats& s, Labels& l) {
        ++s.Total;
        if (!r.AttachedTo.empty()) {
          ++s.Running;
        } else {
          ++s.Signals.IdleEipCount;
        }
        RegionAccount(r, l);
        ++l["chargeType"][Dash(r.ChargeType)];
        ++l["status"][Dash(r.Status)];
        ++l["bandwidth"][r.BandwidthOutMbps > 0 ? fmt::format("{} Mbps", r.BandwidthOutMbps) : "-"];
      },
      [](std::string_view t) { return t == "AWS" ? CodeList{} : One(eipBillServiceCodes(), t); },
      nullptr,
      false,
      true};
  return Stats(h, c, resp, kind);
}

Status getOssStats(const Handler& h, util::Call& c, base::ServerStatsResp& resp) {
  // The byte sum is kept whole so the GiB figure drops one remainder only.
  int64_t bytes = 0;
  const Kind kind{
      base::kInvOss,
      {"storageClass", "redundancy", "region", "account"},
      [&bytes](const Row& r, base::ServerStats& s, Labels& l) {
        DetailReader d(r.Detail.text);
        std::string storage_class, redundancy;
        int64_t stored = 0;
        d.Str("storageClass", storage_class);
        d.Str("redundancy", redundancy);
        d.Int("storageBytes", stored);
        ++s.Total;
        ++s.Running;
        bytes += stored;
        s.TotalDiskGB = WholeGiB(bytes);
        ++l["storageClass"][Dash(storage_class)];
        ++l["redundancy"][Dash(redundancy)];
        RegionAccount(r, l);
        s.Signals.IdleEipCount += FlagCount(r, "bucketPublic");
      },
      [](std::string_view t) { return One(ossBillServiceCodes(), t); },
      nullptr};
  return Stats(h, c, resp, kind);
}

Status getNatStats(const Handler& h, util::Call& c, base::ServerStatsResp& resp) {
  static const Kind kind{
      base::kInvNat,
      {"natType", "chargeType", "region", "account", "status"},
      [](const Row& r, base::ServerStats& s, Labels& l) {
        const auto n = NatRow(r, NoConv());  // its charge type falls back to the row's
        ++s.Total;
        if (r.Active) ++s.Running;
        ++l["natType"][Dash(n.NatType)];
        ++l["chargeType"][Dash(n.ChargeType)];
        RegionAccount(r, l);
        ++l["status"][Dash(r.Status)];
        s.Signals.IdleEipCount += FlagCount(r, "idleNat");
      },
      [](std::string_view t) { return One(natBillServiceCodes(), t); },
      [](std::string_view t) { return TableValue(natBillFamilies(), t); }};
  return Stats(h, c, resp, kind);
}

Status getLbStats(const Handler& h, util::Call& c, base::ServerStatsResp& resp) {
  static const Kind kind{
      base::kInvLb,
      {"region", "account", "lbType", "status"},
      [](const Row& r, base::ServerStats& s, Labels& l) {
        ++s.Total;
        if (r.Active) ++s.Running;
        RegionAccount(r, l);
        ++l["lbType"][Dash(r.InstanceFamily)];
        ++l["status"][Dash(r.Status)];
      },
      [](std::string_view t) { return TableValue(lbBillServiceCodes(), t); },
      nullptr};
  return Stats(h, c, resp, kind);
}

}  // namespace nurv::api::resource
