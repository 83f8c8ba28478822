// Resource inventory helpers: the health-flag rules over the metric
// snapshots (a metric counts when it was read and is Available), and the
// fixed tables of provider metric names and AWS bill service codes.
//
// The flag functions are pure; the tables are built once and only read, so
// everything here may be used from any thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/contract/usage_util.h"
#include "base/db/inventory_api.h"
#include "base/db/inventory_record.h"

namespace nurv::rbill {

using base::AccountBucket;
using base::EipMetricsSnapshot;
using base::LbMetricsSnapshot;
using base::NatMetricsSnapshot;
using base::OssMetricsSnapshot;
using base::ServerMetricsSnapshot;
using base::UsageUtil;

// Flags set by the resource sync itself.
inline constexpr std::string_view kFlagOrphanDisk = "orphanDisk";
inline constexpr std::string_view kFlagIdleEip = "idleEip";

// Flags in the order the rules produce them.
std::vector<std::string> ComputeServerFlags(bool active, int64_t cpu_cores, double mem_gb,
                                            const ServerMetricsSnapshot* snap);
std::vector<std::string> ComputeDatabaseFlags(bool active, int64_t cpu_cores, double mem_gb,
                                              const ServerMetricsSnapshot* snap);
std::vector<std::string> ComputeLbFlags(bool active, int64_t backend_total, int64_t backends_available,
                                        const LbMetricsSnapshot* snap);
std::vector<std::string> ComputeEipBandwidthFlags(std::string_view charge_type, const EipMetricsSnapshot* snap);
std::vector<std::string> ComputeNatFlags(int64_t bound_addresses, const NatMetricsSnapshot* snap);
std::vector<std::string> ComputeBucketFlags(const AccountBucket& bucket, const OssMetricsSnapshot* snap);

// The AWS bill service code of an inventory kind; empty for other kinds.
std::string_view AwsBillServiceCode(std::string_view type);

// Monitoring metrics per provider, each "namespace::metric"; empty: none.
struct DbMetricNames {
  std::string Cpu, Mem, Disk, Iops, Conn;
};
struct LbMetricNames {
  std::string ActiveConn, Qps, InBits, OutBits, HealthyHost, Lcu;
};
struct NatMetricNames {
  std::string Throughput, PortAllocErr, ConnActive, ConnWaterPct, NewConn, NewConnWaterPct, SessionDrop;
};
// Null when the provider (or its load-balancer kind) has none.
const DbMetricNames* DbMetricNamesOf(std::string_view provider);
const LbMetricNames* LbMetricNamesOf(std::string_view provider, std::string_view lb_kind);
const NatMetricNames* NatMetricNamesOf(std::string_view provider);

}  // namespace nurv::rbill
