#include "global/metrics.h"

#include <fmt/format.h>

#include <chrono>
#include <functional>

#include "base/core/heartbeat.h"
#include "base/db/nurv_db.h"
#include "base/db/orm/db.h"
#include "http/middleware.h"
#include "jobs/manager.h"
#include "pgentry/entry.h"
#include "platform/boot/config_entry.h"
#include "platform/metrics/metric.h"
#include "platform/metrics/registry.h"

namespace nurv::global {

namespace m = platform::metrics;

namespace {

// One time limit for all queries of a scrape.
constexpr std::chrono::seconds kScrapeLimit{5};
// Rows fetched at a time by a scrape query (its FETCH statement says 100).
constexpr size_t kScrapeBatch = 100;

const m::Desc kInfo{"nurv_info", "This NURV process: version and mode (all-in-one, web, worker).", m::Type::kGauge,
                    {"version", "mode"}};
const m::Desc kProcesses{"nurv_processes", "NURV processes on this database seen in the last 90 s, by mode.",
                         m::Type::kGauge, {"mode"}};
const m::Desc kSyncSuccess{"nurv_account_sync_last_success_timestamp_seconds",
                           "When the account's data (bills, resources) was last synced successfully (Unix time); 0 "
                           "if never.",
                           m::Type::kGauge,
                           {"account_id", "account", "provider", "data"}};
const m::Desc kSyncFailed{"nurv_account_sync_failed",
                          "1 when the latest sync of the account's data (bills, resources) failed.",
                          m::Type::kGauge,
                          {"account_id", "account", "provider", "data"}};
const m::Desc kJobs{"nurv_jobs", "Background jobs in the queue by kind and state.", m::Type::kGauge, {"kind", "state"}};
const m::Desc kDatabaseUp{"nurv_metrics_database_up", "1 when this scrape could read the database.", m::Type::kGauge,
                          {}};
const m::Desc kUsers{"nurv_users", "Users by state (active, disabled).", m::Type::kGauge, {"state"}};
const m::Desc kAccounts{"nurv_accounts", "Cloud accounts by provider.", m::Type::kGauge, {"provider"}};
const m::Desc kDatabaseSize{"nurv_database_size_bytes",
                            "Size of each database NURV manages (Nurv and the providers' bill databases).",
                            m::Type::kGauge,
                            {"database"}};

double Number(const base::Rows& rows, size_t r, int c) {
  std::string_view t = rows.Text(r, c);
  try {
    return t.empty() ? 0 : std::stod(std::string(t));
  } catch (const std::exception&) {
    return 0;
  }
}

class PoolStats : public m::Collector {
 public:
  PoolStats(std::shared_ptr<base::Pool> pool, std::string db_name) : pool_(std::move(pool)), name_(std::move(db_name)) {}

  void Describe(std::vector<m::Desc>& out) const override {
    for (const auto& d : Descs()) out.push_back(d);
  }
  void Collect(m::CollectSink& sink) const override {
    const auto& d = Descs();
    base::PoolStats s = pool_->Stats();
    double values[] = {
        static_cast<double>(s.max_open), static_cast<double>(s.open), static_cast<double>(s.in_use),
        static_cast<double>(s.idle), static_cast<double>(s.wait_count),
        std::chrono::duration<double>(s.wait_duration).count(), static_cast<double>(s.max_idle_closed),
        0,  // no idle-time limit is set on the pools
        0,  // no lifetime limit is set on the pools
    };
    for (size_t i = 0; i < d.size(); ++i) {
      if (d[i].type == m::Type::kCounter) {
        sink.Counter(d[i], values[i], {name_});
      } else {
        sink.Gauge(d[i], values[i], {name_});
      }
    }
  }

 private:
  static const std::vector<m::Desc>& Descs() {
    static const std::vector<m::Desc> d = {
        {"go_sql_max_open_connections", "Maximum number of open connections to the database.", m::Type::kGauge,
         {"db_name"}},
        {"go_sql_open_connections", "The number of established connections both in use and idle.",
         m::Type::kGauge, {"db_name"}},
        {"go_sql_in_use_connections", "The number of connections currently in use.", m::Type::kGauge, {"db_name"}},
        {"go_sql_idle_connections", "The number of idle connections.", m::Type::kGauge, {"db_name"}},
        {"go_sql_wait_count_total", "The total number of connections waited for.", m::Type::kCounter, {"db_name"}},
        {"go_sql_wait_duration_seconds_total", "The total time blocked waiting for a new connection.",
         m::Type::kCounter, {"db_name"}},
        {"go_sql_max_idle_closed_total", "The total number of connections closed due to SetMaxIdleConns.",
         m::Type::kCounter, {"db_name"}},
        {"go_sql_max_idle_time_closed_total", "The total number of connections closed due to SetConnMaxIdleTime.",
         m::Type::kCounter, {"db_name"}},
        {"go_sql_max_lifetime_closed_total", "The total number of connections closed due to SetConnMaxLifetime.",
         m::Type::kCounter, {"db_name"}},
    };
    return d;
  }

