#include "k8s/topology.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>
#include <unordered_map>

#include <fmt/format.h>

namespace nurv::k8s {

void NamespaceView::Describe(common::RecordBuilder<NamespaceView>& b) {
  NURV_FIELD(b, Namespace, "namespace");
  NURV_FIELD(b, Pods, "pods");
  NURV_FIELD(b, CpuUsage, "cpuUsage");
  NURV_FIELD(b, MemUsage, "memUsage");
  NURV_FIELD(b, Cost, "cost");
  NURV_FIELD(b, Currency, "currency");
}

void WorkloadView::Describe(common::RecordBuilder<WorkloadView>& b) {
  NURV_FIELD(b, Namespace, "namespace");
  NURV_FIELD(b, Kind, "kind");
  NURV_FIELD(b, Workload, "workload");
  NURV_FIELD(b, DesiredReplicas, "desiredReplicas");
  NURV_FIELD(b, ReadyReplicas, "readyReplicas");
  NURV_FIELD(b, CpuUsage, "cpuUsage");
  NURV_FIELD(b, MemUsage, "memUsage");
  NURV_FIELD(b, Cost, "cost");
}

void PodView::Describe(common::RecordBuilder<PodView>& b) {
  NURV_FIELD(b, Namespace, "namespace");
  NURV_FIELD(b, Workload, "workload");
  NURV_FIELD(b, Name, "name");
  NURV_FIELD(b, Node, "node");
  NURV_FIELD(b, Phase, "phase");
  NURV_FIELD(b, Restarts, "restarts");
  NURV_FIELD(b, CpuUsage, "cpuUsage");
  NURV_FIELD(b, MemUsage, "memUsage");
}

void PodDetail::Describe(common::RecordBuilder<PodDetail>& b) {
  NURV_FIELD(b, Namespace, "namespace");
  NURV_FIELD(b, Pod, "pod");
  NURV_FIELD(b, Node, "node");
  NURV_FIELD(b, Qos, "qos");
  NURV_FIELD(b, Images, "images");
  NURV_FIELD(b, CpuReq, "cpuReq");
  NURV_FIELD(b, CpuLim, "cpuLim");
  NURV_FIELD(b, MemReq, "memReq");
  NURV_FIELD(b, MemLim, "memLim");
  NURV_FIELD(b, Restarts, "restarts");
  NURV_FIELD(b, StartTime, "startTime");
  NURV_FIELD(b, CpuUsage, "cpuUsage");
  NURV_FIELD(b, MemUsage, "memUsage");
}

void NodeView::Describe(common::RecordBuilder<NodeView>& b) {
  NURV_FIELD(b, Name, "name");
  NURV_FIELD(b, InstanceId, "instanceId");
  NURV_FIELD(b, Ready, "ready");
  NURV_FIELD(b, Conditions, "conditions");
  NURV_FIELD(b, CapacityCPU, "capacityCpu");
  NURV_FIELD(b, CapacityMem, "capacityMem");
  NURV_FIELD(b, AllocCPU, "allocCpu");
  NURV_FIELD(b, AllocMem, "allocMem");
  NURV_FIELD(b, UsageCPU, "usageCpu");
  NURV_FIELD(b, UsageMem, "usageMem");
  NURV_FIELD(b, Pods, "pods");
  NURV_FIELD(b, Cost, "cost");
}

void ServiceView::Describe(common::RecordBuilder<ServiceView>& b) {
  NURV_FIELD(b, Namespace, "namespace");
  NURV_FIELD(b, Name, "name");
  NURV_FIELD(b, Type, "type");
  NURV_FIELD(b, ClusterIP, "clusterIp");
  NURV_FIELD(b, ExternalIP, "externalIp");
  NURV_FIELD(b, Endpoints, "endpoints");
}

void WorkloadMetrics::Describe(common::RecordBuilder<WorkloadMetrics>& b) {
  NURV_FIELD(b, Namespace, "namespace");
  NURV_FIELD(b, Kind, "kind");
  NURV_FIELD(b, Workload, "workload");
  NURV_FIELD(b, CpuUsage, "cpuUsage");
  NURV_FIELD(b, CpuRequest, "cpuRequest");
  NURV_FIELD(b, MemUsage, "memUsage");
  NURV_FIELD(b, MemRequest, "memRequest");
}

void ClusterUtilization::Describe(common::RecordBuilder<ClusterUtilization>& b) {
  NURV_FIELD(b, CpuUtil, "cpuUtil");
  NURV_FIELD(b, MemUtil, "memUtil");
}

std::string PromString(std::string_view v) {
  std::string out = "\"";
  for (char c : v) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '"': out += "\\\""; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      default: out += c;
    }
  }
  out += '"';
  return out;
}

