#include "base/contract/anomaly_api.h"

#include <algorithm>

#include <fmt/format.h>

namespace nurv::base {

std::string AnomalyLookBackStart(std::string_view granularity, std::string_view start) {
  auto t = common::StringToTime(start);
  if (!t) return "";
  int64_t year = t->Year();
  int month = t->Month() - (granularity == "monthly" ? 12 : 4);
  while (month <= 0) {
    month += 12;
    --year;
  }
  return fmt::format("{:04}-{:02}", year, month);
}

common::TimePeriod AnomalySubscriptionWindow(const common::ZonedTime& now) {
  int64_t year = now.Year();
  int month = now.Month() - 5;
  while (month <= 0) {
    month += 12;
    --year;
  }
  return common::TimePeriod{fmt::format("{:04}-{:02}-01", year, month), now.DayText()};
}

namespace {

template <class R>
ListABillReq ABillQueryOf(const R& r) {
  ListABillReq q;
  q.Query.Granularity = r.Granularity;
  q.Query.GroupBy = r.GroupBy;
  q.Query.Includes = r.Includes;
  q.Query.TimePeriod = common::TimePeriod{AnomalyLookBackStart(r.Granularity, r.TimePeriod.Start), r.TimePeriod.End};
  q.ToCurrency = r.ToCurrency;
  q.SkipOverride = true;
  q.SkipRows = true;
  return q;
}

template <class R>
ListUBillReq UBillQueryOf(const R& r, common::TimePeriod period) {
  ListUBillReq q;
  q.RulesetId = r.RulesetId;
  q.DomainId = r.DomainId;
  q.UnitId = r.UnitId;
  q.Granularity = r.Granularity;
  q.ToCurrency = r.ToCurrency;
  q.TimePeriod = std::move(period);
  return q;
}

template <class R>
ListDBillReq DBillQueryOf(const R& r, common::TimePeriod period) {
  ListDBillReq q;
  q.RulesetId = r.RulesetId;
  q.DomainId = r.DomainId;
  q.Granularity = r.Granularity;
  q.ToCurrency = r.ToCurrency;
  q.TimePeriod = std::move(period);
  return q;
}

template <class R>
common::TimePeriod LookBack(const R& r) {
  return common::TimePeriod{AnomalyLookBackStart(r.Granularity, r.TimePeriod.Start), r.TimePeriod.End};
}

void SetParams(HoltWintersParams& hw, const std::optional<ParamsOnDemand>& p) { hw.OnDemand = p; }
void SetParams(HoltWintersParams& hw, const std::optional<ParamsSubscription>& p) { hw.Subscription = p; }

}  // namespace

void ListABillAnomalyReq::Describe(common::RecordBuilder<ListABillAnomalyReq>& b) {
  NURV_FIELD(b, Granularity, "granularity");
  NURV_FIELD(b, GroupBy, "groupBy");
  NURV_FIELD(b, TimePeriod, "timePeriod");
  NURV_FIELD(b, Includes, "includes");
  NURV_FIELD(b, SkipOverride, "skipOverride").NoJson();
  NURV_FIELD(b, ToCurrency, "toCurrency");
  NURV_FIELD(b, SkipGroups, "skipGroups");
}

ListABillReq ListABillAnomalyReq::ToListABillReq() const { return ABillQueryOf(*this); }

void NotifyABillAnomalyReq::Describe(common::RecordBuilder<NotifyABillAnomalyReq>& b) {
  NURV_FIELD(b, Granularity, "granularity");
  NURV_FIELD(b, GroupBy, "groupBy");
  NURV_FIELD(b, GroupKey, "groupKey");
  NURV_FIELD(b, BillType, "billType");
  NURV_FIELD(b, TimePeriod, "timePeriod");
  NURV_FIELD(b, Includes, "includes");
  NURV_FIELD(b, SkipOverride, "skipOverride").NoJson();
  NURV_FIELD(b, ToCurrency, "toCurrency");
  NURV_FIELD(b, WebhookId, "webhookId");
}

void GetABillAnomalyRootCauseReq::Describe(common::RecordBuilder<GetABillAnomalyRootCauseReq>& b) {
  NURV_EMBED(b, Req);
}

ListABillReq NotifyABillAnomalyReq::ToListABillReq() const { return ABillQueryOf(*this); }

void NotifyABillAnomalyReq::NormaliseGroupKey() {
  if (GroupKey == AllGroupsLabel(GroupBy)) GroupKey.clear();
}

template <class P>
void UpdateAnomalyParamsReq<P>::Describe(common::RecordBuilder<UpdateAnomalyParamsReq>& b) {
  NURV_FIELD(b, GroupBy, "groupBy");
  NURV_FIELD(b, GroupKey, "groupKey");
  NURV_FIELD(b, Granularity, "granularity");
  NURV_FIELD(b, Params, "params");
  NURV_FIELD(b, Includes, "includes");
  NURV_FIELD(b, ApplyToAll, "applyToAll");
}

template <class P>
AccountAnomalyParamsEV2 UpdateAnomalyParamsReq<P>::ToParamEV2() const {
  AccountAnomalyParamsEV2 e;
  e.Key = AccountAnomalyParamsEV2Key{GroupBy, GroupKey, Granularity, Includes};
  SetParams(e.HoltWinters, Params);
  if (ApplyToAll) {
    e.Key.GroupKey.clear();
    (void)e.Key.GetIdForApplyToAll();  // for its normalisation of the filter
  } else {
    (void)e.Key.GetId();  // for its normalisation and the group it folds in
  }
  return e;
}

template struct UpdateAnomalyParamsReq<ParamsOnDemand>;
template struct UpdateAnomalyParamsReq<ParamsSubscription>;

void ListUBillAnomalyReq::Describe(common::RecordBuilder<ListUBillAnomalyReq>& b) {
  NURV_FIELD(b, DomainId, "domainId");
  NURV_FIELD(b, UnitId, "unitId");
  NURV_FIELD(b, RulesetId, "rulesetId");
  NURV_FIELD(b, Granularity, "granularity");
  NURV_FIELD(b, GroupBy, "groupBy");
  NURV_FIELD(b, GroupId, "groupId");
  NURV_FIELD(b, TimePeriod, "timePeriod");
  NURV_FIELD(b, ToCurrency, "toCurrency");
}

ListUBillReq ListUBillAnomalyReq::ToListUBillReq() const { return UBillQueryOf(*this, LookBack(*this)); }
ListDBillReq ListUBillAnomalyReq::ToListDBillReq() const { return DBillQueryOf(*this, LookBack(*this)); }

void NotifyUBillAnomalyReq::Describe(common::RecordBuilder<NotifyUBillAnomalyReq>& b) {
  NURV_FIELD(b, Granularity, "granularity");
  NURV_FIELD(b, GroupBy, "groupBy");
  NURV_FIELD(b, GroupId, "groupId");
  NURV_FIELD(b, DomainId, "domainId");
  NURV_FIELD(b, UnitId, "unitId");
  NURV_FIELD(b, RulesetId, "rulesetId");
  NURV_FIELD(b, BillType, "billType");
  NURV_FIELD(b, TimePeriod, "timePeriod");
  NURV_FIELD(b, ToCurrency, "toCurrency");
  NURV_FIELD(b, WebhookId, "webhookId");
  NURV_FIELD(b, DomainName, "domainName").NoJson();
  NURV_FIELD(b, UnitName, "unitName").NoJson();
  NURV_FIELD(b, RulesetName, "rulesetName").NoJson();
}

void GetUBillAnomalyRootCauseReq::Describe(common::RecordBuilder<GetUBillAnomalyRootCauseReq>& b) {
  NURV_EMBED(b, Req);
}

ListUBillReq NotifyUBillAnomalyReq::ToListUBillReq() const { return UBillQueryOf(*this, LookBack(*this)); }
ListDBillReq NotifyUBillAnomalyReq::ToListDBillReq() const { return DBillQueryOf(*this, LookBack(*this)); }

void SubscribeUBillAnomalyReq::Describe(common::RecordBuilder<SubscribeUBillAnomalyReq>& b) {
  NURV_FIELD(b, Title, "title");
  NURV_FIELD(b, Granularity, "granularity");
  NURV_FIELD(b, DomainId, "domainId");
  NURV_FIELD(b, UnitId, "unitId");
  NURV_FIELD(b, RulesetId, "rulesetId");
  NURV_FIELD(b, RbacAccessId, "rbacAccessId");
  NURV_FIELD(b, BillType, "billType");
  NURV_FIELD(b, ToCurrency, "toCurrency");
  NURV_FIELD(b, WebhookId, "webhookId");
  NURV_FIELD(b, CheckAllGroups, "checkAllGroups");
}

ListUBillReq SubscribeUBillAnomalyReq::ToListUBillReq(const common::ZonedTime& now) const {
  return UBillQueryOf(*this, AnomalySubscriptionWindow(now));
}
ListDBillReq SubscribeUBillAnomalyReq::ToListDBillReq(const common::ZonedTime& now) const {
  return DBillQueryOf(*this, AnomalySubscriptionWindow(now));
}

template <class P>
void UpdateUBillAnomalyParamsReq<P>::Describe(common::RecordBuilder<UpdateUBillAnomalyParamsReq>& b) {
  NURV_FIELD(b, GroupBy, "groupBy");
  NURV_FIELD(b, GroupId, "groupId");
  NURV_FIELD(b, DomainId, "domainId");
  NURV_FIELD(b, RulesetId, "rulesetId");
  NURV_FIELD(b, Granularity, "granularity");
  NURV_FIELD(b, Params, "params");
  NURV_FIELD(b, ApplyToAll, "applyToAll");
}

template <class P>
UnitAnomalyParamsEV2 UpdateUBillAnomalyParamsReq<P>::ToParamEV2() const {
  UnitAnomalyParamsEV2 e;
  e.Key = UnitAnomalyParamsEV2Key{GroupBy, ApplyToAll ? std::string() : GroupId, Granularity};
  SetParams(e.HoltWinters, Params);
  return e;
}

template struct UpdateUBillAnomalyParamsReq<ParamsOnDemand>;
template struct UpdateUBillAnomalyParamsReq<ParamsSubscription>;

void ListABillAnomalyDataPlane::Describe(common::RecordBuilder<ListABillAnomalyDataPlane>& b) {
  NURV_FIELD(b, Summary, "summary");
  NURV_FIELD(b, Anomalies, "anomalies");
  NURV_FIELD(b, Groups, "groups");
}

void ListABillAnomalyResp::Describe(common::RecordBuilder<ListABillAnomalyResp>& b) {
  NURV_FIELD(b, DataPlane, "dataPlane");
}

std::map<std::string, std::string> ListABillAnomalyResp::ExtractAccountMeta() const {
  std::map<std::string, std::string> out{{"currency", ""}, {"granularity", ""}, {"timePeriod", ""}};
  const auto& rows = DataPlane.Anomalies;
  if (rows.empty()) return out;
  out["currency"] = rows.front().Bill.Currency;
  out["granularity"] = rows.front().Bill.Granularity;
  out["timePeriod"] = rows.front().Bill.Timestamp + " ~ " + rows.back().Bill.Timestamp;
  return out;
}

void FinishAnomalySubscriptions(std::vector<AnomalySubscription>& list) {
  std::sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return a.Id < b.Id; });
}

}  // namespace nurv::base
