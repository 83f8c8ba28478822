#include <gtest/gtest.h>

#include "base/db/orm/db.h"
#include "base/model/account.h"
#include "base/model/budget.h"
#include "testing/test_db.h"

namespace nurv::base {
namespace {

class ModelTablesPg : public ::testing::Test {
 protected:
  void SetUp() override {
    auto d = Db::Open(tdb.dsn());
    ASSERT_TRUE(d) << d.error().Text();
    db = *d;
    auto st = db.Migrate<Account, Budget, BudgetPeriod, BudgetAlertRule, BudgetAlertEvent, Dashboard>();
    ASSERT_TRUE(st) << st.error().Text();
  }
  testing::TestDatabase tdb;
  Db db;
};

TEST_F(ModelTablesPg, MigrateTwiceAndIndexes) {
  auto again = db.Migrate<Account, Budget, BudgetPeriod, BudgetAlertRule, BudgetAlertEvent, Dashboard>();
  ASSERT_TRUE(again) << again.error().Text();
  auto r = db.Exec(
      "SELECT indexname FROM pg_indexes WHERE schemaname = 'public' AND indexname IN "
      "('idx_accounts_user_id', 'idx_budget_period_date_range', 'idx_budget_periods_deleted_at', "
      "'idx_dashboards_user_id') ORDER BY 1");
  ASSERT_TRUE(r) << r.error().Text();
  ASSERT_EQ(r->size(), 4u);
  auto cols = db.Exec(
      "SELECT column_name || ' ' || data_type FROM information_schema.columns WHERE table_name = "
      "'budget_alert_events' AND column_name IN ('threshold_percentage', 'budget_period_start_date', "
      "'budget_attributes') ORDER BY 1");
  ASSERT_TRUE(cols) << cols.error().Text();
  ASSERT_EQ(cols->size(), 3u);
  EXPECT_EQ(cols->Text(0, 0), "budget_attributes json");
  EXPECT_EQ(cols->Text(1, 0), "budget_period_start_date date");
  EXPECT_EQ(cols->Text(2, 0), "threshold_percentage numeric");
}

TEST_F(ModelTablesPg, AccountRoundTrip) {
  Account a;
  a.Id = "set-by-caller";
  a.UserId = "user1";
  a.Name = "prod";
  a.Type = "TencentCloud";
  a.Location = "china";
  a.Credentials = {{"secretId", "AKID"}};
  a.Ext.text = R"({"vtagKeyMode":{"k1":"resource"}})";
  a.Locked = true;
  ASSERT_TRUE(a.LockBill("2024-05"));
  Includes r1;
  r1.Dimensions = {Dimension{"region", {"r1"}}};
  a.SetBillOverride("2024-08", "service",
                    {AccountBillOverrideV2{"ecs", common::Decimal::Parse("12.345").value(), r1, false}});
  a.SkipBillDims = r1;
  ASSERT_TRUE(db.Create(a));
  EXPECT_TRUE(a.Id.starts_with("account"));  // the insert hook replaces the id

  auto read = db.Take<Account>(Query().Eq("id", a.Id));
  ASSERT_TRUE(read) << read.error().Text();
  ASSERT_TRUE(read->has_value());
  const Account& b = **read;
  EXPECT_EQ(b.Credentials.at("secretId"), "AKID");
  EXPECT_EQ(b.Locked, std::optional<bool>(true));
  EXPECT_EQ(b.BillLockMonthly, (std::vector<std::string>{"2024-05"}));
  EXPECT_EQ(b.SkipBillDims.String(), R"(region:["r1"])");
  ASSERT_NE(b.GetBillOverride("2024-08", "service", "ecs", r1), nullptr);
  EXPECT_EQ(b.GetBillOverride("2024-08", "service", "ecs", r1)->Payment.String(), "12.345");
  EXPECT_EQ(b.VtagKeyModeOverrides()->at("k1"), "resource");
  // Decimals in JSON columns are bare numbers.
  auto raw = db.Exec("SELECT bill_override_v2::text FROM accounts WHERE id = ?", a.Id);
  ASSERT_TRUE(raw) << raw.error().Text();
  EXPECT_NE(std::string(raw->Text(0, 0)).find(R"("payment": 12.345)"), std::string::npos) << raw->Text(0, 0);
}

TEST_F(ModelTablesPg, BudgetRecords) {
  BudgetPeriod p;
  p.BudgetId = "bud-1";
  p.StartDate = common::Time(std::chrono::sys_days(std::chrono::year{2024} / 1 / 1).time_since_epoch());
  p.EndDate = common::Time(std::chrono::sys_days(std::chrono::year{2024} / 3 / 31).time_since_epoch());
  p.Amount = 1000;
  p.Currency = "USD";
  ASSERT_TRUE(db.Create(p));
  EXPECT_TRUE(p.ID.starts_with("budp-"));
  Budget b;
  b.ID = "bud-1";
  auto periods = db.Find<BudgetPeriod>(Query().Eq("budget_id", "bud-1"));
  ASSERT_TRUE(periods) << periods.error().Text();
  ASSERT_EQ(periods->size(), 1u);
  b.BudgetPeriods = *periods;
  EXPECT_TRUE(b.HasPeriodMonth("2024-03"));

  BudgetAlertRule rule;
  rule.ThresholdPercentage = 80.5;
  ASSERT_TRUE(db.Create(rule));
  auto rules = db.Find<BudgetAlertRule>(Query());
  ASSERT_TRUE(rules) << rules.error().Text();
  ASSERT_EQ(rules->size(), 1u);
  EXPECT_EQ((*rules)[0].ThresholdPercentage, 80.5);
  EXPECT_TRUE((*rules)[0].IsEnabled);
  ASSERT_TRUE(db.Delete<BudgetAlertRule>(Query().Eq("id", rule.ID)));
  auto after = db.Find<BudgetAlertRule>(Query());
  ASSERT_TRUE(after);
  EXPECT_TRUE(after->empty());  // soft-deleted rows are no longer read

  BudgetAlertEvent e;
  e.Event.Status = std::string(BudgetAlertEventStatusPending);
  e.Event.BudgetAttributes.text = R"({"domainId":"d1"})";
  ASSERT_TRUE(db.Create(e));
  EXPECT_TRUE(e.Event.ID.starts_with("bae-"));
  Dashboard d;
  d.Panels = "[]";
  ASSERT_TRUE(db.Create(d));
  EXPECT_EQ(d.ID.size(), 20u);
}

}  // namespace
}  // namespace nurv::base
