#include <gtest/gtest.h>

#include "base/contract/vtag_views.h"
#include "base/core/req_meta.h"
#include "testing/test_db.h"

namespace nurv::base {
namespace {

// A resource-bill table as an adapter declares it.
struct CoverageBill {
  std::string Id;
  std::string UserId;
  std::string AccountId;
  std::string Granularity;
  std::string Timestamp;
  std::string NRN;
  double CashPayAmount = 0;
  static void Describe(common::RecordBuilder<CoverageBill>& b) {
    b.Table("vtag_coverage_test_bills");
    NURV_FIELD(b, Id, "id").PrimaryKey();
    NURV_FIELD(b, UserId, "userId");
    NURV_FIELD(b, AccountId, "accountId");
    NURV_FIELD(b, Granularity, "granularity");
    NURV_FIELD(b, Timestamp, "timestamp");
    NURV_FIELD(b, NRN, "nrn");
    NURV_FIELD(b, CashPayAmount, "cashPayAmount");
  }
};

TEST(VTagViewsPg, CoverageOverResourceBills) {
  ::nurv::testing::TestDatabase tdb;
  auto db = Db::Open(tdb.dsn());
  ASSERT_TRUE(db) << db.error().Text();
  ASSERT_TRUE((db->Migrate<VTagResourceMark, CoverageBill>()));
  VTagResourceMark mark;
  mark.NRN = "n1";
  mark.UserId = "u1";
  mark.AccountId = "a1";
  mark.Tags = {{"k1", "v1"}};
  ASSERT_TRUE(db->Upsert(mark));
  std::vector<CoverageBill> bills{{"1", "u1", "a1", "monthly", "2025-01", "n1", 10},
                                  {"2", "u1", "a1", "monthly", "2025-02", "n2", 5},
                                  {"3", "u1", "a1", "monthly", "2025-02", "n1", 5},
                                  {"4", "u1", "a1", "daily", "2025-02-01", "n1", 99},
                                  {"5", "u2", "a1", "monthly", "2025-02", "n1", 99}};
  ASSERT_TRUE(db->Create(bills));
  ReqMeta meta;
  meta.Claim = CustomClaims{};
  meta.Claim->UserId = "u1";
  Account account;
  account.Id = "a1";
  GetVTagCoverageReq req;
  req.KeyId = "k1";
  auto cov = GetVTagCoverageResource(meta, account, req, *db, *db, common::DescOf<CoverageBill>(), "cash_pay_amount");
  ASSERT_TRUE(cov) << cov.error().Text();
  EXPECT_EQ(cov->Total, 20);
  EXPECT_EQ(cov->Assigned, 15);
  req.ByMonth = true;
  req.Start = "2025-02";
  cov = GetVTagCoverageResource(meta, account, req, *db, *db, common::DescOf<CoverageBill>(), "cash_pay_amount");
  ASSERT_TRUE(cov) << cov.error().Text();
  ASSERT_EQ(cov->Months.size(), 1u);
  EXPECT_EQ(cov->Months[0].Total, 10);
  EXPECT_EQ(cov->Months[0].Assigned, 5);
}

}  // namespace
}  // namespace nurv::base
