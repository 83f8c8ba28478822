#include "base/model/budget.h"

#include "common/time_period.h"
#include "common/uid.h"
#include "common/zoned_time.h"

namespace nurv::base {

void ModelBase::Describe(common::RecordBuilder<ModelBase>& b) {
  NURV_FIELD(b, CreatedAt, "createdAt").NoJson().CreateTime();
  NURV_FIELD(b, UpdatedAt, "updatedAt").NoJson().UpdateTime();
}

void ModelBaseWithDelete::Describe(common::RecordBuilder<ModelBaseWithDelete>& b) {
  NURV_FIELD(b, CreatedAt, "createdAt").NoJson().CreateTime();
  NURV_FIELD(b, UpdatedAt, "updatedAt").NoJson().UpdateTime();
  NURV_FIELD(b, DeletedAt, "deletedAt").NoJson().SoftDelete();  // indexed by each table
}

void BudgetPeriod::Describe(common::RecordBuilder<BudgetPeriod>& b) {
  NURV_EMBED(b, Base);
  NURV_FIELD(b, ID, "id").PrimaryKey();
  NURV_FIELD(b, BudgetId, "budgetId").Index("idx_budget_periods_budget_id");
  NURV_FIELD(b, StartDate, "startDate").Type("date").Index("idx_budget_periods_start_date");
  NURV_FIELD(b, EndDate, "endDate").Type("date").Index("idx_budget_periods_end_date");
  NURV_FIELD(b, Amount, "amount");
  NURV_FIELD(b, Currency, "currency").Type("varchar(3)");
  NURV_FIELD(b, UserId, "userId").Index("idx_budget_periods_user_id");
  b.Table("budget_periods");
  b.Index("idx_budget_periods_deleted_at", {"deleted_at"});
}

void BudgetPeriod::BeforeCreate() { ID = "budp-" + common::NewUid(); }

void Budget::Describe(common::RecordBuilder<Budget>& b) {
  NURV_EMBED(b, Base);
  NURV_FIELD(b, ID, "id").PrimaryKey();
  NURV_FIELD(b, Name, "name");
  NURV_FIELD(b, UserId, "userId").Index("idx_budgets_user_id");
  NURV_FIELD(b, Type, "type");
  NURV_FIELD(b, PeriodType, "periodType").Type("varchar(20)");
  NURV_FIELD(b, Currency, "currency");
  NURV_FIELD(b, RbacAccessId, "rbacAccessId").Index("idx_budgets_rbac_access_id");
  NURV_FIELD(b, TargetType, "targetType").Index("idx_budgets_target_type");
  NURV_FIELD(b, TargetId, "targetId").Index("idx_budgets_target_id");
  NURV_FIELD(b, Attributes, "attributes").Type("json");
  NURV_FIELD(b, BudgetPeriods, "budgetPeriods").NoColumn();
  b.Table("budgets");
}

void Budget::BeforeCreate() { ID = "bud-" + common::NewUid(); }

bool Budget::HasPeriodMonth(std::string_view month) const {
  for (const auto& p : BudgetPeriods) {
    // Period ends are calendar dates: their month is read in UTC.
    if (common::ZonedTime::FromTime(p.EndDate).Utc().MonthText().starts_with(month)) return true;
  }
  return false;
}

void BudgetView::Describe(common::RecordBuilder<BudgetView>& b) {
  NURV_EMBED(b, Budget);
  NURV_FIELD(b, CurrentPeriodSpending, "currentPeriodSpending");
}

void BudgetAlertRule::Describe(common::RecordBuilder<BudgetAlertRule>& b) {
  NURV_EMBED(b, Base);
  NURV_FIELD(b, ID, "id").PrimaryKey();
  NURV_FIELD(b, BudgetId, "budgetId").Index("idx_budget_alert_rules_budget_id");
  NURV_FIELD(b, UserId, "userId").Index("idx_budget_alert_rules_user_id");
  NURV_FIELD(b, ThresholdPercentage, "thresholdPercentage").Type("decimal(5,2)");
  NURV_FIELD(b, WebhookId, "webhookId").Index("idx_budget_alert_rules_webhook_id");
  NURV_FIELD(b, WebhookType, "webhookType").Type("varchar(50)");
  NURV_FIELD(b, IsEnabled, "isEnabled").Default("true");
  NURV_FIELD(b, LastCheckedAt, "lastCheckedAt");
  NURV_FIELD(b, LastAlertedAt, "lastAlertedAt");
  b.Table("budget_alert_rules");
  b.Index("idx_budget_alert_rules_deleted_at", {"deleted_at"});
}

void BudgetAlertRule::BeforeCreate() { ID = "bar-" + common::NewUid(); }

void BudgetAlertEventView::Describe(common::RecordBuilder<BudgetAlertEventView>& b) {
  NURV_FIELD(b, ID, "id").PrimaryKey();
  NURV_FIELD(b, UserId, "userId").Index("idx_budget_alert_events_user_id");
  NURV_FIELD(b, AlertRuleId, "alertRuleId").Index("idx_budget_alert_events_alert_rule_id");
  NURV_FIELD(b, Status, "status").Type("varchar(20)");
  NURV_FIELD(b, Log, "log").Type("text");
  NURV_FIELD(b, AlertedAt, "alertedAt");
  NURV_FIELD(b, ThresholdPercentage, "thresholdPercentage").Type("decimal(5,2)");
  NURV_FIELD(b, BudgetAmount, "budgetAmount");
  NURV_FIELD(b, ActualAmount, "actualAmount");
  NURV_FIELD(b, Currency, "currency").Type("varchar(3)");
  NURV_FIELD(b, BudgetId, "budgetId").Index("idx_budget_alert_events_budget_id");
  NURV_FIELD(b, BudgetName, "budgetName");
  NURV_FIELD(b, BudgetType, "budgetType").Type("varchar(20)");
  NURV_FIELD(b, BudgetTargetType, "budgetTargetType").Type("varchar(20)");
  NURV_FIELD(b, BudgetTargetId, "budgetTargetId");
  NURV_FIELD(b, BudgetAttributes, "budgetAttributes").Type("json");
  NURV_FIELD(b, BudgetPeriodType, "budgetPeriodType")
      .Type("varchar(20)")
      .Index("idx_budget_alert_events_budget_period_type");
  NURV_FIELD(b, BudgetPeriodStartDate, "budgetPeriodStartDate").Type("date").Index("idx_budget_period_date_range");
  NURV_FIELD(b, BudgetPeriodEndDate, "budgetPeriodEndDate").Type("date").Index("idx_budget_period_date_range");
  NURV_FIELD(b, WebhookId, "webhookId").Index("idx_budget_alert_events_webhook_id");
  NURV_FIELD(b, WebhookType, "webhookType").Type("varchar(50)");
  NURV_FIELD(b, WebhookUrl, "webhookUrl");
  NURV_FIELD(b, WebhookName, "webhookName").Type("varchar(100)");
}

void BudgetAlertEvent::Describe(common::RecordBuilder<BudgetAlertEvent>& b) {
  NURV_EMBED(b, Base);
  NURV_EMBED(b, Event);
  b.Table("budget_alert_events");
  b.Index("idx_budget_alert_events_deleted_at", {"deleted_at"});
}

void BudgetAlertEvent::BeforeCreate() { Event.ID = "bae-" + common::NewUid(); }

void Dashboard::Describe(common::RecordBuilder<Dashboard>& b) {
  NURV_EMBED(b, Base);
  NURV_FIELD(b, ID, "id").PrimaryKey();
  NURV_FIELD(b, Name, "name");
  NURV_FIELD(b, Desc, "desc");
  NURV_FIELD(b, UserId, "userId").Index("idx_dashboards_user_id");
  NURV_FIELD(b, Panels, "panels");
  b.Table("dashboards");
}

void Dashboard::BeforeCreate() { ID = common::NewUid(); }

}  // namespace nurv::base
