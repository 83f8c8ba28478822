#include "base/alloc/ubill_anomaly.h"

#include <algorithm>

namespace nurv::base {

namespace {

// Records over the periods: any period flagged, every period's verdicts rounded.
template <class Series>
bool AnyPeriodFlagged(const Series& s, std::string_view bill_type) {
  return std::any_of(s.Anomalies.begin(), s.Anomalies.end(),
                     [&](const auto& e) { return e.HasAnomaly(bill_type); });
}

template <class SeriesList>
void RoundPeriods(SeriesList& list) {
  for (auto& s : list) {
    for (auto& e : s.Anomalies) e.Anomaly.Round();
  }
}

template <class List, class Key>
const typename List::value_type* FirstWith(const List& list, Key key, std::string_view want) {
  for (const auto& r : list) {
    if (key(r) == want) return &r;
  }
  return nullptr;
}

}  // namespace

void UBillAnomaly::Describe(common::RecordBuilder<UBillAnomaly>& b) {
  NURV_FIELD(b, Id, "id");
  NURV_FIELD(b, ShortName, "shortName");
  NURV_FIELD(b, FullName, "fullName");
  NURV_FIELD(b, RulesetId, "rulesetId");
  NURV_FIELD(b, RulesetName, "rulesetName");
  NURV_FIELD(b, GroupBy, "groupBy");
  NURV_FIELD(b, RbacAccessId, "rbacAccessId");
  NURV_EMBED(b, Bill);
  NURV_FIELD(b, Anomaly, "anomaly");
  NURV_FIELD(b, ByAccount, "byAccount");
}

void UBillChildAnomalyE::Describe(common::RecordBuilder<UBillChildAnomalyE>& b) {
  NURV_FIELD(b, Id, "id");
  NURV_FIELD(b, ShortName, "shortName");
  NURV_FIELD(b, FullName, "fullName");
  NURV_EMBED(b, Bill);
  NURV_FIELD(b, Anomaly, "anomaly");
  NURV_FIELD(b, ByAccount, "byAccount");
}

void UBillAnomalySummary::Describe(common::RecordBuilder<UBillAnomalySummary>& b) {
  NURV_FIELD(b, DomainId, "domainId");
  NURV_FIELD(b, DomainName, "domainName");
  NURV_FIELD(b, UnitId, "unitId");
  NURV_FIELD(b, UnitName, "unitName");
  NURV_FIELD(b, Granularity, "granularity");
  NURV_FIELD(b, TimePeriod, "timePeriod");
  NURV_FIELD(b, Currency, "currency");
  NURV_FIELD(b, OnDemand, "onDemand");
  NURV_FIELD(b, Subscription, "subscription");
}

void UBillChildAnomaly::Describe(common::RecordBuilder<UBillChildAnomaly>& b) {
  NURV_FIELD(b, Id, "id");
  NURV_FIELD(b, ShortName, "shortName");
  NURV_FIELD(b, FullName, "fullName");
  NURV_FIELD(b, Summary, "summary");
  NURV_FIELD(b, Anomalies, "anomalies");
}

bool UBillChildAnomaly::HasAnomaly(std::string_view bill_type) const { return AnyPeriodFlagged(*this, bill_type); }

void UBillByAccountAnomalyE::Describe(common::RecordBuilder<UBillByAccountAnomalyE>& b) {
  NURV_FIELD(b, AccountId, "accountId");
  NURV_FIELD(b, AccountType, "accountType");
  NURV_FIELD(b, AccountName, "accountName");
  NURV_FIELD(b, GroupBy, "groupBy");
  NURV_EMBED(b, Bill);
  NURV_FIELD(b, Anomaly, "anomaly");
  NURV_FIELD(b, Groups, "groups");
}

void UBillByAccountAnomaly::Describe(common::RecordBuilder<UBillByAccountAnomaly>& b) {
  NURV_FIELD(b, AccountId, "accountId");
  NURV_FIELD(b, AccountType, "accountType");
  NURV_FIELD(b, AccountName, "accountName");
  NURV_FIELD(b, GroupBy, "groupBy");
  NURV_FIELD(b, Summary, "summary");
  NURV_FIELD(b, Anomalies, "anomalies");
}

bool UBillByAccountAnomaly::HasAnomaly(std::string_view bill_type) const {
  return AnyPeriodFlagged(*this, bill_type);
}

const UBillAnomaly* GetByTimestamp(const UBillAnomalyList& list, std::string_view ts) {
  return FirstWith(list, [](const UBillAnomaly& a) -> const std::string& { return a.Bill.Timestamp; }, ts);
}

const UBillChildAnomaly* GetByUnitId(const UBillChildAnomalyList& list, std::string_view id) {
  return FirstWith(list, [](const UBillChildAnomaly& c) -> const std::string& { return c.Id; }, id);
}

const UBillByAccountAnomaly* GetByAccountId(const UBillByAccountAnomalyList& list, std::string_view id) {
  return FirstWith(list, [](const UBillByAccountAnomaly& a) -> const std::string& { return a.AccountId; }, id);
}

void Round(UBillAnomalyList& list) {
  for (auto& a : list) a.Anomaly.Round();
}

void Round(UBillChildAnomalyList& list) { RoundPeriods(list); }

void Round(UBillByAccountAnomalyList& list) { RoundPeriods(list); }

UBillAnomalyList ToUBillAnomalyList(const UBillChildAnomalyEList& list, std::string_view rbac_access_id,
                                    std::string_view group_by, std::string_view ruleset_id,
                                    std::string_view ruleset_name) {
  UBillAnomalyList out;
  out.reserve(list.size());
  for (const auto& e : list) {
    UBillAnomaly a;
    a.Id = e.Id;
    a.ShortName = e.ShortName;
    a.FullName = e.FullName;
    a.RulesetId = ruleset_id;
    a.RulesetName = ruleset_name;
    a.GroupBy = group_by;
    a.RbacAccessId = rbac_access_id;
    a.Bill = e.Bill;
    a.Anomaly = e.Anomaly;
    a.ByAccount = e.ByAccount;
    out.push_back(std::move(a));
  }
  return out;
}

}  // namespace nurv::base
