// A PromQuerier for tests: answers canned samples and series by exact
// PromQL text and records every query it was asked.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "k8s/prom.h"

namespace nurv::k8s::testing {

class FakeProm : public PromQuerier {
 public:
  std::map<std::string, std::vector<MetricSample>> samples;
  std::map<std::string, std::vector<MetricSeries>> series;
  std::map<std::string, std::string> failing;  // query -> error text
  std::vector<std::string> asked;
  struct Range {
    int64_t start, end, step;
  };
  std::vector<Range> ranges;
  std::map<std::string, NodeCapacity> capacity;
  std::vector<k8s::WorkloadUsage> usage;
  std::string capacity_error;

  Result<std::map<std::string, NodeCapacity>> NodeAllocatable(const Cluster&, std::string_view,
                                                              std::string_view) override {
    if (!capacity_error.empty()) return Fail(Error::Plain(capacity_error));
    return capacity;
  }
  Result<std::vector<MetricSample>> Query(std::string_view promql) override {
    asked.emplace_back(promql);
    if (auto f = failing.find(std::string(promql)); f != failing.end()) return Fail(Error::Plain(f->second));
    auto it = samples.find(std::string(promql));
    return it == samples.end() ? std::vector<MetricSample>{} : it->second;
  }
  Result<std::vector<MetricSeries>> QueryRange(std::string_view promql, int64_t start, int64_t end,
                                               std::chrono::seconds step) override {
    asked.emplace_back(promql);
    ranges.push_back({start, end, step.count()});
    if (auto f = failing.find(std::string(promql)); f != failing.end()) return Fail(Error::Plain(f->second));
    auto it = series.find(std::string(promql));
    return it == series.end() ? std::vector<MetricSeries>{} : it->second;
  }
  Result<std::vector<k8s::WorkloadUsage>> WorkloadUsage(const Cluster&, std::string_view,
                                                        std::string_view) override {
    return usage;
  }
};

}  // namespace nurv::k8s::testing
