// The detail routes: one inventory row of the caller with its cost in the
// current month, and for a server the split into compute, disk and network.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/core/api_resp.h"
#include "base/db/inventory_api.h"
#include "base/db/inventory_record.h"
#include "common/record.h"
#include "error/error.h"

namespace nurv::base {
struct Account;
class Provider;
struct ChargeItem;
struct ReqMeta;
}  // namespace nurv::base
namespace nurv::api::util {
class Call;
}

namespace nurv::api::resource {

struct Handler;
struct paymentConv;

struct TrendMetricIdsRec {
  std::string Cpu, Mem, Iops, Net, Storage;
  static void Describe(common::RecordBuilder<TrendMetricIdsRec>& b);
};

struct InventoryDiskDetail {
  std::string DiskId, Name;
  int64_t SizeGB = 0;
  std::string Category;
  bool IsSystem = false;
  std::string Device;
  int64_t Iops = 0;
  std::string SerialNumber, Status, ChargeType;
  base::ComponentCost Cost;
  static void Describe(common::RecordBuilder<InventoryDiskDetail>& b);
};

struct InventoryEipDetail {
  std::string AllocationId, IpAddress;
  int64_t BandwidthMbps = 0;
  std::string ChargeType, Status;
  base::ComponentCost Cost;
  static void Describe(common::RecordBuilder<InventoryEipDetail>& b);
};

// Keys every detail answer opens with.
struct DetailHead {
  std::string AccountId, Provider;
  static void Describe(common::RecordBuilder<DetailHead>& b);
};

struct ServerDetail {
  DetailHead Head;
  std::string Nrn, Currency;
  std::optional<base::ServerMetricsSnapshot> Metrics;
  std::optional<TrendMetricIdsRec> TrendMetricIds;
  std::string PublicIp, NetChargeType;
  bool HasEip = false;
  base::ComponentCost ComputeCost, DiskCost, NetCost, TotalCost;
  std::vector<InventoryDiskDetail> Disks;
  std::vector<InventoryEipDetail> Eips;
  static void Describe(common::RecordBuilder<ServerDetail>& b);
};

struct DatabaseDetail {
  DetailHead Head;
  std::string Nrn, Currency;
  std::optional<base::ServerMetricsSnapshot> Metrics;
  std::optional<TrendMetricIdsRec> TrendMetricIds;
  base::ComponentCost Cost;
  static void Describe(common::RecordBuilder<DatabaseDetail>& b);
};

struct DiskDetail {
  DetailHead Head;
  std::string Currency;
  base::ComponentCost Cost;
  static void Describe(common::RecordBuilder<DiskDetail>& b);
};

// Elastic IP, bucket, NAT gateway and load balancer: cost, stored metrics
// and the trend charts.
template <class Snapshot, bool kBackends>
struct ChartDetail {
  DetailHead Head;
  std::string Currency;
  base::ComponentCost Cost;
  std::optional<Snapshot> Metrics;
  int64_t BackendTotal = -1, BackendAvailable = -1;
  std::optional<std::vector<base::LbTrendMetric>> TrendMetrics;
  static void Describe(common::RecordBuilder<ChartDetail>& b) {
    NURV_EMBED(b, Head);
    NURV_FIELD(b, Currency, "currency");
    NURV_FIELD(b, Cost, "cost");
    NURV_FIELD(b, Metrics, "metrics");
    if constexpr (kBackends) {
      NURV_FIELD(b, BackendTotal, "backendTotal");
      NURV_FIELD(b, BackendAvailable, "backendAvailable");
    }
    NURV_FIELD(b, TrendMetrics, "trendMetrics");
  }
};
using EipDetail = ChartDetail<base::EipMetricsSnapshot, false>;
using OssDetail = ChartDetail<base::OssMetricsSnapshot, false>;
using NatDetail = ChartDetail<base::NatMetricsSnapshot, false>;
using LbDetail = ChartDetail<base::LbMetricsSnapshot, true>;

using ServerDetailResp = base::ApiResp<ServerDetail>;
using DatabaseDetailResp = base::ApiResp<DatabaseDetail>;
using DiskDetailResp = base::ApiResp<DiskDetail>;
using EipDetailResp = base::ApiResp<EipDetail>;
using OssDetailResp = base::ApiResp<OssDetail>;
using NatDetailResp = base::ApiResp<NatDetail>;
using LbDetailResp = base::ApiResp<LbDetail>;

using DetailReq = base::ServerDetailReq;
Status getServerDetail(const Handler& h, util::Call& c, const DetailReq& req, ServerDetailResp& resp);
Status getDatabaseDetail(const Handler& h, util::Call& c, const DetailReq& req, DatabaseDetailResp& resp);
Status getDiskDetail(const Handler& h, util::Call& c, const DetailReq& req, DiskDetailResp& resp);
Status getEipDetail(const Handler& h, util::Call& c, const DetailReq& req, EipDetailResp& resp);
Status getOssDetail(const Handler& h, util::Call& c, const DetailReq& req, OssDetailResp& resp);
Status getNatDetail(const Handler& h, util::Call& c, const DetailReq& req, NatDetailResp& resp);
Status getLbDetail(const Handler& h, util::Call& c, const DetailReq& req, LbDetailResp& resp);

// A charge item is network traffic or bandwidth.
bool isNetworkChargeItem(std::string_view code, std::string_view name);
// Empty when the service code or the resource id is empty.
std::string buildResourceNrn(const base::Account& account, std::string_view owner_id, std::string_view service_code,
                             std::string_view region_code, std::string_view resource_id);
base::ResourceChargeItem toResourceChargeItem(const base::ChargeItem& item);
base::ComponentCost resourceComponentCost(const base::ReqMeta& meta, const base::Account& account,
                                          base::Provider& provider, std::string_view nrn, const paymentConv& pc);
// (compute, network).
std::pair<base::ComponentCost, base::ComponentCost> instanceCostSplit(const base::ReqMeta& meta,
                                                                      const base::Account& account,
                                                                      base::Provider& provider, std::string_view nrn,
                                                                      const paymentConv& pc);

}  // namespace nurv::api::resource