std::pair<std::string, std::string> NormalizeWorkload(std::string_view kind, std::string_view name) {
  if (kind == "ReplicaSet" && !name.empty()) {
    auto dash = name.rfind('-');
    if (dash != std::string_view::npos && dash > 0) name = name.substr(0, dash);
    return {"Deployment", std::string(name)};
  }
  return {std::string(kind), std::string(name)};
}

int64_t RangeStep(int64_t hours) { return std::max<int64_t>(hours * 3600 / 48, 300); }

namespace {

// The PromQL of the views. {} marks where a selector or inner expression
// goes; selectors are built by Sel/PodSel from string literals only.
constexpr char kPodsByNs[] = "count by (namespace) (kube_pod_info)";
constexpr char kCpuByNs[] = "sum by (namespace) (rate(container_cpu_usage_seconds_total{{container!=\"\"}}[5m]))";
constexpr char kMemByNs[] = "sum by (namespace) (container_memory_working_set_bytes{{container!=\"\"}})";
constexpr char kOwnerQ[] =
    "sum by (created_by_kind, created_by_name) (sum by (namespace, pod) ({}) * on (namespace, pod) "
    "group_left(created_by_kind, created_by_name) kube_pod_info{})";
constexpr char kCpuInner[] = "rate(container_cpu_usage_seconds_total{{container!=\"\",{}}}[5m])";
constexpr char kMemInner[] = "container_memory_working_set_bytes{{container!=\"\",{}}}";
constexpr char kCpuReqInner[] = "kube_pod_container_resource_requests{{resource=\"cpu\",{}}}";
constexpr char kMemReqInner[] = "kube_pod_container_resource_requests{{resource=\"memory\",{}}}";
constexpr char kWorkQ[] =
    "sum by (created_by_kind, created_by_name) ({} * on (namespace, pod) group_left(created_by_kind, "
    "created_by_name) kube_pod_info{{{}}})";
constexpr char kPodPhase[] = "kube_pod_status_phase{} == 1";
constexpr char kPodRestarts[] = "sum by (pod) (kube_pod_container_status_restarts_total{})";
constexpr char kPodCpu[] = "sum by (pod) (rate(container_cpu_usage_seconds_total{{container!=\"\",{}}}[5m]))";
constexpr char kPodMem[] = "sum by (pod) (container_memory_working_set_bytes{{container!=\"\",{}}})";
constexpr char kPairQ[] = "sum({}{{{}namespace={},pod={}}})";
constexpr char kPodCpuRange[] = "sum(rate(container_cpu_usage_seconds_total{{container!=\"\",namespace={},pod={}}}[5m]))";
constexpr char kPodMemRange[] = "sum(container_memory_working_set_bytes{{container!=\"\",namespace={},pod={}}})";
constexpr char kClusterCpuUsage[] = "sum(rate(container_cpu_usage_seconds_total{container!=\"\"}[5m]))";
constexpr char kClusterMemUsage[] = "sum(container_memory_working_set_bytes{container!=\"\"})";
constexpr char kClusterCpuAlloc[] = "sum(kube_node_status_allocatable{resource=\"cpu\"})";
constexpr char kClusterMemAlloc[] = "sum(kube_node_status_allocatable{resource=\"memory\"})";

struct ReplicaQuery {
  const char* metric;
  const char* kind;
  const char* label;
  bool desired;
};
constexpr ReplicaQuery kReplicaQueries[] = {
    {"kube_deployment_status_replicas", "Deployment", "deployment", true},
    {"kube_deployment_status_replicas_available", "Deployment", "deployment", false},
    {"kube_daemonset_status_desired_number_scheduled", "DaemonSet", "daemonset", true},
    {"kube_daemonset_status_number_ready", "DaemonSet", "daemonset", false},
    {"kube_statefulset_status_replicas", "StatefulSet", "statefulset", true},
    {"kube_statefulset_status_replicas_ready", "StatefulSet", "statefulset", false},
};

std::string Label(const MetricSample& s, const std::string& key) {
  auto it = s.Labels.find(key);
  return it == s.Labels.end() ? std::string() : it->second;
}
std::string Label(const Labels& l, const std::string& key) {
  auto it = l.find(key);
  return it == l.end() ? std::string() : it->second;
}

int64_t Count(double v) { return std::isfinite(v) ? static_cast<int64_t>(v) : 0; }

std::string Sel(std::string_view ns) { return "namespace=" + PromString(ns); }
std::string Braced(std::string_view ns) { return "{" + Sel(ns) + "}"; }
std::string PodSel(std::string_view ns, std::string_view pod) {
  return "{namespace=" + PromString(ns) + ",pod=" + PromString(pod) + "}";
}

std::vector<MetricPoint> Sorted(const std::map<int64_t, double>& sums) {
  std::vector<MetricPoint> out;
  out.reserve(sums.size());
  for (const auto& [t, v] : sums) out.push_back({t, v});
  return out;
}

}  // namespace

