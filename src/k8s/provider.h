// How the bill services reach an account's Kubernetes costs and views: a
// provider adapter that supports Kubernetes implements ReadProvider (cost
// questions through a Reader over its database, live ones through a
// TopologyReader for the named cluster) and Detector (which clusters the
// account sees and how their Prometheus would be reached).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/contract/charge_item.h"
#include "base/contract/rbill.h"
#include "base/core/req_meta.h"
#include "base/model/account.h"
#include "error/error.h"
#include "k8s/reader.h"
#include "k8s/topology.h"

namespace nurv::k8s {

// One billed resource of a cluster.
struct ResourceInfo {
  std::string ResourceId;
  std::string ResourceType;
  std::string Region;
  std::string Ip;
  std::string Bandwidth;
  std::string Spec;
  std::string ChargeType;
  static void Describe(common::RecordBuilder<ResourceInfo>& b);
};

struct DetectedProm {
  std::string Source;
  std::string Endpoint;
  bool HasToken = false;
  std::string Error;
  static void Describe(common::RecordBuilder<DetectedProm>& b);
};

struct DetectedCluster {
  std::string ClusterId;
  std::string Name;
  std::string Region;
  std::string ClusterType;
  std::string Version;
  int64_t Size = 0;
  DetectedProm Prom;
  static void Describe(common::RecordBuilder<DetectedCluster>& b);
};

struct DetectResult {
  bool Enabled = false;
  common::Time CheckedAt{};
  std::string Error;
  std::vector<DetectedCluster> Clusters;
  static void Describe(common::RecordBuilder<DetectResult>& b);
};

struct PromTestReq {
  std::string ClusterId;
  std::string Endpoint;
  std::string Token;
  static void Describe(common::RecordBuilder<PromTestReq>& b);
};

struct PromTestResult {
  bool Ok = false;
  int64_t Series = 0;
  std::vector<std::string> Sample;
  std::string Error;
  static void Describe(common::RecordBuilder<PromTestResult>& b);
};

using base::Account;
using base::ReqMeta;
using Ids = std::vector<std::string>;

class ReadProvider {
 public:
  virtual ~ReadProvider() = default;
  virtual bool IsK8sSupported(const Account& a) = 0;
  virtual Result<base::ChargeItemList> K8sChargeItems(const ReqMeta& m, const Account& a, std::string_view month,
                                                      const Ids& resource_ids) = 0;
  virtual Result<k8s::ClusterEfficiency> K8sClusterEfficiency(const ReqMeta& m, const Account& a,
                                                              std::string_view month, std::string_view cluster) = 0;
  virtual Result<k8s::ClusterUtilization> K8sClusterUtilization(const ReqMeta& m, const Account& a,
                                                                std::string_view month, std::string_view cluster,
                                                                int64_t hours) = 0;
  virtual Result<k8s::PodDetail> K8sPodDetail(const ReqMeta& m, const Account& a, std::string_view month,
                                              std::string_view cluster, std::string_view ns, std::string_view pod,
                                              int64_t hours) = 0;
  virtual Result<std::vector<base::RBillSummary>> K8sRBills(const ReqMeta& m, const Account& a,
                                                            std::string_view month, const Ids& resource_ids,
                                                            std::string_view to_currency) = 0;
  virtual Result<ResourceInfo> K8sResourceInfo(const ReqMeta& m, const Account& a, std::string_view resource_id) = 0;
  virtual Result<std::vector<NamespaceView>> K8sTopologyNamespaces(const ReqMeta& m, const Account& a,
                                                                   std::string_view month,
                                                                   std::string_view cluster) = 0;
  virtual Result<std::vector<NodeView>> K8sTopologyNodes(const ReqMeta& m, const Account& a, std::string_view month,
                                                         std::string_view cluster) = 0;
  virtual Result<std::vector<PodView>> K8sTopologyPods(const ReqMeta& m, const Account& a, std::string_view month,
                                                       std::string_view cluster, std::string_view ns,
                                                       std::string_view kind, std::string_view workload) = 0;
  virtual Result<std::vector<ServiceView>> K8sTopologyServices(const ReqMeta& m, const Account& a,
                                                               std::string_view month, std::string_view cluster) = 0;
  virtual Result<std::vector<WorkloadView>> K8sTopologyWorkloads(const ReqMeta& m, const Account& a,
                                                                 std::string_view month, std::string_view cluster,
                                                                 std::string_view ns) = 0;
  virtual Result<k8s::WorkloadMetrics> K8sWorkloadMetrics(const ReqMeta& m, const Account& a, std::string_view month,
                                                          std::string_view cluster, std::string_view ns,
                                                          std::string_view kind, std::string_view workload,
                                                          int64_t hours) = 0;
  virtual Result<std::vector<K8sBill>> ListK8sBills(const ReqMeta& m, const Account& a, const ListBillReq& req) = 0;
  virtual Result<std::vector<ClusterSummary>> ListK8sClusters(const ReqMeta& m, const Account& a,
                                                              std::string_view month) = 0;
  virtual Result<std::vector<NamespaceSummary>> ListK8sNamespaces(const ReqMeta& m, const Account& a,
                                                                  std::string_view month,
                                                                  std::string_view cluster) = 0;
  virtual Result<std::vector<TrendPoint>> ListK8sTrend(const ReqMeta& m, const Account& a,
                                                       std::string_view granularity, std::string_view from,
                                                       std::string_view to, std::string_view cluster) = 0;
  virtual Result<std::vector<TrendGroupPoint>> ListK8sTrendGrouped(const ReqMeta& m, const Account& a,
                                                                   std::string_view granularity, std::string_view from,
                                                                   std::string_view to, std::string_view cluster,
                                                                   std::string_view group_by,
                                                                   std::string_view label_key) = 0;
};

class Detector {
 public:
  virtual ~Detector() = default;
  virtual Result<DetectResult> DetectK8s(const ReqMeta& m, const Account& a) = 0;
  virtual Result<PromTestResult> TestK8sProm(const ReqMeta& m, const Account& a, const PromTestReq& req) = 0;
};

}  // namespace nurv::k8s
