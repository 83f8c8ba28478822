#include <gtest/gtest.h>

#include "base/db/orm/db.h"
#include "provider/tencent/model/bill_rows.h"
#include "testing/test_db.h"

namespace nurv::provider::tencent::model {
namespace {

Decimal D(std::string_view s) { return Decimal::Parse(s).value(); }

class TencentTablesPg : public ::testing::Test {
 protected:
  void SetUp() override {
    auto d = base::Db::Open(tdb.dsn());
    ASSERT_TRUE(d) << d.error().Text();
    db = *d;
    auto st = db.Migrate<TencentGroupBill, TencentResourceBill>();
    ASSERT_TRUE(st) << st.error().Text();
  }
  nurv::testing::TestDatabase tdb;
  base::Db db;
};

TEST_F(TencentTablesPg, MigrateTwiceColumnsAndIndexes) {
  auto again = db.Migrate<TencentGroupBill, TencentResourceBill>();
  ASSERT_TRUE(again) << again.error().Text();
  struct Case {
    std::string_view table;
    size_t columns;
  } cases[] = {{"tencent_group_bill_v2", 34}, {"tencent_resource_bill_v2", 36}};
  for (const auto& c : cases) {
    auto r = db.Exec("SELECT count(*) FROM information_schema.columns WHERE table_name = ?", std::string(c.table));
    ASSERT_TRUE(r) << r.error().Text();
    EXPECT_EQ(r->Text(0, 0), std::to_string(c.columns)) << c.table;
  }
  auto idx = db.Exec(
      "SELECT indexname FROM pg_indexes WHERE indexname IN ('idx_tencent_group_bill_v2_ngn', "
      "'idx_tencent_group_bill_v2_owner_id', 'idx_tencent_resource_bill_v2_nrn', "
      "'idx_tencent_resource_bill_v2_currency', 'idx_tencent_group_bill_v2_charge_type') ORDER BY 1");
  ASSERT_TRUE(idx) << idx.error().Text();
  EXPECT_EQ(idx->size(), 4u);  // charge_type carries no index
  auto types = db.Exec(
      "SELECT column_name || ' ' || data_type FROM information_schema.columns WHERE table_name = "
      "'tencent_resource_bill_v2' AND column_name IN ('real_cost', 'tag_bills', 'created_at') ORDER BY 1");
  ASSERT_TRUE(types) << types.error().Text();
  ASSERT_EQ(types->size(), 3u);
  EXPECT_EQ(types->Text(0, 0), "created_at timestamp with time zone");
  EXPECT_EQ(types->Text(1, 0), "real_cost numeric");
  EXPECT_EQ(types->Text(2, 0), "tag_bills jsonb");
}

TEST_F(TencentTablesPg, UpsertKeepsCreatedAtAndDecimalDigits) {
  TencentResourceBill r;
  r.Base.AccountId = "account0001";
  r.Base.Granularity = "monthly";
  r.Base.Timestamp = "2024-05";
  r.Base.Currency = "CNY";
  r.NRN = "nrn-1";
  r.Dim.ChargeType = "按量计费";
  r.Bill.RealCost = D("123456789.12345678");
  TencentBillChargeItemBySpec spec;
  spec.AmountsByType.push_back({"扣费", TencentBill{D("0.00000001"), D("123456789.12345678"), {}, {}, {}, {}}});
  r.ChargeItems.push_back({"n", "c", {spec}});
  TencentTagBillResource tag;
  tag.TagKey = "team";
  tag.TagVal = "a";
  tag.Dim.ChargeType = "包年包月";
  r.TagBills.push_back(tag);
  ASSERT_TRUE(db.Upsert(r));
  auto first = db.Exec("SELECT created_at::text FROM tencent_resource_bill_v2");
  ASSERT_TRUE(first) << first.error().Text();

  r.Alias = "renamed";
  r.Model = {};
  ASSERT_TRUE(db.Upsert(r));
  auto rows = db.Find<TencentResourceBill>();
  ASSERT_TRUE(rows) << rows.error().Text();
  ASSERT_EQ(rows->size(), 1u);
  const auto& got = rows->front();
  EXPECT_EQ(got.Base.Id, r.Base.Id);
  EXPECT_EQ(got.Alias, "renamed");
  EXPECT_EQ(got.Bill.RealCost, D("123456789.12345678"));
  ASSERT_EQ(got.ChargeItems.size(), 1u);
  const auto& amount = got.ChargeItems[0].BySpec[0].AmountsByType[0].Bill;
  EXPECT_EQ(amount.OriginalCost.String(), "0.00000001");
  EXPECT_EQ(amount.RealCost.String(), "123456789.12345678");
  // AfterFind copied the row's context into the tag bill, its charge type kept.
  ASSERT_EQ(got.TagBills.size(), 1u);
  EXPECT_EQ(got.TagBills[0].Timestamp, "2024-05");
  EXPECT_EQ(got.TagBills[0].Currency, "CNY");
  EXPECT_EQ(got.TagBills[0].Dim.ChargeType, "包年包月");

  auto second = db.Exec("SELECT created_at::text, updated_at >= created_at FROM tencent_resource_bill_v2");
  ASSERT_TRUE(second) << second.error().Text();
  EXPECT_EQ(second->Text(0, 0), first->Text(0, 0));
  EXPECT_EQ(second->Text(0, 1), "t");

  TencentGroupBill g;
  g.Base.AccountId = "account0001";
  g.Bill.OriginalCost = D("0.00000001");
  ASSERT_TRUE(db.Upsert(g));
  ASSERT_TRUE(db.Upsert(g));
  auto groups = db.Find<TencentGroupBill>();
  ASSERT_TRUE(groups) << groups.error().Text();
  ASSERT_EQ(groups->size(), 1u);
  EXPECT_EQ(groups->front().Bill.OriginalCost.String(), "0.00000001");
  EXPECT_FALSE(groups->front().ResourceCountByRid.has_value());  // stored as null
}

}  // namespace
}  // namespace nurv::provider::tencent::model