TopologyReader::TopologyReader(std::shared_ptr<PromQuerier> q, Reader cost, std::string account_id,
                               std::string month, std::string cluster_id)
    : Now([] {
        return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
      }),
      q_(std::move(q)),
      cost_(cost),
      account_(std::move(account_id)),
      month_(std::move(month)),
      cluster_(std::move(cluster_id)) {}

Status TopologyReader::Each(const std::string& promql, const std::function<void(const MetricSample&)>& fn) const {
  auto samples = q_->Query(promql);
  if (!samples) return Fail(samples.error());
  for (const auto& s : *samples) fn(s);
  return Ok();
}

Result<std::vector<MetricPoint>> TopologyReader::RangeSum(const std::string& promql, int64_t hours,
                                                          const std::function<bool(const MetricSeries&)>& keep,
                                                          int64_t end) const {
  if (end == 0) end = Now();
  auto series = q_->QueryRange(promql, end - hours * 3600, end, std::chrono::seconds(RangeStep(hours)));
  if (!series) return Fail(series.error());
  std::map<int64_t, double> sums;
  for (const auto& s : *series) {
    if (keep && !keep(s)) continue;
    for (const auto& p : s.Points) sums[p.T] += p.V;
  }
  return Sorted(sums);
}

Result<std::vector<NamespaceView>> TopologyReader::Namespaces() const {
  std::map<std::string, NamespaceView> views;
  auto view = [&](const MetricSample& s) -> NamespaceView& {
    std::string ns = Label(s, "namespace");
    auto& v = views[ns];
    v.Namespace = ns;
    return v;
  };
  if (auto st = Each(kPodsByNs, [&](const MetricSample& s) { view(s).Pods = Count(s.Value); }); !st) return Fail(st.error());
  if (auto st = Each(fmt::format(kCpuByNs), [&](const MetricSample& s) { view(s).CpuUsage = s.Value; }); !st) {
    return Fail(st.error());
  }
  if (auto st = Each(fmt::format(kMemByNs), [&](const MetricSample& s) { view(s).MemUsage = s.Value; }); !st) {
    return Fail(st.error());
  }
  auto costs = cost_.ListNamespaces(account_, month_, cluster_);
  if (!costs) return Fail(costs.error());
  for (const auto& row : *costs) {
    auto it = views.find(row.Namespace);
    if (it == views.end()) continue;
    it->second.Cost = row.Total;
    it->second.Currency = row.Currency;
  }
  std::vector<NamespaceView> out;
  for (auto& [ns, v] : views) out.push_back(std::move(v));
  std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.Cost > b.Cost; });
  return out;
}

