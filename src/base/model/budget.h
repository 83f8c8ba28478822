// Budget and dashboard records: a spending limit for one account or unit per
// period with alert rules that notify a webhook when spending passes a
// percentage of the limit, the alert events, and users' saved dashboards.
//
// Rows of the main database. The stored times are never serialised; budget
// periods, alert rules and alert events are deleted softly.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/record.h"

namespace nurv::base {

using BudgetType = std::string;
inline constexpr std::string_view BudgetTypeStandard = "standard";
inline constexpr std::string_view BudgetTypeHierarchical = "hierarchical";

using BudgetPeriodType = std::string;
inline constexpr std::string_view BudgetPeriodTypeMonthly = "monthly";
inline constexpr std::string_view BudgetPeriodTypeQuarterly = "quarterly";
inline constexpr std::string_view BudgetPeriodTypeYearly = "yearly";
inline constexpr std::string_view BudgetPeriodTypeCustom = "custom";

using BudgetTargetType = std::string;
inline constexpr std::string_view BudgetTargetTypeAccount = "account";
inline constexpr std::string_view BudgetTargetTypeUnit = "unit";

using BudgetAlertEventStatus = std::string;
inline constexpr std::string_view BudgetAlertEventStatusPending = "pending";
inline constexpr std::string_view BudgetAlertEventStatusSent = "sent";
inline constexpr std::string_view BudgetAlertEventStatusFailed = "failed";
inline constexpr std::string_view BudgetAlertEventStatusAcknowledged = "acknowledged";
inline constexpr std::string_view BudgetAlertEventStatusRuleDeleted = "rule_deleted";

// The zero time of records that were never set: 0001-01-01T00:00:00Z.
inline constexpr common::Time kZeroTime = common::kZeroTime;

// Creation and update times of stored records (not serialised).
struct ModelBase {
  common::Time CreatedAt{};
  common::Time UpdatedAt{};
  static void Describe(common::RecordBuilder<ModelBase>& b);
};

// ModelBase with the soft-deletion marker.
struct ModelBaseWithDelete {
  common::Time CreatedAt{};
  common::Time UpdatedAt{};
  std::optional<common::Time> DeletedAt;
  static void Describe(common::RecordBuilder<ModelBaseWithDelete>& b);
};

struct BudgetPeriod {
  ModelBaseWithDelete Base;
  std::string ID;  // "budp-" + unique id
  std::string BudgetId;
  common::Time StartDate{};
  common::Time EndDate{};
  double Amount = 0;
  std::string Currency;
  std::string UserId;
  static void Describe(common::RecordBuilder<BudgetPeriod>& b);
  void BeforeCreate();
};

struct Budget {
  ModelBase Base;
  std::string ID;  // "bud-" + unique id
  std::string Name;
  std::string UserId;
  BudgetType Type;
  BudgetPeriodType PeriodType;
  std::string Currency;
  std::string RbacAccessId;
  BudgetTargetType TargetType;
  std::string TargetId;
  common::RawJson Attributes;  // for a unit target its domain and ruleset
  std::vector<BudgetPeriod> BudgetPeriods;  // loaded with the budget, not stored
  static void Describe(common::RecordBuilder<Budget>& b);
  void BeforeCreate();
  // One of the loaded periods ends in the month (YYYY-MM).
  bool HasPeriodMonth(std::string_view month) const;
};

struct BudgetView {
  base::Budget Budget;
  double CurrentPeriodSpending = 0;
  static void Describe(common::RecordBuilder<BudgetView>& b);
};

struct BudgetAlertRule {
  ModelBaseWithDelete Base;
  std::string ID;  // "bar-" + unique id
  std::string BudgetId;
  std::string UserId;
  double ThresholdPercentage = 0;
  std::string WebhookId;
  std::string WebhookType;
  bool IsEnabled = true;
  common::Time LastCheckedAt = kZeroTime;
  common::Time LastAlertedAt = kZeroTime;
  static void Describe(common::RecordBuilder<BudgetAlertRule>& b);
  void BeforeCreate();
};

// The fields of an alert event, shared by the stored record and its view.
struct BudgetAlertEventView {
  std::string ID;
  std::string UserId;
  std::string AlertRuleId;
  BudgetAlertEventStatus Status;
  std::string Log;
  common::Time AlertedAt = kZeroTime;
  double ThresholdPercentage = 0;
  double BudgetAmount = 0;
  double ActualAmount = 0;
  std::string Currency;
  std::string BudgetId;
  std::string BudgetName;
  base::BudgetType BudgetType;
  base::BudgetTargetType BudgetTargetType;
  std::string BudgetTargetId;
  common::RawJson BudgetAttributes;
  base::BudgetPeriodType BudgetPeriodType;
  common::Time BudgetPeriodStartDate = kZeroTime;
  common::Time BudgetPeriodEndDate = kZeroTime;
  std::string WebhookId;
  std::string WebhookType;
  std::string WebhookUrl;
  std::string WebhookName;
  static void Describe(common::RecordBuilder<BudgetAlertEventView>& b);
};

// One alert, with copies of the budget and webhook data of that moment.
struct BudgetAlertEvent {
  ModelBaseWithDelete Base;
  BudgetAlertEventView Event;
  static void Describe(common::RecordBuilder<BudgetAlertEvent>& b);
  void BeforeCreate();
  BudgetAlertEventView ToView() const { return Event; }
};

struct Dashboard {
  ModelBase Base;
  std::string ID;  // a bare unique id
  std::string Name;
  std::string Desc;
  std::string UserId;
  std::string Panels;  // the panels, held as one text value
  static void Describe(common::RecordBuilder<Dashboard>& b);
  void BeforeCreate();
};

}  // namespace nurv::base
