// TopologyReader: live views of one Kubernetes cluster from its Prometheus
// (the kube_* object-state series and the container_* series), with cost
// figures from the stored cost rows of the same cluster: namespaces,
// workloads, pods, one pod's detail, nodes, services, capacity and
// utilisation over time.
//
// Every value from a request reaches PromQL as a string literal (PromString).
//
// Thread safety: one reader per request; not shared.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "error/error.h"
#include "k8s/prom.h"
#include "k8s/reader.h"

namespace nurv::k8s {

struct NamespaceView {
  std::string Namespace;
  int64_t Pods = 0;
  double CpuUsage = 0;
  double MemUsage = 0;
  double Cost = 0;
  std::string Currency;
  static void Describe(common::RecordBuilder<NamespaceView>& b);
};

struct WorkloadView {
  std::string Namespace;
  std::string Kind;
  std::string Workload;
  int64_t DesiredReplicas = 0;
  int64_t ReadyReplicas = 0;
  double CpuUsage = 0;
  double MemUsage = 0;
  double Cost = 0;
  static void Describe(common::RecordBuilder<WorkloadView>& b);
};

struct PodView {
  std::string Namespace;
  std::string Workload;
  std::string Name;
  std::string Node;
  std::string Phase;
  int64_t Restarts = 0;
  double CpuUsage = 0;
  double MemUsage = 0;
  static void Describe(common::RecordBuilder<PodView>& b);
};

struct PodDetail {
  std::string Namespace;
  std::string Pod;
  std::string Node;
  std::string Qos;
  std::vector<std::string> Images;
  double CpuReq = 0;
  double CpuLim = 0;
  double MemReq = 0;
  double MemLim = 0;
  int64_t Restarts = 0;
  int64_t StartTime = 0;
  std::vector<MetricPoint> CpuUsage;
  std::vector<MetricPoint> MemUsage;
  static void Describe(common::RecordBuilder<PodDetail>& b);
};

struct NodeView {
  std::string Name;
  std::string InstanceId;
  bool Ready = false;
  std::optional<std::vector<std::string>> Conditions;
  double CapacityCPU = 0;
  double CapacityMem = 0;
  double AllocCPU = 0;
  double AllocMem = 0;
  double UsageCPU = 0;
  double UsageMem = 0;
  int64_t Pods = 0;
  double Cost = 0;
  static void Describe(common::RecordBuilder<NodeView>& b);
};

struct ServiceView {
  std::string Namespace;
  std::string Name;
  std::string Type;
  std::string ClusterIP;
  std::string ExternalIP;
  int64_t Endpoints = 0;
  static void Describe(common::RecordBuilder<ServiceView>& b);
};

struct WorkloadMetrics {
  std::string Namespace;
  std::string Kind;
  std::string Workload;
  std::vector<MetricPoint> CpuUsage;
  std::vector<MetricPoint> CpuRequest;
  std::vector<MetricPoint> MemUsage;
  std::vector<MetricPoint> MemRequest;
  static void Describe(common::RecordBuilder<WorkloadMetrics>& b);
};

struct ClusterUtilization {
  std::vector<MetricPoint> CpuUtil;
  std::vector<MetricPoint> MemUtil;
  static void Describe(common::RecordBuilder<ClusterUtilization>& b);
};

// The workload of a pod owner: a ReplicaSet belongs to the Deployment whose
// name is the set's name before its last "-" (when that dash is not first).
std::pair<std::string, std::string> NormalizeWorkload(std::string_view kind, std::string_view name);

// The step of a range window of `hours`: hours × 3600 / 48 s, at least 300 s.
int64_t RangeStep(int64_t hours);

class TopologyReader {
 public:
  // cluster_id narrows the cost lookups to this cluster, so a workload of
  // another cluster with the same names lends it no cost.
  TopologyReader(std::shared_ptr<PromQuerier> q, Reader cost, std::string account_id, std::string month,
                 std::string cluster_id);

  // The current time in Unix seconds; tests set their own.
  std::function<int64_t()> Now;

  Result<std::vector<NamespaceView>> Namespaces() const;
  Result<std::vector<WorkloadView>> Workloads(std::string_view ns) const;
  Result<std::vector<PodView>> Pods(std::string_view ns, std::string_view kind, std::string_view workload) const;
  Result<k8s::PodDetail> PodDetail(std::string_view ns, std::string_view pod, int64_t hours) const;
  Result<k8s::WorkloadMetrics> WorkloadMetrics(std::string_view ns, std::string_view kind, std::string_view workload,
                                               int64_t hours) const;
  Result<std::vector<NodeView>> Nodes() const;
  Result<std::vector<ServiceView>> Services() const;
  Result<k8s::ClusterEfficiency> ClusterEfficiency() const;
  Result<k8s::ClusterUtilization> ClusterUtilization(int64_t hours) const;

 private:
  Status Each(const std::string& promql, const std::function<void(const MetricSample&)>& fn) const;
  // The series of a range query over the `hours` up to `end` (Unix seconds;
  // now when 0), added per timestamp. Series that are compared point by point
  // must share one end, so their timestamps fall on one grid.
  Result<std::vector<MetricPoint>> RangeSum(const std::string& promql, int64_t hours,
                                            const std::function<bool(const MetricSeries&)>& keep = {},
                                            int64_t end = 0) const;

  std::shared_ptr<PromQuerier> q_;
  Reader cost_;
  std::string account_;
  std::string month_;
  std::string cluster_;
};

}  // namespace nurv::k8s
