// PromClient: the Prometheus HTTP API calls the Kubernetes views use,
// instant queries (/api/v1/query) and range queries (/api/v1/query_range).
//
// Values arrive as strings; "NaN", "+Inf" and "-Inf" read as the matching
// doubles. An answer with status "error" is an error carrying Prometheus's
// errorType and error text; a result type other than the one asked for is an
// error too.
//
// The endpoint usually comes from an account's settings, so by default
// connections go through the process's outbound address guard.
//
// Thread safety: Query and QueryRange may be called from any thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "error/error.h"
#include "k8s/records.h"

namespace nurv::http {
class Client;
}

namespace nurv::k8s {

struct PromClientOptions {
  std::string endpoint;      // base address, e.g. "https://prom.example:9090"
  std::string bearer_token;  // sent as "Authorization: Bearer …" when set
  std::chrono::milliseconds timeout{30'000};
  bool guarded = true;  // refuse private and loopback addresses
};

class PromClient {
 public:
  explicit PromClient(PromClientOptions options);
  ~PromClient();
  PromClient(const PromClient&) = delete;
  PromClient& operator=(const PromClient&) = delete;

  // An instant query at the current time; the answer must be a vector.
  Result<std::vector<MetricSample>> Query(std::string_view promql) const;
  // A range query; the answer must be a matrix. Point times in Unix seconds.
  Result<std::vector<MetricSeries>> QueryRange(std::string_view promql, int64_t start_unix, int64_t end_unix,
                                               std::chrono::seconds step) const;

 private:
  PromClientOptions options_;
  std::unique_ptr<http::Client> client_;
};

// Reads one Prometheus API answer; `want` is "vector" or "matrix".
Result<std::vector<MetricSeries>> ParsePromAnswer(std::string_view body, std::string_view want);

}  // namespace nurv::k8s
