#include "rbill/index_migration.h"

#include <gtest/gtest.h>
#include <spdlog/sinks/ostream_sink.h>
#include <spdlog/spdlog.h>

#include <sstream>

#include "rbill/rbill_rows_test_util.h"
#include "testing/test_db.h"

namespace nurv::rbill {
namespace {

using rbill::testing::AzureRBillRow;

class IndexMigration : public ::testing::Test {
 protected:
  void SetUp() override {
    auto db = base::Db::Open(tdb_.dsn());
    ASSERT_TRUE(db) << db.error().Text();
    db_ = *db;
    ASSERT_TRUE(db_.Migrate<AzureRBillRow>());
  }
  Status Run(std::vector<std::string>* said = nullptr) {
    return MigrateIndexes(std::chrono::steady_clock::now() + kIndexDeadline, db_, *FindConfig("Azure"),
                          [said](const std::string& t) {
                            if (said) said->push_back(t);
                          });
  }
  std::string Setting(base::Session& s, base::SqlText show) {
    auto r = s.Exec(show);
    return r ? std::string(r->Text(0, 0)) : "?";
  }
  int64_t Count(base::SqlText sql) {
    auto r = db_.Exec(sql);
    if (!r) return -1;
    auto n = r->Int(0, 0);
    return n ? *n : -1;
  }

