// The split of one cluster's node costs over its workloads for one period.
//
// A node's cost (its own bill plus its extra resources, priced by the
// provider's cost function) goes to each workload by the share of the node's
// allocatable CPU and memory the workload took; what no workload took is the
// cluster's idle cost. A pure computation: it reads and writes no database.
//
// Thread safety: runs touch only their arguments; the cost function is
// called from the calling thread, one call at a time.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "error/error.h"
#include "k8s/records.h"

namespace nurv::k8s {

// The fixed part of every row of a run.
struct BillMeta {
  std::string UserId;
  std::string AccountId;
  std::string AccountType;
  std::string Version;
  std::string Currency;
  std::string Granularity;
  std::string Timestamp;

  // A row of this run for the cluster; the caller sets the rest.
  K8sBill NewBill(const Cluster& cluster) const;
};

struct AllocationConfig {
  double CpuCostRatio = 0.5;
  // CpuCostRatio when strictly between 0 and 1, else 0.5.
  double CpuRatio() const;
};

struct RBillAmount {
  double Gross = 0;
  double Invoice = 0;
  double Coupon = 0;
  double Payment = 0;
  void Add(const RBillAmount& o);
  RBillAmount Scale(double k) const;
};

// What the cost function found for a resource in a period.
struct CostAnswer {
  RBillAmount Amount;
  std::string Currency;
  std::string Product;
  std::vector<K8sDim> Dims;
  bool Found = false;
};
using RBillCostFn =
    std::function<Result<CostAnswer>(std::string_view resource_id, std::string_view granularity,
                                     std::string_view timestamp)>;

struct AllocationStat {
  int64_t NodesAllocated = 0;
  int64_t NodesWithoutBill = 0;
  double NodeCostTotal = 0;
  double AllocatedTotal = 0;
  double IdleTotal = 0;
  bool Estimated = false;
  bool Reconciles(double tolerance) const;
};

struct WorkloadKey {
  std::string ClusterId;
  std::string Namespace;
  std::string WorkloadKind;
  std::string Workload;
  auto operator<=>(const WorkloadKey&) const = default;
};

// The split of one node.
struct NodeAllocation {
  k8s::Node Node;
  RBillAmount Cost;
  std::string Currency;
  std::map<WorkloadKey, RBillAmount> WorkloadCost;
  std::map<WorkloadKey, double> WorkloadWeight;
  std::map<WorkloadKey, k8s::Labels> Labels;
  RBillAmount Idle;
};

NodeAllocation SplitNode(const Node& node, const RBillAmount& cost, std::string_view currency,
                         const std::vector<WorkloadUsage>& usages, const AllocationConfig& cfg);

struct Allocation {
  std::vector<K8sBill> Rows;
  AllocationStat Stat;
};

// Workload rows, then the idle row (when the idle payment is above 0). The
// only failure is one of the cost function, which ends the run.
Result<Allocation> Allocate(const BillMeta& meta, const Cluster& cluster, const std::vector<Node>& nodes,
                            const RBillCostFn& cost_of,
                            const std::map<std::string, std::vector<WorkloadUsage>>& usage_by_node,
                            const AllocationConfig& cfg);

// Writes the amounts, each rounded to 6 places, into the row.
void SetBillAmount(K8sBill& row, const RBillAmount& a);
double Round6(double v);

}  // namespace nurv::k8s
