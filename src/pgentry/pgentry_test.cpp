#include <gtest/gtest.h>
#include <spdlog/sinks/ostream_sink.h>
#include <spdlog/spdlog.h>

#include <sstream>

#include "base/db/orm/pool.h"
#include "pgentry/config.h"
#include "pgentry/logger.h"
#include "pgentry/pg_util.h"

namespace nurv::pgentry {
namespace {

TEST(Config, ParsesItemsWithDefaults) {
  auto boot = ParseBootPostgresDocument(R"(
postgres:
  - name: nurv
    enabled: true
    user: app
    pass: "it's \\secret"
    addr: db.local:5433
    healthCheck: {enabled: true, intervalMs: 0}
    database:
      - name: Nurv
        maxOpenConn: 30
        autoCreate: true
        plugins: {prom: {enabled: true}}
      - name: AsyncJobNurv
        params: [sslmode=disable, dbname=shared]
    logger: {level: info, slowThresholdMs: 250, ignoreRecordNotFoundError: true}
  - name: other
)");
  ASSERT_TRUE(boot) << boot.error().Text();
  ASSERT_EQ(boot->Postgres.size(), 2u);
  const auto& e = boot->Postgres[0];
  EXPECT_TRUE(e.Enabled);
  EXPECT_EQ(e.Pass, "it's \\secret");
  EXPECT_TRUE(e.HealthCheckEnabled);
  ASSERT_EQ(e.Database.size(), 2u);
  EXPECT_EQ(e.Database[0].MaxOpenConn, 30);
  EXPECT_TRUE(e.Database[0].PromEnabled);
  EXPECT_EQ(e.Database[1].Params, (std::vector<std::string>{"sslmode=disable", "dbname=shared"}));
  EXPECT_EQ(e.Logger.Level, "info");
  EXPECT_EQ(e.Logger.SlowThresholdMs, 250);
  EXPECT_FALSE(boot->Postgres[1].Enabled);
  EXPECT_FALSE(ParseBootPostgresDocument("postgres: [{name: x, database: 3}]"));
  auto bad = ParseBootPostgresDocument("postgres: [{name: x, database: [{name: y, maxIdleConn: lots}]}]");
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().Text(), "boot document: postgres[0].database[0].maxIdleConn must be an integer");
  // Keys are matched without regard to case, as environment overrides write them.
  auto lower = ParseBootPostgresDocument("postgres: [{name: x, healthcheck: {enabled: true, intervalms: 7}}]");
  ASSERT_TRUE(lower) << lower.error().Text();
  EXPECT_TRUE(lower->Postgres[0].HealthCheckEnabled);
  EXPECT_EQ(lower->Postgres[0].HealthCheckIntervalMs, 7);
}

TEST(Config, AddressAndQuoting) {
  EXPECT_TRUE(SplitAddr("localhost:5432"));
  for (const char* bad : {"localhost", "::1", "a:b:c", ""}) {
    auto r = SplitAddr(bad);
    ASSERT_FALSE(r) << bad;
    EXPECT_EQ(r.error().Text(), "invalid address, should be format of localhost:9920");
  }
  std::string piece = ConnPiece("password", "it's a \\ pass word");
  EXPECT_EQ(piece, R"(password='it\'s a \\ pass word')");
  auto parsed = base::ParseConnString(piece + " user=x");
  ASSERT_TRUE(parsed);
  EXPECT_EQ((*parsed)[0].value, "it's a \\ pass word");
  EXPECT_EQ((*parsed)[1].value, "x");
}

TEST(Config, SessionSettings) {
  auto s = base::ParseSessionSettings("host=h port=1 sslmode=disable TimeZone=Asia/Shanghai search_path=tenant_a");
  ASSERT_TRUE(s);
  EXPECT_EQ(s->search_path, "tenant_a");
  EXPECT_EQ(s->conninfo, "host='h' port='1' sslmode='disable' options='-c timezone=Asia/Shanghai'");
}

class LoggerTest : public ::testing::Test {
 protected:
  std::shared_ptr<Logger> Make(int64_t level, std::chrono::milliseconds slow, bool ignore) {
    auto sink = std::make_shared<spdlog::sinks::ostream_sink_mt>(out);
    sink->set_pattern("%l|%v");
    auto l = std::make_shared<spdlog::logger>("t", sink);
    l->set_level(spdlog::level::trace);
    return std::make_shared<Logger>(l, slow, ignore, level);
  }
  base::StmtTrace Trace(std::chrono::milliseconds elapsed, const Error* err = nullptr) {
    base::StmtTrace t;
    t.elapsed = elapsed;
    t.sql = "SELECT 1";
    t.rows = -1;
    t.error = err;
    return t;
  }
  std::ostringstream out;
};

TEST_F(LoggerTest, Levels) {
  EXPECT_EQ(ParseLogLevel("info"), kInfo);
  EXPECT_EQ(ParseLogLevel("Info"), kWarn);
  EXPECT_EQ(ParseLogLevel("error"), kError);
  EXPECT_EQ(ParseLogLevel("silent"), kSilent);
  EXPECT_EQ(ParseLogLevel("whatever"), kWarn);
  auto l = Logger::New(LoggerConfig{});
  ASSERT_TRUE(l);
  EXPECT_EQ((*l)->SlowThreshold(), std::chrono::seconds(5));
  LoggerConfig neg;
  neg.SlowThresholdMs = -3;
  EXPECT_EQ((*Logger::New(neg))->SlowThreshold(), std::chrono::seconds(5));
}

TEST_F(LoggerTest, TraceLines) {
  auto l = Make(kWarn, std::chrono::milliseconds(100), false);
  l->Trace(Trace(std::chrono::milliseconds(100)));  // exactly the threshold: not slow
  EXPECT_EQ(out.str(), "");
  l->Trace(Trace(std::chrono::milliseconds(150)));
  EXPECT_EQ(out.str(), "warning|SLOW SQL >= 100ms\t[150.000ms] [rows:-] SELECT 1\n");
  out.str("");
  Error err = Error::Plain("boom");
  l->Trace(Trace(std::chrono::milliseconds(1), &err));
  EXPECT_EQ(out.str(), "error|boom\t[1.000ms] [rows:-] SELECT 1\n");
  out.str("");
  auto info = Make(kInfo, std::chrono::seconds(5), false);
  auto t = Trace(std::chrono::milliseconds(2));
  t.rows = 3;
  info->Trace(t);
  EXPECT_EQ(out.str(), "info|[2.000ms] [rows:3] SELECT 1\n");
}

TEST_F(LoggerTest, NotFoundAndLongStatements) {
  auto l = Make(kWarn, std::chrono::milliseconds(100), true);
  Error nf = Error::Plain("record not found");
  auto t = Trace(std::chrono::milliseconds(200), &nf);
  t.not_found = true;
  l->Trace(t);
  EXPECT_EQ(out.str().substr(0, 25), "warning|SLOW SQL >= 100ms");
  out.str("");
  std::string long_sql(250, 'x');
  EXPECT_EQ(CutTo200(long_sql), std::string(200, 'x') + "...");
  EXPECT_EQ(toAbsPath({"stdout", "/a/b", "logs/db.log"})[0], "stdout");
  EXPECT_EQ(toAbsPath({"/a/b"})[0], "/a/b");
  EXPECT_TRUE(toAbsPath({"logs/db.log"})[0].ends_with("/logs/db.log"));
  EXPECT_TRUE(toAbsPath({"logs/db.log"})[0].starts_with("/"));
}

}  // namespace
}  // namespace nurv::pgentry