  nurv::testing::TestDatabase tdb_;
  base::Db db_;
};

TEST_F(IndexMigration, CreatesVerifiesAndKeepsIndexes) {
  std::vector<std::string> said;
  ASSERT_TRUE(Run(&said));
  EXPECT_EQ(said, (std::vector<std::string>{"creating idx_azure_rbill_daily_presence_v1",
                                            "creating idx_azure_rbill_monthly_currency_v1",
                                            "creating idx_azure_rbill_monthly_payment_v1",
                                            "creating idx_azure_rbill_monthly_invoice_v1"}));
  // The catalogue prints the descending key with blanks: "(cost + credit)".
  auto def = db_.Exec("SELECT pg_get_indexdef('idx_azure_rbill_monthly_payment_v1'::regclass)");
  ASSERT_TRUE(def);
  EXPECT_NE(std::string(def->Text(0, 0)).find("(cost + credit)"), std::string::npos) << def->Text(0, 0);
  EXPECT_EQ(Count("SELECT count(*) FROM nurv_resource_index_migrations "
                  "WHERE version='azure_resource_bill_v2:resource-top-v1'"),
            1);
  said.clear();
  ASSERT_TRUE(Run(&said));
  EXPECT_TRUE(said.empty());
  EXPECT_EQ(Count("SELECT count(*) FROM nurv_resource_index_migrations"), 1);
}

TEST_F(IndexMigration, RebuildsAnInvalidIndex) {
  ASSERT_TRUE(Run());
  ASSERT_TRUE(db_.Exec("UPDATE pg_index SET indisvalid=false "
                       "WHERE indexrelid='idx_azure_rbill_monthly_currency_v1'::regclass"));
  std::vector<std::string> said;
  ASSERT_TRUE(Run(&said));
  EXPECT_EQ(said, (std::vector<std::string>{"repairing invalid index idx_azure_rbill_monthly_currency_v1",
                                            "creating idx_azure_rbill_monthly_currency_v1"}));
  EXPECT_EQ(Count("SELECT count(*) FROM pg_index WHERE NOT indisvalid"), 0);
}

TEST_F(IndexMigration, SecondHolderOfTheLockGivesUp) {
  auto other = db_.Conn();
  ASSERT_TRUE(other);
  auto got = (*other)->Exec("SELECT pg_try_advisory_lock(hashtextextended(?,0))",
                            std::string("nurv:public:azure_resource_bill_v2:rbill-index-migrations"));
  ASSERT_TRUE(got);
  ASSERT_EQ(got->Text(0, 0), "t");
  auto st = Run();
  ASSERT_FALSE(st);
  EXPECT_EQ(st.error().Text(), "resource index migration already running for schema public");
}

TEST_F(IndexMigration, UnexpectedDefinitionStopsAndSettingsComeBack) {
  ASSERT_TRUE(db_.Migrate<rbill::testing::AzureRBillRowWrongIndex>());
  // Hold the pool to one connection so the run reuses the one checked below.
  db_.pool()->SetMaxOpenConns(1);
  {
    auto c = db_.Conn();
    ASSERT_TRUE(c);
    ASSERT_TRUE((*c)->Exec("SET lock_timeout = '7s'"));
    ASSERT_TRUE((*c)->Exec("SET statement_timeout = '9s'"));
  }
  std::vector<std::string> said;
  auto st = Run(&said);
  ASSERT_FALSE(st);
  EXPECT_EQ(st.error().Text(),
            "index idx_azure_rbill_daily_presence_v1 has an unexpected definition; inspect before replacing");
  EXPECT_TRUE(said.empty());
  EXPECT_EQ(Count("SELECT count(*) FROM nurv_resource_index_migrations"), 0);
  auto c = db_.Conn();
  ASSERT_TRUE(c);
  EXPECT_EQ(Setting(**c, "SHOW lock_timeout"), "7s");
  EXPECT_EQ(Setting(**c, "SHOW statement_timeout"), "9s");
  // The lock was let go: this session can take it.
  auto got = (*c)->Exec("SELECT pg_try_advisory_lock(hashtextextended(?,0))",
                        std::string("nurv:public:azure_resource_bill_v2:rbill-index-migrations"));
  ASSERT_TRUE(got);
  EXPECT_EQ(got->Text(0, 0), "t");
}

TEST_F(IndexMigration, RefusesUnknownConfigAndMissingTable) {
  Config forged = *FindConfig("Azure");
  forged.Table = "other_table";
  auto st = MigrateIndexes(std::chrono::steady_clock::now() + kIndexDeadline, db_, forged, nullptr);
  ASSERT_FALSE(st);
  EXPECT_EQ(st.error().Text(), "unregistered resource index configuration");

  st = MigrateIndexes(std::chrono::steady_clock::now() + kIndexDeadline, db_, *FindConfig("Linode"), nullptr);
  ASSERT_FALSE(st);
  EXPECT_TRUE(st.error().Text().starts_with("resource index table lookup: ")) << st.error().Text();
}

TEST_F(IndexMigration, StartIndexesLogsProgressAndFailure) {
  std::ostringstream out;
  auto previous = spdlog::default_logger();
  spdlog::set_default_logger(
      std::make_shared<spdlog::logger>("capture", std::make_shared<spdlog::sinks::ostream_sink_mt>(out)));
  StartIndexes(db_, "Azure").wait();
  auto other = db_.Conn();
  ASSERT_TRUE(other);
  ASSERT_TRUE((*other)->Exec("SELECT pg_try_advisory_lock(hashtextextended(?,0))",
                             std::string("nurv:public:azure_resource_bill_v2:rbill-index-migrations")));
  StartIndexes(db_, "Azure").wait();
  spdlog::set_default_logger(previous);
  std::string log = out.str();
  EXPECT_NE(log.find("Azure resource indexes: creating idx_azure_rbill_daily_presence_v1"), std::string::npos) << log;
  EXPECT_NE(log.find("Azure resource index migration: resource index migration already running for schema public"),
            std::string::npos)
      << log;
}

TEST_F(IndexMigration, StartIndexesRunsInTheBackground) {
  auto done = StartIndexes(db_, "azure");
  done.wait();
  EXPECT_EQ(Count("SELECT count(*) FROM pg_indexes WHERE indexname LIKE 'idx_azure_rbill_%'"), 4);
  StartIndexes(db_, "AWS").wait();  // not registered: nothing to do
}

}  // namespace
}  // namespace nurv::rbill
