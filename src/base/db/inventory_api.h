// Bodies of the resource-inventory routes that stand on the inventory alone:
// costs and metric snapshots of one resource, the statistics, the facets and
// the summary. (The row and detail records build on the provider's server
// record and come with it.)
#pragma once

#include <map>
#include <string>
#include <vector>

#include "base/contract/usage_util.h"
#include "base/core/api_resp.h"
#include "base/db/inventory_record.h"
#include "base/model/amount.h"
#include "common/record.h"

namespace nurv::base {

struct ResourceChargeItem {
  std::string Code;
  std::string Name;
  double Price = 0;
  double Invoice = 0;
  double Coupon = 0;
  double Payment = 0;
  double DiscountRate = 0;
  static void Describe(common::RecordBuilder<ResourceChargeItem>& b);
};

struct ComponentCost {
  double Price = 0;
  double Invoice = 0;
  double Coupon = 0;
  double Payment = 0;
  double DiscountRate = 0;
  std::string Currency;
  bool Available = false;
  std::vector<ResourceChargeItem> ChargeItems;
  static void Describe(common::RecordBuilder<ComponentCost>& b);

  // Adds the bill's price, current invoice, coupon and current payment
  // totals (each when present); nothing without a bill.
  void AddBill(const Bill* bill);
  // Adds the other's sums and availability, then recomputes the rate.
  void Add(const ComponentCost* other);
  // The discount rate: 1 when price or invoice is 0 or |invoice| >= |price|,
  // else |invoice / price|.
  void Finalize();
};

// An object-storage bucket as the resource sync lists it.
struct AccountBucket {
  std::string Name;
  std::string RegionCode;
  std::string RegionName;
  std::string Location;
  std::string StorageClass;
  std::string Acl;
  std::string Redundancy;
  std::string Versioning;
  std::string CreationDate;
  int64_t StorageBytes = 0;
  int64_t ObjectCount = 0;
  int64_t StandardBytes = 0;
  int64_t IaBytes = 0;
  int64_t ArchiveBytes = 0;
  int64_t ColdArchiveBytes = 0;
  std::vector<Tag> Tags;
  static void Describe(common::RecordBuilder<AccountBucket>& b);
};

struct EipMetricsSnapshot {
  UsageUtil OutRatePct, OutBits, InBits, OutTraffic, InTraffic;
  static void Describe(common::RecordBuilder<EipMetricsSnapshot>& b);
};

struct LbMetricsSnapshot {
  UsageUtil ActiveConn, Qps, InKbps, OutKbps, HealthyHost, Lcu;
  static void Describe(common::RecordBuilder<LbMetricsSnapshot>& b);
};

struct NatMetricsSnapshot {
  UsageUtil Throughput, PortAllocErr, ConnActive, ConnWaterPct, NewConn, NewConnWaterPct, SessionDrop;
  static void Describe(common::RecordBuilder<NatMetricsSnapshot>& b);
};

struct OssMetricsSnapshot {
  UsageUtil OutBytes, Requests;
  static void Describe(common::RecordBuilder<OssMetricsSnapshot>& b);
};

struct LbTrendMetric {
  std::string Id;
  std::string Label;
  static void Describe(common::RecordBuilder<LbTrendMetric>& b);
};

struct LabelCount {
  std::string Label;
  int64_t Value = 0;
  static void Describe(common::RecordBuilder<LabelCount>& b);
};

struct ScatterPoint {
  double Cpu = 0;
  double Mem = 0;
  std::string Name;
  static void Describe(common::RecordBuilder<ScatterPoint>& b);
};

struct ServerStatsSignals {
  int64_t CpuMetricCount = 0;
  int64_t LowCpuCount = 0;
  int64_t MemMetricCount = 0;
  int64_t LowMemCount = 0;
  int64_t HighMemCount = 0;
  std::string HighMemName;
  double HighMemPct = 0;
  int64_t StoppedCount = 0;
  std::vector<std::string> StoppedNames;
  double AvgCpu = 0;
  double AvgMem = 0;
  int64_t OrphanDiskCount = 0;
  int64_t IdleEipCount = 0;
  int64_t StorageHighCount = 0;
  static void Describe(common::RecordBuilder<ServerStatsSignals>& b);
};

struct ServerStats {
  int64_t Total = 0;
  int64_t Running = 0;
  int64_t CpuCores = 0;
  double MemGB = 0;
  int64_t TotalDiskGB = 0;
  double AvgCpu = 0;
  double AvgMem = 0;
  ServerStatsSignals Signals;
  std::map<std::string, std::vector<LabelCount>> Distribution;
  std::vector<int64_t> CpuBands;
  std::vector<int64_t> MemBands;
  std::vector<ScatterPoint> Scatter;
  double Cost = 0;
  double CostPrev = 0;
  double WasteCost = 0;
  std::string Currency;
  std::string SyncedAt;
  static void Describe(common::RecordBuilder<ServerStats>& b);
};
using ServerStatsResp = ApiResp<ServerStats>;

using InventoryFacetsResp = ApiResp<InventoryFacets>;

struct ResourceSummaryItem {
  std::string Category;
  int64_t Count = 0;
  int64_t ActiveCount = 0;
  int64_t CpuCores = 0;
  double MemGB = 0;
  int64_t StorageGB = 0;
  double Cost = 0;
  double CostPrev = 0;
  std::string Currency;
  static void Describe(common::RecordBuilder<ResourceSummaryItem>& b);
};

struct ResourceSummaryData {
  std::vector<ResourceSummaryItem> Summary;
  static void Describe(common::RecordBuilder<ResourceSummaryData>& b);
};
using ListResourceSummaryResp = ApiResp<ResourceSummaryData>;

struct ServerDetailReq {
  std::string Id;
  static void Describe(common::RecordBuilder<ServerDetailReq>& b);
};

}  // namespace nurv::base
