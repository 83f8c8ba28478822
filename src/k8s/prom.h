// How a provider supplies a cluster's nodes, resources and Prometheus to the
// Kubernetes cost engine, and PromQL text helpers.
//
// Thread safety: implementations say; the engine calls them from one thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "error/error.h"
#include "k8s/records.h"

namespace nurv::k8s {

// A cluster's Prometheus, as the engine and the topology views read it.
class PromQuerier {
 public:
  virtual ~PromQuerier() = default;
  // Per node name, the allocatable CPU and memory over the period, in the
  // units of WorkloadUsage's weights for the same period.
  virtual Result<std::map<std::string, NodeCapacity>> NodeAllocatable(const Cluster& cluster,
                                                                      std::string_view granularity,
                                                                      std::string_view timestamp) = 0;
  // An instant query now; a result other than a vector is an error.
  virtual Result<std::vector<MetricSample>> Query(std::string_view promql) = 0;
  // A range query; a result other than a matrix is an error.
  virtual Result<std::vector<MetricSeries>> QueryRange(std::string_view promql, int64_t start_unix,
                                                       int64_t end_unix, std::chrono::seconds step) = 0;
  // One entry per node and workload for the period, owners normalised.
  virtual Result<std::vector<k8s::WorkloadUsage>> WorkloadUsage(const Cluster& cluster,
                                                                std::string_view granularity,
                                                                std::string_view timestamp) = 0;
};

// The clusters of one account, as the provider sees them.
class Source {
 public:
  virtual ~Source() = default;
  virtual Result<std::vector<Cluster>> ListClusters() = 0;
  virtual Result<std::vector<Node>> ListNodes(const Cluster& cluster) = 0;
  virtual Result<std::vector<ClusterResource>> ListResources(const Cluster& cluster) = 0;
  virtual Result<std::shared_ptr<k8s::PromQuerier>> PromQuerier(const Cluster& cluster) = 0;
};

// A PromQL string literal of v: double quotes with backslash, double quote
// and line breaks escaped, so request text never leaves its matcher.
std::string PromString(std::string_view v);

}  // namespace nurv::k8s
