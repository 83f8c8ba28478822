// The stored records of anomaly detection: detection parameters per account
// and per unit (with the built-in parameter records), alert subscriptions,
// alert events and the monthly anomaly summaries of accounts.
//
// Subscriptions and events get "aas-"/"aae-" + the hex of a new unique id on
// every insert, which is an upsert on the id; parameter records get
// "aap-"/"uap-" + a unique id. Summaries are keyed by the writer.
#pragma once

#include <optional>
#include <string_view>
#include <utility>
#include <string>
#include <vector>

#include "base/model/abill.h"
#include "base/model/budget.h"
#include "base/model/includes.h"
#include "common/record.h"

namespace nurv::base {

struct ParamsOnDemand {
  bool Enabled = false;
  int64_t WindowSize = 0;
  double Alpha = 0;
  double Beta = 0;
  double Gamma = 0;
  double ConfidenceLevel = 0;
  int64_t SeasonLen = 0;
  int64_t Sensitivity = 0;
  int64_t NewNormalDays = 0;
  bool AllowDecrease = false;
  double MinThreshold = 0;
  double MinIncreaseThreshold = 0;
  bool UseSubscriptionAlgo = false;
  static void Describe(common::RecordBuilder<ParamsOnDemand>& b);

  // The subscription rule's parameters for a group judged by it.
  struct ParamsSubscription ToSubscription() const;
};

struct ParamsSubscription {
  bool Enabled = false;
  double TrendSensitivity = 0;
  int64_t WindowSize = 0;
  bool AllowNegative = false;
  double Max = 0;
  static void Describe(common::RecordBuilder<ParamsSubscription>& b);
};

// The parameters of one element; either may be absent.
struct HoltWintersParams {
  std::optional<ParamsOnDemand> OnDemand;
  std::optional<ParamsSubscription> Subscription;
  static void Describe(common::RecordBuilder<HoltWintersParams>& b);
};

struct AccountAnomalyParamsEV2Key {
  std::string GroupBy;
  std::string GroupKey;
  std::string Granularity;  // "monthly" or "daily"
  base::Includes Includes;
  static void Describe(common::RecordBuilder<AccountAnomalyParamsEV2Key>& b);

  // "granularity::groupBy::groupKey::hex(base64(filter JSON))" with the group
  // folded into the filter (in place). Equal keys give equal ids, and a
  // second computation on the same key gives the first one's id.
  std::string GetId();
  // "granularity::total::hex(base64(filter JSON))"; normalises the filter.
  std::string GetIdForApplyToAll();
  bool Compare(AccountAnomalyParamsEV2Key& in);
  // The all-groups label becomes the whole bill ("total", no group key).
  void Normalise();
  AccountAnomalyParamsEV2Key Copy() const { return *this; }
};

struct AccountAnomalyParamsEV2 {
  AccountAnomalyParamsEV2Key Key;
  HoltWintersParams HoltWinters;
  static void Describe(common::RecordBuilder<AccountAnomalyParamsEV2>& b);
  std::string GetId() { return Key.GetId(); }
};

// The older per-account form, stored unchanged; its keys are capitalised
// where the stored documents have them so.
struct LegacyHoltWinters {
  std::optional<ParamsOnDemand> OnDemand;
  std::optional<ParamsSubscription> Subscription;
  static void Describe(common::RecordBuilder<LegacyHoltWinters>& b);
};
struct LegacyHoltWintersGroup {
  std::optional<ParamsOnDemand> OnDemand;
  std::optional<ParamsSubscription> Subscription;
  static void Describe(common::RecordBuilder<LegacyHoltWintersGroup>& b);
};
struct AccountAnomalyParamsByTotal {
  LegacyHoltWinters HoltWinters;
  static void Describe(common::RecordBuilder<AccountAnomalyParamsByTotal>& b);
};
struct AccountAnomalyParamsGroup {
  base::GroupKey GroupKey;
  LegacyHoltWintersGroup HoltWinters;
  static void Describe(common::RecordBuilder<AccountAnomalyParamsGroup>& b);
};
struct AccountAnomalyParamsByGroup {
  std::string GroupBy;
  std::vector<AccountAnomalyParamsGroup> Groups;
  static void Describe(common::RecordBuilder<AccountAnomalyParamsByGroup>& b);
};
struct AccountAnomalyParamsE {
  AccountAnomalyParamsByTotal ByTotal;
  std::vector<AccountAnomalyParamsByGroup> ByGroup;
  static void Describe(common::RecordBuilder<AccountAnomalyParamsE>& b);
};

struct AccountAnomalyParams {
  ModelBase Base;
  std::string Id;
  std::string UserId;
  std::string AccountId;
  std::string RbacAccessId;
  std::optional<AccountAnomalyParamsE> Monthly;
  std::optional<AccountAnomalyParamsE> Daily;
  std::vector<AccountAnomalyParamsEV2> Elements;
  std::vector<AccountAnomalyParamsEV2> ApplyToAllElements;
  static void Describe(common::RecordBuilder<AccountAnomalyParams>& b);
  void BeforeCreate();

