#include "k8s/manager.h"

#include <chrono>
#include <cstdlib>
#include <unordered_map>

#include "common/zoned_time.h"
#include "k8s/reader.h"
#include "k8s/topology.h"

namespace nurv::k8s {

using base::Query;
using base::Sql;

namespace {

Error Wrap(std::string prefix, const Error& cause) {
  return Error::Plain(prefix + ": " + cause.Text(), std::make_shared<const Error>(cause));
}

// Seconds since the epoch of a day or month text, or nullopt.
std::optional<int64_t> WindowTime(std::string_view granularity, std::string_view text) {
  auto layout = granularity == "daily" ? common::TimeLayout::kDay : common::TimeLayout::kMonth;
  auto t = common::TryParseTimeLayout(layout, text);
  if (!t) return std::nullopt;
  return t->time.UnixSec();
}

bool IsCost(const K8sBill& r) { return r.Base.Category == kCategoryWorkload || r.Base.Category == kCategoryIdle; }

}  // namespace

BillMeta MetaFromAccount(const base::Account& account, std::string_view granularity, std::string_view timestamp) {
  return {account.UserId,  account.Id, account.Type, account.Version, account.Currency, std::string(granularity),
          std::string(timestamp)};
}

std::string NearestWindow(std::string_view granularity, std::string_view target,
                          const std::vector<std::string>& candidates) {
  auto t = WindowTime(granularity, target);
  if (!t) return "";
  std::string best;
  int64_t best_dist = 0, best_time = 0;
  for (const auto& c : candidates) {
    auto ct = WindowTime(granularity, c);
    if (!ct) continue;
    int64_t dist = std::llabs(*ct - *t);
    if (best.empty() || dist < best_dist || (dist == best_dist && *ct > best_time)) {
      best = c;
      best_dist = dist;
      best_time = *ct;
    }
  }
  return best;
}

Manager::Manager(base::Db db, std::shared_ptr<k8s::Source> source, RBillCostFn cost_of, AllocationConfig cfg)
    : db_(std::move(db)), source_(std::move(source)), cost_of_(std::move(cost_of)), cfg_(cfg) {}

std::optional<ClusterStats> Manager::CaptureStats(const Cluster& cluster, common::Time now) const {
  auto q = source_->PromQuerier(cluster);
  if (!q || !*q) return std::nullopt;
  TopologyReader topo(*q, Reader(&db_), "", "", cluster.Id);
  auto eff = topo.ClusterEfficiency();
  if (!eff) return std::nullopt;
  ClusterStats stats;
  stats.Efficiency = *eff;
  stats.CapturedAt = now;
  if (auto util = topo.ClusterUtilization(24)) {
    stats.CpuUtil = std::move(util->CpuUtil);
    stats.MemUtil = std::move(util->MemUtil);
  }
  return stats;
}

Status Manager::RefreshClusterRegistry(const base::Account& account) const {
  auto clusters = source_->ListClusters();
  if (!clusters) return Fail(Wrap("list clusters", clusters.error()));
  common::Time now = std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now());
  std::vector<std::string> live;
  for (const auto& c : *clusters) {
    live.push_back(c.Id);
    K8sCluster row;
    row.UserId = account.UserId;
    row.AccountId = account.Id;
    row.AccountType = account.Type;
    row.ClusterId = c.Id;
    row.ClusterName = c.Name;
    row.Region = c.Region;
    row.Version = c.Version;
    row.ClusterType = c.ClusterType;
    row.CreatedAt = c.CreatedAt;
    row.Active = true;
    row.LastSyncedAt = now;
    row.Stats = CaptureStats(c, now);
    row.GenId();
    base::OnConflict on{{"id"},
                        {"cluster_name", "region", "version", "cluster_type", "created_at", "active", "last_synced_at",
                         "stats", "updated_at"},
                        {}};
    if (auto r = db_.UpsertOn(row, on); !r) return Fail(Wrap("upsert cluster " + c.Id, r.error()));
  }
  Query orphans;
  orphans.Where(Sql("account_id = ? AND user_id = ?", account.Id, account.UserId));
  if (!live.empty()) orphans.Where(Sql("NOT (cluster_id = ANY(?))", live));
  if (auto r = db_.UpdateColumn<K8sCluster>(orphans, "active", false); !r) {
    return Fail(Wrap("deactivate orphan clusters", r.error()));
  }
  return Ok();
}