Result<std::vector<WorkloadView>> TopologyReader::Workloads(std::string_view ns) const {
  std::map<std::string, WorkloadView> views;
  for (const auto& rq : kReplicaQueries) {
    auto st = Each(std::string(rq.metric) + Braced(ns), [&](const MetricSample& s) {
      std::string name = Label(s, rq.label);
      auto& v = views[std::string(rq.kind) + "/" + name];
      v.Namespace = std::string(ns);
      v.Kind = rq.kind;
      v.Workload = name;
      (rq.desired ? v.DesiredReplicas : v.ReadyReplicas) = Count(s.Value);
    });
    if (!st) return Fail(st.error());
  }
  struct Usage {
    const char* inner;
    double WorkloadView::*field;
  };
  for (auto u : {Usage{kCpuInner, &WorkloadView::CpuUsage}, Usage{kMemInner, &WorkloadView::MemUsage}}) {
    std::string inner = fmt::format(fmt::runtime(u.inner), Sel(ns));
    auto st = Each(fmt::format(kOwnerQ, inner, Braced(ns)), [&](const MetricSample& s) {
      auto [kind, name] = NormalizeWorkload(Label(s, "created_by_kind"), Label(s, "created_by_name"));
      auto it = views.find(kind + "/" + name);
      if (it != views.end()) it->second.*u.field = s.Value;
    });
    if (!st) return Fail(st.error());
  }
  ListBillReq req;
  req.Month = month_;
  req.Namespace = std::string(ns);
  req.ClusterId = cluster_;
  auto bills = cost_.ListBills(account_, req);
  if (!bills) return Fail(bills.error());
  for (const auto& b : *bills) {
    if (b.Base.Category != kCategoryWorkload) continue;
    auto it = views.find(b.WorkloadKind + "/" + b.Workload);
    if (it != views.end()) it->second.Cost += b.Payment.ToDouble();
  }
  std::vector<WorkloadView> out;
  for (auto& [k, v] : views) out.push_back(std::move(v));
  std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.Cost > b.Cost; });
  return out;
}

Result<std::vector<PodView>> TopologyReader::Pods(std::string_view ns, std::string_view kind,
                                                  std::string_view workload) const {
  std::map<std::string, PodView> pods;
  auto st = Each("kube_pod_info" + Braced(ns), [&](const MetricSample& s) {
    auto [k, n] = NormalizeWorkload(Label(s, "created_by_kind"), Label(s, "created_by_name"));
    if (k != kind || n != workload) return;
    std::string pod = Label(s, "pod");
    auto& v = pods[pod];
    v.Namespace = std::string(ns);
    v.Workload = std::string(workload);
    v.Name = pod;
    v.Node = Label(s, "node");
  });
  if (!st) return Fail(st.error());
  if (pods.empty()) return std::vector<PodView>{};
  auto on_pod = [&](const std::function<void(PodView&, const MetricSample&)>& set) {
    return [&pods, set](const MetricSample& s) {
      auto it = pods.find(Label(s, "pod"));
      if (it != pods.end()) set(it->second, s);
    };
  };
  const std::pair<std::string, std::function<void(PodView&, const MetricSample&)>> queries[] = {
      {fmt::format(kPodPhase, Braced(ns)), [](PodView& v, const MetricSample& s) { v.Phase = Label(s, "phase"); }},
      {fmt::format(kPodRestarts, Braced(ns)), [](PodView& v, const MetricSample& s) { v.Restarts = Count(s.Value); }},
      {fmt::format(kPodCpu, Sel(ns)), [](PodView& v, const MetricSample& s) { v.CpuUsage = s.Value; }},
      {fmt::format(kPodMem, Sel(ns)), [](PodView& v, const MetricSample& s) { v.MemUsage = s.Value; }},
  };
  for (const auto& [promql, set] : queries) {
    if (auto e = Each(promql, on_pod(set)); !e) return Fail(e.error());
  }
  std::vector<PodView> out;
  for (auto& [name, v] : pods) out.push_back(std::move(v));
  return out;
}

