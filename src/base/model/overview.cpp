#include "base/model/overview.h"

#include <algorithm>

#include "common/decimal.h"
#include "common/round.h"

namespace nurv::base {

void BillOverviewMeta::Describe(common::RecordBuilder<BillOverviewMeta>& b) {
  NURV_FIELD(b, ScopeMode, "scopeMode");
  NURV_FIELD(b, ScopeType, "scopeType");
  NURV_FIELD(b, ScopeId, "scopeId");
  NURV_FIELD(b, ScopeName, "scopeName");
  NURV_FIELD(b, Currency, "currency");
  NURV_FIELD(b, Granularity, "granularity");
  NURV_FIELD(b, TimePeriod, "timePeriod");
  NURV_FIELD(b, GroupBy, "groupBy");
}

void BillGroupsAI::Describe(common::RecordBuilder<BillGroupsAI>& b) {
  NURV_FIELD(b, GroupColumns, "groupColumns");
  NURV_FIELD(b, GroupRows, "groupRows");
  NURV_FIELD(b, GroupTotalCount, "groupTotalCount");
  NURV_FIELD(b, GroupTruncated, "groupTruncated");
}

void BillOverviewPeriod::Describe(common::RecordBuilder<BillOverviewPeriod>& b) {
  NURV_FIELD(b, Timestamp, "timestamp");
  NURV_EMBED(b, Figures);
  NURV_FIELD(b, Groups, "groups");
}

void BillOverview::Describe(common::RecordBuilder<BillOverview>& b) {
  NURV_EMBED(b, Meta);
  NURV_FIELD(b, PriceSummary, "priceSummary");
  NURV_FIELD(b, InvoiceSummary, "invoiceSummary");
  NURV_FIELD(b, CouponSummary, "couponSummary");
  NURV_FIELD(b, PaymentSummary, "paymentSummary");
  NURV_FIELD(b, DiscountRate, "discountRate");
  NURV_FIELD(b, Periods, "periods");
}

void ABillGroupSlim::Describe(common::RecordBuilder<ABillGroupSlim>& b) {
  NURV_FIELD(b, GroupKey, "groupKey");
  NURV_EMBED(b, Slim);
}

void ABillSlim::Describe(common::RecordBuilder<ABillSlim>& b) {
  NURV_EMBED(b, Slim);
  NURV_FIELD(b, BillByGroups, "billByGroups");
}

void ABillSlimMeta::Describe(common::RecordBuilder<ABillSlimMeta>& b) {
  NURV_FIELD(b, AccountId, "accountId");
  NURV_FIELD(b, AccountName, "accountName");
  NURV_FIELD(b, AccountType, "accountType");
  NURV_FIELD(b, Granularity, "granularity");
  NURV_FIELD(b, Timestamp, "timestamp");
  NURV_FIELD(b, Currency, "currency");
  NURV_FIELD(b, GroupBy, "groupBy");
}

void ABillSlimList::Describe(common::RecordBuilder<ABillSlimList>& b) {
  NURV_FIELD(b, BillMeta, "billMeta");
  NURV_FIELD(b, BillList, "billList");
}

namespace {

double R2(const OptAmount& a) { return common::RoundFloat64(Bill::TotalOf(a), 2); }

template <class T>
common::RawJson Cell(const T& v) {
  return common::RawJson{common::ToJson(v)};
}

BillOverviewPeriod Period(const ABill& bill, size_t limit) {
  BillOverviewPeriod p;
  p.Timestamp = bill.Bill.Timestamp;
  p.Figures = bill.Bill.ToBillAI();
  p.Groups.GroupColumns = {"groupName",      "groupCode", "price",          "invoiceCurrent",  "invoicePrevious",
                           "invoiceEstimated", "coupon",  "paymentCurrent", "paymentPrevious", "discountRate"};
  const size_t n = std::min(limit, bill.Groups.size());
  p.Groups.GroupRows.reserve(n);
  for (size_t i = 0; i < n; ++i) {
    const ABillGroup& g = bill.Groups[i];
    const Bill& gb = g.Bill;
    p.Groups.GroupRows.push_back({Cell(g.GroupKey.Key), Cell(g.GroupKey.Desc), Cell(R2(gb.Price)),
                                  Cell(R2(gb.Invoice.Curr)), Cell(R2(gb.Invoice.Prev)), Cell(R2(gb.Invoice.Est)),
                                  Cell(R2(gb.Coupon)), Cell(R2(gb.Payment.Curr)), Cell(R2(gb.Payment.Prev)),
                                  Cell(g.DisRate())});
  }
  p.Groups.GroupTotalCount = static_cast<int64_t>(bill.Groups.size());
  p.Groups.GroupTruncated = n < bill.Groups.size();
  return p;
}

template <class F>
BillOverview Overview(const ABillList& list, F&& period) {
  BillOverview o;
  if (list.empty()) return o;
  const ABill& first = list.front();
  o.Meta.ScopeMode = "account";
  o.Meta.ScopeType = first.Type;
  o.Meta.ScopeId = first.Id;
  o.Meta.ScopeName = first.Name;
  o.Meta.Currency = first.Bill.Currency;
  o.Meta.Granularity = first.Bill.Granularity;
  o.Meta.GroupBy = first.GroupBy;
  o.Meta.TimePeriod = common::TimePeriod{first.Bill.Timestamp, list.back().Bill.Timestamp};
  o.PriceSummary = common::RoundFloat64(Price(list), 2);
  o.InvoiceSummary = common::RoundFloat64(Invoice(list), 2);
  o.CouponSummary = common::RoundFloat64(Coupon(list), 2);
  o.PaymentSummary = common::RoundFloat64(Payment(list), 2);
  o.DiscountRate = common::RoundFloat64(DisRate(list), 4);
  o.Periods.reserve(list.size());
  for (size_t i = 0; i < list.size(); ++i) o.Periods.push_back(period(i));
  return o;
}

}  // namespace

BillOverviewPeriod ToBillOverviewPeriod(const ABill& bill) { return Period(bill, bill.Groups.size()); }

BillOverviewPeriod ToBillOverviewPeriodTopK(ABill& bill) {
  bill.SortByPaymentDesc();
  return Period(bill, kOverviewTopK);
}

BillOverviewPeriod ToBillOverviewPeriodTopKVariant(ABill& bill) {
  std::vector<std::pair<common::Decimal, size_t>> change;
  change.reserve(bill.Groups.size());
  for (size_t i = 0; i < bill.Groups.size(); ++i) change.emplace_back(bill.Groups[i].Bill.ChangeAmountPayment(), i);
  std::sort(change.begin(), change.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  ABillGroupList sorted;
  sorted.reserve(bill.Groups.size());
  for (const auto& c : change) sorted.push_back(std::move(bill.Groups[c.second]));
  bill.Groups = std::move(sorted);
  return Period(bill, kOverviewTopK);
}

BillOverview ToBillOverview(const ABillList& list) {
  return Overview(list, [&](size_t i) { return ToBillOverviewPeriod(list[i]); });
}

BillOverview ToBillOverviewTopK(ABillList& list) {
  return Overview(list, [&](size_t i) { return ToBillOverviewPeriodTopK(list[i]); });
}

BillOverview ToBillOverviewTopKVariant(ABillList& list) {
  return Overview(list, [&](size_t i) { return ToBillOverviewPeriodTopKVariant(list[i]); });
}

ABillGroupSlim ToSlim(const ABillGroup& group) { return ABillGroupSlim{group.GroupKey.Key, group.Bill.ToSlim()}; }

ABillSlim ToSlim(const ABill& bill) {
  ABillSlim s;
  s.Slim = bill.Bill.ToSlim();
  if (bill.GroupBy == kGroupByTotal) return s;
  s.BillByGroups.reserve(bill.Groups.size());
  for (const auto& g : bill.Groups) s.BillByGroups.push_back(ToSlim(g));
  return s;
}

ABillSlimList ToSlim(const ABillList& list) {
  ABillSlimList s;
  if (list.empty()) return s;
  const ABill& first = list.front();
  s.BillMeta.AccountId = first.Id;
  s.BillMeta.AccountName = first.Name;
  s.BillMeta.AccountType = first.Type;
  s.BillMeta.Granularity = first.Bill.Granularity;
  s.BillMeta.Currency = first.Bill.Currency;
  s.BillMeta.GroupBy = first.GroupBy;
  s.BillList.reserve(list.size());
  for (const auto& b : list) s.BillList.push_back(ToSlim(b));
  return s;
}

}  // namespace nurv::base
