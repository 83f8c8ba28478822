#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>
#include <yaml-cpp/yaml.h>

#include <fcntl.h>

#include "base/db/nurv_db.h"
#include "base/db/shared_db_state.h"
#include "pgentry/entry.h"
#include "pgentry/shared_db.h"
#include "testing/test_db.h"

namespace nurv::pgentry {
namespace {

using testing::TestDatabase;

// A boot document with the mode on or off and the main item's parameters.
YAML::Node Doc(bool shared, const std::vector<std::string>& params, std::string addr = "") {
  YAML::Node doc;
  YAML::Node config;
  config["name"] = "nurv";
  config["content"]["sharedDb"]["enabled"] = shared;
  doc["config"].push_back(config);
  YAML::Node pg;
  pg["name"] = "nurv";
  pg["enabled"] = true;
  pg["user"] = TestDatabase::User();
  pg["addr"] = addr.empty() ? TestDatabase::Host() + ":" + std::to_string(TestDatabase::Port()) : addr;
  YAML::Node db;
  db["name"] = "Nurv";
  for (const auto& p : params) db["params"].push_back(p);
  pg["database"].push_back(db);
  doc["postgres"].push_back(pg);
  return doc;
}

LockOptions Fast() {
  LockOptions o;
  o.poll = std::chrono::milliseconds(100);
  o.deadline = std::chrono::milliseconds(30000);
  return o;
}

bool LockHeld(const TestDatabase& tdb) {
  auto db = base::Db::Open(tdb.dsn());
  // Advisory locks belong to one database; tests running beside this one
  // take the same key in theirs.
  auto r = db->Exec(
      "SELECT count(*) FROM pg_locks WHERE locktype = 'advisory' AND objid = ? AND "
      "database = (SELECT oid FROM pg_database WHERE datname = current_database())",
      kMigrationLockKey);
  db->Close();
  return r && r->Text(0, 0) != "0";
}

class SharedDbPg : public ::testing::Test {
 protected:
  void SetUp() override { base::ResetSharedDbStateForTest(); }
  void TearDown() override { base::ResetSharedDbStateForTest(); }
  TestDatabase tdb;
};

// Outside the mode processes starting together on one server still migrate
// one after another; a lock that cannot be had does not stop the start.
TEST_F(SharedDbPg, ModeOffSerialisesStartsWithoutRequiringTheLock) {
  ::testing::internal::CaptureStdout();
  // The main database may not exist yet: the lock is taken in "postgres".
  auto unlock = LockMigration(Doc(false, {"dbname=not_created_yet", "sslmode=disable"}), Fast());
  std::string out = ::testing::internal::GetCapturedStdout();
  ASSERT_TRUE(unlock) << unlock.error().Text();
  EXPECT_EQ(out, "") << "the start-up lines belong to the shared mode";
  LockOptions brief = Fast();
  brief.deadline = std::chrono::milliseconds(300);
  auto second = LockMigration(Doc(false, {}), brief);
  ASSERT_FALSE(second) << "a second start waits while the first migrates";
  EXPECT_NE(second.error().Text().find("not acquired in"), std::string::npos) << second.error().Text();
  (*unlock)();
  auto after = LockMigration(Doc(false, {}), Fast());
  ASSERT_TRUE(after) << after.error().Text();
  (*after)();

  for (const char* addr : {"nowhere.invalid:1", "no-port-here"}) {
    auto without = LockMigration(Doc(false, {}, addr), Fast());
    ASSERT_TRUE(without) << addr << ": " << without.error().Text();
    (*without)();
  }
}

// The lock reads the address as the entry does: a malformed one is refused
// rather than taken as a host with no port.
TEST_F(SharedDbPg, LockRefusesAnAddressTheEntryWouldRefuse) {
  auto unlock = LockMigration(Doc(true, {"dbname=" + tdb.name()}, "no-port-here"), Fast());
  ASSERT_FALSE(unlock);
  EXPECT_NE(unlock.error().Text().find("invalid address"), std::string::npos) << unlock.error().Text();
}

TEST_F(SharedDbPg, LockCreatesTheSchemaInTheSharedDatabase) {
  ::testing::internal::CaptureStdout();
  auto unlock = LockMigration(Doc(true, {"search_path=tenant_a", "dbname=" + tdb.name(), "sslmode=disable"}), Fast());
  std::string out = ::testing::internal::GetCapturedStdout();
  ASSERT_TRUE(unlock) << unlock.error().Text();
  EXPECT_EQ(out, "PELTA_STARTUP waiting-lock\nPELTA_STARTUP initializing\n");
  EXPECT_TRUE(LockHeld(tdb));
  auto db = base::Db::Open(tdb.dsn());
  auto r = db->Exec("SELECT count(*) FROM pg_namespace WHERE nspname = 'tenant_a'");
  EXPECT_EQ(r->Text(0, 0), "1");
  (*unlock)();
  EXPECT_FALSE(LockHeld(tdb));

  // Providers inherit the main parameters and create no database.
  base::SetSharedDbMode(true, "owner@example.com");
  BootPostgresE main;
  main.Database.push_back(BootPostgresDb{"Nurv", {"search_path=tenant_a", "dbname=shared_db", "sslmode=require"}});
  BootPostgresE provider;
  provider.Database.push_back(BootPostgresDb{"TencentCloud", {}, false, true});
  AdjustProviderPostgres(provider, main);
  EXPECT_EQ(provider.Database[0].Params, main.Database[0].Params);
  EXPECT_FALSE(provider.Database[0].AutoCreate);
  base::SetSharedDbMode(false, "");
  provider.Database[0].MaxOpenConn = 30;
  AdjustProviderPostgres(provider, main);
  EXPECT_EQ(provider.Database[0].MaxOpenConn, 0);
}

TEST_F(SharedDbPg, SchemaNamesAreChecked) {
  for (const char* bad : {"tenant-a", "1tenant"}) {
    auto unlock = LockMigration(Doc(true, {std::string("search_path=") + bad, "dbname=" + tdb.name()}), Fast());
    ASSERT_FALSE(unlock);
    EXPECT_EQ(unlock.error().Text(), std::string("shared-db create schema: invalid schema name \"") + bad + "\"");
  }
}

TEST_F(SharedDbPg, PermanentErrorsStopAtOnce) {
  ::testing::internal::CaptureStdout();
  auto unlock = LockMigration(Doc(true, {"dbname=no_such_database_here"}), Fast());
  std::string out = ::testing::internal::GetCapturedStdout();
  ASSERT_FALSE(unlock);
  EXPECT_NE(out.find("PELTA_STARTUP_ERROR permanent"), std::string::npos) << out;
  EXPECT_TRUE(unlock.error().Text().starts_with("shared-db migration lock: ")) << unlock.error().Text();
}

TEST_F(SharedDbPg, SecondProcessWaitsThenProceeds) {
  int locked[2];
  int go[2];
  ASSERT_EQ(::pipe(locked), 0);
  ASSERT_EQ(::pipe(go), 0);
  auto doc = Doc(true, {"dbname=" + tdb.name(), "sslmode=disable"});
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    auto unlock = LockMigration(doc, Fast());
    if (!unlock) ::_exit(2);
    char c = 'L';
    if (::write(locked[1], &c, 1) != 1) ::_exit(3);
    if (::read(go[0], &c, 1) != 1) ::_exit(4);
    ::usleep(500000);  // the parent is waiting by now
    c = 'R';
    if (::write(locked[1], &c, 1) != 1) ::_exit(5);
    (*unlock)();
    ::_exit(0);
  }
  char c = 0;
  ASSERT_EQ(::read(locked[0], &c, 1), 1);
  ASSERT_EQ(c, 'L');
  ASSERT_EQ(::write(go[1], &c, 1), 1);
  ::testing::internal::CaptureStdout();
  auto unlock = LockMigration(doc, Fast());
  std::string out = ::testing::internal::GetCapturedStdout();
  ASSERT_TRUE(unlock) << unlock.error().Text();
  // The child said it was releasing before this process got the lock.
  ::fcntl(locked[0], F_SETFL, O_NONBLOCK);
  ASSERT_EQ(::read(locked[0], &c, 1), 1);
  EXPECT_EQ(c, 'R');
  EXPECT_NE(out.find("PELTA_STARTUP waiting-lock"), std::string::npos);
  (*unlock)();
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

TEST_F(SharedDbPg, TheMarkIsWrittenOnlyAfterCleanMigrations) {
  auto db = base::Db::Open(tdb.dsn());
  ASSERT_TRUE(db);
  base::SetSharedDbMode(true, "owner@example.com");
  auto doc = Doc(true, {"dbname=" + tdb.name(), "sslmode=disable"});

  // A failed migration: no mark, so the next start migrates again.
  auto unlock = LockMigration(doc, Fast());
  ASSERT_TRUE(unlock);
  base::NewNurvDB(*db);
  base::RecordMigrationFailure("provider TencentCloud", Error::Plain("boom"));
  (*unlock)();
  auto marks = db->Exec("SELECT to_regclass('nurv_migration_mark') IS NULL");
  ASSERT_TRUE(marks);
  if (marks->Text(0, 0) == "f") {
    EXPECT_EQ(*db->Count<base::MigrationMark>(), 0);
  }

  // A clean start writes the mark; the next start of the build skips.
  base::ResetSharedDbStateForTest();
  base::SetSharedDbMode(true, "owner@example.com");
  unlock = LockMigration(doc, Fast());
  ASSERT_TRUE(unlock);
  base::NewNurvDB(*db);
  EXPECT_FALSE(base::SkipMigrate());
  (*unlock)();
  EXPECT_EQ(*db->Count<base::MigrationMark>(base::Query().Eq("fingerprint", base::BuildFingerprint())), 1);
  base::NewNurvDB(*db);
  EXPECT_TRUE(base::SkipMigrate());
}

TEST_F(SharedDbPg, OwnerIsLookedUpUntilFound) {
  auto db = base::Db::Open(tdb.dsn());
  ASSERT_TRUE(db);
  base::SetSharedDbMode(true, "owner@example.com");
  base::NewNurvDB(*db);
  EXPECT_EQ(OwnerUserId(), "");
  ASSERT_TRUE(db->Exec("INSERT INTO users (id, email) VALUES ('user0', 'someone@example.com')"));
  EXPECT_EQ(OwnerUserId(), "");
  ASSERT_TRUE(db->Exec("INSERT INTO users (id, email) VALUES ('user1', 'owner@example.com')"));
  EXPECT_EQ(OwnerUserId(), "user1");
  ASSERT_TRUE(db->Exec("DELETE FROM users"));
  EXPECT_EQ(OwnerUserId(), "user1");  // cached
  EXPECT_FALSE(InitSharedDB(true, ""));
}

}  // namespace
}  // namespace nurv::pgentry
