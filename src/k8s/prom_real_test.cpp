// The topology PromQL against a real Prometheus engine: a small page of
// kube_* and container_* series served on 127.0.0.1 is scraped every second
// by a private prometheus process (own configuration, data folder and port).
// Skipped when the prometheus binary is not installed.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <thread>

#include <fmt/format.h>

#include "http/server.h"
#include "k8s/prom_client.h"
#include "k8s/topology.h"
#include "testing/test_db.h"

extern char** environ;

namespace nurv::k8s {
namespace {

constexpr const char* kPrometheus = "/usr/bin/prometheus";

// Query and QueryRange through the HTTP client; the provider-specific parts
// of the querier are not needed by these views.
class ClientQuerier : public PromQuerier {
 public:
  explicit ClientQuerier(std::string endpoint)
      : client_({std::move(endpoint), "", std::chrono::seconds(10), false}) {}
  Result<std::map<std::string, NodeCapacity>> NodeAllocatable(const Cluster&, std::string_view,
                                                              std::string_view) override {
    return Fail(Error::Plain("not used here"));
  }
  Result<std::vector<MetricSample>> Query(std::string_view q) override { return client_.Query(q); }
  Result<std::vector<MetricSeries>> QueryRange(std::string_view q, int64_t s, int64_t e,
                                               std::chrono::seconds step) override {
    return client_.QueryRange(q, s, e, step);
  }
  Result<std::vector<k8s::WorkloadUsage>> WorkloadUsage(const Cluster&, std::string_view,
                                                        std::string_view) override {
    return Fail(Error::Plain("not used here"));
  }

 private:
  PromClient client_;
};

int FreePort() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a));
  socklen_t len = sizeof(a);
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  int port = ntohs(a.sin_port);
  close(fd);
  return port;
}

class RealProm : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists(kPrometheus)) GTEST_SKIP() << "prometheus is not installed";
    started_ = std::chrono::steady_clock::now();
    router_->GET("/metrics", [this](http::Context& ctx) {
      double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
      ctx.SetHeader("Content-Type", "text/plain; version=0.0.4");
      ctx.WriteString(200, fmt::format(
          "kube_pod_info{{namespace=\"shop\",pod=\"web-5d-x\",node=\"n1\",created_by_kind=\"ReplicaSet\","
          "created_by_name=\"web-5d\"}} 1\n"
          "kube_pod_info{{namespace=\"kube-system\",pod=\"dns-1\",node=\"n1\",created_by_kind=\"DaemonSet\","
          "created_by_name=\"dns\"}} 1\n"
          "container_cpu_usage_seconds_total{{namespace=\"shop\",pod=\"web-5d-x\",container=\"app\"}} {}\n"
          "container_memory_working_set_bytes{{namespace=\"shop\",pod=\"web-5d-x\",container=\"app\"}} 1000000\n"
          "kube_node_info{{node=\"n1\",provider_id=\"alicloud://cn-hangzhou.i-abc\"}} 1\n"
          "kube_node_status_condition{{node=\"n1\",condition=\"Ready\",status=\"true\"}} 1\n"
          "kube_node_status_capacity{{node=\"n1\",resource=\"cpu\"}} 4\n"
          "kube_node_status_capacity{{node=\"n1\",resource=\"memory\"}} 8000000\n"
          "kube_node_status_allocatable{{node=\"n1\",resource=\"cpu\"}} 2\n"
          "kube_node_status_allocatable{{node=\"n1\",resource=\"memory\"}} 4000000\n"
          "kube_pod_container_resource_requests{{namespace=\"shop\",pod=\"web-5d-x\",resource=\"cpu\"}} 0.5\n",
          secs * 0.5));
    });
    http::ServerOptions opts;
    opts.address = "127.0.0.1";
    server_ = std::make_unique<http::Server>(opts, router_);
    ASSERT_TRUE(server_->Start());

    dir_ = std::filesystem::temp_directory_path() / fmt::format("nurv-prom-{}-{}", getpid(), FreePort());
    std::filesystem::create_directories(dir_ / "data");
    std::ofstream(dir_ / "prometheus.yml") << fmt::format(
        "global:\n  scrape_interval: 1s\n  evaluation_interval: 1s\n"
        "scrape_configs:\n  - job_name: kube\n    honor_labels: true\n"
        "    static_configs:\n      - targets: ['127.0.0.1:{}']\n",
        server_->Port());
    port_ = FreePort();
    std::string config = "--config.file=" + (dir_ / "prometheus.yml").string();
    std::string data = "--storage.tsdb.path=" + (dir_ / "data").string();
    std::string listen = fmt::format("--web.listen-address=127.0.0.1:{}", port_);
    std::string log = "--log.level=error";
    char* argv[] = {const_cast<char*>(kPrometheus), config.data(), data.data(), listen.data(), log.data(), nullptr};
    ASSERT_EQ(posix_spawn(&pid_, kPrometheus, nullptr, nullptr, argv, environ), 0);
    querier_ = std::make_shared<ClientQuerier>(fmt::format("http://127.0.0.1:{}", port_));
  }

  void TearDown() override {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      int status = 0;
      waitpid(pid_, &status, 0);
    }
    if (server_) server_->Shutdown(std::chrono::seconds(5));
    if (!dir_.empty()) std::filesystem::remove_all(dir_);
  }

  // Waits (at most 60 s) until a rate over the scraped counter answers.
  bool WaitForSamples() {
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < until) {
      auto r = querier_->Query("sum(rate(container_cpu_usage_seconds_total[1m]))");
      if (r && !r->empty() && std::isfinite(r->front().Value) && r->front().Value > 0) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
    return false;
  }

  std::chrono::steady_clock::time_point started_;
  std::shared_ptr<http::Router> router_ = std::make_shared<http::Router>();
  std::unique_ptr<http::Server> server_;
  std::filesystem::path dir_;
  int port_ = 0;
  pid_t pid_ = 0;
  std::shared_ptr<ClientQuerier> querier_;
};

