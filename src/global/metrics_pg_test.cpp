#include "global/metrics.h"

#include <gtest/gtest.h>
#include <yaml-cpp/yaml.h>

#include <map>

#include "base/db/nurv_db.h"
#include "base/db/orm/db.h"
#include "base/model/account.h"
#include "platform/boot/config_entry.h"
#include "platform/metrics/metric.h"
#include "platform/metrics/registry.h"
#include "testing/test_db.h"

namespace nurv::global {
namespace {

namespace m = platform::metrics;

// Family name → (joined label values → value).
using Scrape = std::map<std::string, std::map<std::string, double>>;

Scrape Collect(const m::Collector& c) {
  m::Registry registry;
  // A registry of one collector that is not owned by it.
  EXPECT_TRUE(registry.Register(std::shared_ptr<const m::Collector>(&c, [](const m::Collector*) {})));
  Scrape out;
  for (const auto& f : registry.Gather()) {
    auto& samples = out[f.desc.name];
    for (const auto& s : f.samples) {
      std::string key;
      for (const auto& v : s.label_values) key += (key.empty() ? "" : "|") + v;
      samples[key] = s.value;
    }
  }
  return out;
}

class MetricsPgTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto db = base::Db::Open(tdb_.dsn());
    ASSERT_TRUE(db) << db.error().Text();
    db_ = std::make_shared<base::Db>(*db);
    nurv_ = base::NewNurvDB(*db_);
    ASSERT_TRUE(db_->Migrate<base::Account>());
  }
  void Exec(base::SqlText sql) {
    auto r = db_->Exec(sql);
    ASSERT_TRUE(r) << sql.text.text() << ": " << r.error().Text();
  }

  testing::TestDatabase tdb_;
  std::shared_ptr<base::Db> db_;
  std::shared_ptr<base::NurvDB> nurv_;
};

TEST_F(MetricsPgTest, FiguresOfTheMainDatabase) {
  Exec("CREATE TABLE jobs_t (id bigserial PRIMARY KEY, kind text NOT NULL, state text NOT NULL)");
  Exec("INSERT INTO jobs_t (kind, state) VALUES ('nurv_sync', 'completed'), ('nurv_sync', 'completed'),"
       " ('nurv_sync', 'running'), ('delete_account', 'available')");
  Exec("CREATE TABLE sync_t (account_id text NOT NULL, type text NOT NULL, state text NOT NULL,"
       " started_at timestamptz NOT NULL, finished_at timestamptz, success_finished_at timestamptz,"
       " PRIMARY KEY (account_id, type))");
  // a1: bills failed after an earlier success, resources fine; a2: only
  // SyncAll; gone: an account that no longer exists.
  Exec("INSERT INTO sync_t VALUES"
       " ('a1', 'SyncBills', 'failed', '2024-05-02T00:00:00Z', '2024-05-02T00:10:00Z', '2024-05-01T00:00:00Z'),"
       " ('a1', 'SyncResource', 'success', '2024-05-03T00:00:00Z', '2024-05-03T00:01:00Z', '2024-05-03T00:01:00Z'),"
       " ('a2', 'SyncAll', 'success', '2024-05-04T00:00:00Z', '2024-05-04T00:00:10Z', '2024-05-04T00:00:10Z'),"
       " ('gone', 'SyncBills', 'running', '2024-05-05T00:00:00Z', NULL, NULL)");
  Exec("INSERT INTO accounts (id, name, type) VALUES ('a1', 'Prod', 'TencentCloud'), ('a2', 'Lab', 'AWS'),"
       " ('a3', 'Dev', 'AWS')");
  Exec("INSERT INTO users (id, email, disabled) VALUES ('u1', 'a@x', false), ('u2', 'b@x', true),"
       " ('u3', 'c@x', false)");
  Exec("UPDATE users SET deleted_at = now() WHERE id = 'u3'");
  Exec("INSERT INTO nodes (id, mode, version, port, started_at, last_seen) VALUES"
       " ('h1', 'web', 'v1', 8080, now(), now()), ('h2', 'worker', 'v1', 0, now(), now()),"
       " ('h3', 'web', 'v1', 8080, now(), now() - interval '2 minutes')");

  MetricsCollector c(db_->pool(), "v2.0.16", "all-in-one", MetricsTables{"jobs_t", "sync_t"},
                     {tdb_.name(), "no_such_database"});
  Scrape s = Collect(c);
  EXPECT_EQ(s["nurv_info"]["v2.0.16|all-in-one"], 1);
  EXPECT_EQ(s["nurv_metrics_database_up"][""], 1);
  EXPECT_EQ(s["nurv_processes"], (std::map<std::string, double>{{"web", 1}, {"worker", 1}}));
  EXPECT_EQ(s["nurv_jobs"], (std::map<std::string, double>{
                                {"nurv_sync|completed", 2}, {"nurv_sync|running", 1}, {"delete_account|available", 1}}));
  EXPECT_EQ(s["nurv_users"], (std::map<std::string, double>{{"active", 1}, {"disabled", 1}}));
  EXPECT_EQ(s["nurv_accounts"], (std::map<std::string, double>{{"TencentCloud", 1}, {"AWS", 2}}));
  EXPECT_EQ(s["nurv_account_sync_failed"], (std::map<std::string, double>{{"a1|Prod|TencentCloud|bills", 1},
                                                                          {"a1|Prod|TencentCloud|resources", 0},
                                                                          {"a2|Lab|AWS|bills", 0},
                                                                          {"a2|Lab|AWS|resources", 0},
                                                                          {"gone|||bills", 0}}));
  auto& success = s["nurv_account_sync_last_success_timestamp_seconds"];
  EXPECT_EQ(success["a1|Prod|TencentCloud|bills"], 1714521600);      // 2024-05-01, the earlier success
  EXPECT_EQ(success["a1|Prod|TencentCloud|resources"], 1714694460);  // 2024-05-03T00:01
  EXPECT_EQ(success["a2|Lab|AWS|bills"], 1714780810);
  EXPECT_EQ(success["a2|Lab|AWS|resources"], 1714780810);
  EXPECT_EQ(success["gone|||bills"], 0);
  ASSERT_EQ(s["nurv_database_size_bytes"].size(), 1u);
  EXPECT_GT(s["nurv_database_size_bytes"][tdb_.name()], 0);
}

