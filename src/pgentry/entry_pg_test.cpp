#include <gtest/gtest.h>

#include <cstdlib>

#include "base/db/orm/db.h"
#include "pgentry/entry.h"
#include "pgentry/shared_db.h"
#include "platform/metrics/registry.h"
#include "testing/test_db.h"

namespace nurv::pgentry {
namespace {

using testing::TestDatabase;

struct Row {
  std::string Id;
  int64_t N = 0;
  static void Describe(common::RecordBuilder<Row>& b) {
    b.Table("rows");
    NURV_FIELD(b, Id, "id").PrimaryKey();
    NURV_FIELD(b, N, "n");
  }
};

BootPostgresE Item(std::string name) {
  BootPostgresE e;
  e.Enabled = true;
  e.Name = std::move(name);
  e.Addr = TestDatabase::Host() + ":" + std::to_string(TestDatabase::Port());
  e.User = TestDatabase::User();
  return e;
}

BootPostgresDb Database(std::string name, std::vector<std::string> params) {
  BootPostgresDb d;
  d.Name = std::move(name);
  d.Params = std::move(params);
  return d;
}

std::shared_ptr<PostgresEntry> Register(const BootPostgresE& item) {
  auto entries = RegisterPostgresEntry(BootPostgres{{item}});
  EXPECT_TRUE(entries) << entries.error().Text();
  EXPECT_EQ(entries->size(), 1u);
  return entries->front();
}

bool DatabaseExists(const std::string& name) {
  auto admin = base::Db::Open(TestDatabase::ServerDsn());
  if (!admin) return false;
  auto r = admin->Exec("SELECT 1 FROM pg_database WHERE datname = ?", name);
  admin->Close();
  return r && r->size() == 1;
}

void DropDatabase(const std::string& name) {
  auto admin = base::Db::Open(TestDatabase::ServerDsn());
  if (!admin) return;
  base::Sql drop("DROP DATABASE IF EXISTS ");
  drop.ConfiguredIdent(name).Add(" WITH (FORCE)");
  (void)admin->Exec(drop);  // cleanup: a database left over is harmless
}

TEST(PostgresEntryPg, HandlesWithOneConnectionStringShareAPool) {
  TestDatabase tdb;
  auto item = Item("share");
  item.Database.push_back(Database("Nurv", {"sslmode=disable", "dbname=" + tdb.name()}));
  item.Database.back().MaxOpenConn = 5;
  item.Database.push_back(Database("AsyncJobNurv", {"sslmode=disable", "dbname=" + tdb.name()}));
  item.Database.back().MaxOpenConn = 9;
  item.Database.push_back(Database("", {"sslmode=disable"}));  // skipped
  auto e = Register(item);
  ASSERT_TRUE(e->Bootstrap());
  auto a = e->GetDB("Nurv");
  auto b = e->GetDB("AsyncJobNurv");
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->pool(), b->pool());
  EXPECT_EQ(a->pool()->MaxOpenConns(), 5);
  EXPECT_FALSE(e->GetDB("Missing"));
  EXPECT_EQ(e->DatabaseNames(), (std::vector<std::string>{"Nurv", "AsyncJobNurv"}));
  auto names = DatabaseNames();
  EXPECT_NE(std::find(names.begin(), names.end(), "AsyncJobNurv"), names.end());
  EXPECT_EQ(e->String(), R"({"user":")" + TestDatabase::User() + R"(","addr":")" + e->Addr() + R"("})");
  EXPECT_TRUE(e->IsHealthy());

  // Outside shared-database mode the main pools lose their configured sizes.
  ASSERT_TRUE(InitSharedDB(false, ""));
  EXPECT_EQ(a->pool()->MaxOpenConns(), 0);
  EXPECT_EQ(a->pool()->MaxIdleConns(), 2);
  e->Interrupt();
  EXPECT_FALSE(e->IsHealthy());
}

TEST(PostgresEntryPg, CreatesAMissingDatabaseWithAnAwkwardName) {
  std::string name = "nurv auto \"db\" " + std::to_string(::getpid());
  DropDatabase(name);
  auto item = Item("create");
  item.Database.push_back(Database("Nurv", {"sslmode=disable", "dbname=" + name}));
  item.Database.back().AutoCreate = true;
  auto e = Register(item);
  auto st = e->Bootstrap();
  ASSERT_TRUE(st) << st.error().Text();
  EXPECT_TRUE(DatabaseExists(name));
  auto db = e->GetDB("Nurv");
  ASSERT_TRUE(db);
  auto r = db->Exec("SELECT current_database()");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->Text(0, 0), name);
  e->Interrupt();
  // A second entry finds it and creates nothing.
  auto again = Register(item);
  ASSERT_TRUE(again->Bootstrap());
  again->Interrupt();
  DropDatabase(name);
}

