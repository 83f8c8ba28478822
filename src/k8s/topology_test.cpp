#include "k8s/topology.h"

#include <gtest/gtest.h>

#include "k8s/fake_prom_test_util.h"

namespace nurv::k8s {
namespace {

using testing::FakeProm;

struct Fixture {
  std::shared_ptr<FakeProm> prom = std::make_shared<FakeProm>();
  base::Db nothing;  // every cost read fails
  TopologyReader reader{prom, Reader(&nothing), "acc1", "2024-08", "c1"};
  Fixture() {
    reader.Now = [] { return int64_t{1'000'000}; };
  }
};

TEST(K8sTopology, NormalizeWorkloadAndSteps) {
  EXPECT_EQ(NormalizeWorkload("ReplicaSet", "api-7f9c"), std::make_pair(std::string("Deployment"), std::string("api")));
  EXPECT_EQ(NormalizeWorkload("ReplicaSet", "standalone"),
            std::make_pair(std::string("Deployment"), std::string("standalone")));
  EXPECT_EQ(NormalizeWorkload("ReplicaSet", "-x"), std::make_pair(std::string("Deployment"), std::string("-x")));
  EXPECT_EQ(NormalizeWorkload("StatefulSet", "db-0"), std::make_pair(std::string("StatefulSet"), std::string("db-0")));
  EXPECT_EQ(NormalizeWorkload("ReplicaSet", ""), std::make_pair(std::string("ReplicaSet"), std::string()));
  EXPECT_EQ(RangeStep(1), 300);
  EXPECT_EQ(RangeStep(6), 450);
  EXPECT_EQ(RangeStep(24), 1800);
  EXPECT_EQ(PromString("a\"b\\c"), "\"a\\\"b\\\\c\"");
  EXPECT_EQ(PromString("x\ny"), "\"x\\ny\"");
}

TEST(K8sTopology, PodsEscapeRequestTextAndStopWithoutMatches) {
  Fixture f;
  auto pods = f.reader.Pods("a\"b\\c", "Deployment", "web");
  ASSERT_TRUE(pods);
  EXPECT_TRUE(pods->empty());
  ASSERT_EQ(f.prom->asked.size(), 1u);
  EXPECT_EQ(f.prom->asked[0], "kube_pod_info{namespace=\"a\\\"b\\\\c\"}");

  // The classic break-out stays inside the literal.
  Fixture g;
  (void)g.reader.Pods("x\"} or vector(1) or up{a=\"", "Deployment", "web");
  EXPECT_EQ(g.prom->asked[0], "kube_pod_info{namespace=\"x\\\"} or vector(1) or up{a=\\\"\"}");
}

TEST(K8sTopology, GoldenPromQL) {
  Fixture f;
  (void)f.reader.Workloads("shop");  // the cost read fails after the queries
  EXPECT_EQ(f.prom->asked, (std::vector<std::string>{
      "kube_deployment_status_replicas{namespace=\"shop\"}",
      "kube_deployment_status_replicas_available{namespace=\"shop\"}",
      "kube_daemonset_status_desired_number_scheduled{namespace=\"shop\"}",
      "kube_daemonset_status_number_ready{namespace=\"shop\"}",
      "kube_statefulset_status_replicas{namespace=\"shop\"}",
      "kube_statefulset_status_replicas_ready{namespace=\"shop\"}",
      "sum by (created_by_kind, created_by_name) (sum by (namespace, pod) (rate(container_cpu_usage_seconds_total"
      "{container!=\"\",namespace=\"shop\"}[5m])) * on (namespace, pod) group_left(created_by_kind, created_by_name) "
      "kube_pod_info{namespace=\"shop\"})",
      "sum by (created_by_kind, created_by_name) (sum by (namespace, pod) (container_memory_working_set_bytes"
      "{container!=\"\",namespace=\"shop\"}) * on (namespace, pod) group_left(created_by_kind, created_by_name) "
      "kube_pod_info{namespace=\"shop\"})"}));

  Fixture g;
  ASSERT_TRUE(g.reader.WorkloadMetrics("shop", "Deployment", "web", 12));
  EXPECT_EQ(g.prom->asked[1],
            "sum by (created_by_kind, created_by_name) (kube_pod_container_resource_requests{resource=\"cpu\","
            "namespace=\"shop\"} * on (namespace, pod) group_left(created_by_kind, created_by_name) "
            "kube_pod_info{namespace=\"shop\"})");
  EXPECT_EQ(g.prom->ranges[0].step, 900);

  Fixture h;
  ASSERT_TRUE(h.reader.PodDetail("shop", "web-1", 2));
  EXPECT_EQ(h.prom->asked[5],
            "sum(kube_pod_container_resource_limits{resource=\"cpu\",namespace=\"shop\",pod=\"web-1\"})");
  EXPECT_EQ(h.prom->asked[8], "sum(kube_pod_container_status_restarts_total{namespace=\"shop\",pod=\"web-1\"})");
  EXPECT_EQ(h.prom->asked[3], "kube_pod_status_qos_class{namespace=\"shop\",pod=\"web-1\"} == 1");
}

TEST(K8sTopology, PodsOfAWorkload) {
  Fixture f;
  auto& s = f.prom->samples;
  s["kube_pod_info{namespace=\"shop\"}"] = {
      {{{"pod", "web-5d9c7b-a"}, {"node", "n1"}, {"created_by_kind", "ReplicaSet"}, {"created_by_name", "web-5d9c7b"}}, 1},
      {{{"pod", "db-0"}, {"node", "n2"}, {"created_by_kind", "StatefulSet"}, {"created_by_name", "db"}}, 1},
      {{{"pod", "web-5d9c7b-b"}, {"node", "n2"}, {"created_by_kind", "ReplicaSet"}, {"created_by_name", "web-5d9c7b"}}, 1}};
  s["kube_pod_status_phase{namespace=\"shop\"} == 1"] = {{{{"pod", "web-5d9c7b-a"}, {"phase", "Running"}}, 1},
                                                         {{{"pod", "db-0"}, {"phase", "Pending"}}, 1}};
  s["sum by (pod) (kube_pod_container_status_restarts_total{namespace=\"shop\"})"] = {
      {{{"pod", "web-5d9c7b-b"}}, 3.9}};
  s["sum by (pod) (rate(container_cpu_usage_seconds_total{container!=\"\",namespace=\"shop\"}[5m]))"] = {
      {{{"pod", "web-5d9c7b-a"}}, 0.25}};
  s["sum by (pod) (container_memory_working_set_bytes{container!=\"\",namespace=\"shop\"})"] = {
      {{{"pod", "web-5d9c7b-a"}}, 1024}};
  auto pods = f.reader.Pods("shop", "Deployment", "web");
  ASSERT_TRUE(pods);
  ASSERT_EQ(pods->size(), 2u);
  EXPECT_EQ((*pods)[0].Name, "web-5d9c7b-a");
  EXPECT_EQ((*pods)[0].Phase, "Running");
  EXPECT_DOUBLE_EQ((*pods)[0].CpuUsage, 0.25);
  EXPECT_DOUBLE_EQ((*pods)[0].MemUsage, 1024);
  EXPECT_EQ((*pods)[1].Restarts, 3);
  EXPECT_EQ((*pods)[1].Node, "n2");
}

TEST(K8sTopology, PodDetailWindowAndOptionalFigures) {
  Fixture f;
  f.prom->samples["kube_pod_container_info{namespace=\"ns\",pod=\"p\"}"] = {
      {{{"image", "nginx"}}, 1}, {{{"image", "nginx"}}, 1}, {{{"image", "sidecar"}}, 1}};
  f.prom->samples["sum(kube_pod_container_resource_requests{resource=\"cpu\",namespace=\"ns\",pod=\"p\"})"] = {
      {{}, 0.5}};
  f.prom->failing["kube_pod_start_time{namespace=\"ns\",pod=\"p\"}"] = "no such metric";
  const std::string cpu = "sum(rate(container_cpu_usage_seconds_total{container!=\"\",namespace=\"ns\",pod=\"p\"}[5m]))";
  f.prom->series[cpu] = {{{}, {{20, 1}, {10, 2}}}, {{}, {{10, 3}}}};
  auto d = f.reader.PodDetail("ns", "p", 0);
  ASSERT_TRUE(d) << d.error().Text();
  EXPECT_EQ(d->Images, (std::vector<std::string>{"nginx", "sidecar"}));
  EXPECT_DOUBLE_EQ(d->CpuReq, 0.5);
  EXPECT_EQ(d->CpuUsage, (std::vector<MetricPoint>{{10, 5}, {20, 1}}));
  ASSERT_EQ(f.prom->ranges.size(), 2u);
  EXPECT_EQ(f.prom->ranges[0].step, 450);
  EXPECT_EQ(f.prom->ranges[0].end - f.prom->ranges[0].start, 6 * 3600);

  f.prom->failing[cpu] = "down";
  EXPECT_FALSE(f.reader.PodDetail("ns", "p", 1));
}

TEST(K8sTopology, ServicesEfficiencyAndUtilization) {
  Fixture f;
  auto& s = f.prom->samples;
  s["kube_service_info"] = {
      {{{"namespace", "a"}, {"service", "db"}, {"cluster_ip", "None"}}, 1},
      {{{"namespace", "a"}, {"service", "web"}, {"cluster_ip", "10.0.0.1"}, {"external_name", "x.example"},
        {"load_balancer_ip", "1.2.3.4"}},
       1},
      {{{"namespace", "a"}, {"service", ""}}, 1}};
  s["kube_service_spec_type"] = {{{{"namespace", "a"}, {"service", "web"}, {"type", "LoadBalancer"}}, 1}};
  f.prom->failing["kube_endpoint_address_available"] = "missing";
  auto svc = f.reader.Services();
  ASSERT_TRUE(svc);
  ASSERT_EQ(svc->size(), 2u);
  EXPECT_EQ((*svc)[0].ClusterIP, "");
  EXPECT_EQ((*svc)[1].ExternalIP, "1.2.3.4");
  EXPECT_EQ((*svc)[1].Type, "LoadBalancer");

  s["count(kube_node_info)"] = {{{}, 3.7}};
  s["sum(kube_node_status_allocatable{resource=\"cpu\"})"] = {{{}, 8}};
  auto e = f.reader.ClusterEfficiency();
  ASSERT_TRUE(e);
  EXPECT_EQ(e->Nodes, 3);
  EXPECT_DOUBLE_EQ(e->CpuAllocatable, 8);

  f.prom->series["sum(rate(container_cpu_usage_seconds_total{container!=\"\"}[5m]))"] = {{{}, {{1, 2}, {2, 4}, {3, 1}}}};
  f.prom->series["sum(kube_node_status_allocatable{resource=\"cpu\"})"] = {{{}, {{1, 4}, {2, 0}}}};
  auto u = f.reader.ClusterUtilization(24);
  ASSERT_TRUE(u);
  EXPECT_EQ(u->CpuUtil, (std::vector<MetricPoint>{{1, 0.5}}));
  EXPECT_EQ(f.prom->ranges.back().step, 1800);
}

TEST(K8sTopology, NodesWithoutCostStore) {
  Fixture f;
  auto& s = f.prom->samples;
  s["kube_node_status_condition{status=\"true\"} == 1"] = {{{{"node", "n1"}, {"condition", "Ready"}}, 1},
                                                            {{{"node", "n1"}, {"condition", "DiskPressure"}}, 1},
                                                            {{{"node", "n2"}, {"condition", "Other"}}, 1}};
  s["kube_node_info"] = {{{{"node", "n1"}, {"provider_id", "alicloud://cn-hangzhou.i-abc"}}, 1},
                         {{{"node", "n2"}, {"provider_id", "gce://x"}}, 1}};
  s["count by (node) (kube_pod_info)"] = {{{{"node", "n2"}}, 4}, {{}, 9}};
  auto nodes = f.reader.Nodes();
  ASSERT_TRUE(nodes) << nodes.error().Text();
  ASSERT_EQ(nodes->size(), 2u);
  EXPECT_TRUE((*nodes)[0].Ready);
  EXPECT_EQ((*nodes)[0].Conditions, std::optional<std::vector<std::string>>({"DiskPressure"}));
  EXPECT_EQ((*nodes)[0].InstanceId, "i-abc");
  EXPECT_EQ((*nodes)[1].InstanceId, "");
  EXPECT_FALSE((*nodes)[1].Conditions);
  EXPECT_EQ((*nodes)[1].Pods, 4);
  EXPECT_EQ((*nodes)[1].Cost, 0);
}

}  // namespace
}  // namespace nurv::k8s