Result<PodDetail> TopologyReader::PodDetail(std::string_view ns, std::string_view pod, int64_t hours) const {
  k8s::PodDetail d;
  d.Namespace = std::string(ns);
  d.Pod = std::string(pod);
  std::string psel = PodSel(ns, pod);
  auto st = Each("kube_pod_container_info" + psel, [&](const MetricSample& s) {
    std::string image = Label(s, "image");
    if (!image.empty() && std::find(d.Images.begin(), d.Images.end(), image) == d.Images.end()) {
      d.Images.push_back(image);
    }
  });
  if (!st) return Fail(st.error());
  std::string qns = PromString(ns), qpod = PromString(pod);
  // Optional figures: a metric Prometheus lacks leaves its field at zero.
  (void)Each("kube_pod_info" + psel, [&](const MetricSample& s) { d.Node = Label(s, "node"); });
  (void)Each("kube_pod_start_time" + psel, [&](const MetricSample& s) { d.StartTime = Count(s.Value); });
  (void)Each("kube_pod_status_qos_class" + psel + " == 1",
             [&](const MetricSample& s) { d.Qos = Label(s, "qos_class"); });
  (void)Each(fmt::format(kPairQ, "kube_pod_container_resource_requests", "resource=\"cpu\",", qns, qpod),
             [&](const MetricSample& s) { d.CpuReq = s.Value; });
  (void)Each(fmt::format(kPairQ, "kube_pod_container_resource_limits", "resource=\"cpu\",", qns, qpod),
             [&](const MetricSample& s) { d.CpuLim = s.Value; });
  (void)Each(fmt::format(kPairQ, "kube_pod_container_resource_requests", "resource=\"memory\",", qns, qpod),
             [&](const MetricSample& s) { d.MemReq = s.Value; });
  (void)Each(fmt::format(kPairQ, "kube_pod_container_resource_limits", "resource=\"memory\",", qns, qpod),
             [&](const MetricSample& s) { d.MemLim = s.Value; });
  (void)Each(fmt::format(kPairQ, "kube_pod_container_status_restarts_total", "", qns, qpod),
             [&](const MetricSample& s) { d.Restarts = Count(s.Value); });
  if (hours <= 0) hours = 6;
  auto cpu = RangeSum(fmt::format(kPodCpuRange, qns, qpod), hours);
  if (!cpu) return Fail(cpu.error());
  auto mem = RangeSum(fmt::format(kPodMemRange, qns, qpod), hours);
  if (!mem) return Fail(mem.error());
  d.CpuUsage = std::move(*cpu);
  d.MemUsage = std::move(*mem);
  return d;
}

Result<WorkloadMetrics> TopologyReader::WorkloadMetrics(std::string_view ns, std::string_view kind,
                                                        std::string_view workload, int64_t hours) const {
  k8s::WorkloadMetrics m;
  m.Namespace = std::string(ns);
  m.Kind = std::string(kind);
  m.Workload = std::string(workload);
  auto owned = [&](const MetricSeries& s) {
    auto [k, n] = NormalizeWorkload(Label(s.Labels, "created_by_kind"), Label(s.Labels, "created_by_name"));
    return k == kind && n == workload;
  };
  struct Q {
    const char* inner;
    std::vector<MetricPoint> k8s::WorkloadMetrics::*field;
  };
  for (auto q : {Q{kCpuInner, &WorkloadMetrics::CpuUsage}, Q{kCpuReqInner, &WorkloadMetrics::CpuRequest},
                 Q{kMemInner, &WorkloadMetrics::MemUsage}, Q{kMemReqInner, &WorkloadMetrics::MemRequest}}) {
    std::string inner = fmt::format(fmt::runtime(q.inner), Sel(ns));
    auto points = RangeSum(fmt::format(kWorkQ, inner, Sel(ns)), hours, owned);
    if (!points) return Fail(points.error());
    m.*q.field = std::move(*points);
  }
  return m;
}

