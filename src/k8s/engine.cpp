#include "k8s/engine.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "common/round.h"

namespace nurv::k8s {

K8sBill BillMeta::NewBill(const Cluster& cluster) const {
  K8sBill b;
  b.Base.UserId = UserId;
  b.Base.AccountId = AccountId;
  b.Base.AccountType = AccountType;
  b.Base.Version = Version;
  b.Base.Currency = Currency;
  b.Base.Granularity = Granularity;
  b.Base.Timestamp = Timestamp;
  b.ClusterId = cluster.Id;
  b.ClusterName = cluster.Name;
  return b;
}

double AllocationConfig::CpuRatio() const { return CpuCostRatio > 0 && CpuCostRatio < 1 ? CpuCostRatio : 0.5; }

void RBillAmount::Add(const RBillAmount& o) {
  Gross += o.Gross;
  Invoice += o.Invoice;
  Coupon += o.Coupon;
  Payment += o.Payment;
}

RBillAmount RBillAmount::Scale(double k) const { return {Gross * k, Invoice * k, Coupon * k, Payment * k}; }

bool AllocationStat::Reconciles(double tolerance) const {
  return std::fabs(NodeCostTotal - (AllocatedTotal + IdleTotal)) <= tolerance;
}

double Round6(double v) { return common::RoundFloat64(v, 6); }

void SetBillAmount(K8sBill& row, const RBillAmount& a) {
  row.Invoice = common::Decimal::FromDouble(Round6(a.Invoice));
  row.Gross = common::Decimal::FromDouble(Round6(a.Gross));
  row.Coupon = common::Decimal::FromDouble(Round6(a.Coupon));
  row.Payment = common::Decimal::FromDouble(Round6(a.Payment));
}

NodeAllocation SplitNode(const Node& node, const RBillAmount& cost, std::string_view currency,
                         const std::vector<WorkloadUsage>& usages, const AllocationConfig& cfg) {
  double r = cfg.CpuRatio();
  NodeAllocation out{node, cost, std::string(currency), {}, {}, {}, {}};
  double assigned = 0;
  for (const auto& u : usages) {
    WorkloadKey key{u.ClusterId, u.Namespace, u.WorkloadKind, u.Workload};
    double cpu = node.AllocatableCPU > 0 ? u.CpuWeight / node.AllocatableCPU : 0;
    double mem = node.AllocatableMem > 0 ? u.MemWeight / node.AllocatableMem : 0;
    double share = std::clamp(r * cpu + (1 - r) * mem, 0.0, 1.0);
    out.WorkloadWeight[key] += share;
    out.WorkloadCost[key].Add(cost.Scale(share));
    out.Labels[key] = u.Labels;
    assigned += share;
  }
  if (assigned > 1) {
    double k = 1 / assigned;
    for (auto& [key, c] : out.WorkloadCost) c = c.Scale(k);
    for (auto& [key, w] : out.WorkloadWeight) w *= k;
    assigned = 1;
  }
  out.Idle = cost.Scale(1 - assigned);
  return out;
}

Result<Allocation> Allocate(const BillMeta& meta, const Cluster& cluster, const std::vector<Node>& nodes,
                            const RBillCostFn& cost_of,
                            const std::map<std::string, std::vector<WorkloadUsage>>& usage_by_node,
                            const AllocationConfig& cfg) {
  Allocation out;
  AllocationStat& stat = out.Stat;
  struct Sum {
    RBillAmount Cost;
    double Weight = 0;
    std::optional<k8s::Labels> Labels;
    std::optional<std::vector<K8sDim>> Dims;
    std::string NodeInstance;
  };
  std::map<WorkloadKey, Sum> sums;
  RBillAmount idle;
  std::optional<std::vector<K8sDim>> idle_dims;
  std::string currency = meta.Currency;
  static const std::vector<WorkloadUsage> kNone;

  for (const auto& node : nodes) {
    auto own = cost_of(node.InstanceId, meta.Granularity, meta.Timestamp);
    if (!own) return Fail(own.error());
    if (!own->Found) {
      ++stat.NodesWithoutBill;
      continue;
    }
    RBillAmount node_cost = own->Amount;
    std::string node_currency = own->Currency;
    for (const auto& id : node.ExtraResourceIds) {
      auto extra = cost_of(id, meta.Granularity, meta.Timestamp);
      if (!extra) return Fail(extra.error());
      if (!extra->Found) continue;
      node_cost.Add(extra->Amount);
      if (node_currency.empty()) node_currency = extra->Currency;
    }
    ++stat.NodesAllocated;
    stat.NodeCostTotal += node_cost.Payment;
    auto it = usage_by_node.find(node.Name);
    auto split = SplitNode(node, node_cost, node_currency, it == usage_by_node.end() ? kNone : it->second, cfg);
    if (!node_currency.empty()) currency = node_currency;
    for (const auto& [key, c] : split.WorkloadCost) {
      Sum& s = sums[key];
      s.Cost.Add(c);
      s.Weight += split.WorkloadWeight[key];
      auto l = split.Labels.find(key);
      if (!s.Labels && l != split.Labels.end() && !l->second.empty()) s.Labels = l->second;
      if (!s.Dims && !own->Dims.empty()) s.Dims = own->Dims;
      s.NodeInstance = node.InstanceId;
    }
    if (!idle_dims && !own->Dims.empty()) idle_dims = own->Dims;
    idle.Add(split.Idle);
  }

  out.Rows.reserve(sums.size() + 1);
  for (auto& [key, s] : sums) {
    K8sBill row = meta.NewBill(cluster);
    row.Base.Category = std::string(kCategoryWorkload);
    row.Product = "ecs";
    row.Namespace = key.Namespace;
    row.WorkloadKind = key.WorkloadKind;
    row.Workload = key.Workload;
    row.NodeInstanceId = s.NodeInstance;
    if (s.Labels) row.Labels = std::move(*s.Labels);
    if (s.Dims) row.Dims = std::move(*s.Dims);
    row.Weight = stat.NodesAllocated > 0 ? s.Weight / static_cast<double>(stat.NodesAllocated) : 0;
    SetBillAmount(row, s.Cost);
    row.Base.Currency = currency;
    stat.AllocatedTotal += s.Cost.Payment;
    out.Rows.push_back(std::move(row));
  }
  if (idle.Payment > 0) {
    K8sBill row = meta.NewBill(cluster);
    row.Base.Category = std::string(kCategoryIdle);
    row.Product = "ecs";
    row.Namespace = std::string(kIdle);
    row.Workload = std::string(kIdle);
    row.IsIdle = true;
    if (idle_dims) row.Dims = std::move(*idle_dims);
    SetBillAmount(row, idle);
    row.Base.Currency = currency;
    stat.IdleTotal = idle.Payment;
    out.Rows.push_back(std::move(row));
  }
  return out;
}

}  // namespace nurv::k8s
