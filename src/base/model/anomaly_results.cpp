#include "base/model/anomaly_results.h"

#include <algorithm>

#include <fmt/format.h>

#include "common/json_writer.h"
#include "common/round.h"

namespace nurv::base {

void BillRange::Describe(common::RecordBuilder<BillRange>& b) {
  NURV_FIELD(b, Upper, "upper");
  NURV_FIELD(b, Lower, "lower");
  NURV_FIELD(b, Expected, "expected");
  NURV_FIELD(b, Curr, "curr");
  NURV_FIELD(b, Prev, "prev");
  NURV_FIELD(b, IsAnomaly, "isAnomaly");
  NURV_FIELD(b, Skipped, "skipped");
  NURV_FIELD(b, TopUsage, "topUsage");
}

double BillRange::AnomalyAmount() const {
  if (Curr < Lower) return Curr - Lower;
  if (Curr > Upper) return Curr - Upper;
  return 0;
}

void BillRange::Round() {
  for (double* v : {&Upper, &Lower, &Expected, &Curr, &Prev}) *v = common::RoundFloat64(*v, 6);
}

void AnomalyRange::Describe(common::RecordBuilder<AnomalyRange>& b) { NURV_FIELD(b, Range, "range"); }

void AnomalyChargeTypes::Describe(common::RecordBuilder<AnomalyChargeTypes>& b) {
  NURV_FIELD(b, OnDemand, "onDemand");
  NURV_FIELD(b, Subscription, "subscription");
}

void Anomaly::Describe(common::RecordBuilder<Anomaly>& b) {
  NURV_FIELD(b, Payment, "payment");
  NURV_FIELD(b, Invoice, "invoice");
}

const AnomalyChargeTypes& Anomaly::Of(std::string_view bill_type) const {
  return bill_type == "invoice" ? Invoice : Payment;
}

bool Anomaly::HasAnomaly(std::string_view bill_type) const {
  const auto& t = Of(bill_type);
  return t.OnDemand.Range.IsAnomaly || t.Subscription.Range.IsAnomaly;
}

std::vector<std::string> Anomaly::GetAnomalyChargeType(std::string_view bill_type) const {
  const auto& t = Of(bill_type);
  std::vector<std::string> out;
  if (t.OnDemand.Range.IsAnomaly) out.emplace_back("onDemand");
  if (t.Subscription.Range.IsAnomaly) out.emplace_back("Subscription");
  return out;
}

void Anomaly::Round() {
  for (auto* t : {&Payment, &Invoice}) {
    t->OnDemand.Range.Round();
    t->Subscription.Range.Round();
  }
}

void ABillAnomaly::Describe(common::RecordBuilder<ABillAnomaly>& b) {
  NURV_FIELD(b, Id, "id");
  NURV_FIELD(b, Name, "name");
  NURV_FIELD(b, Type, "type");
  NURV_FIELD(b, RbacAccessId, "rbacAccessId");
  NURV_EMBED(b, Bill);
  NURV_FIELD(b, Anomaly, "anomaly");
  NURV_FIELD(b, RateList, "rateList");
  NURV_FIELD(b, GroupBy, "groupBy");
  NURV_FIELD(b, UserDiscount, "userDiscount");
}

void ABillGroupAnomalyE::Describe(common::RecordBuilder<ABillGroupAnomalyE>& b) {
  NURV_FIELD(b, GroupKey, "groupKey");
  NURV_EMBED(b, Bill);
  NURV_FIELD(b, Anomaly, "anomaly");
  NURV_FIELD(b, ResourceCount, "resourceCount");
}

void AnomalySummaryOnDemand::Describe(common::RecordBuilder<AnomalySummaryOnDemand>& b) {
  NURV_FIELD(b, AnomalyCountPayment, "anomalyCountPayment");
  NURV_FIELD(b, AnomalyCountInvoice, "anomalyCountInvoice");
  NURV_FIELD(b, AlgoParams, "algoParams");
}

void AnomalySummarySubscription::Describe(common::RecordBuilder<AnomalySummarySubscription>& b) {
  NURV_FIELD(b, AnomalyCountPayment, "anomalyCountPayment");
  NURV_FIELD(b, AnomalyCountInvoice, "anomalyCountInvoice");
  NURV_FIELD(b, AlgoParams, "algoParams");
}

void ABillAnomalySummary::Describe(common::RecordBuilder<ABillAnomalySummary>& b) {
  NURV_FIELD(b, Currency, "currency");
  NURV_FIELD(b, GroupBy, "groupBy");
  NURV_FIELD(b, AccountId, "accountId");
  NURV_FIELD(b, AccountName, "accountName");
  NURV_FIELD(b, AccountType, "accountType");
  NURV_FIELD(b, OnDemand, "onDemand");
  NURV_FIELD(b, Subscription, "subscription");
}

void ABillGroupAnomaly::Describe(common::RecordBuilder<ABillGroupAnomaly>& b) {
  NURV_FIELD(b, GroupKey, "groupKey");
  NURV_FIELD(b, Summary, "summary");
  NURV_FIELD(b, Anomalies, "anomalies");
}

bool ABillGroupAnomaly::HasAnomaly(std::string_view bill_type) const {
  return std::any_of(Anomalies.begin(), Anomalies.end(),
                     [&](const ABillGroupAnomalyE& e) { return e.HasAnomaly(bill_type); });
}

const ABillAnomaly* GetByTimestamp(const ABillAnomalyList& list, std::string_view ts) {
  for (const auto& a : list) {
    if (a.Bill.Timestamp == ts) return &a;
  }
  return nullptr;
}

const ABillGroupAnomaly* GetByGroupKey(const ABillGroupAnomalyList& list, std::string_view key) {
  for (const auto& g : list) {
    if (g.GroupKey.Key == key) return &g;
  }
  return nullptr;
}

void Round(ABillAnomalyList& list) {
  for (auto& a : list) a.Anomaly.Round();
}

void Round(ABillGroupAnomalyList& list) {
  for (auto& g : list) {
    for (auto& e : g.Anomalies) e.Anomaly.Round();
  }
}

ABillAnomalyList ToABillAnomalyList(const ABillGroupAnomalyEList& list, const Account& account,
                                    std::string_view rbac_access_id, std::string_view group_by) {
  ABillAnomalyList out;
  out.reserve(list.size());
  for (const auto& e : list) {
    ABillAnomaly a;
    a.Id = account.Id;
    a.Name = account.Name;
    a.Type = account.Type;
    a.RbacAccessId = rbac_access_id;
    a.GroupBy = group_by;
    a.Bill = e.Bill;
    a.Bill.NoData = false;
    a.Anomaly = e.Anomaly;
    out.push_back(std::move(a));
  }
  return out;
}

// ---- contributors ----

void ContributorAccount::Describe(common::RecordBuilder<ContributorAccount>& b) {
  NURV_FIELD(b, Id, "id");
  NURV_FIELD(b, Name, "name");
  NURV_FIELD(b, Type, "type");
}

void ContributorFormat::Describe(common::RecordBuilder<ContributorFormat>& b) {
  NURV_FIELD(b, Name, "name");
  NURV_FIELD(b, Curr, "curr");
  NURV_FIELD(b, Prev, "prev");
  NURV_FIELD(b, AnomalyAmount, "anomalyAmount");
  NURV_FIELD(b, AnomalyPct, "changePct");
  NURV_FIELD(b, ContributionPct, "contributionPct");
  NURV_FIELD(b, UsageCurr, "usageCurr");
  NURV_FIELD(b, UsagePrev, "usagePrev");
  NURV_FIELD(b, UsageAnomaly, "usageAnomaly");
  NURV_FIELD(b, UsageUnit, "usageUnit");
  NURV_FIELD(b, ChargeItemList, "chargeItemList");
  NURV_FIELD(b, Account, "account").OmitEmpty();
  NURV_FIELD(b, ChargeItem, "chargeItem").OmitEmpty();
  NURV_FIELD(b, Service, "service").OmitEmpty();
  NURV_FIELD(b, AccountList, "accountList").OmitEmpty();
}

#define NURV_CONTRIBUTOR_FIGURES(b)                              \
  NURV_FIELD(b, Name, "name");                                   \
  NURV_FIELD(b, Curr, "curr");                                   \
  NURV_FIELD(b, Prev, "prev");                                   \
  NURV_FIELD(b, AnomalyAmount, "anomalyAmount");                 \
  NURV_FIELD(b, AnomalyPct, "changePct");                        \
  NURV_FIELD(b, ContributionPct, "contributionPct");             \
  NURV_FIELD(b, UsageCurr, "usageCurr");                         \
  NURV_FIELD(b, UsagePrev, "usagePrev");                         \
  NURV_FIELD(b, UsageAnomaly, "usageAnomaly");                   \
  NURV_FIELD(b, UsageUnit, "usageUnit")

void ContributorChargeItem::Describe(common::RecordBuilder<ContributorChargeItem>& b) {
  NURV_CONTRIBUTOR_FIGURES(b);
}

void Contributor::Describe(common::RecordBuilder<Contributor>& b) {
  NURV_CONTRIBUTOR_FIGURES(b);
  NURV_FIELD(b, ChargeItemList, "chargeItemList");
  NURV_FIELD(b, Account, "account").OmitEmpty();
  NURV_FIELD(b, ChargeItem, "chargeItem").OmitEmpty();
  NURV_FIELD(b, Service, "service").OmitEmpty();
  NURV_FIELD(b, AccountList, "accountList").OmitEmpty();
}

#undef NURV_CONTRIBUTOR_FIGURES

namespace {

// Rounded to 2 places, plain decimal form without trailing zeros.
std::string Plain2(double v) {
  std::string s = fmt::format("{:.2f}", common::RoundFloat64(v, 2));
  while (!s.empty() && s.back() == '0') s.pop_back();
  if (!s.empty() && s.back() == '.') s.pop_back();
  if (s == "-0") s = "0";
  return s;
}

std::string Change(double v, const std::string& text) {
  if (v > 0) return "🔺" + text;
  if (v < 0) return "⬇" + text;
  return "";
}

template <class C>
ContributorFormat Figures(const C& c, const MoneyFormatter& f) {
  ContributorFormat out;
  out.Name = c.Name;
  out.UsageUnit = c.UsageUnit;
  out.Curr = f.FormatMoney(c.Curr);
  out.Prev = f.FormatMoney(c.Prev);
  out.AnomalyAmount = Change(c.AnomalyAmount, f.FormatMoney(c.AnomalyAmount));
  out.AnomalyPct = common::RoundFloat64(c.AnomalyPct, 2);
  out.ContributionPct = common::RoundFloat64(c.ContributionPct, 2);
  out.UsageCurr = Plain2(c.UsageCurr);
  out.UsagePrev = Plain2(c.UsagePrev);
  out.UsageAnomaly = Change(c.UsageAnomaly, Plain2(c.UsageAnomaly));
  return out;
}

}  // namespace

ContributorFormat ContributorChargeItem::ToFormat(const MoneyFormatter& f) const { return Figures(*this, f); }

ContributorFormat Contributor::ToFormat(const MoneyFormatter& f) const {
  ContributorFormat out = Figures(*this, f);
  out.Account = Account;
  out.ChargeItem = ChargeItem;
  out.Service = Service;
  for (size_t i = 0; i < AccountList.size() && i < 3; ++i) out.AccountList.push_back(AccountList[i].ToFormat(f));
  for (size_t i = 0; i < ChargeItemList.size() && i < 3; ++i) {
    out.ChargeItemList.push_back(ChargeItemList[i].ToFormat(f));
  }
  return out;
}

ContributorChargeItem Contributor::ToContributorChargeItem() const {
  return ContributorChargeItem{Name,      Curr,      Prev,      AnomalyAmount, AnomalyPct, ContributionPct,
                               UsageCurr, UsagePrev, UsageAnomaly, UsageUnit};
}

std::vector<ContributorChargeItem> ToContributorChargeItem(const ContributorList& list) {
  std::vector<ContributorChargeItem> out;
  out.reserve(list.size());
  for (const auto& c : list) out.push_back(c.ToContributorChargeItem());
  return out;
}

}  // namespace nurv::base
