#include "base/contract/usage_v2.h"

#include <fmt/format.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <unordered_set>

#include "base/contract/series.h"
#include "common/round.h"
#include "error/nerr.h"

namespace nurv::base {

void AiUsageByAccount::Describe(common::RecordBuilder<AiUsageByAccount>& b) {
  NURV_FIELD(b, AccountId, "accountId");
  NURV_FIELD(b, AccountName, "accountName");
  NURV_FIELD(b, AccountType, "accountType");
  NURV_FIELD(b, UsageByUnit, "usageByUnit");
  NURV_FIELD(b, Bill, "bill");
}

void UsageByGroup::Describe(common::RecordBuilder<UsageByGroup>& b) {
  NURV_FIELD(b, SourceCurrency, "sourceCurrency").OmitEmpty();
  NURV_FIELD(b, UniqKey, "uniqKey");
  NURV_FIELD(b, GroupKey, "groupKey");
  NURV_FIELD(b, ServiceCode, "serviceCode");
  NURV_FIELD(b, ServiceName, "serviceName");
  NURV_FIELD(b, ResourceTypeCode, "resourceTypeCode");
  NURV_FIELD(b, ResourceTypeName, "resourceTypeName");
  NURV_FIELD(b, ChargeItemCode, "chargeItemCode");
  NURV_FIELD(b, ChargeItemName, "chargeItemName");
  NURV_FIELD(b, ChargeType, "chargeType");
  NURV_FIELD(b, RegionCode, "regionCode");
  NURV_FIELD(b, RegionName, "regionName");
  NURV_FIELD(b, Bill, "bill");
  NURV_FIELD(b, UsageByUnit, "usageByUnit");
  NURV_FIELD(b, PriceByUnit, "priceByUnit");
  NURV_FIELD(b, RunningPeriodByUnit, "runningPeriodByUnit");
  NURV_FIELD(b, ResourceCount, "resourceCount");
  NURV_FIELD(b, OrderList, "orderList");
  NURV_FIELD(b, DimList, "dimList");
  NURV_FIELD(b, DimListId, "dimListId");
  NURV_FIELD(b, Coverage, "coverage");
  NURV_FIELD(b, ByAccount, "byAccount").OmitEmpty();
}

void UsageV2::Describe(common::RecordBuilder<UsageV2>& b) {
  NURV_FIELD(b, Granularity, "granularity");
  NURV_FIELD(b, Timestamp, "timestamp");
  NURV_FIELD(b, ByGroup, "byGroup");
}

void UsageHistorySelection::Describe(common::RecordBuilder<UsageHistorySelection>& b) {
  NURV_FIELD(b, ServiceName, "serviceName");
  NURV_FIELD(b, ChargeItemName, "chargeItemName");
  NURV_FIELD(b, Unit, "unit");
}

void DailyUsagePoint::Describe(common::RecordBuilder<DailyUsagePoint>& b) {
  NURV_FIELD(b, Timestamp, "timestamp");
  NURV_FIELD(b, Usage, "usage");
}

void UsageDetailPeriod::Describe(common::RecordBuilder<UsageDetailPeriod>& b) {
  NURV_FIELD(b, Timestamp, "timestamp");
  NURV_FIELD(b, Price, "price");
  NURV_FIELD(b, Invoice, "invoice");
  NURV_FIELD(b, Coupon, "coupon");
  NURV_FIELD(b, Payment, "payment");
  NURV_FIELD(b, UsageByUnit, "usageByUnit");
  NURV_FIELD(b, PriceByUnit, "priceByUnit");
}

void UsageDetailPage::Describe(common::RecordBuilder<UsageDetailPage>& b) {
  NURV_FIELD(b, Rows, "rows");
  NURV_FIELD(b, Total, "total");
  NURV_FIELD(b, Periods, "periods");
  NURV_FIELD(b, Dimensions, "dimensions");
  NURV_FIELD(b, Facets, "facets");
  NURV_FIELD(b, Ranges, "ranges");
}

void ListUsageReqV2::Describe(common::RecordBuilder<ListUsageReqV2>& b) {
  NURV_FIELD(b, Granularity, "granularity");
  NURV_FIELD(b, GroupBy, "groupBy");
  NURV_FIELD(b, ChargeType, "chargeType");
  NURV_FIELD(b, TimePeriod, "timePeriod");
  NURV_FIELD(b, Includes, "includes");
  NURV_FIELD(b, ToCurrency, "toCurrency");
  NURV_FIELD(b, HasLimit, "hasLimit");
  NURV_FIELD(b, SkipDetail, "skipDetail");
  NURV_FIELD(b, Brief, "brief").OmitEmpty();
  NURV_FIELD(b, UsageHistory, "usageHistory").OmitEmpty();
  NURV_FIELD(b, ChargeItemKey, "chargeItemKey").OmitEmpty();
  NURV_FIELD(b, DetailPage, "detailPage").OmitEmpty();
  NURV_FIELD(b, DetailMode, "detailMode").OmitEmpty();
}

void ListUsageDataV2::Describe(common::RecordBuilder<ListUsageDataV2>& b) {
  NURV_FIELD(b, AccountId, "accountId");
  NURV_FIELD(b, AccountName, "accountName");
  NURV_FIELD(b, AccountType, "accountType");
  NURV_FIELD(b, UsageList, "usageList");
  NURV_FIELD(b, DailyUsage, "dailyUsage").OmitEmpty();
  NURV_FIELD(b, DetailPage, "detailPage").OmitEmpty();
}

void ListUsageRespV2::Describe(common::RecordBuilder<ListUsageRespV2>& b) {
  NURV_FIELD(b, Code, "code");
  NURV_FIELD(b, Data, "data");
  NURV_FIELD(b, Error, "error");
}


using common::Decimal;

namespace {
constexpr std::string_view kArrow = "\u279C";

double Total(const OptAmount& a) { return Bill::TotalOf(a); }

std::string JoinNonEmpty(std::initializer_list<std::string_view> parts, std::string_view sep) {
  std::string out;
  for (auto p : parts) {
    if (p.empty()) continue;
    if (!out.empty()) out += sep;
    out += p;
  }
  return out;
}

bool StartsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }
}  // namespace

