#include "base/model/budget.h"

#include <gtest/gtest.h>

namespace nurv::base {
namespace {

common::Time Date(int y, unsigned m, unsigned d) {
  return common::Time(std::chrono::sys_days(std::chrono::year{y} / m / d).time_since_epoch());
}

TEST(Budget, HasPeriodMonth) {
  Budget b;
  EXPECT_FALSE(b.HasPeriodMonth("2024-03"));
  BudgetPeriod q;
  q.StartDate = Date(2024, 1, 1);
  q.EndDate = Date(2024, 3, 31);
  b.BudgetPeriods = {q};
  EXPECT_TRUE(b.HasPeriodMonth("2024-03"));
  EXPECT_FALSE(b.HasPeriodMonth("2024-01"));
}

TEST(Budget, IdsReplaceWhateverWasSet) {
  Budget b;
  b.ID = "mine";
  b.BeforeCreate();
  EXPECT_TRUE(b.ID.starts_with("bud-"));
  EXPECT_EQ(b.ID.size(), 24u);
  BudgetPeriod p;
  p.BeforeCreate();
  EXPECT_TRUE(p.ID.starts_with("budp-"));
  BudgetAlertRule r;
  r.BeforeCreate();
  EXPECT_TRUE(r.ID.starts_with("bar-"));
  BudgetAlertEvent e;
  e.BeforeCreate();
  EXPECT_TRUE(e.Event.ID.starts_with("bae-"));
  Dashboard d;
  d.BeforeCreate();
  EXPECT_EQ(d.ID.size(), 20u);
  EXPECT_EQ(d.ID.find('-'), std::string::npos);
}

TEST(Budget, JsonLeavesTimesOut) {
  Budget b;
  b.ID = "bud-1";
  b.Type = std::string(BudgetTypeStandard);
  b.PeriodType = std::string(BudgetPeriodTypeMonthly);
  b.TargetType = std::string(BudgetTargetTypeAccount);
  b.Attributes.text = R"({"domainId":"d"})";
  BudgetPeriod p;
  p.ID = "budp-1";
  p.StartDate = Date(2024, 1, 1);
  p.EndDate = Date(2024, 1, 31);
  p.Amount = 100;
  b.BudgetPeriods = {p};
  EXPECT_EQ(common::ToJson(BudgetView{b, 12.5}),
            R"({"id":"bud-1","name":"","userId":"","type":"standard","periodType":"monthly","currency":"",)"
            R"("rbacAccessId":"","targetType":"account","targetId":"","attributes":{"domainId":"d"},)"
            R"("budgetPeriods":[{"id":"budp-1","budgetId":"","startDate":"2024-01-01T00:00:00Z",)"
            R"("endDate":"2024-01-31T00:00:00Z","amount":100,"currency":"","userId":""}],)"
            R"("currentPeriodSpending":12.5})");

  BudgetAlertRule r;
  EXPECT_EQ(common::ToJson(r),
            R"({"id":"","budgetId":"","userId":"","thresholdPercentage":0,"webhookId":"","webhookType":"",)"
            R"("isEnabled":true,"lastCheckedAt":"0001-01-01T00:00:00Z","lastAlertedAt":"0001-01-01T00:00:00Z"})");

  BudgetAlertEvent e;
  e.Event.ID = "bae-1";
  e.Event.Status = std::string(BudgetAlertEventStatusSent);
  EXPECT_EQ(common::ToJson(e), common::ToJson(e.ToView()));
  EXPECT_TRUE(common::ToJson(e.ToView()).starts_with(R"({"id":"bae-1","userId":"","alertRuleId":"","status":"sent",)"));
}

TEST(Budget, Tables) {
  const auto& events = common::DescOf<BudgetAlertEvent>();
  EXPECT_EQ(events.table, "budget_alert_events");
  const auto* deleted = events.FindColumn("deleted_at");
  ASSERT_NE(deleted, nullptr);
  EXPECT_TRUE(deleted->Has(common::kSoftDelete));
  EXPECT_EQ(events.FindColumn("budget_period_start_date")->sql_type, "date");
  EXPECT_EQ(events.FindColumn("threshold_percentage")->sql_type, "decimal(5,2)");
  bool range = false;
  for (const auto& idx : events.indexes) {
    if (idx.name == "idx_budget_period_date_range") {
      range = true;
      EXPECT_EQ(idx.columns, (std::vector<std::string>{"budget_period_start_date", "budget_period_end_date"}));
    }
  }
  EXPECT_TRUE(range);
  EXPECT_EQ(common::DescOf<Budget>().FindColumn("deleted_at"), nullptr);
  EXPECT_EQ(common::DescOf<Budget>().FindColumn("budget_periods"), nullptr);
  EXPECT_EQ(common::DescOf<BudgetAlertRule>().FindColumn("is_enabled")->default_value, "true");
  EXPECT_EQ(common::DescOf<Dashboard>().table, "dashboards");
  EXPECT_EQ(common::DescOf<BudgetPeriod>().FindColumn("currency")->sql_type, "varchar(3)");
}

}  // namespace
}  // namespace nurv::base
