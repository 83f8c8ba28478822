#include "base/contract/usage.h"

#include <fmt/format.h>

#include <algorithm>
#include <unordered_set>

#include "base/contract/series.h"
#include "base/contract/usage_v2.h"
#include "common/round.h"

namespace nurv::base {

void ListUsageReq::Describe(common::RecordBuilder<ListUsageReq>& b) {
  NURV_FIELD(b, Granularity, "granularity");
  NURV_FIELD(b, TimePeriod, "timePeriod");
  NURV_FIELD(b, Includes, "includes");
  NURV_FIELD(b, ToCurrency, "toCurrency");
  NURV_FIELD(b, IsResource, "isResource");
}

void UsageByServiceSlim::Describe(common::RecordBuilder<UsageByServiceSlim>& b) {
  NURV_FIELD(b, ServiceName, "serviceName");
  NURV_FIELD(b, ResourceTypeName, "resourceTypeName");
  NURV_FIELD(b, ChargeItemList, "chargeItemList");
}

void UsageSlim::Describe(common::RecordBuilder<UsageSlim>& b) {
  NURV_FIELD(b, Granularity, "granularity");
  NURV_FIELD(b, Timestamp, "timestamp");
  NURV_FIELD(b, UsageByService, "usageByService");
}

void UsageByService::Describe(common::RecordBuilder<UsageByService>& b) {
  NURV_FIELD(b, ServiceCode, "serviceCode");
  NURV_FIELD(b, ServiceName, "serviceName");
  NURV_FIELD(b, ResourceTypeCode, "resourceTypeCode");
  NURV_FIELD(b, ResourceTypeName, "resourceTypeName");
  NURV_FIELD(b, Bill, "bill");
  NURV_FIELD(b, ChargeItemList, "chargeItemList");
  NURV_FIELD(b, ResourceCount, "resourceCount");
  NURV_FIELD(b, OrderList, "orderList");
}

void Usage::Describe(common::RecordBuilder<Usage>& b) {
  NURV_FIELD(b, Granularity, "granularity");
  NURV_FIELD(b, Timestamp, "timestamp");
  NURV_FIELD(b, ByService, "byService");
}


using common::Decimal;

namespace {
double InvoiceTotal(const Bill& b) { return Bill::TotalOf(b.Invoice.Curr); }
double PaymentTotal(const Bill& b) { return Bill::TotalOf(b.Payment.Curr); }

std::string FullKey(const UsageByService& s, const ChargeItem& c) {
  return s.ServiceCode + "::" + s.ResourceTypeCode + "::" + c.Code;
}

// Only the Total of a previous amount takes the last period's current total.
void SetPrevTotal(OptAmount& prev, const OptAmount& last_curr, std::string_view currency) {
  if (!prev) prev = NewAmount(currency);
  prev->Total = Bill::TotalOf(last_curr);
}

}  // namespace

common::TimePeriod ListUsageReq::GetTimePeriod() const { return WidenedPeriod(TimePeriod, Granularity); }

// ---- UsageByService -------------------------------------------------------------

UsageByServiceSlim UsageByService::ToSlim() const {
  UsageByServiceSlim s{ServiceName, ResourceTypeName, {}};
  for (const auto& c : ChargeItemList) s.ChargeItemList.push_back(c->ToSlim());
  return s;
}

ChargeItemRef UsageByService::GetChargeItem(std::string_view code, std::string_view name) const {
  for (const auto& c : ChargeItemList) {
    if (c->Code == code && c->Name == name) return c;
  }
  return nullptr;
}

void UsageByService::ApplyLast(const UsageByService* last) {
  if (last == nullptr) return;
  Bill.ApplyLast(&last->Bill);
  ResourceCount.Prev = last->ResourceCount.Curr;
  for (auto& c : ChargeItemList) {
    if (auto l = last->GetChargeItem(c->Code, c->Name)) c->ApplyLast(l.get());
  }
}

UsageByService UsageByService::Sub(const UsageByService& o) const {
  UsageByService d;
  d.ServiceCode = ServiceCode;
  d.ServiceName = ServiceName;
  d.ResourceTypeCode = ResourceTypeCode;
  d.ResourceTypeName = ResourceTypeName;
  d.Bill = Bill.Sub(o.Bill);
  for (const auto& c : ChargeItemList) {
    auto oc = o.GetChargeItem(c->Code, c->Name);
    d.ChargeItemList.push_back(oc ? std::make_shared<ChargeItem>(c->Sub(*oc)) : c);
  }
  return d;
}

Html UsageByService::TitleAsHtml() const {
  return Html::Trusted("<div>") + ToXSmallFontBold(ServiceName) + ToXXSmallFont(ResourceTypeName) +
         Html::Trusted("</div>");
}

Html UsageByService::RCountDiffAsHtml() const {
  int64_t d = ResourceCount.Curr - ResourceCount.Prev;
  return ChangeMarker((d > 0) - (d < 0), fmt::format("{}", d));
}

// ---- Usage --------------------------------------------------------------------

UsageByServiceRef Usage::GetUsage(std::string_view service_name, std::string_view resource_type_name) const {
  for (const auto& s : ByService) {
    if (s->ServiceName == service_name && s->ResourceTypeName == resource_type_name) return s;
  }
  return nullptr;
}

UsageSlim Usage::ToSlim() const {
  UsageSlim s{Granularity, Timestamp, {}};
  for (const auto& svc : ByService) s.UsageByService.push_back(svc->ToSlim());
  return s;
}

void Usage::ApplyLast(const Usage* last) {
  if (last == nullptr) return;
  for (auto& s : ByService) {
    if (auto l = last->GetUsage(s->ServiceName, s->ResourceTypeName)) s->ApplyLast(l.get());
  }
}

Decimal Usage::Invoice() const {
  Decimal sum;
  for (const auto& s : ByService) sum += Decimal::FromDouble(InvoiceTotal(s->Bill));
  return sum;
}

Decimal Usage::Payment() const {
  Decimal sum;
  for (const auto& s : ByService) sum += Decimal::FromDouble(PaymentTotal(s->Bill));
  return sum;
}

Usage Usage::Sub(const Usage& o) const {
  Usage d{Granularity, Timestamp, {}};
  for (const auto& s : ByService) {
    auto os = o.GetUsage(s->ServiceName, s->ResourceTypeName);
    d.ByService.push_back(os ? std::make_shared<UsageByService>(s->Sub(*os)) : s);
  }
  return d;
}

std::unordered_map<std::string, ChargeItemRef> Usage::FullMap() const {
  std::unordered_map<std::string, ChargeItemRef> m;
  for (const auto& s : ByService) {
    for (const auto& c : s->ChargeItemList) m[FullKey(*s, *c)] = c;
  }
  return m;
}

std::string Usage::GetCurrency() const { return ByService.empty() ? std::string() : ByService.front()->Bill.Currency; }

void Usage::ApplyExchange(std::string_view to_currency, const ExchangeSet& set) {
  auto from = GetCurrency();
  double rate = set.GetRate(Timestamp, from, to_currency).Rate;
  double last_rate = set.GetRate(MonthBefore(Timestamp), from, to_currency).Rate;
  for (auto& s : ByService) {
    s->Bill.ApplyExchange(to_currency, rate, last_rate);
    // Order invoices are converted; their payments keep their value.
    for (auto& o : s->OrderList) o.Invoice = ConvertAtRate(o.Invoice, rate);
    ExchangeChargeItems(s->ChargeItemList, to_currency, rate, last_rate);
  }
}

namespace {
std::vector<UnitValue> PaymentByName(const std::vector<const Usage*>& periods) {
  std::unordered_map<std::string, double> sums;
  std::vector<std::string> order;
  for (const auto* u : periods) {
    for (const auto& s : u->ByService) {
      for (const auto& c : s->ChargeItemList) {
        auto [it, fresh] = sums.emplace(c->Name, 0.0);
        if (fresh) order.push_back(c->Name);
        it->second += PaymentTotal(c->Bill);
      }
    }
  }
  std::vector<UnitValue> out;
  out.reserve(order.size());
  for (const auto& n : order) out.push_back(UnitValue{n, sums[n], {}});
  std::sort(out.begin(), out.end(), [](const UnitValue& a, const UnitValue& b) { return a.Value > b.Value; });
  return out;
}
}  // namespace

std::vector<UnitValue> Usage::AsChargeItemListSortByPaymentDesc() const { return PaymentByName({this}); }

// ---- UsageList ----------------------------------------------------------------

bool UsageList::HasTs(std::string_view ts) const { return GetUsageByTs(ts) != nullptr; }

UsageRef UsageList::GetUsageByTs(std::string_view ts) const {
  for (const auto& u : *this) {
    if (u->Timestamp == ts) return u;
  }
  return nullptr;
}

UsageList UsageList::FullFill(const common::TimePeriod& period, std::string_view granularity,
                              const std::function<void(Usage&)>& fn) const {
  UsageList out = FillPeriods(*this, period, granularity);
  out.applyPrev();
  if (fn) {
    for (auto& u : out) fn(*u);
  }
  return out;
}

void UsageList::applyPrev() {
  SortByTimestamp(*this, true);
  for (size_t i = 1; i < size(); ++i) {
    auto last_items = (*this)[i - 1]->FullMap();
    for (auto& [key, item] : (*this)[i]->FullMap()) {
      auto it = last_items.find(key);
      if (it == last_items.end()) continue;
      const ChargeItem& last = *it->second;
      auto& bill = item->Bill;
      SetPrevTotal(bill.Discount.Prev, last.Bill.Discount.Curr, bill.Currency);
      SetPrevTotal(bill.Invoice.Prev, last.Bill.Invoice.Curr, bill.Currency);
      SetPrevTotal(bill.Payment.Prev, last.Bill.Payment.Curr, bill.Currency);
      for (auto& e : item->Elements) {
        auto le = last.GetChargeItemElement(e->Key);
        if (!le) continue;
        PairPrevByUnit(e->PriceByUnit, le->PriceByUnit);
        PairPrevByUnit(e->UsageByUnit, le->UsageByUnit);
        PairPrevByUnit(e->RunningPeriodByUnit, le->RunningPeriodByUnit);
      }
    }
  }
}

void UsageList::Sort() {
  for (auto& u : *this) {
    std::sort(u->ByService.begin(), u->ByService.end(), [](const UsageByServiceRef& a, const UsageByServiceRef& b) {
      return InvoiceTotal(a->Bill) > InvoiceTotal(b->Bill);
    });
    for (auto& s : u->ByService) {
      SortByInvoiceDesc(s->ChargeItemList);
      for (auto& c : s->ChargeItemList) SortByInvoiceDesc(c->Elements);
    }
  }
}

void UsageList::SortAsc() { SortByTimestamp(*this, true); }
void UsageList::SortDesc() { SortByTimestamp(*this, false); }

std::vector<UnitValue> UsageList::AsChargeItemListSortByPaymentDesc() const {
  std::vector<const Usage*> periods;
  for (const auto& u : *this) periods.push_back(u.get());
  return PaymentByName(periods);
}

void UsageList::ApplyExchange(const ExchangeSet& set, std::string_view to_currency) {
  if (to_currency.empty()) return;
  for (auto& u : *this) u->ApplyExchange(to_currency, set);
}

namespace {
// Adds a pair into the group's pairs of its unit: quantities add, prices take
// the later values; a new unit gets a labelled copy.
void AddGroupPair(std::unordered_map<std::string, UnitValuePairRef>& keyed, std::vector<std::string>& order,
                  const std::string& row_key, const UnitValuePair& p, const std::vector<std::string>& attr, bool add) {
  std::string key = row_key + "::" + p.Unit;
  auto it = keyed.find(key);
  if (it == keyed.end()) {
    auto c = CopyPair(p);
    c->Attr = attr;
    keyed.emplace(key, std::move(c));
    order.push_back(std::move(key));
    return;
  }
  auto& q = *it->second;
  if (add) {
    q.Curr += p.Curr;
    q.Prev += p.Prev;
    q.Est += p.Est;
  } else {
    q.Curr = p.Curr;
    q.Prev = p.Prev;
    q.Est = p.Est;
  }
}

struct KeyedPairs {
  std::unordered_map<std::string, UnitValuePairRef> keyed;
  std::vector<std::string> order;
  UnitValuePairList List() {
    UnitValuePairList out;
    out.reserve(order.size());
    for (const auto& k : order) out.push_back(keyed[k]);
    return out;
  }
};
}  // namespace

UsageV2List UsageList::ToUsageV2List(const GroupKey& group_key) const {
  UsageV2List out;
  for (const auto& u : *this) {
    auto v2 = std::make_shared<UsageV2>();
    v2->Granularity = u->Granularity;
    v2->Timestamp = u->Timestamp;
    for (const auto& s : u->ByService) {
      for (const auto& c : s->ChargeItemList) {
        for (const auto& [gkey, elements] : c->GroupForUsageV2()) {
          auto g = std::make_shared<UsageByGroup>();
          g->GroupKey = group_key;
          g->Bill = NewBill(s->Bill.Granularity, s->Bill.Timestamp, s->Bill.Currency);
          g->ServiceCode = s->ServiceCode;
          g->ServiceName = s->ServiceName;
          g->ResourceTypeCode = s->ResourceTypeCode;
          g->ResourceTypeName = s->ResourceTypeName;
          g->ChargeItemCode = c->Code;
          g->ChargeItemName = c->Name;
          g->ChargeType = elements.front()->ChargeType;
          g->RegionCode = elements.front()->RegionCode;
          g->RegionName = elements.front()->RegionName;
          g->UniqKey = g->Key();
          auto attr = g->PairAttr();
          KeyedPairs usage, price, running;
          for (const auto& e : elements) {
            g->Bill.AddBill(e->Bill);
            for (const auto& p : e->UsageByUnit) AddGroupPair(usage.keyed, usage.order, g->UniqKey, *p, attr, true);
            for (const auto& p : e->RunningPeriodByUnit) {
              AddGroupPair(running.keyed, running.order, g->UniqKey, *p, attr, true);
            }
            for (const auto& p : e->PriceByUnit) AddGroupPair(price.keyed, price.order, g->UniqKey, *p, attr, false);
          }
          g->UsageByUnit = usage.List();
          g->PriceByUnit = price.List();
          g->RunningPeriodByUnit = running.List();
          g->ResourceCount = s->ResourceCount;
          // Each group gets its own copy of the service's orders, so that
          // converting the record converts every order once.
          g->OrderList.assign(s->OrderList.begin(), s->OrderList.end());
          v2->ByGroup.push_back(std::move(g));
        }
      }
    }
    out.push_back(std::move(v2));
  }
  return out;
}

}  // namespace nurv::base