// ---- Keys -----------------------------------------------------------------------

std::string UsageSummaryKey(std::string_view group_key, std::string_view group_desc, std::string_view service_code,
                            std::string_view service_name, std::string_view charge_item_code,
                            std::string_view charge_item_name) {
  std::string out = "summary:";
  common::JsonWriter w(out);
  w.BeginArray();
  w.String(group_key);
  w.String(group_desc);
  w.String(service_code.empty() ? service_name : service_code);
  w.String(charge_item_code.empty() ? charge_item_name : charge_item_code);
  w.EndArray();
  return out;
}

std::string UsageByGroup::dimensionKey() const {
  if (DeferredDetail && !DimListId.empty()) return ChargeItemCode + "::" + DimListId;
  if (Summary) {
    return UsageSummaryKey(GroupKey.Key, GroupKey.Desc, ServiceCode, ServiceName, ChargeItemCode, ChargeItemName);
  }
  return ChargeItemCode + "::" + GetId(DimList);
}

std::string UsageByGroup::Key() const {
  auto k = dimensionKey();
  if (!SourceCurrency.empty()) k += "::currency:" + SourceCurrency;
  return k;
}

std::string UsageByGroup::ReadableKey() const {
  std::string out = ChargeItemName;
  for (const auto& d : DimList) out += ":" + d.GroupKey.Key;
  return out;
}

std::string UsageByGroup::ReadableKeySimple() const {
  return JoinNonEmpty({ChargeItemName, ServiceName, RegionName, ResourceTypeName}, ", ");
}

void UsageByGroup::ApplyLast(const UsageByGroup* last) {
  if (last == nullptr) return;
  Bill.ApplyLast(&last->Bill);
  ResourceCount.Prev = last->ResourceCount.Curr;
}

std::vector<std::string> UsageByGroup::PairAttr() const {
  return {GroupKey.Key, ServiceName, ResourceTypeName, RegionName, ChargeType, ChargeItemName};
}