TEST(PostgresEntryPg, ConnectFailuresNameUserAndAddress) {
  std::string name = "nurv_missing_" + std::to_string(::getpid());
  auto item = Item("missing");
  item.Pass = "it's \\ secret";
  item.Database.push_back(Database("Nurv", {"sslmode=disable", "dbname=" + name}));
  auto e = Register(item);
  auto st = e->Bootstrap();
  ASSERT_FALSE(st);
  EXPECT_EQ(st.error().Text(), "failed to connect to database at " + TestDatabase::User() + "@" + e->Addr());
  EXPECT_EQ(st.error().Text().find("secret"), std::string::npos);

  // A dry run creates nothing, even when asked to.
  item.Database.back().DryRun = true;
  item.Database.back().AutoCreate = true;
  auto dry = Register(item);
  EXPECT_FALSE(dry->Bootstrap());
  EXPECT_FALSE(DatabaseExists(name));

  auto bad = Item("badaddr");
  bad.Addr = "localhost";
  bad.Database.push_back(Database("Nurv", {}));
  EXPECT_FALSE(Register(bad)->Bootstrap());
}

TEST(PostgresEntryPg, SearchPathAndPhysicalName) {
  TestDatabase tdb;
  {
    auto admin = base::Db::Open(tdb.dsn());
    ASSERT_TRUE(admin);
    ASSERT_TRUE(admin->Exec("CREATE SCHEMA tenant_a"));
    admin->Close();
  }
  auto item = Item("schema");
  item.Database.push_back(
      Database("Logical", {"sslmode=disable", "TimeZone=Asia/Shanghai", "search_path=tenant_a", "dbname=" + tdb.name()}));
  auto e = Register(item);
  ASSERT_TRUE(e->Bootstrap());
  auto db = e->GetDB("Logical");
  ASSERT_TRUE(db);
  auto r = db->Exec("SELECT current_setting('search_path'), current_database(), current_setting('TimeZone')");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->Text(0, 0), "tenant_a");
  EXPECT_EQ(r->Text(0, 1), tdb.name());
  EXPECT_EQ(r->Text(0, 2), "Asia/Shanghai");
  e->Interrupt();
}

TEST(PostgresEntryPg, DomainChoosesAmongItemsOfOneName) {
  auto star = Item("dom");
  star.Domain = "*";
  star.Addr = "star:1";
  auto prod = Item("dom");
  prod.Domain = "prod";
  prod.Addr = "prod:1";
  ::setenv("DOMAIN", "prod", 1);
  for (const auto& boot : {BootPostgres{{star, prod}}, BootPostgres{{prod, star}}}) {
    auto entries = RegisterPostgresEntry(boot);
    ASSERT_TRUE(entries && entries->size() == 1);
    EXPECT_EQ(entries->front()->Addr(), "prod:1");
  }
  ::unsetenv("DOMAIN");
  auto entries = RegisterPostgresEntry(BootPostgres{{prod, star}});
  ASSERT_TRUE(entries && entries->size() == 1);
  EXPECT_EQ(entries->front()->Addr(), "star:1");
  auto disabled = star;
  disabled.Enabled = false;
  EXPECT_TRUE(RegisterPostgresEntry(BootPostgres{{disabled}})->empty());
  auto from_yaml = RegisterPostgresEntryYAML("postgres: [{name: yaml, enabled: true}, {name: off}]");
  ASSERT_TRUE(from_yaml && from_yaml->size() == 1);
  EXPECT_EQ(from_yaml->front()->Addr(), "localhost:5432");
  EXPECT_EQ(from_yaml->front()->User(), "postgres");
  EXPECT_EQ(FindPostgresEntry("yaml"), from_yaml->front());
}

TEST(PostgresEntryPg, MetricsPluginCountsStatements) {
  TestDatabase tdb;
  auto item = Item("metrics");
  item.Addr = TestDatabase::Host() + ":" + std::to_string(TestDatabase::Port());
  item.Database.push_back(Database("AsyncJobNurv", {"sslmode=disable", "dbname=" + tdb.name()}));
  item.Database.back().PromEnabled = true;
  auto e = Register(item);
  ASSERT_TRUE(e->Bootstrap());
  auto db = e->GetDB("AsyncJobNurv");
  ASSERT_TRUE(db);
  ASSERT_TRUE(db->Migrate<Row>());
  std::vector<Row> rows = {{"a", 1}, {"b", 2}, {"c", 3}};
  ASSERT_TRUE(db->Create(rows));
  ASSERT_TRUE(db->UpdateColumn<Row>(base::Query().AllRows(), "n", 7));
  Row dup{"a", 0};
  EXPECT_FALSE(db->Create(dup));
  platform::metrics::Registry registry;
  ASSERT_TRUE(e->RegisterPromMetrics(registry));
  std::string text = registry.TextExposition();
  std::string labels = "database=\"AsyncJobNurv\",addr=\"" + item.Addr + "\",table=\"rows\",action=\"update\"";
  EXPECT_NE(text.find("nurv_postgresql_rowsAffected{" + labels + "} 3"), std::string::npos) << text;
  EXPECT_NE(text.find("nurv_postgresql_error{database=\"AsyncJobNurv\",addr=\"" + item.Addr +
                      "\",table=\"rows\",action=\"create\"} 1"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("nurv_postgresql_elapsedNano_count{database=\"AsyncJobNurv\""), std::string::npos);
  e->Interrupt();
}

}  // namespace
}  // namespace nurv::pgentry