Result<Manager::SyncResult> Manager::Sync(const base::Account& account, std::string_view granularity,
                                          std::string_view timestamp) const {
  auto clusters = source_->ListClusters();
  if (!clusters) return Fail(Wrap("list clusters", clusters.error()));
  BillMeta meta = MetaFromAccount(account, granularity, timestamp);
  SyncResult out;
  std::string failures;
  for (const auto& c : *clusters) {
    auto st = SyncCluster(meta, c);
    if (!st) {
      if (!failures.empty()) failures += "\n";
      failures += Wrap("sync cluster " + c.Id, st.error()).Text();
      continue;
    }
    out.Stat.NodesAllocated += st->NodesAllocated;
    out.Stat.NodesWithoutBill += st->NodesWithoutBill;
    out.Stat.NodeCostTotal += st->NodeCostTotal;
    out.Stat.AllocatedTotal += st->AllocatedTotal;
    out.Stat.IdleTotal += st->IdleTotal;
    out.Stat.Estimated = out.Stat.Estimated || st->Estimated;
  }
  if (!failures.empty()) out.Failure = Error::Plain(failures);
  return out;
}

Result<AllocationStat> Manager::SyncCluster(const BillMeta& meta, const Cluster& cluster) const {
  auto nodes = source_->ListNodes(cluster);
  if (!nodes) return Fail(Wrap("list nodes", nodes.error()));
  auto q = source_->PromQuerier(cluster);
  if (!q) return Fail(Wrap("prom querier", q.error()));
  if (!*q) return Fail(Wrap("prom querier", Error::Plain("no Prometheus for the cluster")));
  auto capacity = (*q)->NodeAllocatable(cluster, meta.Granularity, meta.Timestamp);
  if (!capacity) return Fail(Wrap("node allocatable", capacity.error()));
  bool prom_available = false;
  for (auto& n : *nodes) {
    auto it = capacity->find(n.Name);
    if (it != capacity->end() && (it->second.CPU > 0 || it->second.Mem > 0)) {
      n.AllocatableCPU = it->second.CPU;
      n.AllocatableMem = it->second.Mem;
      prom_available = true;
    }
  }
  auto usage = (*q)->WorkloadUsage(cluster, meta.Granularity, meta.Timestamp);
  if (!usage) return Fail(Wrap("workload usage", usage.error()));
  std::map<std::string, std::vector<WorkloadUsage>> by_node;
  for (auto& u : *usage) by_node[u.NodeName].push_back(std::move(u));

  auto alloc = Allocate(meta, cluster, *nodes, cost_of_, by_node, cfg_);
  if (!alloc) return Fail(alloc.error());
  std::vector<K8sBill> rows = std::move(alloc->Rows);
  AllocationStat stat = alloc->Stat;
  if (!prom_available && stat.NodeCostTotal > 0) {
    auto est = EstimateFromReference(meta, cluster, stat.NodeCostTotal);
    if (!est) return Fail(est.error());
    if (!est->empty()) {
      rows = std::move(*est);
      stat.AllocatedTotal = 0;
      stat.IdleTotal = 0;
      for (const auto& r : rows) (r.IsIdle ? stat.IdleTotal : stat.AllocatedTotal) += r.Payment.ToDouble();
      stat.Estimated = true;
    }
  }
  auto claimed = ClaimResources(meta, cluster);
  if (!claimed) return Fail(claimed.error());
  for (auto& r : *claimed) rows.push_back(std::move(r));
  if (auto st = Persist(meta, cluster, std::move(rows)); !st) return Fail(st.error());
  return stat;
}