namespace {
std::unordered_map<std::string, UnitValuePairRef> LabelledMap(const UsageByGroup& row, const UnitValuePairList& l) {
  std::unordered_map<std::string, UnitValuePairRef> m;
  auto key = row.Key();
  auto attr = row.PairAttr();
  for (const auto& p : l) {
    p->Attr = attr;
    m[key + "::" + p->Unit] = p;
  }
  return m;
}
}  // namespace

std::unordered_map<std::string, UnitValuePairRef> UsageByGroup::UsageToMap() const {
  return LabelledMap(*this, UsageByUnit);
}
std::unordered_map<std::string, UnitValuePairRef> UsageByGroup::PriceToMap() const {
  return LabelledMap(*this, PriceByUnit);
}
std::unordered_map<std::string, UnitValuePairRef> UsageByGroup::RunningPeriodToMap() const {
  return LabelledMap(*this, RunningPeriodByUnit);
}

std::string displayChangeAmount(double current, double previous) {
  double d = current - previous;
  if (common::RoundFloat64(d, 2) == 0) return "";
  return fmt::format("{}{:.2f}", d >= 0 ? "+" : "", d);
}

std::string UsageByGroup::ChangeLines(std::string_view bill_type, std::string_view charge_type,
                                      std::string_view description) const {
  const bool invoice = bill_type == "invoice";
  const OptAmount& curr = invoice ? Bill.Invoice.Curr : Bill.Payment.Curr;
  const OptAmount& prev = invoice ? Bill.Invoice.Prev : Bill.Payment.Prev;
  auto part = [&](const OptAmount& a) {
    if (!a) return 0.0;
    auto ct = common::AsciiLower(charge_type);
    if (ct == "ondemand") return a->OnDemand;
    if (ct == "subscription") return a->Subscription;
    return a->Total;
  };
  auto amount = displayChangeAmount(part(curr), part(prev));
  const auto& pairs = UsageByUnit.empty() ? RunningPeriodByUnit : UsageByUnit;
  std::string out;
  for (const auto& p : pairs) {
    if (!out.empty()) out += ",";
    out += fmt::format("{}: {} {} | {} | ({})", ChargeItemName, displayChangeAmount(p->Curr, p->Prev), p->Unit,
                       amount, description);
  }
  return out;
}

std::string UsageByGroup::ToUsageChangeStr(std::string_view bill_type, std::string_view charge_type) const {
  return ChangeLines(bill_type, charge_type, JoinNonEmpty({ServiceName, ResourceTypeName, RegionName, ChargeType}, ", "));
}

void UsageByGroup::DeferOrderExchange(const Decimal& rate) {
  if (DeferredDetail) DeferredDetail->OrderTransforms.push_back({false, rate});
}

void UsageByGroup::DeferOrderDiscount(const Decimal& rate) {
  if (DeferredDetail) DeferredDetail->OrderTransforms.push_back({true, rate});
}

UsageByGroup UsageByGroup::Copy() const {
  UsageByGroup c = *this;
  c.Bill = Bill.Copy();
  c.UsageByUnit = CopyPairs(UsageByUnit);
  c.PriceByUnit = CopyPairs(PriceByUnit);
  c.RunningPeriodByUnit = CopyPairs(RunningPeriodByUnit);
  return c;
}

// ---- Lists of rows -----------------------------------------------------------