Result<std::vector<NodeView>> TopologyReader::Nodes() const {
  std::map<std::string, NodeView> views;
  auto view = [&](const MetricSample& s) -> NodeView& {
    std::string node = Label(s, "node");
    auto& v = views[node];
    v.Name = node;
    return v;
  };
  static const std::vector<std::string> kPressure = {"MemoryPressure", "DiskPressure", "PIDPressure",
                                                     "NetworkUnavailable"};
  using Set = std::function<void(const MetricSample&)>;
  const std::pair<const char*, Set> queries[] = {
      {"kube_node_status_condition{status=\"true\"} == 1",
       [&](const MetricSample& s) {
         std::string cond = Label(s, "condition");
         auto& v = view(s);
         if (cond == "Ready") {
           v.Ready = true;
         } else if (std::find(kPressure.begin(), kPressure.end(), cond) != kPressure.end()) {
           if (!v.Conditions) v.Conditions.emplace();
           v.Conditions->push_back(cond);
         }
       }},
      {"kube_node_status_capacity{resource=\"cpu\"}", [&](const MetricSample& s) { view(s).CapacityCPU = s.Value; }},
      {"kube_node_status_capacity{resource=\"memory\"}", [&](const MetricSample& s) { view(s).CapacityMem = s.Value; }},
      {"kube_node_status_allocatable{resource=\"cpu\"}", [&](const MetricSample& s) { view(s).AllocCPU = s.Value; }},
      {"kube_node_status_allocatable{resource=\"memory\"}", [&](const MetricSample& s) { view(s).AllocMem = s.Value; }},
      {"sum by (node) (rate(container_cpu_usage_seconds_total{container!=\"\"}[5m]) * on (namespace, pod) "
       "group_left(node) kube_pod_info)",
       [&](const MetricSample& s) { view(s).UsageCPU = s.Value; }},
      {"sum by (node) (container_memory_working_set_bytes{container!=\"\"} * on (namespace, pod) group_left(node) "
       "kube_pod_info)",
       [&](const MetricSample& s) { view(s).UsageMem = s.Value; }},
      {"count by (node) (kube_pod_info)",
       [&](const MetricSample& s) {
         if (!Label(s, "node").empty()) view(s).Pods = Count(s.Value);
       }},
      {"kube_node_info",
       [&](const MetricSample& s) {
         std::string pid = Label(s, "provider_id");
         auto at = pid.rfind("i-");
         if (Label(s, "node").empty() || at == std::string::npos) return;
         view(s).InstanceId = pid.substr(at);
       }},
  };
  for (const auto& [promql, set] : queries) {
    if (auto st = Each(promql, set); !st) return Fail(st.error());
  }
  ListBillReq req;
  req.Month = month_;
  req.ClusterId = cluster_;
  if (auto bills = cost_.ListBills(account_, req)) {
    std::unordered_map<std::string, double> by_node;
    for (const auto& b : *bills) {
      if (!b.NodeInstanceId.empty()) by_node[b.NodeInstanceId] += b.Payment.ToDouble();
    }
    for (auto& [name, v] : views) {
      auto it = by_node.find(v.InstanceId);
      if (!v.InstanceId.empty() && it != by_node.end()) v.Cost = it->second;
    }
  }
  std::vector<NodeView> out;
  for (auto& [name, v] : views) {
    if (!name.empty()) out.push_back(std::move(v));
  }
  return out;
}

