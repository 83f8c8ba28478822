#include "k8s/manager.h"

#include <gtest/gtest.h>

#include "k8s/fake_prom_test_util.h"
#include "testing/test_db.h"

namespace nurv::k8s {
namespace {

using testing::FakeProm;

class FakeSource : public Source {
 public:
  std::vector<Cluster> clusters;
  std::map<std::string, std::vector<Node>> nodes;
  std::map<std::string, std::vector<ClusterResource>> resources;
  std::map<std::string, std::shared_ptr<FakeProm>> proms;  // absent: unreachable

  Result<std::vector<Cluster>> ListClusters() override { return clusters; }
  Result<std::vector<Node>> ListNodes(const Cluster& c) override { return nodes[c.Id]; }
  Result<std::vector<ClusterResource>> ListResources(const Cluster& c) override { return resources[c.Id]; }
  Result<std::shared_ptr<k8s::PromQuerier>> PromQuerier(const Cluster& c) override {
    auto it = proms.find(c.Id);
    if (it == proms.end()) return Fail(Error::Plain("dial tcp: connection refused"));
    return std::shared_ptr<k8s::PromQuerier>(it->second);
  }
};

RBillCostFn Prices(std::map<std::string, double> payments) {
  return [payments](std::string_view id, std::string_view, std::string_view) -> Result<CostAnswer> {
    CostAnswer a;
    auto it = payments.find(std::string(id));
    if (it == payments.end()) return a;
    a.Found = true;
    a.Amount = {it->second, it->second, 0, it->second};
    a.Currency = "CNY";
    return a;
  };
}

base::Account Acc() {
  base::Account a;
  a.Id = "acc1";
  a.UserId = "u1";
  a.Type = "AlibabaCloud";
  a.Currency = "CNY";
  return a;
}

class K8sManager : public ::testing::Test {
 protected:
  void SetUp() override {
    auto db = base::Db::Open(tdb_.dsn());
    ASSERT_TRUE(db) << db.error().Text();
    db_ = *db;
    ASSERT_TRUE((db_.Migrate<K8sBill, K8sCluster>()));
    src_ = std::make_shared<FakeSource>();
    src_->clusters = {{"c1", "one", "cn", "1.30", "managed", "not a time", 3}, {"c2", "two", "cn", "1.31", "managed", "2024-01-01", 1}};
    src_->nodes["c2"] = {{"n1", "i-1", "c2", 0, 0, {}}};
    src_->resources["c2"] = {{"slb", "lb-web", "lb-1", "", {}}, {"eip", "ip", "eip-1", "web", {{"app", "web"}}},
                             {"slb", "lb-web", "lb-1", "", {}}};
    auto prom = std::make_shared<FakeProm>();
    prom->capacity = {{"n1", {10, 100}}};
    prom->usage = {{"n1", "c2", "default", "Deployment", "web", {}, 5, 50}};
    prom->samples["count(kube_node_info)"] = {{{}, 1}};
    src_->proms["c2"] = prom;
  }
  Manager Make() { return Manager(db_, src_, Prices({{"i-1", 100}, {"lb-1", 3}}), AllocationConfig{0.5}); }
  std::vector<K8sBill> Stored(std::string ts) {
    auto rows = db_.Find<K8sBill>(base::Query().Where(base::Sql("\"timestamp\" = ?", ts)).Order(base::Sql("payment DESC, id")));
    EXPECT_TRUE(rows);
    return rows ? *rows : std::vector<K8sBill>{};
  }

