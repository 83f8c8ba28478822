#include "k8s/engine.h"

#include <gtest/gtest.h>

namespace nurv::k8s {
namespace {

BillMeta Meta() { return {"u1", "acc1", "AlibabaCloud", "v1", "CNY", "daily", "2024-08-05"}; }
Cluster C1() { return {"c1", "prod", "cn-hangzhou", "1.30", "ManagedKubernetes", "2024-01-01", 2}; }

WorkloadUsage U(std::string node, std::string name, double cpu, double mem, Labels labels = {}) {
  return {std::move(node), "c1", "default", "Deployment", std::move(name), std::move(labels), cpu, mem};
}

// Prices every resource whose id the map has; others have no bill.
RBillCostFn Prices(std::map<std::string, double> payments, std::vector<K8sDim> dims = {}) {
  return [payments, dims](std::string_view id, std::string_view, std::string_view) -> Result<CostAnswer> {
    CostAnswer a;
    auto it = payments.find(std::string(id));
    if (it == payments.end()) return a;
    a.Found = true;
    a.Amount = {it->second * 2, it->second * 1.5, 0, it->second};
    a.Currency = "USD";
    a.Product = "ecs";
    a.Dims = dims;
    return a;
  };
}

TEST(K8sIds, Golden) {
  K8sBill b;
  b.Base.UserId = "u1";
  b.Base.AccountId = "acc1";
  b.Base.Granularity = "daily";
  b.Base.Timestamp = "2024-08-05";
  b.ClusterId = "c1";
  b.Namespace = "default";
  b.WorkloadKind = "Deployment";
  b.Workload = "web";
  b.Product = "ecs";
  b.GenId();
  EXPECT_EQ(b.Base.Id, "b03ca3537d68b13b95e192dd99795658");
  K8sCluster c;
  c.UserId = "u1";
  c.AccountId = "acc1";
  c.ClusterId = "c1";
  c.GenId();
  EXPECT_EQ(c.Id, "6e2b4abcf21144ffec7a2a1eec05136d");
}

TEST(K8sSplit, SharesRatiosAndClamps) {
  Node n{"n1", "i-1", "c1", 10, 100, {}};
  RBillAmount cost{0, 0, 0, 100};
  auto one = SplitNode(n, cost, "USD", {U("n1", "web", 8, 40)}, AllocationConfig{0.5});
  EXPECT_DOUBLE_EQ(one.WorkloadWeight.begin()->second, 0.6);
  EXPECT_DOUBLE_EQ(one.WorkloadCost.begin()->second.Payment, 60);
  EXPECT_DOUBLE_EQ(one.Idle.Payment, 40);
  for (double bad : {0.0, 1.0, -0.2, 1.5}) {
    auto s = SplitNode(n, cost, "USD", {U("n1", "web", 8, 40)}, AllocationConfig{bad});
    EXPECT_DOUBLE_EQ(s.WorkloadWeight.begin()->second, 0.6) << bad;
  }
  auto skew = SplitNode(n, cost, "USD", {U("n1", "web", 8, 40)}, AllocationConfig{0.25});
  EXPECT_DOUBLE_EQ(skew.WorkloadWeight.begin()->second, 0.5);

  auto over = SplitNode(n, cost, "USD", {U("n1", "a", 10, 100), U("n1", "b", 5, 50)}, AllocationConfig{});
  EXPECT_NEAR(over.WorkloadWeight.begin()->second, 1 / 1.5, 1e-12);
  EXPECT_NEAR(over.WorkloadCost.rbegin()->second.Payment, 50 / 1.5, 1e-9);
  EXPECT_DOUBLE_EQ(over.Idle.Payment, 0);

  auto clamped = SplitNode(n, cost, "USD", {U("n1", "a", 30, 300), U("n1", "b", -5, -50)}, AllocationConfig{});
  EXPECT_DOUBLE_EQ(clamped.WorkloadWeight.begin()->second, 1);
  EXPECT_DOUBLE_EQ(clamped.WorkloadWeight.rbegin()->second, 0);

  Node empty{"n2", "i-2", "c1", 0, 0, {}};
  auto none = SplitNode(empty, cost, "USD", {U("n2", "web", 8, 40)}, AllocationConfig{});
  EXPECT_DOUBLE_EQ(none.Idle.Payment, 100);
}

TEST(K8sAllocate, WorkloadsAcrossNodesAndIdle) {
  std::vector<Node> nodes = {{"n1", "i-1", "c1", 10, 100, {"d-1", "d-missing"}},
                             {"n2", "i-2", "c1", 10, 100, {}},
                             {"n3", "i-3", "c1", 10, 100, {"d-3"}}};
  std::map<std::string, std::vector<WorkloadUsage>> usage;
  usage["n1"] = {U("n1", "web", 5, 50)};
  usage["n2"] = {U("n2", "web", 5, 50, {{"app", "web"}}), U("n2", "api", 2, 20)};
  std::vector<K8sDim> dims = {{"region", "cn", "China"}};
  // n3 has no bill of its own: skipped, its extra disk included.
  auto a = Allocate(Meta(), C1(), nodes, Prices({{"i-1", 100}, {"d-1", 20}, {"i-2", 100}, {"d-3", 7}}, dims), usage,
                    AllocationConfig{0.5});
  ASSERT_TRUE(a);
  EXPECT_EQ(a->Stat.NodesAllocated, 2);
  EXPECT_EQ(a->Stat.NodesWithoutBill, 1);
  EXPECT_DOUBLE_EQ(a->Stat.NodeCostTotal, 220);
  ASSERT_EQ(a->Rows.size(), 3u);
  const K8sBill* web = nullptr;
  for (const auto& r : a->Rows) {
    if (r.Workload == "web") web = &r;
  }
  ASSERT_NE(web, nullptr);
  EXPECT_EQ(web->NodeInstanceId, "i-2");
  EXPECT_EQ(web->Labels, (Labels{{"app", "web"}}));
  EXPECT_EQ(web->Dims, dims);
  EXPECT_DOUBLE_EQ(web->Weight, 0.5);  // (0.5 + 0.5) / 2 nodes
  EXPECT_EQ(web->Payment.ToDouble(), 110);  // 120 × 0.5 + 100 × 0.5
  EXPECT_EQ(web->Base.Currency, "USD");
  EXPECT_EQ(web->Base.Category, "workload");
  const K8sBill& idle = a->Rows.back();
  EXPECT_TRUE(idle.IsIdle);
  EXPECT_EQ(idle.Namespace, "__idle__");
  EXPECT_EQ(idle.Workload, "__idle__");
  EXPECT_DOUBLE_EQ(a->Stat.IdleTotal, 60 + 30);
  EXPECT_TRUE(a->Stat.Reconciles(0.01));

  auto none = Allocate(Meta(), C1(), {}, Prices({}), {}, {});
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->Rows.empty());