  std::shared_ptr<base::Pool> pool_;
  std::string name_;
};

}  // namespace

std::shared_ptr<m::CounterVec> HTTPRequests() {
  static const auto family = std::make_shared<m::CounterVec>(
      m::Opts{"nurv_http_requests_total", "HTTP requests by method, route template and status code.",
              {"method", "route", "code"}});
  return family;
}

std::shared_ptr<m::HistogramVec> HTTPRequestDuration() {
  static const auto family = std::make_shared<m::HistogramVec>(
      m::Opts{"nurv_http_request_duration_seconds", "HTTP request latency by method and route template.",
              {"method", "route"}},
      std::vector<double>{0.01, 0.025, 0.05, 0.1, 0.25, 0.5, 1, 2.5, 5, 10, 30, 60});
  return family;
}

std::shared_ptr<m::CounterVec> MCPRequests() {
  static const auto family = std::make_shared<m::CounterVec>(
      m::Opts{"nurv_mcp_requests_total",
              "Requests to the remote MCP gateway by JSON-RPC method and result (ok, error, unauthorized).",
              {"method", "result"}});
  return family;
}

namespace {
// Created at program start, whether or not they are registered later.
[[maybe_unused]] const bool kFamiliesCreated = (HTTPRequests(), HTTPRequestDuration(), MCPRequests(), true);
}  // namespace

http::Middleware HTTPMetrics(std::set<std::string> skip_routes) {
  return http::RequestMetrics(HTTPRequests(), HTTPRequestDuration(), std::move(skip_routes));
}

MetricsCollector::MetricsCollector(std::shared_ptr<base::Pool> db, std::string version, std::string mode,
                                   MetricsTables tables, std::vector<std::string> databases)
    : db_(std::move(db)),
      version_(std::move(version)),
      mode_(std::move(mode)),
      tables_(std::move(tables)),
      databases_(std::move(databases)) {}

void MetricsCollector::Describe(std::vector<m::Desc>& out) const {
  for (const m::Desc* d :
       {&kInfo, &kProcesses, &kSyncSuccess, &kSyncFailed, &kJobs, &kDatabaseUp, &kUsers, &kAccounts, &kDatabaseSize}) {
    out.push_back(*d);
  }
}

Status ScrapeRows(base::Db& db, std::chrono::steady_clock::time_point deadline, const base::Sql& sql, size_t batch,
                  const std::function<void(const base::Rows&, size_t)>& each) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
  if (left.count() <= 0) return Fail(Error::Plain("metrics: the scrape's time limit has passed"));
  return db.Transaction([&](base::Tx& tx) -> Status {
    if (auto set = tx.Exec("SELECT set_config('statement_timeout', ?, true)", std::to_string(left.count())); !set) {
      return Fail(set.error());
    }
    // Through a cursor, batch by batch: the rows of the batches before a
    // failure have been handed over already.
    base::Sql declare("DECLARE nurv_scrape NO SCROLL CURSOR FOR ");
    declare.Add(sql);
    if (auto d = tx.Exec(declare); !d) return Fail(d.error());
    // FETCH takes its count as written, never as a parameter.
    if (batch != 1) batch = kScrapeBatch;
    const base::Sql fetch = batch == 1 ? base::Sql("FETCH 1 FROM nurv_scrape") : base::Sql("FETCH 100 FROM nurv_scrape");
    while (true) {
      auto rows = tx.Exec(fetch);
      if (!rows) return Fail(rows.error());
      for (size_t r = 0; r < rows->size(); ++r) each(*rows, r);
      if (rows->size() < batch) return Ok();
    }
  });
}