  nurv::testing::TestDatabase tdb_;
  base::Db db_;
  std::shared_ptr<FakeSource> src_;
};

TEST(K8sWindows, Nearest) {
  EXPECT_EQ(NearestWindow("daily", "2024-08-05", {"2024-08-03", "2024-08-07"}), "2024-08-07");
  EXPECT_EQ(NearestWindow("daily", "2024-08-05", {"2024-08-07", "2024-08-03"}), "2024-08-07");
  EXPECT_EQ(NearestWindow("daily", "2024-08-05", {"bad", "2024-07-01"}), "2024-07-01");
  EXPECT_EQ(NearestWindow("monthly", "2024-08", {"2024-06", "2024-09"}), "2024-09");
  EXPECT_EQ(NearestWindow("daily", "nope", {"2024-08-03"}), "");
  EXPECT_EQ(NearestWindow("daily", "2024-08-05", {}), "");
}

TEST_F(K8sManager, RegistryRefreshAndOrphans) {
  auto m = Make();
  ASSERT_TRUE(m.RefreshClusterRegistry(Acc()));
  auto rows = db_.Find<K8sCluster>(base::Query().Order(base::Sql("cluster_id")));
  ASSERT_TRUE(rows);
  ASSERT_EQ(rows->size(), 2u);
  EXPECT_FALSE((*rows)[0].Stats);  // unreachable Prometheus
  EXPECT_EQ((*rows)[0].CreatedAt, "not a time");
  ASSERT_TRUE((*rows)[1].Stats);
  EXPECT_EQ((*rows)[1].Stats->Efficiency.Nodes, 1);
  EXPECT_TRUE((*rows)[1].Active);

  src_->clusters.clear();
  ASSERT_TRUE(m.RefreshClusterRegistry(Acc()));
  rows = db_.Find<K8sCluster>(base::Query().Where(base::Sql("active")));
  ASSERT_TRUE(rows);
  EXPECT_TRUE(rows->empty());
  auto none = m.Sync(Acc(), "daily", "2024-08-05");
  ASSERT_TRUE(none);
  EXPECT_FALSE(none->Failure);
  EXPECT_EQ(none->Stat.NodesAllocated, 0);
}

TEST_F(K8sManager, SyncStoresRowsAndIsolatesFailures) {
  auto m = Make();
  auto r = m.Sync(Acc(), "daily", "2024-08-05");
  ASSERT_TRUE(r) << r.error().Text();
  ASSERT_TRUE(r->Failure);
  EXPECT_TRUE(r->Failure->Text().starts_with("sync cluster c1: prom querier: ")) << r->Failure->Text();
  EXPECT_EQ(r->Stat.NodesAllocated, 1);
  EXPECT_DOUBLE_EQ(r->Stat.NodeCostTotal, 100);
  auto rows = Stored("2024-08-05");
  // web 50, idle 50, lb-1 listed twice (3 + 3), eip without a bill.
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0].Payment.ToDouble(), 50);
  EXPECT_EQ(rows[2].ResourceId, "lb-1");
  EXPECT_EQ(rows[2].Payment.ToDouble(), 6);
  EXPECT_EQ(rows[2].Namespace, "__shared__");
  EXPECT_EQ(rows[3].ResourceId, "eip-1");
  EXPECT_EQ(rows[3].Payment.ToDouble(), 0);
  EXPECT_EQ(rows[3].Namespace, "web");

  // A rerun without the workload and the resources leaves only what it made.
  src_->proms["c2"]->usage.clear();
  src_->resources["c2"].clear();
  ASSERT_TRUE(m.Sync(Acc(), "daily", "2024-08-05"));
  rows = Stored("2024-08-05");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_TRUE(rows[0].IsIdle);
}

TEST_F(K8sManager, EstimatesFromTheNearestPeriod) {
  src_->resources["c2"].clear();
  // A reference day whose workload and idle rows pay 100 (50 + 50); the new
  // day's node costs 200, so every amount doubles.
  ASSERT_TRUE(Make().Sync(Acc(), "daily", "2024-08-03"));
  auto ref = Stored("2024-08-03");
  ASSERT_EQ(ref.size(), 2u);
  src_->proms["c2"]->capacity.clear();  // no capacity data for the new day

  Manager doubled(db_, src_, Prices({{"i-1", 200}}), AllocationConfig{0.5});
  auto r = doubled.SyncCluster(MetaFromAccount(Acc(), "daily", "2024-08-05"), src_->clusters[1]);
  ASSERT_TRUE(r) << r.error().Text();
  EXPECT_TRUE(r->Estimated);
  EXPECT_DOUBLE_EQ(r->AllocatedTotal, 100);
  EXPECT_DOUBLE_EQ(r->IdleTotal, 100);
  auto rows = Stored("2024-08-05");
  ASSERT_EQ(rows.size(), 2u);
  for (const auto& row : rows) {
    EXPECT_TRUE(row.Estimated);
    EXPECT_EQ(row.Payment.ToDouble(), 100);
  }

  // Without another stored period the engine's rows stand: all idle.
  Manager fresh(db_, src_, Prices({{"i-1", 200}}), AllocationConfig{0.5});
  auto m2 = fresh.SyncCluster(MetaFromAccount(Acc(), "monthly", "2024-08"), src_->clusters[1]);
  ASSERT_TRUE(m2);
  EXPECT_FALSE(m2->Estimated);
  EXPECT_DOUBLE_EQ(m2->IdleTotal, 200);
}

}  // namespace
}  // namespace nurv::k8s
