#include "base/contract/anomaly_routes_api.h"

namespace nurv::base {

void SubscribeABillAnomalyReq::Describe(common::RecordBuilder<SubscribeABillAnomalyReq>& b) {
  NURV_FIELD(b, Title, "title");
  NURV_FIELD(b, Granularity, "granularity");
  NURV_FIELD(b, GroupBy, "groupBy");
  NURV_FIELD(b, GroupKey, "groupKey");
  NURV_FIELD(b, BillType, "billType");
  NURV_FIELD(b, ToCurrency, "toCurrency");
  NURV_FIELD(b, IsDetail, "isDetail");
  NURV_FIELD(b, WebhookId, "webhookId");
  NURV_FIELD(b, Includes, "includes");
  NURV_FIELD(b, CheckAllGroups, "checkAllGroups");
}

void UpdateAnomalySubscriptionABillReq::Describe(common::RecordBuilder<UpdateAnomalySubscriptionABillReq>& b) {
  NURV_FIELD(b, Title, "title");
  NURV_FIELD(b, GroupBy, "groupBy");
  NURV_FIELD(b, GroupKey, "groupKey");
  NURV_FIELD(b, BillType, "billType");
  NURV_FIELD(b, ToCurrency, "toCurrency");
  NURV_FIELD(b, IsDetail, "isDetail");
  NURV_FIELD(b, WebhookId, "webhookId");
  NURV_FIELD(b, Includes, "includes");
  NURV_FIELD(b, CheckAllGroups, "checkAllGroups");
}

void AnomalySubscriptionParamsData::Describe(common::RecordBuilder<AnomalySubscriptionParamsData>& b) {
  NURV_FIELD(b, OnDemand, "onDemand");
  NURV_FIELD(b, Subscription, "subscription");
}

void ListAnomalyAlertEventABillReq::Describe(common::RecordBuilder<ListAnomalyAlertEventABillReq>& b) {
  NURV_FIELD(b, Scope, "scope");
}

void AnomalyAlertEventListData::Describe(common::RecordBuilder<AnomalyAlertEventListData>& b) {
  NURV_FIELD(b, List, "list");
  NURV_FIELD(b, Total, "total");
}

void ABillAnomalyCauseSection::Describe(common::RecordBuilder<ABillAnomalyCauseSection>& b) {
  NURV_FIELD(b, IsAnomaly, "isAnomaly");
  NURV_FIELD(b, Payment, "payment");
  NURV_FIELD(b, ChangeAmount, "changeAmount");
  NURV_FIELD(b, Contributors, "contributors");
}

void ABillAnomalyCauseReport::Describe(common::RecordBuilder<ABillAnomalyCauseReport>& b) {
  NURV_FIELD(b, AccountName, "accountName");
  NURV_FIELD(b, AccountType, "accountType");
  NURV_FIELD(b, Timestamp, "timestamp");
  NURV_FIELD(b, GroupBy, "groupBy");
  NURV_FIELD(b, GroupKey, "groupKey");
  NURV_FIELD(b, Currency, "currency");
  NURV_FIELD(b, BillType, "billType");
  NURV_FIELD(b, Filters, "filters");
  NURV_FIELD(b, NoAnomaly, "noAnomaly");
  NURV_FIELD(b, TimePeriod, "timePeriod");
  NURV_FIELD(b, OnDemand, "onDemand");
  NURV_FIELD(b, Subscription, "subscription");
}

void AnomalyRootCauseData::Describe(common::RecordBuilder<AnomalyRootCauseData>& b) {
  NURV_FIELD(b, Markdown, "markdown");
  NURV_FIELD(b, Report, "report").OmitEmpty();
}

void ListAnomalySubscriptionUBillReq::Describe(common::RecordBuilder<ListAnomalySubscriptionUBillReq>& b) {
  NURV_FIELD(b, DomainId, "domainId");
  NURV_FIELD(b, UnitId, "unitId");
  NURV_FIELD(b, RulesetId, "rulesetId");
}

void UpdateAnomalySubscriptionUBillReq::Describe(common::RecordBuilder<UpdateAnomalySubscriptionUBillReq>& b) {
  NURV_FIELD(b, Title, "title");
  NURV_FIELD(b, DomainId, "domainId");
  NURV_FIELD(b, UnitId, "unitId");
  NURV_FIELD(b, RulesetId, "rulesetId");
  NURV_FIELD(b, BillType, "billType");
  NURV_FIELD(b, ToCurrency, "toCurrency");
  NURV_FIELD(b, WebhookId, "webhookId");
  NURV_FIELD(b, CheckAllGroups, "checkAllGroups");
}

void AnomalySummaryListData::Describe(common::RecordBuilder<AnomalySummaryListData>& b) {
  NURV_FIELD(b, List, "list");
}

void CreateBudgetReq::Describe(common::RecordBuilder<CreateBudgetReq>& b) {
  NURV_FIELD(b, Name, "name").Required();
  NURV_FIELD(b, Type, "type").Required();
  NURV_FIELD(b, TargetId, "targetId");
  NURV_FIELD(b, TargetType, "targetType").Required();
  NURV_FIELD(b, RbacAccessId, "rbacAccessId");
  NURV_FIELD(b, Attributes, "attributes").Required();
  NURV_FIELD(b, PeriodType, "periodType").Required();
  NURV_FIELD(b, BudgetPeriods, "budgetPeriods").Required();
}

void BudgetData::Describe(common::RecordBuilder<BudgetData>& b) { NURV_FIELD(b, Budget, "budget"); }

void UpdateBudgetReq::Describe(common::RecordBuilder<UpdateBudgetReq>& b) {
  NURV_FIELD(b, BudgetId, "budgetId").Required();
  NURV_FIELD(b, Name, "name").Required();
  NURV_FIELD(b, Type, "type").Required();
  NURV_FIELD(b, TargetId, "targetId");
  NURV_FIELD(b, TargetType, "targetType").Required();
  NURV_FIELD(b, RbacAccessId, "rbacAccessId");
  NURV_FIELD(b, Attributes, "attributes").Required();
  NURV_FIELD(b, BudgetPeriods, "budgetPeriods");
}

void BudgetViewData::Describe(common::RecordBuilder<BudgetViewData>& b) { NURV_FIELD(b, Budget, "budget"); }

void BudgetViewListData::Describe(common::RecordBuilder<BudgetViewListData>& b) {
  NURV_FIELD(b, Budgets, "budgets");
}

void CreateBudgetAlertRuleReq::Describe(common::RecordBuilder<CreateBudgetAlertRuleReq>& b) {
  NURV_FIELD(b, BudgetId, "budgetId").Required();
  NURV_FIELD(b, ThresholdPercentage, "thresholdPercentage").Required();
  NURV_FIELD(b, WebhookId, "webhookId").Required();
  NURV_FIELD(b, WebhookType, "webhookType").Required();
  NURV_FIELD(b, IsEnabled, "isEnabled");
}

void BudgetAlertRuleData::Describe(common::RecordBuilder<BudgetAlertRuleData>& b) {
  NURV_FIELD(b, AlertRule, "alertRule");
}

void UpdateBudgetAlertRuleReq::Describe(common::RecordBuilder<UpdateBudgetAlertRuleReq>& b) {
  NURV_FIELD(b, ThresholdPercentage, "thresholdPercentage").Required();
  NURV_FIELD(b, WebhookId, "webhookId").Required();
  NURV_FIELD(b, WebhookType, "webhookType").Required();
  NURV_FIELD(b, IsEnabled, "isEnabled");
}

void BudgetAlertRuleListData::Describe(common::RecordBuilder<BudgetAlertRuleListData>& b) {
  NURV_FIELD(b, AlertRules, "alertRules");
}

void BudgetAlertEventListData::Describe(common::RecordBuilder<BudgetAlertEventListData>& b) {
  NURV_FIELD(b, AlertEvents, "alertEvents");
}

void BudgetAlertEventData::Describe(common::RecordBuilder<BudgetAlertEventData>& b) {
  NURV_FIELD(b, AlertEvent, "alertEvent");
}

void CountData::Describe(common::RecordBuilder<CountData>& b) { NURV_FIELD(b, Count, "count"); }

void AcknowledgeBudgetAlertReq::Describe(common::RecordBuilder<AcknowledgeBudgetAlertReq>& b) {
  NURV_FIELD(b, Month, "month");
}

}  // namespace nurv::base
