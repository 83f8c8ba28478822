// Requests and responses of the anomaly routes that carry behaviour: the
// bill queries that feed the detector (with their look-back window), the
// copies and conversions the alert manager makes, the parameter elements of
// the parameter routes and the metadata of an anomaly list.
//
// Plain values for one request or alert run.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/alloc/ubill_anomaly.h"
#include "base/contract/bill_request.h"
#include "base/contract/bill_views_api.h"
#include "base/contract/usage_v2.h"
#include "base/model/anomaly_records.h"
#include "base/model/anomaly_results.h"
#include "common/record.h"
#include "common/time_period.h"
#include "common/zoned_time.h"
#include "error/error.h"

namespace nurv::base {

struct ReqMeta;

// The first month (YYYY-MM) of the history a detection reads: 12 months
// before the start for exactly "monthly", else 4; empty when the start does
// not parse.
std::string AnomalyLookBackStart(std::string_view granularity, std::string_view start);
// The last five months: the first day of the month five months back to today.
common::TimePeriod AnomalySubscriptionWindow(const common::ZonedTime& now);

struct ListABillAnomalyReq {
  std::string Granularity;
  std::string GroupBy;
  common::TimePeriod TimePeriod;
  base::Includes Includes;
  bool SkipOverride = false;  // not on the wire
  std::string ToCurrency;
  bool SkipGroups = false;
  static void Describe(common::RecordBuilder<ListABillAnomalyReq>& b);
  ListABillReq ToListABillReq() const;
};

struct NotifyABillAnomalyReq {
  std::string Granularity;
  std::string GroupBy;
  std::string GroupKey;  // the all-groups label means every group
  std::string BillType;
  common::TimePeriod TimePeriod;
  base::Includes Includes;
  bool SkipOverride = false;  // not on the wire
  std::string ToCurrency;
  std::string WebhookId;
  static void Describe(common::RecordBuilder<NotifyABillAnomalyReq>& b);
  ListABillReq ToListABillReq() const;
  void NormaliseGroupKey();
  Status WithRbacMeta(const ReqMeta& meta) { return Includes.WithRbacMeta(meta); }
  NotifyABillAnomalyReq Copy() const { return *this; }
};

// The same fields as a notify request, on the wire and in memory.
struct GetABillAnomalyRootCauseReq {
  NotifyABillAnomalyReq Req;
  static void Describe(common::RecordBuilder<GetABillAnomalyRootCauseReq>& b);
  GetABillAnomalyRootCauseReq Copy() const { return *this; }
  NotifyABillAnomalyReq Convert() const { return Req; }
};

template <class P>
struct UpdateAnomalyParamsReq {
  std::string GroupBy;
  std::string GroupKey;
  std::string Granularity;
  std::optional<P> Params;
  base::Includes Includes;
  bool ApplyToAll = false;
  static void Describe(common::RecordBuilder<UpdateAnomalyParamsReq>& b);
  // The element the parameter routes store: its includes normalised, the
  // group folded in unless it applies to all groups.
  AccountAnomalyParamsEV2 ToParamEV2() const;
};
using UpdateAnomalyParamsOnDemandReq = UpdateAnomalyParamsReq<ParamsOnDemand>;
using UpdateAnomalyParamsSubscriptionReq = UpdateAnomalyParamsReq<ParamsSubscription>;

struct ListUBillAnomalyReq {
  std::string DomainId;
  std::string UnitId;
  std::string RulesetId;
  std::string Granularity;
  std::string GroupBy;
  std::string GroupId;
  common::TimePeriod TimePeriod;
  std::string ToCurrency;
  static void Describe(common::RecordBuilder<ListUBillAnomalyReq>& b);
  ListUBillReq ToListUBillReq() const;
  ListDBillReq ToListDBillReq() const;
};

struct NotifyUBillAnomalyReq {
  std::string Granularity;
  std::string GroupBy;
  std::string GroupId;
  std::string DomainId;
  std::string UnitId;
  std::string RulesetId;
  std::string BillType;
  common::TimePeriod TimePeriod;
  std::string ToCurrency;
  std::string WebhookId;
  std::string DomainName;   // not on the wire
  std::string UnitName;     // not on the wire
  std::string RulesetName;  // not on the wire
  static void Describe(common::RecordBuilder<NotifyUBillAnomalyReq>& b);
  ListUBillReq ToListUBillReq() const;
  ListDBillReq ToListDBillReq() const;
  NotifyUBillAnomalyReq Copy() const { return *this; }
};

struct GetUBillAnomalyRootCauseReq {
  NotifyUBillAnomalyReq Req;
  static void Describe(common::RecordBuilder<GetUBillAnomalyRootCauseReq>& b);
  NotifyUBillAnomalyReq Convert() const { return Req; }
};

struct SubscribeUBillAnomalyReq {
  std::string Title;
  std::string Granularity;
  std::string DomainId;
  std::string UnitId;
  std::string RulesetId;
  std::string RbacAccessId;
  std::string BillType;
  std::string ToCurrency;
  std::string WebhookId;
  bool CheckAllGroups = false;
  static void Describe(common::RecordBuilder<SubscribeUBillAnomalyReq>& b);
  ListUBillReq ToListUBillReq(const common::ZonedTime& now = common::ZonedTime::Now()) const;
  ListDBillReq ToListDBillReq(const common::ZonedTime& now = common::ZonedTime::Now()) const;
};

template <class P>
struct UpdateUBillAnomalyParamsReq {
  std::string GroupBy;
  std::string GroupId;
  std::string DomainId;
  std::string RulesetId;
  std::string Granularity;
  std::optional<P> Params;
  bool ApplyToAll = false;
  static void Describe(common::RecordBuilder<UpdateUBillAnomalyParamsReq>& b);
  UnitAnomalyParamsEV2 ToParamEV2() const;
};
using UpdateUBillAnomalyParamsOnDemandReq = UpdateUBillAnomalyParamsReq<ParamsOnDemand>;
using UpdateUBillAnomalyParamsSubscriptionReq = UpdateUBillAnomalyParamsReq<ParamsSubscription>;

struct ListABillAnomalyDataPlane {
  std::optional<ABillAnomalySummary> Summary;
  ABillAnomalyList Anomalies;
  ABillGroupAnomalyList Groups;
  static void Describe(common::RecordBuilder<ListABillAnomalyDataPlane>& b);
};
struct ListABillAnomalyResp {
  ListABillAnomalyDataPlane DataPlane;
  static void Describe(common::RecordBuilder<ListABillAnomalyResp>& b);
  // "currency", "granularity" and "timePeriod" ("first ~ last") of the rows.
  std::map<std::string, std::string> ExtractAccountMeta() const;
  // The top usage texts of every flagged range, from the usage rows of the
  // same period (up to three of the largest rises). Reorders the rows of the
  // account-level usage records it uses.
  void FillUsage(const UsageV2List& usage);
};

struct ListUBillAnomalyDataPlane {
  std::optional<UBillAnomalySummary> Summary;
  UBillAnomalyList Anomalies;
  UBillChildAnomalyList Children;
  UBillByAccountAnomalyList Accounts;
  static void Describe(common::RecordBuilder<ListUBillAnomalyDataPlane>& b);
};
struct ListUBillAnomalyResp {
  ListUBillAnomalyDataPlane DataPlane;
  static void Describe(common::RecordBuilder<ListUBillAnomalyResp>& b);
  // The summary's currency and granularity become the first row's, its
  // period the first to the last row's timestamp; nothing changes without
  // rows. A missing summary is created first.
  void ExtractMeta();
};

// Subscription lists are answered sorted by id.
void FinishAnomalySubscriptions(std::vector<AnomalySubscription>& list);

}  // namespace nurv::base
