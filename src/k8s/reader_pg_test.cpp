#include "k8s/reader.h"

#include <gtest/gtest.h>

#include "k8s/fake_prom_test_util.h"
#include "k8s/topology.h"
#include "testing/test_db.h"

namespace nurv::k8s {
namespace {

K8sBill Row(std::string gran, std::string ts, std::string cluster, std::string ns, std::string workload,
            double pay, std::string node = "i-1", Labels labels = {}) {
  K8sBill b;
  b.Base.UserId = "u1";
  b.Base.AccountId = "acc1";
  b.Base.Granularity = std::move(gran);
  b.Base.Timestamp = std::move(ts);
  b.Base.Currency = "CNY";
  b.ClusterId = std::move(cluster);
  b.ClusterName = b.ClusterId + "-name";
  b.Namespace = std::move(ns);
  b.Workload = std::move(workload);
  b.IsIdle = b.Namespace == kIdle;
  b.Base.Category = b.IsIdle ? "idle" : (b.Namespace == kShared ? "resource" : "workload");
  b.WorkloadKind = b.Base.Category == "workload" ? "Deployment" : "";
  b.Product = b.Base.Category == "resource" ? "slb" : "ecs";
  b.NodeInstanceId = std::move(node);
  b.Labels = std::move(labels);
  b.Payment = common::Decimal::FromDouble(pay);
  b.Invoice = common::Decimal::FromDouble(pay * 2);
  b.GenId();
  return b;
}

class K8sReader : public ::testing::Test {
 protected:
  void SetUp() override {
    auto db = base::Db::Open(tdb_.dsn());
    ASSERT_TRUE(db) << db.error().Text();
    db_ = *db;
    ASSERT_TRUE((db_.Migrate<K8sBill, K8sCluster>()));
    std::vector<K8sBill> rows = {
        // August: daily and monthly rows; the daily ones count.
        Row("daily", "2024-08-01", "c1", "default", "web", 1, "i-1"),
        Row("daily", "2024-08-02", "c1", "default", "web", 2, "i-1"),
        Row("daily", "2024-08-03", "c1", "default", "web", 4, "i-2"),
        Row("daily", "2024-08-02", "c1", "__idle__", "__idle__", 3),
        Row("daily", "2024-08-02", "c1", "__shared__", "lb", 5, "", {}),
        Row("daily", "2024-08-03", "c2", "default", "api", 20, "i-9", {{"team", "pay"}}),
        Row("monthly", "2024-08", "c1", "default", "web", 999),
        // July: monthly rows only.
        Row("monthly", "2024-07", "c1", "default", "web", 7),
        Row("monthly", "2024-07", "c1", "__idle__", "__idle__", 1),
        // Another account never shows.
    };
    auto other = Row("daily", "2024-08-01", "c1", "default", "web", 500);
    other.Base.AccountId = "acc2";
    other.GenId();
    rows.push_back(other);
    auto st = db_.Create(rows);
    ASSERT_TRUE(st) << st.error().Text();
    K8sCluster reg;
    reg.UserId = "u1";
    reg.AccountId = "acc1";
    reg.ClusterId = "c1";
    reg.Active = false;
    reg.Version = "1.30";
    reg.GenId();
    K8sCluster unused = reg;
    unused.ClusterId = "c9";
    unused.GenId();
    std::vector<K8sCluster> regs = {reg, unused};
    ASSERT_TRUE(db_.Create(regs));
  }

