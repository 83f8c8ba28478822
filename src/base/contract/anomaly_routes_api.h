// The JSON bodies of the anomaly and budget routes that carry no behaviour
// of their own: subscriptions, their parameters and events, root-cause
// answers and summaries; budgets, their alert rules and alert events.
// Answers are Envelope<data record>.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/contract/api_envelope.h"
#include "base/db/orm/scope.h"
#include "base/model/anomaly_records.h"
#include "base/model/anomaly_results.h"
#include "base/model/budget.h"
#include "base/model/includes.h"
#include "common/record.h"
#include "common/time_period.h"

namespace nurv::base {

// ---- anomaly subscriptions of accounts ----
struct SubscribeABillAnomalyReq {
  std::string Title;
  std::string Granularity;
  std::string GroupBy;
  std::string GroupKey;
  std::string BillType;
  std::string ToCurrency;
  bool IsDetail = false;
  std::string WebhookId;
  base::Includes Includes;
  bool CheckAllGroups = false;
  static void Describe(common::RecordBuilder<SubscribeABillAnomalyReq>& b);
};
using SubscribeABillAnomalyResp = Envelope<SuccessData>;

struct UpdateAnomalySubscriptionABillReq {
  std::string Title;
  std::string GroupBy;
  std::string GroupKey;
  std::string BillType;
  std::string ToCurrency;
  bool IsDetail = false;
  std::string WebhookId;
  base::Includes Includes;
  bool CheckAllGroups = false;
  static void Describe(common::RecordBuilder<UpdateAnomalySubscriptionABillReq>& b);
};
using UpdateAnomalySubscriptionABillResp = Envelope<SuccessData>;

struct AnomalySubscriptionParamsData {
  ParamsOnDemand OnDemand;
  ParamsSubscription Subscription;
  static void Describe(common::RecordBuilder<AnomalySubscriptionParamsData>& b);
};
using GetAnomalySubscriptionABillParamsResp = Envelope<AnomalySubscriptionParamsData>;
using GetAnomalySubscriptionUBillParamsResp = Envelope<AnomalySubscriptionParamsData>;

struct ListAnomalyAlertEventABillReq {
  DbScope Scope;  // only its paginator is applied
  static void Describe(common::RecordBuilder<ListAnomalyAlertEventABillReq>& b);
};
struct AnomalyAlertEventListData {
  std::vector<AnomalyAlertEvent> List;
  int64_t Total = 0;
  static void Describe(common::RecordBuilder<AnomalyAlertEventListData>& b);
};
using ListAnomalyAlertEventABillResp = Envelope<AnomalyAlertEventListData>;

struct ABillAnomalyCauseSection {
  bool IsAnomaly = false;
  std::string Payment;
  std::string ChangeAmount;
  std::vector<ContributorFormat> Contributors;
  static void Describe(common::RecordBuilder<ABillAnomalyCauseSection>& b);
};

struct ABillAnomalyCauseReport {
  std::string AccountName;
  std::string AccountType;  // "unit" for a unit report
  std::string Timestamp;
  std::string GroupBy;
  std::string GroupKey;
  std::string Currency;
  std::string BillType;
  std::string Filters;
  bool NoAnomaly = false;
  common::TimePeriod TimePeriod;
  ABillAnomalyCauseSection OnDemand;
  ABillAnomalyCauseSection Subscription;
  static void Describe(common::RecordBuilder<ABillAnomalyCauseReport>& b);
};

struct AnomalyRootCauseData {
  std::string Markdown;
  std::optional<ABillAnomalyCauseReport> Report;
  static void Describe(common::RecordBuilder<AnomalyRootCauseData>& b);
};
using GetABillAnomalyRootCauseResp = Envelope<AnomalyRootCauseData>;
using GetUBillAnomalyRootCauseResp = Envelope<AnomalyRootCauseData>;
using DeleteAnomalySubscriptionResp = Envelope<SuccessData>;

// ---- anomaly subscriptions of units ----
struct ListAnomalySubscriptionUBillReq {
  std::string DomainId;
  std::string UnitId;
  std::string RulesetId;
  static void Describe(common::RecordBuilder<ListAnomalySubscriptionUBillReq>& b);
};
using SubscribeUBillAnomalyResp = Envelope<SuccessData>;

struct UpdateAnomalySubscriptionUBillReq {
  std::string Title;
  std::string DomainId;
  std::string UnitId;
  std::string RulesetId;
  std::string BillType;
  std::string ToCurrency;
  std::string WebhookId;
  bool CheckAllGroups = false;
  static void Describe(common::RecordBuilder<UpdateAnomalySubscriptionUBillReq>& b);
};
using UpdateAnomalySubscriptionUBillResp = Envelope<SuccessData>;
using UpdateAnomalyParamsResp = Envelope<SuccessData>;

struct AnomalySummaryListData {
  std::vector<AnomalySummary> List;
  static void Describe(common::RecordBuilder<AnomalySummaryListData>& b);
};
using ListAnomalySummariesResp = Envelope<AnomalySummaryListData>;

// ---- budgets ----
struct CreateBudgetReq {
  std::string Name;
  BudgetType Type;
  std::string TargetId;
  BudgetTargetType TargetType;
  std::string RbacAccessId;
  common::RawJson Attributes;
  BudgetPeriodType PeriodType;
  std::vector<BudgetPeriod> BudgetPeriods;
  static void Describe(common::RecordBuilder<CreateBudgetReq>& b);
};
struct BudgetData {
  base::Budget Budget;
  static void Describe(common::RecordBuilder<BudgetData>& b);
};
using CreateBudgetResp = Envelope<BudgetData>;

struct UpdateBudgetReq {
  std::string BudgetId;  // the path's id is the one used
  std::string Name;
  BudgetType Type;
  std::string TargetId;
  BudgetTargetType TargetType;
  std::string RbacAccessId;
  common::RawJson Attributes;
  std::vector<BudgetPeriod> BudgetPeriods;  // the complete new set
  static void Describe(common::RecordBuilder<UpdateBudgetReq>& b);
};
using UpdateBudgetResp = Envelope<SuccessData>;

struct BudgetViewData {
  BudgetView Budget;
  static void Describe(common::RecordBuilder<BudgetViewData>& b);
};
using GetBudgetResp = Envelope<BudgetViewData>;
struct BudgetViewListData {
  std::vector<BudgetView> Budgets;
  static void Describe(common::RecordBuilder<BudgetViewListData>& b);
};
using ListBudgetsResp = Envelope<BudgetViewListData>;
using DeleteBudgetResp = Envelope<SuccessData>;

struct CreateBudgetAlertRuleReq {
  std::string BudgetId;  // the path's id replaces it
  double ThresholdPercentage = 0;
  std::string WebhookId;
  std::string WebhookType;
  bool IsEnabled = false;
  static void Describe(common::RecordBuilder<CreateBudgetAlertRuleReq>& b);
};
struct BudgetAlertRuleData {
  BudgetAlertRule AlertRule;
  static void Describe(common::RecordBuilder<BudgetAlertRuleData>& b);
};
using CreateBudgetAlertRuleResp = Envelope<BudgetAlertRuleData>;
using GetBudgetAlertRuleResp = Envelope<BudgetAlertRuleData>;

struct UpdateBudgetAlertRuleReq {
  double ThresholdPercentage = 0;
  std::string WebhookId;
  std::string WebhookType;
  bool IsEnabled = false;
  static void Describe(common::RecordBuilder<UpdateBudgetAlertRuleReq>& b);
};
using UpdateBudgetAlertRuleResp = Envelope<SuccessData>;
struct BudgetAlertRuleListData {
  std::vector<BudgetAlertRule> AlertRules;
  static void Describe(common::RecordBuilder<BudgetAlertRuleListData>& b);
};
using ListBudgetAlertRulesResp = Envelope<BudgetAlertRuleListData>;
using DeleteBudgetAlertRuleResp = Envelope<SuccessData>;

struct BudgetAlertEventListData {
  std::vector<BudgetAlertEventView> AlertEvents;
  static void Describe(common::RecordBuilder<BudgetAlertEventListData>& b);
};
using ListBudgetAlertEventsResp = Envelope<BudgetAlertEventListData>;
struct BudgetAlertEventData {
  BudgetAlertEventView AlertEvent;
  static void Describe(common::RecordBuilder<BudgetAlertEventData>& b);
};
using GetBudgetAlertEventResp = Envelope<BudgetAlertEventData>;
struct CountData {
  int64_t Count = 0;
  static void Describe(common::RecordBuilder<CountData>& b);
};
using CountUnacknowledgedBudgetAlertEventsResp = Envelope<CountData>;
using AcknowledgeBudgetAlertResp = Envelope<SuccessData>;
struct AcknowledgeBudgetAlertReq {
  std::string Month;  // YYYY-MM; empty: the current month
  static void Describe(common::RecordBuilder<AcknowledgeBudgetAlertReq>& b);
};

}  // namespace nurv::base