namespace {
enum class LabelRule { kV2, kClassic };

std::string GroupLabel(const UsageByGroup& r, std::string_view group_by, LabelRule rule) {
  const std::string& gk = r.GroupKey.Key;
  auto name_service = r.ChargeItemName + std::string(kArrow) + r.ServiceName;
  if (common::EqualFold(group_by, kGroupByTotal)) {
    return rule == LabelRule::kV2 ? name_service : name_service + std::string(kArrow) + gk;
  }
  if (StartsWith(group_by, kTagGroupByPrefix)) return gk;
  if (rule == LabelRule::kClassic) {
    if (group_by == "service") return r.ChargeItemName + std::string(kArrow) + gk;
    return name_service + std::string(kArrow) + gk;
  }
  if (StartsWith(group_by, kVTagGroupByPrefix)) return gk;
  if (GetDim(r.DimList, group_by) != nullptr) return gk;
  return name_service;
}

std::map<std::string, UsageByGroupList> GroupRows(const UsageByGroupList& rows, std::string_view group_by,
                                                  LabelRule rule) {
  std::map<std::string, UsageByGroupList> out;
  for (const auto& r : rows) out[GroupLabel(*r, group_by, rule)].push_back(r);
  return out;
}

// The first pair of a unit (the row's own record) becomes the merged entry.
UnitValuePairList MergeByUnit(const UsageByGroupList& rows, UnitValuePairList UsageByGroup::*list, bool add) {
  std::unordered_map<std::string, UnitValuePairRef> keyed;
  UnitValuePairList out;
  for (const auto& r : rows) {
    for (const auto& p : (*r).*list) {
      auto [it, fresh] = keyed.emplace(p->Unit, p);
      if (fresh) {
        out.push_back(p);
        continue;
      }
      if (it->second == p) continue;
      auto& m = *it->second;
      if (add) {
        m.Curr += p->Curr;
        m.Prev += p->Prev;
        m.Est += p->Est;
      } else {
        m.Curr = p->Curr;
        m.Prev = p->Prev;
        m.Est = p->Est;
      }
    }
  }
  return out;
}
}  // namespace

Bill SumBills(const std::vector<const Bill*>& bills) {
  if (bills.empty()) {
    return NewBill(kMonthly, common::TimeToLayoutMonth(common::ZonedTime::Now()), "CNY");
  }
  Bill out = NewBill(bills.front()->Granularity, bills.front()->Timestamp, bills.front()->Currency);
  for (const auto* b : bills) out.AddBill(*b);
  return out;
}

std::map<std::string, UsageByGroupList> UsageByGroupList::GroupBy(std::string_view group_by) const {
  return GroupRows(*this, group_by, LabelRule::kClassic);
}
std::map<std::string, UsageByGroupList> UsageByGroupList::GroupByV2(std::string_view group_by) const {
  return GroupRows(*this, group_by, LabelRule::kV2);
}
std::map<std::string, UsageByGroupList> UsageByGroupList::GroupByAI(std::string_view group_by) const {
  return GroupRows(*this, group_by, LabelRule::kV2);
}

Bill UsageByGroupList::Bill() const {
  std::vector<const base::Bill*> bills;
  for (const auto& r : *this) bills.push_back(&r->Bill);
  return SumBills(bills);
}

UnitValuePairList UsageByGroupList::UsageByUnit() const { return MergeByUnit(*this, &UsageByGroup::UsageByUnit, true); }
UnitValuePairList UsageByGroupList::RunningPeriodByUnit() const {
  return MergeByUnit(*this, &UsageByGroup::RunningPeriodByUnit, true);
}
UnitValuePairList UsageByGroupList::PriceByUnit() const { return MergeByUnit(*this, &UsageByGroup::PriceByUnit, false); }

// ---- One period ---------------------------------------------------------------

std::unordered_map<std::string, UsageByGroupList> UsageV2::MapFromGroupKey() const {
  std::unordered_map<std::string, UsageByGroupList> out;
  for (const auto& r : ByGroup) out[r->GroupKey.Key].push_back(r);
  return out;
}

std::unordered_map<std::string, UsageByGroupRef> UsageV2::FullMap() const {
  std::unordered_map<std::string, UsageByGroupRef> out;
  out.reserve(ByGroup.size());
  for (const auto& r : ByGroup) out[r->Key()] = r;
  return out;
}

std::unordered_map<std::string, UsageByGroupRef> UsageV2::ToGroupMap() const {
  std::unordered_map<std::string, UsageByGroupRef> out;
  std::unordered_set<std::string> copied;
  out.reserve(ByGroup.size());
  for (const auto& r : ByGroup) {
    auto key = r->Key();
    auto [it, fresh] = out.emplace(key, r);
    if (fresh) continue;
    // The record's own rows stay as they are: the sum goes into a copy.
    if (copied.insert(key).second) it->second = std::make_shared<UsageByGroup>(it->second->Copy());
    it->second->Bill.AddBill(r->Bill);
    it->second->ResourceCount.Curr += r->ResourceCount.Curr;
  }
  return out;
}