  // Look-ups compute ids on both sides, which folds each key's group into
  // its filter; pass a copy of a key that is reused.
  AccountAnomalyParamsEV2* GetElement(AccountAnomalyParamsEV2Key& key);
  AccountAnomalyParamsEV2* GetApplyToAllElement(std::string_view group_by, std::string_view granularity,
                                                const base::Includes& includes);
  const ParamsOnDemand* GetApplyToAllElementOnDemand(std::string_view group_by, std::string_view granularity,
                                                     const base::Includes& includes);
  const ParamsSubscription* GetApplyToAllElementSubscription(std::string_view group_by,
                                                             std::string_view granularity,
                                                             const base::Includes& includes);
  // The element's own parameters (isDefault false) or the built-in default.
  std::pair<const ParamsOnDemand*, bool> GetElementOnDemand(AccountAnomalyParamsEV2Key& key);
  std::pair<const ParamsSubscription*, bool> GetElementSubscription(AccountAnomalyParamsEV2Key& key);
  void UpdateElement(const AccountAnomalyParamsEV2* e);
  void UpdateApplyToAllElement(const AccountAnomalyParamsEV2* e);
};

struct UnitAnomalyParamsEV2Key {
  std::string GroupBy;
  std::string GroupId;
  std::string Granularity;
  static void Describe(common::RecordBuilder<UnitAnomalyParamsEV2Key>& b);
  bool Compare(const UnitAnomalyParamsEV2Key& in) const {
    return Granularity == in.Granularity && GroupBy == in.GroupBy && GroupId == in.GroupId;
  }
  UnitAnomalyParamsEV2Key Copy() const { return *this; }
};

struct UnitAnomalyParamsEV2 {
  UnitAnomalyParamsEV2Key Key;
  HoltWintersParams HoltWinters;
  static void Describe(common::RecordBuilder<UnitAnomalyParamsEV2>& b);
};

struct UnitAnomalyParams {
  ModelBase Base;
  std::string Id;
  std::string UserId;
  std::string DomainId;
  std::string RulesetId;
  std::string RbacAccessId;
  std::vector<UnitAnomalyParamsEV2> Elements;
  std::vector<UnitAnomalyParamsEV2> ApplyToAllElements;
  static void Describe(common::RecordBuilder<UnitAnomalyParams>& b);
  void BeforeCreate();

  UnitAnomalyParamsEV2* GetElement(const UnitAnomalyParamsEV2Key& key);
  UnitAnomalyParamsEV2* GetApplyToAllElement(std::string_view group_by, std::string_view granularity);
  const ParamsOnDemand* GetApplyToAllElementOnDemand(std::string_view group_by, std::string_view granularity);
  const ParamsSubscription* GetApplyToAllElementSubscription(std::string_view group_by,
                                                             std::string_view granularity);
  std::pair<const ParamsOnDemand*, bool> GetElementOnDemand(const UnitAnomalyParamsEV2Key& key);
  std::pair<const ParamsSubscription*, bool> GetElementSubscription(const UnitAnomalyParamsEV2Key& key);
  void UpdateElement(const UnitAnomalyParamsEV2* e);
  void UpdateApplyToAllElement(const UnitAnomalyParamsEV2* e);
};

// The built-in parameters (read-only, shared by every task).
extern const ParamsOnDemand ParamsOnDemandDefaultDaily;
extern const ParamsOnDemand ParamsOnDemandDefaultMonthly;
extern const ParamsSubscription ParamsSubscriptionDefaultDaily;
extern const ParamsSubscription ParamsSubscriptionDefaultMonthly;
// The defaults of a granularity: monthly for exactly "monthly", else daily.
const ParamsOnDemand& DefaultOnDemand(std::string_view granularity);
const ParamsSubscription& DefaultSubscription(std::string_view granularity);

struct AnomalySubscription {
  ModelBase Base;
  std::string Id;
  std::string UserId;
  std::string TargetType;
  std::string TargetId;
  std::string TargetRbacAccessId;
  std::string Granularity;
  std::string Currency;
  common::RawJson Payloads;
  std::string WebhookId;
  static void Describe(common::RecordBuilder<AnomalySubscription>& b);
  static constexpr bool kUpsertOnInsert = true;
  void BeforeCreate();
};

struct AnomalyAlertEvent {
  ModelBase Base;
  std::string Id;
  std::string UserId;
  std::string SubscriptionId;
  std::string TargetType;
  std::string TargetId;
  std::string TargetRbacAccessId;
  std::string GroupKey;
  std::string Month;
  std::optional<std::vector<std::string>> Anomalies;
  common::RawJson Payloads;
  std::string AlertedAt;
  std::optional<bool> Success;
  std::string Logs;
  bool ShouldLog = false;  // working flag of the alert manager; not stored
  static void Describe(common::RecordBuilder<AnomalyAlertEvent>& b);
  static constexpr bool kUpsertOnInsert = true;
  void BeforeCreate();
  // Whether the event reported exactly these periods (sorts both lists);
  // false when it holds no list.
  bool SameAnomalies(std::vector<std::string>& in);
  // Whether an anomaly of period `latest` is still to be reported after
  // this event.
  bool ShouldSend(std::string_view latest) const;
};

struct AnomalySummaryItem {
  std::string GroupBy;
  std::string GroupKey;
  std::string GroupDesc;
  std::string Date;
  double Curr = 0;
  double Expected = 0;
  static void Describe(common::RecordBuilder<AnomalySummaryItem>& b);
};

struct AnomalySummaryDay {
  std::string Date;
  int64_t Count = 0;
  static void Describe(common::RecordBuilder<AnomalySummaryDay>& b);
};

struct AnomalySummary {
  ModelBase Base;
  std::string Id;  // user id, account id and month joined with "::"
  std::string UserId;
  std::string AccountId;
  std::string Month;
  std::string Currency;
  int64_t Count = 0;
  std::vector<AnomalySummaryItem> Top;
  std::vector<AnomalySummaryDay> DailyCounts;
  common::Time At{};
  static void Describe(common::RecordBuilder<AnomalySummary>& b);
};

}  // namespace nurv::base