  auto fails = Allocate(Meta(), C1(), nodes,
                        [](std::string_view, std::string_view, std::string_view) -> Result<CostAnswer> {
                          return Fail(Error::Plain("bill store down"));
                        },
                        usage, {});
  ASSERT_FALSE(fails);
  EXPECT_EQ(fails.error().Text(), "bill store down");
}

TEST(K8sAllocate, RoundsRowsButNotTotalsAndDropsNonPositiveIdle) {
  std::vector<Node> nodes = {{"n1", "i-1", "c1", 3, 3, {}}};
  std::map<std::string, std::vector<WorkloadUsage>> usage;
  usage["n1"] = {U("n1", "a", 1, 1), U("n1", "b", 2, 2)};
  auto a = Allocate(Meta(), C1(), nodes, Prices({{"i-1", 1}}), usage, {});
  ASSERT_TRUE(a);
  ASSERT_EQ(a->Rows.size(), 2u);  // no idle: all taken
  EXPECT_EQ(a->Rows[0].Payment.ToDouble(), 0.333333);
  EXPECT_DOUBLE_EQ(a->Stat.AllocatedTotal, 1.0 / 3 + 2.0 / 3);
  EXPECT_DOUBLE_EQ(a->Stat.IdleTotal, 0);
}

}  // namespace
}  // namespace nurv::k8s
