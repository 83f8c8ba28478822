// Kubernetes cost records: the allocated cost rows (k8s_bill) and the
// cluster registry (k8s_cluster) of a provider database, and the records
// that describe a cluster, its nodes, its billed resources and the answers
// of its Prometheus.
//
// Thread safety: plain values.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/model/bill_base.h"
#include "base/model/budget.h"
#include "common/decimal.h"
#include "common/record.h"

namespace nurv::k8s {

using Labels = std::map<std::string, std::string>;

inline constexpr std::string_view kIdle = "__idle__";
inline constexpr std::string_view kShared = "__shared__";
inline constexpr std::string_view kCategoryWorkload = "workload";
inline constexpr std::string_view kCategoryIdle = "idle";
inline constexpr std::string_view kCategoryResource = "resource";

// One dimension of the resource bill behind a row.
struct K8sDim {
  std::string Key;
  std::string Code;
  std::string Name;
  static void Describe(common::RecordBuilder<K8sDim>& b);
  bool operator==(const K8sDim&) const = default;
};

// One allocated cost row: a workload's part of its nodes, a cluster's idle
// cost, or a billed resource of the cluster. Base.Category is the row's
// category ("workload", "idle" or "resource").
struct K8sBill {
  base::ModelBase Model;
  base::BillBase Base;
  std::string ClusterId;
  std::string ClusterName;
  std::string Namespace;
  std::string WorkloadKind;
  std::string Workload;
  k8s::Labels Labels;
  std::vector<K8sDim> Dims;
  std::string Product;
  std::string ResourceId;
  std::string NodeInstanceId;
  bool IsIdle = false;
  bool Estimated = false;
  double Weight = 0;
  common::Decimal Invoice;
  common::Decimal Gross;
  common::Decimal Coupon;
  common::Decimal Payment;
  static void Describe(common::RecordBuilder<K8sBill>& b);
  static constexpr std::string_view TableName() { return "k8s_bill"; }

  // MD5 of user, account, granularity, timestamp, cluster, namespace,
  // workload kind, workload, product and resource joined with ":".
  void GenId();
};

struct MetricPoint {
  int64_t T = 0;  // Unix seconds
  double V = 0;
  static void Describe(common::RecordBuilder<MetricPoint>& b);
  bool operator==(const MetricPoint&) const = default;
};

// Capacity, requests and usage of a whole cluster: cores and bytes.
struct ClusterEfficiency {
  int64_t Nodes = 0;
  double CpuCapacity = 0;
  double CpuAllocatable = 0;
  double CpuRequest = 0;
  double CpuUsage = 0;
  double MemCapacity = 0;
  double MemAllocatable = 0;
  double MemRequest = 0;
  double MemUsage = 0;
  static void Describe(common::RecordBuilder<ClusterEfficiency>& b);
};

// What the registry keeps of a cluster: its efficiency figures and recent
// utilisation.
struct ClusterStats {
  ClusterEfficiency Efficiency;
  std::vector<MetricPoint> CpuUtil;
  std::vector<MetricPoint> MemUtil;
  common::Time CapturedAt{};
  static void Describe(common::RecordBuilder<ClusterStats>& b);
};

// A registry row. CreatedAt is the cloud's creation text of the cluster.
struct K8sCluster {
  std::string Id;
  std::string UserId;
  std::string AccountId;
  std::string AccountType;
  std::string ClusterId;
  std::string ClusterName;
  std::string Region;
  bool Active = false;
  std::optional<common::Time> LastSyncedAt;
  std::string Version;
  std::string ClusterType;
  std::string CreatedAt;
  std::optional<ClusterStats> Stats;
  common::Time UpdatedAt{};
  static void Describe(common::RecordBuilder<K8sCluster>& b);
  static constexpr std::string_view TableName() { return "k8s_cluster"; }

  // MD5 of user, account and cluster id joined with ":".
  void GenId();
};

// What the provider's source reports.
struct Cluster {
  std::string Id;
  std::string Name;
  std::string Region;
  std::string Version;
  std::string ClusterType;
  std::string CreatedAt;
  int64_t Size = 0;
};

struct Node {
  std::string Name;
  std::string InstanceId;
  std::string ClusterId;
  double AllocatableCPU = 0;
  double AllocatableMem = 0;
  std::vector<std::string> ExtraResourceIds;
};

// A billed resource of a cluster that is not a node.
struct ClusterResource {
  std::string Product;
  std::string Name;
  std::string ResourceId;
  std::string Namespace;  // empty: serves the whole cluster
  k8s::Labels Labels;
};

struct NodeCapacity {
  double CPU = 0;
  double Mem = 0;
};

struct MetricSample {
  k8s::Labels Labels;
  double Value = 0;
};

struct MetricSeries {
  k8s::Labels Labels;
  std::vector<MetricPoint> Points;
};

// The CPU and memory one workload took on one node over a period, in the
// units of the node's allocatable figures.
struct WorkloadUsage {
  std::string NodeName;
  std::string ClusterId;
  std::string Namespace;
  std::string WorkloadKind;
  std::string Workload;
  k8s::Labels Labels;
  double CpuWeight = 0;
  double MemWeight = 0;
};

}  // namespace nurv::k8s
