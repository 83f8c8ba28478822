// Manager: the registry of one account's Kubernetes clusters (k8s_cluster)
// and the allocated cost rows of each cluster and period (k8s_bill).
//
// Sync lists each cluster's nodes, asks its Prometheus what each workload
// took of each node, prices the nodes through the provider's cost function,
// runs the engine, adds rows for the cluster's other billed resources and
// replaces the period's rows of that cluster in one transaction. Without
// capacity data for the period it scales the nearest other period's split.
//
// Thread safety: holds no mutable state; calls for different accounts may
// run at once.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/db/orm/db.h"
#include "base/model/account.h"
#include "error/error.h"
#include "k8s/engine.h"
#include "k8s/prom.h"

namespace nurv::k8s {

// Rows per INSERT when a period is stored.
inline constexpr size_t kPersistBatch = 500;

BillMeta MetaFromAccount(const base::Account& account, std::string_view granularity, std::string_view timestamp);

// The candidate nearest in time to target (YYYY-MM-DD for "daily", else
// YYYY-MM); on equal distance the later one. Empty when none reads.
std::string NearestWindow(std::string_view granularity, std::string_view target,
                          const std::vector<std::string>& candidates);

class Manager {
 public:
  Manager(base::Db db, std::shared_ptr<k8s::Source> source, RBillCostFn cost_of, AllocationConfig cfg);

  Status RefreshClusterRegistry(const base::Account& account) const;
  // Totals over the clusters; a failed cluster's error (texts joined one per
  // line) comes with the totals of the others.
  struct SyncResult {
    AllocationStat Stat;
    std::optional<Error> Failure;
  };
  Result<SyncResult> Sync(const base::Account& account, std::string_view granularity,
                          std::string_view timestamp) const;

  // Steps of Sync, open for tests.
  std::optional<ClusterStats> CaptureStats(const Cluster& cluster, common::Time now) const;
  Result<AllocationStat> SyncCluster(const BillMeta& meta, const Cluster& cluster) const;
  Result<std::vector<K8sBill>> EstimateFromReference(const BillMeta& meta, const Cluster& cluster,
                                                     double node_cost_total) const;
  Result<std::vector<K8sBill>> ClaimResources(const BillMeta& meta, const Cluster& cluster) const;
  Status Persist(const BillMeta& meta, const Cluster& cluster, std::vector<K8sBill> rows) const;

 private:
  mutable base::Db db_;
  std::shared_ptr<k8s::Source> source_;
  RBillCostFn cost_of_;
  AllocationConfig cfg_;
};

}  // namespace nurv::k8s
