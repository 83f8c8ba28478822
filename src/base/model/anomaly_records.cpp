#include "base/model/anomaly_records.h"

#include <algorithm>

#include "base/core/core_records.h"
#include "common/uid.h"

namespace nurv::base {

void ParamsOnDemand::Describe(common::RecordBuilder<ParamsOnDemand>& b) {
  NURV_FIELD(b, Enabled, "enabled");
  NURV_FIELD(b, WindowSize, "windowSize");
  NURV_FIELD(b, Alpha, "alpha");
  NURV_FIELD(b, Beta, "beta");
  NURV_FIELD(b, Gamma, "gamma");
  NURV_FIELD(b, ConfidenceLevel, "confidenceLevel");
  NURV_FIELD(b, SeasonLen, "seasonLen");
  NURV_FIELD(b, Sensitivity, "sensitivity");
  NURV_FIELD(b, NewNormalDays, "newNormalDays");
  NURV_FIELD(b, AllowDecrease, "allowDecrease");
  NURV_FIELD(b, MinThreshold, "minThreshold");
  NURV_FIELD(b, MinIncreaseThreshold, "minIncreaseThreshold");
  NURV_FIELD(b, UseSubscriptionAlgo, "useSubscriptionAlgo");
}

void ParamsSubscription::Describe(common::RecordBuilder<ParamsSubscription>& b) {
  NURV_FIELD(b, Enabled, "enabled");
  NURV_FIELD(b, TrendSensitivity, "trendSensitivity");
  NURV_FIELD(b, WindowSize, "windowSize");
  NURV_FIELD(b, AllowNegative, "allowNegative");
  NURV_FIELD(b, Max, "max");
}

void HoltWintersParams::Describe(common::RecordBuilder<HoltWintersParams>& b) {
  NURV_FIELD(b, OnDemand, "onDemand");
  NURV_FIELD(b, Subscription, "subscription");
}

void AccountAnomalyParamsEV2Key::Describe(common::RecordBuilder<AccountAnomalyParamsEV2Key>& b) {
  NURV_FIELD(b, GroupBy, "groupBy");
  NURV_FIELD(b, GroupKey, "groupKey");
  NURV_FIELD(b, Granularity, "granularity");
  NURV_EMBED(b, Includes);
}

void AccountAnomalyParamsEV2::Describe(common::RecordBuilder<AccountAnomalyParamsEV2>& b) {
  NURV_EMBED(b, Key);
  NURV_FIELD(b, HoltWinters, "holtWinters");
}

void LegacyHoltWinters::Describe(common::RecordBuilder<LegacyHoltWinters>& b) {
  NURV_FIELD(b, OnDemand, "onDemand");
  NURV_FIELD(b, Subscription, "subscription");
}

void LegacyHoltWintersGroup::Describe(common::RecordBuilder<LegacyHoltWintersGroup>& b) {
  NURV_FIELD(b, OnDemand, "OnDemand");
  NURV_FIELD(b, Subscription, "subscription");
}

void AccountAnomalyParamsByTotal::Describe(common::RecordBuilder<AccountAnomalyParamsByTotal>& b) {
  NURV_FIELD(b, HoltWinters, "HoltWinters");
}

void AccountAnomalyParamsGroup::Describe(common::RecordBuilder<AccountAnomalyParamsGroup>& b) {
  NURV_FIELD(b, GroupKey, "groupKey");
  NURV_FIELD(b, HoltWinters, "HoltWinters");
}

void AccountAnomalyParamsByGroup::Describe(common::RecordBuilder<AccountAnomalyParamsByGroup>& b) {
  NURV_FIELD(b, GroupBy, "groupBy");
  NURV_FIELD(b, Groups, "groups");
}

void AccountAnomalyParamsE::Describe(common::RecordBuilder<AccountAnomalyParamsE>& b) {
  NURV_FIELD(b, ByTotal, "byTotal");
  NURV_FIELD(b, ByGroup, "byGroup");
}

void AccountAnomalyParams::Describe(common::RecordBuilder<AccountAnomalyParams>& b) {
  NURV_EMBED(b, Base);
  NURV_FIELD(b, Id, "id").PrimaryKey();
  NURV_FIELD(b, UserId, "userId").Index();
  NURV_FIELD(b, AccountId, "accountId").Index();
  NURV_FIELD(b, RbacAccessId, "rbacAccessId").Index();
  NURV_FIELD(b, Monthly, "monthly").NoJson();
  NURV_FIELD(b, Daily, "daily").NoJson();
  NURV_FIELD(b, Elements, "elements");
  NURV_FIELD(b, ApplyToAllElements, "applyToAllElements");
  b.Table("account_anomaly_params");
}

void AccountAnomalyParams::BeforeCreate() { Id = "aap-" + common::NewUid(); }

void UnitAnomalyParamsEV2Key::Describe(common::RecordBuilder<UnitAnomalyParamsEV2Key>& b) {
  NURV_FIELD(b, GroupBy, "groupBy");
  NURV_FIELD(b, GroupId, "groupId");
  NURV_FIELD(b, Granularity, "granularity");
}

void UnitAnomalyParamsEV2::Describe(common::RecordBuilder<UnitAnomalyParamsEV2>& b) {
  NURV_EMBED(b, Key);
  NURV_FIELD(b, HoltWinters, "holtWinters");
}

void UnitAnomalyParams::Describe(common::RecordBuilder<UnitAnomalyParams>& b) {
  NURV_EMBED(b, Base);
  NURV_FIELD(b, Id, "id").PrimaryKey();
  NURV_FIELD(b, UserId, "userId").Index();
  NURV_FIELD(b, DomainId, "domainId").Index();
  NURV_FIELD(b, RulesetId, "rulesetId").Index();
  NURV_FIELD(b, RbacAccessId, "rbacAccessId").Index();
  NURV_FIELD(b, Elements, "elements");
  NURV_FIELD(b, ApplyToAllElements, "applyToAllElements");
  b.Table("unit_anomaly_params");
}

void UnitAnomalyParams::BeforeCreate() { Id = "uap-" + common::NewUid(); }

void AnomalySubscription::Describe(common::RecordBuilder<AnomalySubscription>& b) {
  NURV_EMBED(b, Base);
  NURV_FIELD(b, Id, "id").PrimaryKey();
  NURV_FIELD(b, UserId, "userId").Index();
  NURV_FIELD(b, TargetType, "targetType").Index();
  NURV_FIELD(b, TargetId, "targetId").Index();
  NURV_FIELD(b, TargetRbacAccessId, "targetRbacAccessId").Index();
  NURV_FIELD(b, Granularity, "granularity").Index();
  NURV_FIELD(b, Currency, "currency").Index();
  NURV_FIELD(b, Payloads, "payloads");
  NURV_FIELD(b, WebhookId, "webhookId").Index();
  b.Table("anomaly_subscription");
}

void AnomalySubscription::BeforeCreate() { Id = "aas-" + NewHexUid(); }

void AnomalyAlertEvent::Describe(common::RecordBuilder<AnomalyAlertEvent>& b) {
  NURV_EMBED(b, Base);
  NURV_FIELD(b, Id, "id").PrimaryKey();
  NURV_FIELD(b, UserId, "userId").Index();
  NURV_FIELD(b, SubscriptionId, "subscriptionId").Index();
  NURV_FIELD(b, TargetType, "targetType").Index();
  NURV_FIELD(b, TargetId, "targetId").Index();
  NURV_FIELD(b, TargetRbacAccessId, "targetRbacAccessId").Index();
  NURV_FIELD(b, GroupKey, "groupKey").Index();
  NURV_FIELD(b, Month, "month").Index();
  NURV_FIELD(b, Anomalies, "anomalies").Type("jsonb");
  NURV_FIELD(b, Payloads, "payloads");
  NURV_FIELD(b, AlertedAt, "alertedAt").Index();
  NURV_FIELD(b, Success, "success");
  NURV_FIELD(b, Logs, "logs");
  NURV_FIELD(b, ShouldLog, "shouldLog").NoJson().NoColumn();
  b.Table("anomaly_alert_event");
}

void AnomalyAlertEvent::BeforeCreate() { Id = "aae-" + NewHexUid(); }

bool AnomalyAlertEvent::SameAnomalies(std::vector<std::string>& in) {
  if (!Anomalies) return false;
  std::sort(Anomalies->begin(), Anomalies->end());
  std::sort(in.begin(), in.end());
  return *Anomalies == in;
}

bool AnomalyAlertEvent::ShouldSend(std::string_view latest) const {
  if (!Anomalies) return true;
  return std::find(Anomalies->begin(), Anomalies->end(), latest) == Anomalies->end();
}

void AnomalySummaryItem::Describe(common::RecordBuilder<AnomalySummaryItem>& b) {
  NURV_FIELD(b, GroupBy, "groupBy");
  NURV_FIELD(b, GroupKey, "groupKey");
  NURV_FIELD(b, GroupDesc, "groupDesc");
  NURV_FIELD(b, Date, "date");
  NURV_FIELD(b, Curr, "curr");
  NURV_FIELD(b, Expected, "expected");
}

void AnomalySummaryDay::Describe(common::RecordBuilder<AnomalySummaryDay>& b) {
  NURV_FIELD(b, Date, "date");
  NURV_FIELD(b, Count, "count");
}

void AnomalySummary::Describe(common::RecordBuilder<AnomalySummary>& b) {
  NURV_EMBED(b, Base);
  NURV_FIELD(b, Id, "id").PrimaryKey();
  NURV_FIELD(b, UserId, "userId").Index();
  NURV_FIELD(b, AccountId, "accountId").Index();
  NURV_FIELD(b, Month, "month").Index();
  NURV_FIELD(b, Currency, "currency");
  NURV_FIELD(b, Count, "count");
  NURV_FIELD(b, Top, "top");
  NURV_FIELD(b, DailyCounts, "dailyCounts");
  NURV_FIELD(b, At, "at");
  b.Table("anomaly_summary");
}

}  // namespace nurv::base