Result<std::vector<ServiceView>> TopologyReader::Services() const {
  std::map<std::pair<std::string, std::string>, ServiceView> views;
  auto view = [&](const MetricSample& s) -> ServiceView* {
    std::string name = Label(s, "service");
    if (name.empty()) return nullptr;
    std::string ns = Label(s, "namespace");
    auto& v = views[{ns, name}];
    v.Namespace = ns;
    v.Name = name;
    return &v;
  };
  auto st = Each("kube_service_info", [&](const MetricSample& s) {
    auto* v = view(s);
    if (!v) return;
    std::string ip = Label(s, "cluster_ip");
    if (!ip.empty() && ip != "None") v->ClusterIP = ip;
    if (auto ext = Label(s, "external_name"); !ext.empty()) v->ExternalIP = ext;
    if (auto lb = Label(s, "load_balancer_ip"); !lb.empty()) v->ExternalIP = lb;
  });
  if (!st) return Fail(st.error());
  st = Each("kube_service_spec_type", [&](const MetricSample& s) {
    if (auto* v = view(s)) v->Type = Label(s, "type");
  });
  if (!st) return Fail(st.error());
  (void)Each("kube_endpoint_address_available", [&](const MetricSample& s) {
    std::string ep = Label(s, "endpoint");
    if (ep.empty()) return;
    auto it = views.find({Label(s, "namespace"), ep});
    if (it != views.end()) it->second.Endpoints = Count(s.Value);
  });
  std::vector<ServiceView> out;
  for (auto& [k, v] : views) out.push_back(std::move(v));
  return out;
}

Result<ClusterEfficiency> TopologyReader::ClusterEfficiency() const {
  k8s::ClusterEfficiency e;
  double nodes = 0;
  const std::pair<const char*, double*> queries[] = {
      {"sum(kube_node_status_capacity{resource=\"cpu\"})", &e.CpuCapacity},
      {kClusterCpuAlloc, &e.CpuAllocatable},
      {"sum(kube_pod_container_resource_requests{resource=\"cpu\"})", &e.CpuRequest},
      {kClusterCpuUsage, &e.CpuUsage},
      {"sum(kube_node_status_capacity{resource=\"memory\"})", &e.MemCapacity},
      {kClusterMemAlloc, &e.MemAllocatable},
      {"sum(kube_pod_container_resource_requests{resource=\"memory\"})", &e.MemRequest},
      {kClusterMemUsage, &e.MemUsage},
      {"count(kube_node_info)", &nodes},
  };
  for (const auto& [promql, field] : queries) {
    double* f = field;
    if (auto st = Each(promql, [f](const MetricSample& s) { *f += s.Value; }); !st) return Fail(st.error());
  }
  e.Nodes = Count(nodes);
  return e;
}

Result<ClusterUtilization> TopologyReader::ClusterUtilization(int64_t hours) const {
  const int64_t end = Now();
  auto ratio = [&](const char* usage_q, const char* alloc_q) -> Result<std::vector<MetricPoint>> {
    auto usage = RangeSum(usage_q, hours, {}, end);
    if (!usage) return Fail(usage.error());
    auto alloc = RangeSum(alloc_q, hours, {}, end);
    if (!alloc) return Fail(alloc.error());
    std::map<int64_t, double> by_time;
    for (const auto& p : *alloc) by_time[p.T] = p.V;
    std::vector<MetricPoint> out;
    for (const auto& p : *usage) {
      auto it = by_time.find(p.T);
      if (it != by_time.end() && it->second > 0) out.push_back({p.T, p.V / it->second});
    }
    return out;
  };
  k8s::ClusterUtilization u;
  auto cpu = ratio(kClusterCpuUsage, kClusterCpuAlloc);
  if (!cpu) return Fail(cpu.error());
  auto mem = ratio(kClusterMemUsage, kClusterMemAlloc);
  if (!mem) return Fail(mem.error());
  u.CpuUtil = std::move(*cpu);
  u.MemUtil = std::move(*mem);
  return u;
}

}  // namespace nurv::k8s