UsageByGroupRef UsageV2::GetUsage(std::string_view key) const {
  for (const auto& r : ByGroup) {
    if (r->Key() == key) return r;
  }
  return nullptr;
}

void UsageV2::ApplyLast(const UsageV2* last) {
  if (last == nullptr) return;
  auto prev = last->ToGroupMap();
  std::unordered_set<std::string> seen;
  seen.reserve(ByGroup.size());
  for (auto& r : ByGroup) {
    ZeroPrevious(r->Bill);
    r->ResourceCount.Prev = 0;
    auto key = r->Key();
    if (!seen.insert(key).second) continue;
    auto it = prev.find(key);
    if (it != prev.end()) r->ApplyLast(it->second.get());
  }
  std::vector<std::string> rest;
  for (const auto& [key, row] : prev) {
    if (!seen.contains(key)) rest.push_back(key);
  }
  std::sort(rest.begin(), rest.end());
  for (const auto& key : rest) {
    const auto& p = prev[key];
    if (Total(p->Bill.Payment.Curr) == 0 && Total(p->Bill.Invoice.Curr) == 0) continue;
    auto c = std::make_shared<UsageByGroup>(*p);
    c->Bill = NewBill(Granularity, Timestamp, p->Bill.Currency);
    c->UsageByUnit = UnitValuePairList::Absent();
    c->PriceByUnit = UnitValuePairList::Absent();
    c->RunningPeriodByUnit = UnitValuePairList::Absent();
    c->OrderList = base::OrderList::Absent();
    c->ResourceCount.Curr = 0;
    c->DeferredDetail = nullptr;
    if (p->DeferredDetail) {
      c->DeferredDetail = std::make_shared<DeferredUsageDetail>();
      c->DeferredDetail->Previous = p;
      c->DeferredDetail->EmptyCurrent = true;
    }
    ZeroPrevious(c->Bill);
    c->ApplyLast(p.get());
    ByGroup.push_back(std::move(c));
  }
}

std::string UsageV2::GetCurrency() const { return ByGroup.empty() ? std::string() : ByGroup.front()->Bill.Currency; }

void UsageV2::ApplyExchange(std::string_view to_currency, const ExchangeSet& set) {
  auto before = MonthBefore(Timestamp);
  for (auto& r : ByGroup) {
    double rate = set.GetRate(Timestamp, r->Bill.Currency, to_currency).Rate;
    double last_rate = set.GetRate(before, r->Bill.Currency, to_currency).Rate;
    r->Bill.ApplyExchange(to_currency, rate, last_rate);
    r->DeferOrderExchange(Decimal::FromDouble(rate));
    // Order invoices are converted; their payments keep their value.
    for (auto& o : r->OrderList) o.Invoice = ConvertAtRate(o.Invoice, rate);
  }
}

void UsageV2::SkipZero() {
  std::erase_if(ByGroup, [](const UsageByGroupRef& r) { return r->Bill.IsZeroAtPrecision(2); });
}

namespace {
const Bill& RowBill(const UsageByGroup& r) { return r.Bill; }
}  // namespace

void UsageV2::SortByInvoiceChangeIncreaseOnDemand() { SortByBillChange(ByGroup, &Bill::ChangeAmountInvoiceOnDemand, RowBill); }
void UsageV2::SortByInvoiceChangeIncreaseSubscription() {
  SortByBillChange(ByGroup, &Bill::ChangeAmountInvoiceSubscription, RowBill);
}
void UsageV2::SortByPaymentChangeIncreaseOnDemand() { SortByBillChange(ByGroup, &Bill::ChangeAmountPaymentOnDemand, RowBill); }
void UsageV2::SortByPaymentChangeIncreaseSubscription() {
  SortByBillChange(ByGroup, &Bill::ChangeAmountPaymentSubscription, RowBill);
}

// ---- Series ------------------------------------------------------------------------

void UsageV2List::RoundPrec(int places) {
  for (auto& u : *this) {
    for (auto& r : u->ByGroup) {
      r->Bill.RoundPrec(places);
      for (auto& p : r->UsageByUnit) {
        p->Curr = common::RoundFloat64(p->Curr, 6);
        p->Prev = common::RoundFloat64(p->Prev, 6);
        p->Est = common::RoundFloat64(p->Est, 6);
      }
    }
  }
}