  nurv::testing::TestDatabase tdb_;
  base::Db db_;
};

TEST_F(K8sReader, ClustersAndNamespaces) {
  Reader r(&db_);
  auto cl = r.ListClusters("acc1", "2024-08");
  ASSERT_TRUE(cl) << cl.error().Text();
  ASSERT_EQ(cl->size(), 2u);  // c9 is registered without rows: not listed
  EXPECT_EQ((*cl)[0].ClusterId, "c2");
  EXPECT_TRUE((*cl)[0].Active);  // no registry row
  EXPECT_FALSE((*cl)[0].Total.Prev);
  const auto& c1 = (*cl)[1];
  EXPECT_DOUBLE_EQ(c1.Total.Curr.Total, 15);  // daily rows only
  ASSERT_TRUE(c1.Total.Prev);
  EXPECT_DOUBLE_EQ(c1.Total.Prev->Total, 8);
  EXPECT_DOUBLE_EQ(c1.Idle.Total, 3);
  EXPECT_FALSE(c1.Active);
  EXPECT_EQ(c1.Version, "1.30");
  EXPECT_EQ(c1.NamespaceCount, 2);  // default and __shared__

  auto ns = r.ListNamespaces("acc1", "2024-08", "c1");
  ASSERT_TRUE(ns);
  ASSERT_EQ(ns->size(), 3u);
  EXPECT_EQ((*ns)[0].Namespace, "default");
  EXPECT_DOUBLE_EQ((*ns)[0].Total, 7);
  auto july = r.ListNamespaces("acc1", "2024-07", "");
  ASSERT_TRUE(july);
  ASSERT_EQ(july->size(), 2u);
  EXPECT_DOUBLE_EQ((*july)[0].Total, 7);
  // A month that is no month is no pattern: it matches nothing.
  auto wild = r.ListNamespaces("acc1", "2024-0_", "");
  ASSERT_TRUE(wild);
  EXPECT_TRUE(wild->empty());
}

TEST_F(K8sReader, BillsRollUpDailyMonths) {
  Reader r(&db_);
  ListBillReq req;
  req.Month = "2024-08";
  req.ClusterId = "c1";
  auto rows = r.ListBills("acc1", req);
  ASSERT_TRUE(rows) << rows.error().Text();
  // web on i-1 (1+2), web on i-2 (4), idle (3), lb (5).
  ASSERT_EQ(rows->size(), 4u);
  EXPECT_EQ((*rows)[0].Workload, "lb");
  EXPECT_EQ((*rows)[0].Base.Granularity, "monthly");
  EXPECT_EQ((*rows)[0].Base.Timestamp, "2024-08");
  EXPECT_EQ((*rows)[1].Payment, common::Decimal::FromInt(4));
  EXPECT_EQ((*rows)[3].Payment, common::Decimal::FromInt(3));
  req.IncludeIdle = false;
  rows = r.ListBills("acc1", req);
  ASSERT_TRUE(rows);
  EXPECT_EQ(rows->size(), 3u);

  ListBillReq range;
  range.From = "2024-07";
  rows = r.ListBills("acc1", range);
  ASSERT_TRUE(rows);
  EXPECT_EQ(rows->size(), 3u);  // monthly rows from July on
  range.Granularity = "daily";
  rows = r.ListBills("acc1", range);
  ASSERT_TRUE(rows);
  EXPECT_EQ(rows->size(), 6u);
  EXPECT_EQ((*rows)[0].Base.Granularity, "daily");
}

TEST_F(K8sReader, Trends) {
  Reader r(&db_);
  auto t = r.ListTrend("acc1", "daily", "", "2024-08", "c1");
  ASSERT_TRUE(t) << t.error().Text();
  ASSERT_EQ(t->size(), 3u);
  EXPECT_EQ((*t)[1].Timestamp, "2024-08-02");
  EXPECT_DOUBLE_EQ((*t)[0].Total, 1);
  EXPECT_DOUBLE_EQ((*t)[1].Total, 10);
  EXPECT_DOUBLE_EQ((*t)[1].Idle, 3);
  EXPECT_DOUBLE_EQ((*t)[1].Invoice, 20);

  auto groups = [&](std::string by, std::string label) {
    std::map<std::string, double> out;
    auto g = r.ListTrendGrouped("acc1", "daily", "2024-08", "2024-08", "", by, label);
    EXPECT_TRUE(g) << g.error().Text();
    if (g) {
      for (const auto& p : *g) out[p.GroupKey + "/" + p.SubKey] += p.Total;
    }
    return out;
  };
  EXPECT_EQ(groups("label", "team"), (std::map<std::string, double>{
                                          {"__idle__/__idle__", 3}, {"__nolabel__/ecs", 7}, {"__nolabel__/slb", 5},
                                          {"pay/ecs", 20}}));
  EXPECT_EQ(groups("namespace", ""), (std::map<std::string, double>{{"__idle__/__idle__", 3}, {"default/ecs", 27}}));
  EXPECT_EQ(groups("other", ""), (std::map<std::string, double>{
                                     {"__idle__/__idle__", 3}, {"__shared__/slb", 5}, {"default/ecs", 27}}));
  EXPECT_EQ(groups("product", ""), (std::map<std::string, double>{
                                       {"ecs/__idle__", 3}, {"ecs/default", 27}, {"slb/__shared__", 5}}));
}

}  // namespace
}  // namespace nurv::k8s

namespace nurv::k8s {
namespace {

TEST_F(K8sReader, TopologyCostsStayInTheirCluster) {
  auto prom = std::make_shared<testing::FakeProm>();
  prom->samples["kube_deployment_status_replicas{namespace=\"default\"}"] = {
      {{{"deployment", "web"}}, 2}, {{{"deployment", "api"}}, 1}};
  prom->samples["count by (namespace) (kube_pod_info)"] = {{{{"namespace", "default"}}, 3},
                                                          {{{"namespace", "empty"}}, 1}};
  TopologyReader topo(prom, Reader(&db_), "acc1", "2024-08", "c1");
  auto wl = topo.Workloads("default");
  ASSERT_TRUE(wl) << wl.error().Text();
  ASSERT_EQ(wl->size(), 2u);
  EXPECT_EQ((*wl)[0].Workload, "web");
  EXPECT_DOUBLE_EQ((*wl)[0].Cost, 7);
  EXPECT_EQ((*wl)[0].DesiredReplicas, 2);
  EXPECT_DOUBLE_EQ((*wl)[1].Cost, 0);  // api runs in c2 only

  auto ns = topo.Namespaces();
  ASSERT_TRUE(ns);
  ASSERT_EQ(ns->size(), 2u);
  EXPECT_EQ((*ns)[0].Namespace, "default");
  EXPECT_DOUBLE_EQ((*ns)[0].Cost, 7);
  EXPECT_EQ((*ns)[0].Currency, "CNY");
  EXPECT_DOUBLE_EQ((*ns)[1].Cost, 0);
  EXPECT_EQ((*ns)[1].Currency, "");
}

}  // namespace
}  // namespace nurv::k8s
