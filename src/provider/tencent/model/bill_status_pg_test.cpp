#include <gtest/gtest.h>

#include "provider/common/bill_status.h"
#include "provider/tencent/model/bill_rows.h"
#include "testing/test_db.h"

namespace nurv::provider::tencent::model {
namespace {

TEST(TencentBillStatusPg, MonthsCurrenciesAndDefaults) {
  nurv::testing::TestDatabase tdb;
  auto d = base::Db::Open(tdb.dsn());
  ASSERT_TRUE(d) << d.error().Text();
  base::Db db = *d;
  ASSERT_TRUE(db.Migrate<TencentGroupBill>());
  base::Account acct;
  acct.Id = "account0001";
  acct.Name = "main";
  auto row = [&](std::string ts, std::string currency) {
    TencentGroupBill g;
    g.Base.AccountId = acct.Id;
    g.Base.UserId = "user0001";
    g.Base.Timestamp = std::move(ts);
    g.Base.Currency = std::move(currency);
    g.Base.Granularity = g.Base.Timestamp.size() == 7 ? "monthly" : "daily";
    ASSERT_TRUE(db.Upsert(g));
  };
  row("2024-05-03", "USD");
  row("2024-06", "");

  auto status = [&](std::string_view month) {
    return provider::common::BillStatus<TencentGroupBill>(db, acct, "user0001", month, "CNY").value();
  };
  EXPECT_FALSE(status("2024-05").IsBillAvailable);  // daily rows only
  EXPECT_EQ(status("2024-05").Currency, "CNY");
  EXPECT_FALSE(status("2024-06").IsBillAvailable);  // a stored bill without currency
  auto any = status("");
  EXPECT_TRUE(any.IsBillAvailable);
  EXPECT_EQ(any.Currency, "USD");
  EXPECT_EQ(any.AccountName, "main");
  EXPECT_FALSE(provider::common::BillStatus<TencentGroupBill>(db, acct, "user0002", "", "USD")->IsBillAvailable);
}

}  // namespace
}  // namespace nurv::provider::tencent::model