bool UsageV2List::HasTs(std::string_view ts) const { return GetUsageByTs(ts) != nullptr; }

UsageV2Ref UsageV2List::GetUsageByTs(std::string_view ts) const {
  for (const auto& u : *this) {
    if (u->Timestamp == ts) return u;
  }
  return nullptr;
}

UsageV2List UsageV2List::FullFill(const common::TimePeriod& period, std::string_view granularity,
                                  const std::function<void(UsageV2&)>& fn) const {
  UsageV2List out = FillPeriods(*this, period, granularity);
  out.applyPrev();
  if (fn) {
    for (auto& u : out) fn(*u);
  }
  return out;
}

void UsageV2List::Sort() {
  for (auto& u : *this) {
    std::sort(u->ByGroup.begin(), u->ByGroup.end(), [](const UsageByGroupRef& a, const UsageByGroupRef& b) {
      return Total(a->Bill.Payment.Curr) > Total(b->Bill.Payment.Curr);
    });
  }
}

void UsageV2List::SortAsc() { SortByTimestamp(*this, true); }
void UsageV2List::SortDesc() { SortByTimestamp(*this, false); }

void PairRowUnits(UsageByGroup& row, const UsageByGroup& prev) {
  PairPrevByUnit(row.PriceByUnit, prev.PriceByUnit);
  PairPrevByUnit(row.UsageByUnit, prev.UsageByUnit);
  PairPrevByUnit(row.RunningPeriodByUnit, prev.RunningPeriodByUnit);
}

void UsageV2List::applyPrev() {
  SortByTimestamp(*this, true);
  for (size_t i = 1; i < size(); ++i) {
    auto prev = (*this)[i - 1]->FullMap();
    for (auto& r : (*this)[i]->ByGroup) {
      auto it = prev.find(r->Key());
      if (it == prev.end()) continue;
      if (r->DeferredDetail) {
        // The unit lists are paired when the details are loaded.
        r->DeferredDetail->Previous = it->second;
        continue;
      }
      PairRowUnits(*r, *it->second);
    }
  }
}

void UsageV2List::ApplyExchange(const ExchangeSet& set, std::string_view to_currency) {
  if (to_currency.empty()) return;
  for (auto& u : *this) u->ApplyExchange(to_currency, set);
}

void UsageV2List::SkipZero() {
  for (auto& u : *this) u->SkipZero();
}

void UsageV2List::SkipZeroAtPrecision(int places) {
  auto zero = [places](const OptAmount& a) {
    double v = Total(a);
    return (places > 0 ? common::RoundFloat64(v, places) : v) == 0;
  };
  for (auto& u : *this) {
    std::erase_if(u->ByGroup, [&](const UsageByGroupRef& r) {
      return r->Bill.IsZeroAtPrecision(places) && zero(r->Bill.Invoice.Prev) && zero(r->Bill.Payment.Prev);
    });
  }
}

namespace {
std::string FoldCase(std::string_view s) {
  auto u = icu::UnicodeString::fromUTF8(icu::StringPiece(s.data(), static_cast<int32_t>(s.size())));
  u.foldCase();
  std::string out;
  u.toUTF8String(out);
  return out;
}
}  // namespace

std::vector<DailyUsagePoint> UsageV2List::ProjectDailyUsage(const UsageHistorySelection& selection) const {
  auto unit = FoldCase(common::TrimSpace(selection.Unit));
  std::map<std::string, double> days;
  for (const auto& u : *this) {
    auto day = u->Timestamp.substr(0, 10);
    for (const auto& r : u->ByGroup) {
      if (r->ServiceName != selection.ServiceName || r->ChargeItemName != selection.ChargeItemName) continue;
      for (const auto& p : r->UsageByUnit) {
        if (FoldCase(common::TrimSpace(p->Unit)) == unit) days[day] += p->Curr;
      }
    }
  }
  std::vector<DailyUsagePoint> out;
  for (const auto& [day, sum] : days) out.push_back(DailyUsagePoint{day, sum});
  return out;
}

