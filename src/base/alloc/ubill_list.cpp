// Series of unit bills, one per period: sums, averages, trends, rankings, the
// previous-period links and the assistant's overview.
#include <algorithm>

#include <fmt/format.h>

#include "base/alloc/ubill.h"
#include "base/core/slope.h"
#include "base/core/unit_value.h"
#include "base/model/bill_series.h"
#include "common/i18n.h"
#include "common/round.h"

namespace nurv::base {

namespace {

double PaymentOf(const Bill& b) { return Bill::TotalOf(b.Payment.Curr); }
double InvoiceOf(const Bill& b) { return Bill::TotalOf(b.Invoice.Curr); }
double PriceOf(const Bill& b) { return Bill::TotalOf(b.Price); }
double CouponOf(const Bill& b) { return Bill::TotalOf(b.Coupon); }

template <class List, class F>
common::Decimal SumOf(const List& list, F&& total) {
  return SeriesSum(list, total);
}

template <class List>
std::string InvoiceIcon(const List& list) {
  std::vector<double> v;
  v.reserve(list.size());
  for (const auto* p : list) v.push_back(InvoiceOf(p->Bill));
  return InvoiceSlopeIcon(CalcSlope(v, 0.5));
}

void ZeroGroup(UBillByAccountGroup& g) {
  g.Bill.ApplyLastWithZero();
  for (auto& r : g.Rows) r.Bill.ApplyLastWithZero();
}

// The key a group is matched by against the previous period: resource-mapped
// shares split one group key by unit, so the unit is part of the key there.
std::string PrevGroupKey(const UBillByAccountGroup& g, bool resource_mapped) {
  if (!resource_mapped) return g.GroupKey.Key;
  std::string key = g.UnitId;
  key.push_back('\0');
  key += g.GroupKey.Key;
  return key;
}

void LinkShare(UBillByAccount& s, UBillByAccount& q) {
  s.Bill.ApplyLast(&q.Bill);
  std::unordered_map<std::string, UBillByAccountGroup*> prev;
  for (auto& g : q.Groups) prev[PrevGroupKey(g, q.IsResourceMapping)] = &g;
  for (auto& g : s.Groups) {
    auto it = prev.find(PrevGroupKey(g, q.IsResourceMapping));
    if (it == prev.end()) {
      ZeroGroup(g);
      continue;
    }
    g.Bill.ApplyLast(&it->second->Bill);
    auto rows = it->second->ByRowM();
    for (auto& r : g.Rows) {
      auto rit = rows.find(ValueId(r.Dims));
      if (rit == rows.end()) {
        r.Bill.ApplyLastWithZero();
      } else {
        r.Bill.ApplyLast(&rit->second->Bill);
      }
    }
  }
}

void LinkShares(std::vector<UBillByAccount>& cur, std::vector<UBillByAccount>& prev) {
  std::unordered_map<std::string, UBillByAccount*> index;
  for (auto& q : prev) index[q.AccountId] = &q;
  for (auto& s : cur) {
    auto it = index.find(s.AccountId);
    if (it == index.end()) {
      s.ApplyPrevWithZero();
    } else {
      LinkShare(s, *it->second);
    }
  }
}

void Link(UBill& c, UBill& p) {
  c.Bill.ApplyLast(&p.Bill);
  auto prev_children = p.ByChildM();
  for (auto& child : c.Children) {
    auto it = prev_children.find(child.Id);
    if (it == prev_children.end()) {
      child.ApplyPrevWithZero();
      continue;
    }
    child.Bill.ApplyLast(&it->second->Bill);
    LinkShares(child.BillByAccount, it->second->BillByAccount);
  }
  LinkShares(c.BillByAccount, p.BillByAccount);
  auto prev_currencies = p.ByCurrencyM();
  for (auto& b : c.BillByCurrency) {
    auto it = prev_currencies.find(b.Currency);
    if (it == prev_currencies.end()) {
      b.ApplyLastWithZero();
    } else {
      b.ApplyLast(it->second);
    }
  }
}

double R2(const OptAmount& a) { return common::RoundFloat64(Bill::TotalOf(a), 2); }

template <class T>
common::RawJson Cell(const T& v) {
  return common::RawJson{common::ToJson(v)};
}

// The seven totals of a bill at 2 places, in the overview's column order.
void AppendTotals(std::vector<common::RawJson>& row, const Bill& b) {
  for (const OptAmount* a : {&b.Price, &b.Invoice.Curr, &b.Invoice.Prev, &b.Invoice.Est, &b.Coupon, &b.Payment.Curr,
                             &b.Payment.Prev}) {
    row.push_back(Cell(R2(*a)));
  }
}

void RankBy(std::vector<UnitValue>& out) {
  std::sort(out.begin(), out.end(), [](const UnitValue& x, const UnitValue& y) { return x.Value > y.Value; });
}

}  // namespace

void UBillByAccount::ApplyPrevWithZero() {
  Bill.ApplyLastWithZero();
  for (auto& g : Groups) ZeroGroup(g);
}

void UBillChild::ApplyPrevWithZero() {
  Bill.ApplyLastWithZero();
  for (auto& s : BillByAccount) s.ApplyPrevWithZero();
}

void SortByTimestampAsc(UBillList& list) {
  std::sort(list.begin(), list.end(),
            [](const UBillRef& a, const UBillRef& b) { return a->Bill.Timestamp < b->Bill.Timestamp; });
}

common::Decimal Price(const UBillList& list) { return SumOf(list, PriceOf); }
common::Decimal Invoice(const UBillList& list) { return SumOf(list, InvoiceOf); }
common::Decimal Coupon(const UBillList& list) { return SumOf(list, CouponOf); }
common::Decimal Payment(const UBillList& list) { return SumOf(list, PaymentOf); }
common::Decimal Invoice(const UBillChildList& list) { return SumOf(list, InvoiceOf); }
common::Decimal Invoice(const UBillByAccountList& list) { return SumOf(list, InvoiceOf); }

double PaymentAvg(const UBillList& list, const std::vector<std::string>& ts_to_skip) {
  return SeriesPaymentAvg(list, ts_to_skip);
}

double InvoiceSlope(const UBillList& list) {
  std::vector<double> v;
  v.reserve(list.size());
  for (const auto& u : list) v.push_back(InvoiceOf(u->Bill));
  return CalcSlope(v, 0.5);
}

double DisAmount(const UBillList& list) { return SeriesDisAmount(Price(list), Invoice(list)); }

void SkipZero(const UBillList& list) {
  for (const auto& u : list) u->SkipZero();
}

std::map<std::string, UBillChildList> MapByChildren(const UBillList& list) {
  std::map<std::string, UBillChildList> out;
  for (const auto& u : list) {
    for (auto& c : u->Children) out[c.Id].push_back(&c);
  }
  return out;
}

std::map<std::string, UBillChildList> GroupByChild(const UBillList& list) {
  auto out = MapByChildren(list);
  for (auto& [id, children] : out) {
    std::sort(children.begin(), children.end(),
              [](const UBillChild* a, const UBillChild* b) { return a->Bill.Timestamp < b->Bill.Timestamp; });
  }
  return out;
}

std::map<std::string, UBillByAccountList> GroupByAccount(const UBillList& list) {
  std::map<std::string, UBillByAccountList> out;
  for (const auto& u : list) {
    for (auto& s : u->BillByAccount) out[s.AccountId].push_back(&s);
  }
  return out;
}

UBill* GetByTimestamp(const UBillList& list, std::string_view ts) {
  for (const auto& u : list) {
    if (u->Bill.Timestamp == ts) return u.get();
  }
  return nullptr;
}

std::string CalcInvoiceSlopAsIcon(const UBillChildList& list) { return InvoiceIcon(list); }
std::string CalcInvoiceSlopAsIcon(const UBillByAccountList& list) { return InvoiceIcon(list); }

std::vector<UnitValue> AsABillListSortByPaymentDesc(const UBillList& list, std::string_view lang) {
  std::vector<UnitValue> out;
  std::unordered_map<std::string, size_t> index;
  for (const auto& u : list) {
    for (const auto& s : u->BillByAccount) {
      if (s.Bill.NoData) continue;
      std::string type = lang == "zh" ? common::ToChinese(s.AccountType) : s.AccountType;
      std::string key = fmt::format("{}({})", s.AccountName, type);
      auto [it, fresh] = index.emplace(key, out.size());
      if (fresh) out.push_back(UnitValue{key, 0, {s.AccountName, type}});
      out[it->second].Value += PaymentOf(s.Bill);
    }
  }
  RankBy(out);
  return out;
}

std::vector<UnitValue> AsUBillListSortByPaymentDesc(const UBillList& list, std::string_view /*lang*/,
                                                    bool skip_uncategorized) {
  std::vector<UnitValue> out;
  std::unordered_map<std::string, size_t> index;
  for (const auto& u : list) {
    for (const auto& c : u->Children) {
      if (skip_uncategorized && c.Id == kUncategorizedChildId) continue;
      auto [it, fresh] = index.emplace(c.FullName, out.size());
      if (fresh) out.push_back(UnitValue{c.FullName, 0, {}});
      out[it->second].Value += PaymentOf(c.Bill);
    }
  }
  RankBy(out);
  return out;
}

void ApplyPrev(UBillList& list) {
  SortByTimestampDesc(list);
  for (size_t i = 0; i + 1 < list.size(); ++i) Link(*list[i], *list[i + 1]);
}

BillOverviewPeriod UBill::ToBillOverviewPeriod(std::string_view group_by) const {
  BillOverviewPeriod p;
  p.Timestamp = Bill.Timestamp;
  p.Figures = Bill.ToBillAI();
  p.Figures.DiscountRate = 0;
  auto& t = p.Groups;
  if (group_by == "unit") {
    t.GroupColumns = {"unitId", "unitName", "price", "invoiceCurrent", "invoicePrevious", "invoiceEstimated",
                      "coupon", "paymentCurrent", "paymentPrevious"};
    for (const auto& c : Children) {
      auto& row = t.GroupRows.emplace_back();
      row = {Cell(c.Id), Cell(c.ShortName)};
      AppendTotals(row, c.Bill);
    }
    t.GroupTotalCount = static_cast<int64_t>(Children.size());
  } else if (group_by == "account") {
    t.GroupColumns = {"accountId", "accountName", "accountType", "price", "invoiceCurrent", "invoicePrevious",
                      "invoiceEstimated", "coupon", "paymentCurrent", "paymentPrevious", "discountRate"};
    for (const auto& a : ABillList) {
      auto& row = t.GroupRows.emplace_back();
      row = {Cell(a->Id), Cell(a->Name), Cell(a->Type)};
      AppendTotals(row, a->Bill);
      row.push_back(Cell(a->DisRate()));
    }
    t.GroupTotalCount = static_cast<int64_t>(ABillList.size());
  }
  return p;
}

BillOverview ToBillOverview(const UBillList& list, std::string_view group_by, bool is_domain) {
  BillOverview o;
  if (list.empty()) return o;
  const UBill& first = *list.front();
  o.Meta.ScopeMode = is_domain ? "domain" : "account";
  o.Meta.ScopeId = first.Id;
  o.Meta.ScopeName = first.ShortName;
  o.Meta.Currency = first.Bill.Currency;
  o.Meta.Granularity = first.Bill.Granularity;
  o.Meta.TimePeriod = common::TimePeriod{first.Bill.Timestamp, list.back()->Bill.Timestamp};
  o.Meta.GroupBy = group_by;
  o.PriceSummary = common::RoundFloat64(Price(list).ToDouble(), 2);
  o.InvoiceSummary = common::RoundFloat64(Invoice(list).ToDouble(), 2);
  o.CouponSummary = common::RoundFloat64(Coupon(list).ToDouble(), 2);
  o.PaymentSummary = common::RoundFloat64(Payment(list).ToDouble(), 2);
  o.Periods.reserve(list.size());
  for (const auto& u : list) o.Periods.push_back(u->ToBillOverviewPeriod(group_by));
  return o;
}

}  // namespace nurv::base
