#include "base/contract/anomaly_api.h"

#include <algorithm>

#include <fmt/format.h>

#include "common/round.h"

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

void ListUBillAnomalyDataPlane::Describe(common::RecordBuilder<ListUBillAnomalyDataPlane>& b) {
  NURV_FIELD(b, Summary, "summary");
  NURV_FIELD(b, Anomalies, "anomalies");
  NURV_FIELD(b, Children, "children");
  NURV_FIELD(b, Accounts, "accounts");
}

void ListUBillAnomalyResp::Describe(common::RecordBuilder<ListUBillAnomalyResp>& b) {
  NURV_FIELD(b, DataPlane, "dataPlane");
}

void ListUBillAnomalyResp::ExtractMeta() {
  const auto& rows = DataPlane.Anomalies;
  if (rows.empty()) return;
  auto& s = DataPlane.Summary ? *DataPlane.Summary : DataPlane.Summary.emplace();
  s.Currency = rows.front().Bill.Currency;
  s.Granularity = rows.front().Bill.Granularity;
  s.TimePeriod.Start = rows.front().Bill.Timestamp;
  s.TimePeriod.End = rows.back().Bill.Timestamp;
}

namespace {

using RowList = std::vector<std::shared_ptr<UsageByGroup>>;

struct RangeRule {
  common::Decimal (Bill::*change)() const;
  bool invoice;
  bool on_demand;
  const char* bill_type;
  const char* charge_type;
};

constexpr RangeRule kRules[] = {
    {&Bill::ChangeAmountInvoiceOnDemand, true, true, "invoice", "onDemand"},
    {&Bill::ChangeAmountInvoiceSubscription, true, false, "invoice", "Subscription"},
    {&Bill::ChangeAmountPaymentOnDemand, false, true, "payment", "onDemand"},
    {&Bill::ChangeAmountPaymentSubscription, false, false, "payment", "Subscription"},
};

BillRange& RangeOf(Anomaly& a, const RangeRule& r) {
  auto& t = r.invoice ? a.Invoice : a.Payment;
  return r.on_demand ? t.OnDemand.Range : t.Subscription.Range;
}

double CurrentPart(const Bill& b, const RangeRule& r) {
  const OptAmount& curr = r.invoice ? b.Invoice.Curr : b.Payment.Curr;
  if (!curr) return 0;
  return r.on_demand ? curr->OnDemand : curr->Subscription;
}

void FillRanges(Anomaly& a, RowList& rows) {
  for (const auto& rule : kRules) {
    BillRange& range = RangeOf(a, rule);
    if (!range.IsAnomaly) continue;
    SortByBillChange(rows, rule.change, [](const UsageByGroup& u) -> const Bill& { return u.Bill; });
    std::vector<std::string> texts;
    for (size_t i = 0; i < rows.size() && i < 3; ++i) {
      const UsageByGroup& row = *rows[i];
      if (common::RoundFloat64(CurrentPart(row.Bill, rule), 2) == 0) continue;
      if ((row.Bill.*rule.change)().Round(2).Sign() <= 0) continue;
      texts.push_back(row.ToUsageChangeStr(rule.bill_type, rule.charge_type));
    }
    range.TopUsage = std::move(texts);
  }
}

UsageV2* ByTimestamp(const UsageV2List& usage, std::string_view ts) {
  for (const auto& u : usage) {
    if (u && u->Timestamp == ts) return u.get();
  }
  return nullptr;
}

}  // namespace

void ListABillAnomalyResp::FillUsage(const UsageV2List& usage) {
  for (auto& row : DataPlane.Anomalies) {
    UsageV2* u = ByTimestamp(usage, row.Bill.Timestamp);
    if (!u) continue;
    FillRanges(row.Anomaly, u->ByGroup);  // the record's own rows, sorted in place
  }
  for (auto& g : DataPlane.Groups) {
    for (auto& e : g.Anomalies) {
      const UsageV2* u = ByTimestamp(usage, e.Bill.Timestamp);
      if (!u) continue;
      RowList rows;
      for (const auto& r : u->ByGroup) {
        if (r && r->GroupKey.Key == g.GroupKey.Key) rows.push_back(r);
      }
      if (rows.empty()) continue;
      FillRanges(e.Anomaly, rows);
    }
  }
}

void FinishAnomalySubscriptions(std::vector<AnomalySubscription>& list) {
  std::sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return a.Id < b.Id; });
}

}  // namespace nurv::base