void UsageV2List::FilterChargeItemKey(std::string_view key) {
  if (key.empty()) return;
  for (auto& u : *this) {
    std::erase_if(u->ByGroup, [&](const UsageByGroupRef& r) {
      std::string_view label = !r->ChargeItemName.empty()   ? std::string_view(r->ChargeItemName)
                               : !r->ChargeItemCode.empty() ? std::string_view(r->ChargeItemCode)
                                                            : std::string_view("\u2014");
      return label != key;
    });
  }
}

// ---- Brief ---------------------------------------------------------------------------

namespace {
struct DecimalParts {
  Decimal total, on_demand, subscription;
  void Add(const OptAmount& a) {
    if (!a) return;
    total += Decimal::FromDouble(a->Total);
    on_demand += Decimal::FromDouble(a->OnDemand);
    subscription += Decimal::FromDouble(a->Subscription);
  }
  void Into(OptAmount& a, std::string_view currency) const {
    if (!a) a = NewAmount(currency);
    a->Total = total.ToDouble();
    a->OnDemand = on_demand.ToDouble();
    a->Subscription = subscription.ToDouble();
  }
};

struct BriefSums {
  UsageByGroupRef row;
  DecimalParts payment, invoice;
  std::map<std::string, OrderByType> orders;
  std::map<std::string, Decimal> units;
};
}  // namespace

UsageV2List UsageV2List::ProjectBrief() const {
  UsageV2List out;
  for (const auto& u : *this) {
    auto period = std::make_shared<UsageV2>();
    period->Granularity = u->Granularity;
    period->Timestamp = u->Timestamp;
    std::unordered_map<std::string, BriefSums> by_key;
    std::vector<std::pair<std::string, BriefSums*>> order;
    for (const auto& r : u->ByGroup) {
      auto key = UsageSummaryKey(r->GroupKey.Key, r->GroupKey.Desc, r->ServiceCode, r->ServiceName, r->ChargeItemCode,
                                 r->ChargeItemName);
      auto [it, fresh] = by_key.try_emplace(key);
      auto& sums = it->second;
      if (fresh) {
        auto b = std::make_shared<UsageByGroup>();
        b->GroupKey = r->GroupKey;
        b->ServiceCode = r->ServiceCode;
        b->ServiceName = r->ServiceName;
        b->ChargeItemCode = r->ChargeItemCode;
        b->ChargeItemName = r->ChargeItemName;
        b->Bill = NewBill(u->Granularity, u->Timestamp, r->Bill.Currency);
        b->UsageByUnit = UnitValuePairList::Absent();
        b->PriceByUnit = UnitValuePairList::Absent();
        b->RunningPeriodByUnit = UnitValuePairList::Absent();
        b->OrderList = base::OrderList::Absent();
        sums.row = b;
        order.emplace_back(key, &sums);
      }
      sums.payment.Add(r->Bill.Payment.Curr);
      sums.invoice.Add(r->Bill.Invoice.Curr);
      for (const auto& o : r->OrderList) {
        auto [oit, ofresh] = sums.orders.try_emplace(o.Type);
        if (ofresh) oit->second.Type = o.Type;
        auto& m = oit->second;
        m.Invoice = (Decimal::FromDouble(m.Invoice) + Decimal::FromDouble(o.Invoice)).ToDouble();
        m.Payment = (Decimal::FromDouble(m.Payment) + Decimal::FromDouble(o.Payment)).ToDouble();
        m.Count += o.Count;
      }
      for (const auto& p : r->UsageByUnit) sums.units[p->Unit] += Decimal::FromDouble(p->Curr);
    }
    std::sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto& [key, sums] : order) {
      auto& b = *sums->row;
      sums->payment.Into(b.Bill.Payment.Curr, b.Bill.Currency);
      sums->invoice.Into(b.Bill.Invoice.Curr, b.Bill.Currency);
      for (auto& [type, o] : sums->orders) b.OrderList.push_back(o);
      for (auto& [unit, sum] : sums->units) {
        auto p = std::make_shared<UnitValuePair>();
        p->Unit = unit;
        p->Curr = sum.ToDouble();
        b.UsageByUnit.push_back(std::move(p));
      }
      period->ByGroup.push_back(sums->row);
    }
    out.push_back(std::move(period));
  }
  return out;
}

