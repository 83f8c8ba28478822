// The server's own Prometheus metrics, published on the HTTP server's
// metrics endpoint in the route-serving modes (all-in-one, web, demo):
//
//   - request counts and latencies per route template (HTTPMetrics, the
//     request-metrics middleware): nurv_http_requests_total{method,route,code}
//     and nurv_http_request_duration_seconds{method,route};
//   - MCP requests (nurv_mcp_requests_total{method,result}, counted by the
//     MCP endpoint through MCPRequests());
//   - the main database's connection pool, in the standard pool-statistics
//     form, db_name "nurv";
//   - figures computed from the main database at every scrape
//     (MetricsCollector): process information, processes by mode, account
//     sync freshness, jobs, users, accounts, database sizes, and
//     nurv_metrics_database_up (1 when every query of the scrape worked).
//
// The three request families exist once per process, registered or not.
//
// Thread safety: scrapes may run concurrently; the collector's fields are
// fixed after construction; the families are safe for concurrent updates.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "base/db/orm/sql.h"
#include "error/error.h"
#include "http/router.h"
#include "platform/metrics/collector.h"

namespace nurv::platform {
class ConfigEntry;
namespace metrics {
class CounterVec;
class HistogramVec;
class Registry;
}  // namespace metrics
}  // namespace nurv::platform
namespace nurv::base {
class Db;
class Rows;
class NurvDB;
class Pool;
}  // namespace nurv::base

namespace nurv::global {

std::shared_ptr<platform::metrics::CounterVec> HTTPRequests();
std::shared_ptr<platform::metrics::HistogramVec> HTTPRequestDuration();
std::shared_ptr<platform::metrics::CounterVec> MCPRequests();

// Counts every request (route label "unmatched" when no route matched; the
// method label "OTHER" for methods outside the usual seven) unless its
// route template is in `skip_routes`.
http::Middleware HTTPMetrics(std::set<std::string> skip_routes = {});

// Where the collector reads job and sync figures; an empty name leaves that
// query out (the job queue does not exist in every build).
struct MetricsTables {
  base::Column job_table;         // columns kind, state
  base::Column sync_state_table;  // account_sync_state
};

class MetricsCollector : public platform::metrics::Collector {
 public:
  // `db` may be null (the process has no database pool): only nurv_info is
  // then reported. `databases` lists the logical database names whose sizes
  // are reported.
  MetricsCollector(std::shared_ptr<base::Pool> db, std::string version, std::string mode, MetricsTables tables,
                   std::vector<std::string> databases);

  // The nine families, in order: nurv_info, nurv_processes, the two sync
  // families, nurv_jobs, nurv_metrics_database_up, nurv_users,
  // nurv_accounts, nurv_database_size_bytes.
  void Describe(std::vector<platform::metrics::Desc>& out) const override;
  void Collect(platform::metrics::CollectSink& sink) const override;

 private:
  std::shared_ptr<base::Pool> db_;
  std::string version_;
  std::string mode_;
  MetricsTables tables_;
  std::vector<std::string> databases_;
};

// The pool statistics of one database in the standard form
// (go_sql_open_connections{db_name="nurv"}, …).
// Runs one query of a scrape within what is left of its time limit, handing
// its rows to `each` as they are fetched, `batch` at a time (1, or else the
// scrape's 100): a query that fails part-way keeps the metrics of the rows
// read before the failure.
Status ScrapeRows(base::Db& db, std::chrono::steady_clock::time_point deadline, const base::Sql& sql, size_t batch,
                  const std::function<void(const base::Rows&, size_t)>& each);

std::shared_ptr<platform::metrics::Collector> PoolStatsCollector(std::shared_ptr<base::Pool> pool,
                                                                 std::string db_name);

// Registers, in this order: the pool statistics of the main database (when
// it has a pool), nurv_mcp_requests_total, nurv_http_requests_total,
// nurv_http_request_duration_seconds and the collector; the first
// registration error is returned.
Status RegisterMetrics(platform::metrics::Registry& registry, const std::shared_ptr<base::NurvDB>& db,
                       const platform::ConfigEntry& config);
Status RegisterMetrics(platform::metrics::Registry& registry, const std::shared_ptr<base::NurvDB>& db,
                       const platform::ConfigEntry& config, MetricsTables tables, std::vector<std::string> databases);

}  // namespace nurv::global