void MetricsCollector::Collect(m::CollectSink& sink) const {
  sink.Gauge(kInfo, 1, {version_, mode_});
  if (!db_) return;
  // A handle of its own over the pool: the scrape's statements stay out of
  // the statement log and plugins of the main handle.
  base::Db db = base::Db::Over(db_);
  auto deadline = std::chrono::steady_clock::now() + kScrapeLimit;
  bool up = true;
  auto run = [&](const base::Sql& sql, const std::function<void(const base::Rows&, size_t)>& each) {
    if (!ScrapeRows(db, deadline, sql, kScrapeBatch, each)) up = false;
  };

  run(base::Sql("SELECT mode, count(*) FROM nodes WHERE last_seen > now() - interval '90 seconds' GROUP BY mode"),
      [&](const base::Rows& rows, size_t r) { sink.Gauge(kProcesses, Number(rows, r, 1), {rows.Text(r, 0)}); });

  if (!tables_.sync_state_table.empty()) {
    // Bills are covered by SyncBills and SyncAll, resources by SyncResource
    // and SyncAll; the latest row (by its end, else its start) gives the
    // state, the latest successful end the success time.
    base::Sql sql(
        "WITH covered AS ("
        " SELECT s.account_id, d.data, s.state, COALESCE(s.finished_at, s.started_at) AS at, s.success_finished_at"
        " FROM ");
    sql.Ident(tables_.sync_state_table)
        .Add(" s JOIN (VALUES ('SyncBills', 'bills'), ('SyncAll', 'bills'), ('SyncResource', 'resources'),"
             " ('SyncAll', 'resources')) AS d(type, data) ON d.type = s.type),"
             " latest AS (SELECT DISTINCT ON (account_id, data) account_id, data, state FROM covered"
             " ORDER BY account_id, data, at DESC NULLS LAST),"
             " success AS (SELECT account_id, data, max(success_finished_at) AS ok FROM covered GROUP BY account_id, data)"
             " SELECT l.account_id, COALESCE(a.name, ''), COALESCE(a.type, ''), l.data, l.state,"
             " COALESCE(EXTRACT(EPOCH FROM s.ok), 0)::float8"
             " FROM latest l JOIN success s ON s.account_id = l.account_id AND s.data = l.data"
             " LEFT JOIN accounts a ON a.id = l.account_id");
    run(sql, [&](const base::Rows& rows, size_t r) {
      std::string labels[] = {std::string(rows.Text(r, 0)), std::string(rows.Text(r, 1)),
                              std::string(rows.Text(r, 2)), std::string(rows.Text(r, 3))};
      sink.Gauge(kSyncSuccess, Number(rows, r, 5), labels);
      sink.Gauge(kSyncFailed, rows.Text(r, 4) == "failed" ? 1 : 0, labels);
    });
  }

  if (!tables_.job_table.empty()) {
    base::Sql sql("SELECT kind, state::text, count(*) FROM ");
    sql.Ident(tables_.job_table).Add(" GROUP BY 1, 2");
    run(sql, [&](const base::Rows& rows, size_t r) {
      sink.Gauge(kJobs, Number(rows, r, 2), {rows.Text(r, 0), rows.Text(r, 1)});
    });
  }

  // Soft-deleted users are gone for every other reader; they are not counted.
  run(base::Sql("SELECT CASE WHEN disabled THEN 'disabled' ELSE 'active' END, count(*) FROM users"
                " WHERE deleted_at IS NULL GROUP BY 1"),
      [&](const base::Rows& rows, size_t r) { sink.Gauge(kUsers, Number(rows, r, 1), {rows.Text(r, 0)}); });

  run(base::Sql("SELECT type, count(*) FROM accounts GROUP BY type"),
      [&](const base::Rows& rows, size_t r) { sink.Gauge(kAccounts, Number(rows, r, 1), {rows.Text(r, 0)}); });

  if (!databases_.empty()) {
    run(base::Sql("SELECT datname, pg_database_size(datname) FROM pg_database WHERE datname::text = ANY(?::text[])",
                  databases_),
        [&](const base::Rows& rows, size_t r) { sink.Gauge(kDatabaseSize, Number(rows, r, 1), {rows.Text(r, 0)}); });
  }

  sink.Gauge(kDatabaseUp, up ? 1 : 0);
}

std::shared_ptr<m::Collector> PoolStatsCollector(std::shared_ptr<base::Pool> pool, std::string db_name) {
  return std::make_shared<PoolStats>(std::move(pool), std::move(db_name));
}

Status RegisterMetrics(m::Registry& registry, const std::shared_ptr<base::NurvDB>& db,
                       const platform::ConfigEntry& config) {
  // The job queue's tables join here once it names them by their record
  // descriptions (base::Column::TableOf); until then those queries are left out.
  return RegisterMetrics(registry, db, config, MetricsTables{}, pgentry::DatabaseNames());
}

Status RegisterMetrics(m::Registry& registry, const std::shared_ptr<base::NurvDB>& db,
                       const platform::ConfigEntry& config, MetricsTables tables, std::vector<std::string> databases) {
  std::shared_ptr<base::Pool> pool;
  if (db) pool = db->GetDBRaw().pool();
  if (pool) {
    if (auto st = registry.Register(PoolStatsCollector(pool, "nurv")); !st) return st;
  }
  for (std::shared_ptr<const m::Collector> c : {std::shared_ptr<const m::Collector>(MCPRequests()),
                                                std::shared_ptr<const m::Collector>(HTTPRequests()),
                                                std::shared_ptr<const m::Collector>(HTTPRequestDuration())}) {
    if (auto st = registry.Register(std::move(c)); !st) return st;
  }
  return registry.Register(std::make_shared<MetricsCollector>(pool, base::NodeVersion(&config), base::NodeMode(&config),
                                                              std::move(tables), std::move(databases)));
}

}  // namespace nurv::global
