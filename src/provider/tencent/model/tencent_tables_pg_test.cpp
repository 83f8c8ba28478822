#include "provider/tencent/model/tencent_tables.h"

#include <gtest/gtest.h>

#include "base/db/orm/db.h"
#include "provider/common/provider_start.h"
#include "provider/tencent/model/bill_rows.h"
#include "provider/tencent/model/tencent_discount.h"
#include "testing/test_db.h"

namespace nurv::provider::tencent::model {
namespace {

TEST(TencentTablesStartPg, LegacyNameMendedTablesAndCoveringIndex) {
  nurv::testing::TestDatabase tdb;
  auto d = base::Db::Open(tdb.dsn());
  ASSERT_TRUE(d) << d.error().Text();
  base::Db db = *d;
  ASSERT_TRUE(db.Exec("CREATE TABLE \"Tencent_resource_bill_v2\" (id text PRIMARY KEY)"));
  ASSERT_TRUE(db.Exec("CREATE INDEX \"idx_Tencent_resource_bill_v2_x\" ON \"Tencent_resource_bill_v2\" (id)"));
  auto st = MigrateTencentTables(db);
  ASSERT_TRUE(st) << st.error().Text();
  ASSERT_TRUE(MigrateTencentTables(db));  // a second start changes nothing

  auto tables = db.Exec(
      "SELECT table_name FROM information_schema.tables WHERE table_schema = current_schema() AND table_name IN "
      "('tencent_resource', 'tencent_resource_bill_v2', 'tencent_group_bill_v2', 'tencent_discounts', "
      "'tencent_metrics', 'Tencent_resource_bill_v2') ORDER BY 1");
  ASSERT_TRUE(tables);
  ASSERT_EQ(tables->size(), 5u);
  auto idx = db.Exec(
      "SELECT indexname FROM pg_indexes WHERE indexname IN ('idx_tencent_resource_bill_v2_x', "
      "'idx_Tencent_resource_bill_v2_x', 'idx_tencent_gbill_cover') ORDER BY 1");
  ASSERT_TRUE(idx);
  ASSERT_EQ(idx->size(), 2u);
  EXPECT_EQ(idx->Text(0, 0), "idx_tencent_gbill_cover");
  EXPECT_EQ(idx->Text(1, 0), "idx_tencent_resource_bill_v2_x");
  auto def = db.Exec("SELECT indexdef FROM pg_indexes WHERE indexname = 'idx_tencent_gbill_cover'");
  ASSERT_TRUE(def);
  EXPECT_NE(def->Text(0, 0).find("INCLUDE (currency, charge_type"), std::string::npos) << def->Text(0, 0);

  // A table the migration cannot build stops start-up naming it.
  ASSERT_TRUE(db.Exec("DROP TABLE tencent_metrics"));
  ASSERT_TRUE(db.Exec("CREATE VIEW tencent_metrics AS SELECT 1 AS id"));
  auto bad = MigrateTencentTables(db);
  ASSERT_FALSE(bad);
  EXPECT_NE(bad.error().Text().find("tencent_metrics"), std::string::npos) << bad.error().Text();
}

TEST(TencentTablesStartPg, DeleteAccountRowsAllOrNothing) {
  nurv::testing::TestDatabase tdb;
  auto d = base::Db::Open(tdb.dsn());
  ASSERT_TRUE(d) << d.error().Text();
  base::Db db = *d;
  ASSERT_TRUE(MigrateTencentTables(db));
  base::Account mine, other;
  mine.Id = "account0001";
  mine.UserId = "user0001";
  mine.Type = "TencentCloud";
  other = mine;
  other.Id = "account0002";
  for (const auto* a : {&mine, &other}) {
    TencentGroupBill g;
    g.Base.AccountId = a->Id;
    g.Base.UserId = a->UserId;
    g.Base.Timestamp = "2024-05";
    ASSERT_TRUE(db.Upsert(g));
    TencentDiscount dis;
    dis.D.Id = "discount-" + a->Id;
    dis.D.AccountId = a->Id;
    dis.D.UserId = a->UserId;
    ASSERT_TRUE(db.Create(dis));
  }
  auto count = [&] { return *db.Count<TencentGroupBill>() + *db.Count<TencentDiscount>(); };

  EXPECT_EQ(DeleteAccountRows(db, mine, "user0002", "TencentCloud").error().PublicMsg(),
            "user miss match, failed to delete account");
  EXPECT_EQ(DeleteAccountRows(db, mine, "user0001", "Other").error().PublicMsg(),
            "account type miss match, failed to delete account");
  EXPECT_EQ(count(), 4);

  // A delete that fails part-way leaves the discounts deleted before it in place.
  ASSERT_TRUE(db.Exec("ALTER TABLE tencent_metrics RENAME TO tencent_metrics_away"));
  auto failed = DeleteAccountRows(db, mine, "user0001", "TencentCloud");
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().Code(), 1003);
  EXPECT_EQ(count(), 4);
  ASSERT_TRUE(db.Exec("ALTER TABLE tencent_metrics_away RENAME TO tencent_metrics"));

  ASSERT_TRUE(DeleteAccountRows(db, mine, "user0001", "TencentCloud"));
  EXPECT_EQ(count(), 2);
  ASSERT_TRUE(DeleteAccountRows(db, mine, "user0001", "TencentCloud"));  // nothing left is no error
}

struct RecordingStarter : provider::common::IndexStarter {
  std::vector<std::string> keys;
  void StartIndexes(base::Db&, std::string_view key) override { keys.emplace_back(key); }
};

TEST(TencentTablesStartPg, DryRunMigratesNothingAndFailuresStartNoIndexes) {
  nurv::testing::TestDatabase tdb;
  base::Db::Options dry_opts;
  dry_opts.dry_run = true;
  auto dry = base::Db::Open(tdb.dsn(), dry_opts);
  ASSERT_TRUE(dry) << dry.error().Text();
  RecordingStarter starter;
  ASSERT_TRUE(provider::common::StartProviderDatabase(*dry, MigrateTencentTables, &starter, "TencentCloud"));
  EXPECT_TRUE(starter.keys.empty());

  auto d = base::Db::Open(tdb.dsn());
  ASSERT_TRUE(d);
  base::Db db = *d;
  auto none = db.Exec("SELECT 1 FROM information_schema.tables WHERE table_name = 'tencent_discounts'");
  ASSERT_TRUE(none);
  EXPECT_EQ(none->size(), 0u);
  auto failing = [](base::Session&) -> Status { return Fail(Error::Plain("tencent tables: tencent_metrics: x")); };
  EXPECT_FALSE(provider::common::StartProviderDatabase(db, failing, &starter, "TencentCloud"));
  EXPECT_TRUE(starter.keys.empty());
  ASSERT_TRUE(provider::common::StartProviderDatabase(db, MigrateTencentTables, &starter, "TencentCloud"));
  EXPECT_EQ(starter.keys, (std::vector<std::string>{"TencentCloud"}));
  ASSERT_TRUE(provider::common::StartProviderDatabase(db, MigrateTencentTables, nullptr, "TencentCloud"));
}

}  // namespace
}  // namespace nurv::provider::tencent::model