Result<std::vector<K8sBill>> Manager::EstimateFromReference(const BillMeta& meta, const Cluster& cluster,
                                                            double node_cost_total) const {
  auto periods = db_.Exec(
      "SELECT DISTINCT \"timestamp\" FROM k8s_bill WHERE account_id = ? AND granularity = ? AND cluster_id = ? "
      "AND \"timestamp\" <> ? AND NOT estimated AND category IN ('workload', 'idle')",
      meta.AccountId, meta.Granularity, cluster.Id, meta.Timestamp);
  if (!periods) return Fail(periods.error());
  std::vector<std::string> candidates;
  for (size_t i = 0; i < periods->size(); ++i) candidates.emplace_back(periods->Text(i, 0));
  std::string ref = NearestWindow(meta.Granularity, meta.Timestamp, candidates);
  if (ref.empty()) return std::vector<K8sBill>{};
  auto refs = db_.Find<K8sBill>(Query()
                                    .Where(Sql("account_id = ? AND granularity = ? AND cluster_id = ? AND "
                                               "\"timestamp\" = ? AND category IN ('workload', 'idle')",
                                               meta.AccountId, meta.Granularity, cluster.Id, ref))
                                    .Order(Sql("id")));
  if (!refs) return Fail(refs.error());
  double sum = 0;
  for (const auto& r : *refs) sum += r.Payment.ToDouble();
  if (sum <= 0) return std::vector<K8sBill>{};
  double ratio = node_cost_total / sum;
  std::vector<K8sBill> out;
  out.reserve(refs->size());
  for (const auto& r : *refs) {
    if (!IsCost(r)) continue;
    K8sBill b = meta.NewBill(cluster);
    b.Base.Category = r.Base.Category;
    b.Product = r.Product;
    b.Namespace = r.Namespace;
    b.WorkloadKind = r.WorkloadKind;
    b.Workload = r.Workload;
    b.NodeInstanceId = r.NodeInstanceId;
    b.Labels = r.Labels;
    b.Dims = r.Dims;
    b.IsIdle = r.IsIdle;
    b.Weight = r.Weight;
    b.Estimated = true;
    SetBillAmount(b, {r.Gross.ToDouble() * ratio, r.Invoice.ToDouble() * ratio, r.Coupon.ToDouble() * ratio,
                      r.Payment.ToDouble() * ratio});
    b.Base.Currency = meta.Currency;
    out.push_back(std::move(b));
  }
  return out;
}

Result<std::vector<K8sBill>> Manager::ClaimResources(const BillMeta& meta, const Cluster& cluster) const {
  auto resources = source_->ListResources(cluster);
  if (!resources) return Fail(Wrap("list resources", resources.error()));
  std::vector<K8sBill> out;
  for (const auto& res : *resources) {
    auto cost = cost_of_(res.ResourceId, meta.Granularity, meta.Timestamp);
    if (!cost) return Fail(cost.error());
    K8sBill b = meta.NewBill(cluster);
    b.Base.Category = std::string(kCategoryResource);
    b.Product = cost->Product.empty() ? res.Product : cost->Product;
    b.ResourceId = res.ResourceId;
    b.Workload = res.Name;
    b.Namespace = res.Namespace.empty() ? std::string(kShared) : res.Namespace;
    b.Labels = res.Labels;
    b.Dims = cost->Dims;
    SetBillAmount(b, cost->Amount);
    if (!cost->Currency.empty()) b.Base.Currency = cost->Currency;
    out.push_back(std::move(b));
  }
  return out;
}

Status Manager::Persist(const BillMeta& meta, const Cluster& cluster, std::vector<K8sBill> rows) const {
  // Rows with one id (a resource listed twice) become one row with the
  // summed amounts: a batch may not write one key twice.
  std::vector<K8sBill> merged;
  merged.reserve(rows.size());
  std::unordered_map<std::string, size_t> at;
  for (auto& r : rows) {
    r.GenId();
    auto [it, fresh] = at.emplace(r.Base.Id, merged.size());
    if (fresh) {
      merged.push_back(std::move(r));
      continue;
    }
    K8sBill& m = merged[it->second];
    m.Invoice += r.Invoice;
    m.Gross += r.Gross;
    m.Coupon += r.Coupon;
    m.Payment += r.Payment;
  }
  return db_.Transaction([&](base::Tx& tx) -> Status {
    auto gone = tx.Delete<K8sBill>(Query().Where(Sql("account_id = ? AND granularity = ? AND \"timestamp\" = ? "
                                                     "AND cluster_id = ?",
                                                     meta.AccountId, meta.Granularity, meta.Timestamp, cluster.Id)));
    if (!gone) return Fail(gone.error());
    if (merged.empty()) return Ok();
    return tx.Upsert(merged, kPersistBatch);
  });
}

}  // namespace nurv::k8s