// ---- Request and response ----------------------------------------------------------------

Status ListUsageReqV2::Validate() const {
  auto refuse = [](std::string_view why) { return Fail(nerr::BadRequest(Error::Plain(std::string(why)))); };
  if (Brief && (DetailPage || SkipDetail || UsageHistory || HasLimit)) {
    return refuse("brief requires unbounded usage without detail/history projection");
  }
  if (DetailPage && (SkipDetail || UsageHistory || HasLimit)) {
    return refuse("detailPage requires full detail without history projection or top limits");
  }
  if (UsageHistory && (Granularity != kDaily || SkipDetail || HasLimit)) {
    return refuse("usageHistory requires daily granularity, full unit data and hasLimit=false");
  }
  if (!DetailMode.empty() && DetailMode != kDetailModeStream && DetailMode != kDetailModeLegacy) {
    return refuse("invalid usage detail mode");
  }
  return Ok();
}

bool ListUsageReqV2::UseTagBill() const { return Includes.Tag.has_value() || StartsWith(GroupBy, kTagGroupByPrefix); }

bool ListUsageReqV2::UseVTagBill() const {
  if (StartsWith(GroupBy, kVTagGroupByPrefix)) return true;
  for (const auto& d : Includes.Dimensions) {
    if (StartsWith(d.Key, kVTagGroupByPrefix)) return true;
  }
  return false;
}

std::pair<std::string, std::vector<std::string>> ListUsageReqV2::GetVTagKeyAndValues() const {
  std::pair<std::string, std::vector<std::string>> out;
  if (StartsWith(GroupBy, kVTagGroupByPrefix)) out.first = GroupBy.substr(kVTagGroupByPrefix.size());
  for (const auto& d : Includes.Dimensions) {
    if (!StartsWith(d.Key, kVTagGroupByPrefix)) continue;
    out.first = d.Key.substr(kVTagGroupByPrefix.size());
    out.second.insert(out.second.end(), d.Values.begin(), d.Values.end());
  }
  return out;
}

common::TimePeriod ListUsageReqV2::GetTimePeriod() const {
  return WidenedPeriod(TimePeriod, Granularity);
}

bool CanStreamUsageDetail(const ListUsageReqV2& req) {
  return req.DetailPage && req.DetailScope && req.DetailMode != kDetailModeLegacy && !req.SkipDetail &&
         !req.UsageHistory && !req.Brief && !req.HasLimit;
}

std::map<std::string, std::string> ListUsageRespV2::ExtractAccountMeta() const {
  std::map<std::string, std::string> m{{"currency", ""}, {"granularity", ""}, {"timePeriod", ""}};
  const auto& l = Data.UsageList;
  if (l.empty()) return m;
  m["currency"] = l.front()->GetCurrency();
  m["granularity"] = l.front()->Granularity;
  m["timePeriod"] = l.back()->Timestamp + " ~ " + l.front()->Timestamp;
  return m;
}
}  // namespace nurv::base

namespace nurv::common {

void Codec<base::UsageDetailRow>::Write(JsonWriter& w, const base::UsageDetailRow& v) {
  w.BeginObject();
  if (v.Group) WriteRecordMembers(w, DescOf<base::UsageByGroup>(), v.Group.get());
  if (!v.Periods.empty()) {
    w.Key("periods");
    Codec<std::vector<base::UsageDetailPeriod>>::Write(w, v.Periods);
  }
  w.EndObject();
}

Status Codec<base::UsageDetailRow>::Read(JsonIn in, base::UsageDetailRow& v) {
  v.Group = std::make_shared<base::UsageByGroup>();
  if (auto st = ReadRecord(in, DescOf<base::UsageByGroup>(), v.Group.get()); !st) return st;
  if (in.IsObject()) {
    Status result = Ok();
    in.ForEachMember([&](std::string_view key, JsonIn value) {
      if (key != "periods") return true;
      result = ReadJson(value, v.Periods);
      return false;
    });
    return result;
  }
  return Ok();
}

}  // namespace nurv::common