TEST_F(RealProm, TopologyTemplatesComputeInARealEngine) {
  ASSERT_TRUE(WaitForSamples()) << "prometheus collected no samples in time";
  nurv::testing::TestDatabase tdb;
  auto db = base::Db::Open(tdb.dsn());
  ASSERT_TRUE(db);
  ASSERT_TRUE((db->Migrate<K8sBill>()));
  TopologyReader topo(querier_, Reader(&*db), "acc1", "2024-08", "c1");

  auto ns = topo.Namespaces();
  ASSERT_TRUE(ns) << ns.error().Text();
  ASSERT_EQ(ns->size(), 2u);
  for (const auto& v : *ns) {
    EXPECT_EQ(v.Pods, 1) << v.Namespace;
    if (v.Namespace == "shop") {
      EXPECT_GT(v.CpuUsage, 0);
      EXPECT_EQ(v.MemUsage, 1000000);
    }
  }

  auto nodes = topo.Nodes();
  ASSERT_TRUE(nodes) << nodes.error().Text();
  ASSERT_EQ(nodes->size(), 1u);
  const auto& n = nodes->front();
  EXPECT_EQ(n.Name, "n1");
  EXPECT_EQ(n.InstanceId, "i-abc");
  EXPECT_TRUE(n.Ready);
  EXPECT_EQ(n.AllocCPU, 2);
  EXPECT_EQ(n.Pods, 2);
  EXPECT_GT(n.UsageCPU, 0);
  EXPECT_EQ(n.UsageMem, 1000000);

  auto eff = topo.ClusterEfficiency();
  ASSERT_TRUE(eff) << eff.error().Text();
  EXPECT_EQ(eff->Nodes, 1);
  EXPECT_EQ(eff->CpuCapacity, 4);
  EXPECT_EQ(eff->CpuRequest, 0.5);
  EXPECT_EQ(eff->MemAllocatable, 4000000);

  // The engine may take a few scrapes before the range's last step holds a
  // rate; the answer is read again until it does (at most 30 s).
  auto util = topo.ClusterUtilization(1);
  for (auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
       util && util->CpuUtil.empty() && std::chrono::steady_clock::now() < until;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    util = topo.ClusterUtilization(1);
  }
  ASSERT_TRUE(util) << util.error().Text();
  ASSERT_FALSE(util->MemUtil.empty());
  EXPECT_DOUBLE_EQ(util->MemUtil.back().V, 0.25);
  ASSERT_FALSE(util->CpuUtil.empty());
  EXPECT_GT(util->CpuUtil.back().V, 0);
}

}  // namespace
}  // namespace nurv::k8s