TEST_F(MetricsPgTest, QueriesThatFailTurnTheDatabaseFigureOff) {
  Exec("INSERT INTO users (id, email) VALUES ('u1', 'a@x')");
  // Tables named but missing: their queries fail, the others still report.
  MetricsCollector c(db_->pool(), "local", "web", MetricsTables{"missing_jobs", {}}, {});
  Scrape s = Collect(c);
  EXPECT_EQ(s["nurv_metrics_database_up"][""], 0);
  EXPECT_EQ(s.count("nurv_jobs"), 0u);
  EXPECT_EQ(s["nurv_info"]["local|web"], 1);
  EXPECT_TRUE(s.count("nurv_users"));

  // Without job tables in this build their queries do not run at all.
  MetricsCollector quiet(db_->pool(), "local", "web", MetricsTables{}, {});
  EXPECT_EQ(Collect(quiet)["nurv_metrics_database_up"][""], 1);
}

TEST_F(MetricsPgTest, AQueryThatFailsPartWayKeepsTheRowsItRead) {
  std::vector<std::string> seen;
  auto st = ScrapeRows(*db_, std::chrono::steady_clock::now() + std::chrono::seconds(5),
                       base::Sql("SELECT g, 10 / (4 - g) FROM generate_series(1, 6) g"), 1,
                       [&](const base::Rows& rows, size_t r) { seen.emplace_back(rows.Text(r, 0)); });
  EXPECT_FALSE(st);
  EXPECT_EQ(seen, (std::vector<std::string>{"1", "2", "3"}));
  seen.clear();
  EXPECT_TRUE(ScrapeRows(*db_, std::chrono::steady_clock::now() + std::chrono::seconds(5),
                         base::Sql("SELECT g FROM generate_series(1, 5) g WHERE g > ?", 1), 100,
                         [&](const base::Rows& rows, size_t r) { seen.emplace_back(rows.Text(r, 0)); }));
  EXPECT_EQ(seen, (std::vector<std::string>{"2", "3", "4", "5"}));
}

TEST_F(MetricsPgTest, UnreachableOrAbsentDatabase) {
  MetricsCollector none(nullptr, "local", "demo", {}, {});
  Scrape s = Collect(none);
  EXPECT_EQ(s.size(), 1u);
  EXPECT_EQ(s["nurv_info"]["local|demo"], 1);

  auto pool = base::Pool::Open(tdb_.dsn());
  ASSERT_TRUE(pool);
  (*pool)->Close();
  MetricsCollector closed(*pool, "local", "web", MetricsTables{"jobs", "sync"}, {"Nurv"});
  s = Collect(closed);
  EXPECT_EQ(s.size(), 2u);
  EXPECT_EQ(s["nurv_metrics_database_up"][""], 0);
}

TEST_F(MetricsPgTest, RegistersEveryFamilyOnce) {
  platform::ConfigEntry config("nurv", YAML::Load("{version: v9, mode: {web: true}}"));
  m::Registry registry;
  ASSERT_TRUE(RegisterMetrics(registry, nurv_, config, MetricsTables{}, {}));
  HTTPRequests()->WithLabelValues({"GET", "/x", "200"}).Inc();
  HTTPRequestDuration()->WithLabelValues({"GET", "/x"}).Observe(0.02);
  std::string text = registry.TextExposition();
  for (const char* family : {"nurv_info{version=\"v9\",mode=\"web\"} 1", "# TYPE nurv_http_requests_total counter",
                             "# TYPE nurv_http_request_duration_seconds histogram",
                             "go_sql_open_connections{db_name=\"nurv\"}", "go_sql_wait_count_total{db_name=\"nurv\"}",
                             "nurv_metrics_database_up 1"}) {
    EXPECT_NE(text.find(family), std::string::npos) << family << "\n" << text;
  }
  // A second registration of the same families is refused.
  EXPECT_FALSE(RegisterMetrics(registry, nurv_, config, MetricsTables{}, {}));
}

}  // namespace
}  // namespace nurv::global
