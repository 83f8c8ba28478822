#include "base/contract/charge_item.h"

#include <fmt/format.h>

#include <algorithm>
#include <unordered_set>

#include "common/round.h"

namespace nurv::base {

void ResourceCountPair::Describe(common::RecordBuilder<ResourceCountPair>& b) {
  NURV_FIELD(b, Curr, "curr");
  NURV_FIELD(b, Prev, "prev");
}

void ChargeItemElement::Describe(common::RecordBuilder<ChargeItemElement>& b) {
  NURV_FIELD(b, Key, "key");
  NURV_FIELD(b, Spec, "spec");
  NURV_FIELD(b, ChargeType, "chargeType");
  NURV_FIELD(b, RegionCode, "regionCode");
  NURV_FIELD(b, RegionName, "regionName");
  NURV_FIELD(b, Bill, "bill");
  NURV_FIELD(b, UsageByUnit, "usageByUnit");
  NURV_FIELD(b, PriceByUnit, "priceByUnit");
  NURV_FIELD(b, RunningPeriodByUnit, "runningPeriodByUnit");
}

void ChargeItemSlim::Describe(common::RecordBuilder<ChargeItemSlim>& b) {
  NURV_FIELD(b, ChargeItemName, "chargeItemName");
  NURV_FIELD(b, Invoice, "invoice");
  NURV_FIELD(b, Coupon, "coupon");
  NURV_FIELD(b, Payment, "payment");
  NURV_FIELD(b, DiscountRate, "discountRate");
  NURV_FIELD(b, InvoiceAnomaly, "invoiceAnomaly");
  NURV_FIELD(b, UsageList, "usageList");
}

void ChargeItem::Describe(common::RecordBuilder<ChargeItem>& b) {
  NURV_FIELD(b, Code, "code");
  NURV_FIELD(b, Name, "name");
  NURV_FIELD(b, Bill, "bill");
  NURV_FIELD(b, UsageSum, "usageSum");
  NURV_FIELD(b, Elements, "elements");
}


using common::Decimal;

UnitValuePairList CopyPairs(const UnitValuePairList& in) {
  UnitValuePairList out;
  out.absent = in.absent;
  out.reserve(in.size());
  for (const auto& p : in) {
    if (p) out.push_back(CopyPair(*p));
  }
  return out;
}

std::unordered_map<std::string, UnitValuePairRef> PairsByUnit(const UnitValuePairList& in) {
  std::unordered_map<std::string, UnitValuePairRef> m;
  m.reserve(in.size());
  for (const auto& p : in) {
    if (p) m[p->Unit] = p;
  }
  return m;
}

UnitValuePairRef FirstPair(const UnitValuePairList& in, std::string_view unit) {
  for (const auto& p : in) {
    if (p && p->Unit == unit) return p;
  }
  return nullptr;
}

namespace {

void AddValues(UnitValuePair& into, const UnitValuePair& from) {
  into.Curr += from.Curr;
  into.Prev += from.Prev;
  into.Est += from.Est;
}

// Keyed merge of two pair lists: a unit in both adds (or keeps, for prices)
// into the receiver's pair; a unit only the other list has is taken over.
// The receiver's list is rebuilt, one pair per unit, in first-seen order.
void MergePairs(UnitValuePairList& dst, const UnitValuePairList& src, bool add) {
  std::unordered_map<std::string, UnitValuePairRef> keyed;
  std::vector<std::string> order;
  for (const auto& p : dst) {
    if (!p) continue;
    if (keyed.emplace(p->Unit, p).second) {
      order.push_back(p->Unit);
    } else {
      keyed[p->Unit] = p;
    }
  }
  for (const auto& [unit, p] : PairsByUnit(src)) {
    auto it = keyed.find(unit);
    if (it == keyed.end()) {
      keyed.emplace(unit, p);
      order.push_back(unit);
    } else if (add) {
      AddValues(*it->second, *p);
    }
  }
  UnitValuePairList out;
  out.reserve(order.size());
  for (const auto& u : order) out.push_back(keyed[u]);
  dst = std::move(out);
}

// Every pair of `mine` whose unit `last` holds takes that pair's Curr as Prev.
void TakePrev(UnitValuePairList& mine, const UnitValuePairList& last) {
  auto prev = PairsByUnit(last);
  for (auto& p : mine) {
    if (!p) continue;
    auto it = prev.find(p->Unit);
    if (it != prev.end()) p->Prev = it->second->Curr;
  }
}

// Receiver minus argument pair by pair; pairs without a counterpart are
// taken as they are (shared).
UnitValuePairList SubPairs(const UnitValuePairList& mine, const UnitValuePairList& other) {
  UnitValuePairList out;
  out.reserve(mine.size());
  for (const auto& p : mine) {
    if (!p) continue;
    auto o = FirstPair(other, p->Unit);
    if (!o) {
      out.push_back(p);
      continue;
    }
    auto d = std::make_shared<UnitValuePair>();
    d->Unit = p->Unit;
    d->Curr = p->Curr - o->Curr;
    d->Prev = p->Prev - o->Prev;
    d->Est = p->Est - o->Est;
    out.push_back(std::move(d));
  }
  return out;
}

void BytesPairToReadable(UnitValuePair& p) {
  if (p.Unit != "bytes") return;
  auto [unit, value] = bytesToReadable(p.Curr);
  p.Unit = unit;
  p.Curr = value;
  p.Prev = bytesToXX(p.Prev, unit);
  p.Est = bytesToXX(p.Est, unit);
}

void SortPairsByUnit(UnitValuePairList& l) {
  std::sort(l.begin(), l.end(), [](const UnitValuePairRef& a, const UnitValuePairRef& b) {
    return a->Unit < b->Unit;
  });
}

std::vector<std::string> DistinctUnits(const std::vector<ChargeItemElementRef>& elements,
                                       UnitValuePairList ChargeItemElement::*list) {
  std::vector<std::string> out;
  std::unordered_set<std::string> seen;
  for (const auto& e : elements) {
    for (const auto& p : (*e).*list) {
      if (p && seen.insert(p->Unit).second) out.push_back(p->Unit);
    }
  }
  return out;
}

double InvoiceOf(const Bill& b) { return Bill::TotalOf(b.Invoice.Curr); }

}  // namespace

// Previous values from the pair list of the same element a period before:
// pairs of a unit both hold take its Curr as Prev, units only the previous
// period had join with Curr 0; one pair per unit, sorted by unit.
void PairPrevByUnit(UnitValuePairList& mine, const UnitValuePairList& last) {
  auto keyed = PairsByUnit(mine);
  for (const auto& [unit, lp] : PairsByUnit(last)) {
    auto it = keyed.find(unit);
    if (it != keyed.end()) {
      it->second->Prev = lp->Curr;
    } else {
      auto p = std::make_shared<UnitValuePair>();
      p->Unit = unit;
      p->Prev = lp->Curr;
      keyed.emplace(unit, std::move(p));
    }
  }
  UnitValuePairList out;
  out.reserve(keyed.size());
  for (auto& [unit, p] : keyed) out.push_back(std::move(p));
  std::sort(out.begin(), out.end(), [](const UnitValuePairRef& a, const UnitValuePairRef& b) { return a->Unit < b->Unit; });
  mine = std::move(out);
}

// ---- Elements -------------------------------------------------------------------

std::pair<UnitValuePairRef, bool> ChargeItemElement::GetUsage(std::string_view unit) const {
  auto p = FirstPair(UsageByUnit, unit);
  return {p, p != nullptr};
}

std::pair<UnitValuePairRef, bool> ChargeItemElement::GetPrice(std::string_view unit) const {
  auto p = FirstPair(PriceByUnit, unit);
  return {p, p != nullptr};
}

std::pair<UnitValuePairRef, bool> ChargeItemElement::GetRunningPeriod(std::string_view unit) const {
  auto p = FirstPair(RunningPeriodByUnit, unit);
  return {p, p != nullptr};
}

ChargeItemElement ChargeItemElement::Sub(const ChargeItemElement& o) const {
  ChargeItemElement d;
  d.Key = Key;
  d.Spec = Spec;
  d.ChargeType = ChargeType;
  d.RegionCode = RegionCode;
  d.RegionName = RegionName;
  d.Bill = Bill.Sub(o.Bill);
  d.UsageByUnit = SubPairs(UsageByUnit, o.UsageByUnit);
  d.RunningPeriodByUnit = SubPairs(RunningPeriodByUnit, o.RunningPeriodByUnit);
  return d;
}

void ChargeItemElement::Merge(const ChargeItemElement& o) {
  if (Key != o.Key || this == &o) return;
  Bill.AddBill(o.Bill);
  Bill.RoundPrec(6);
  MergePairs(UsageByUnit, o.UsageByUnit, true);
  MergePairs(PriceByUnit, o.PriceByUnit, false);
  MergePairs(RunningPeriodByUnit, o.RunningPeriodByUnit, true);
}

void ChargeItemElement::BytesToReadable() {
  for (auto& p : UsageByUnit) {
    if (p) BytesPairToReadable(*p);
  }
}

// ---- Items ---------------------------------------------------------------------

bool ChargeItem::IsInvoiceZero(int places) const { return common::RoundFloat64(InvoiceOf(Bill), places) == 0; }

std::vector<std::string> ChargeItem::UsageUnits() const {
  return DistinctUnits(Elements, &ChargeItemElement::UsageByUnit);
}
std::vector<std::string> ChargeItem::PriceUnits() const {
  return DistinctUnits(Elements, &ChargeItemElement::PriceByUnit);
}
std::vector<std::string> ChargeItem::RunningPeriodUnits() const {
  return DistinctUnits(Elements, &ChargeItemElement::RunningPeriodByUnit);
}

void ChargeItem::SortUnit() {
  SortPairsByUnit(UsageSum);
  for (auto& e : Elements) {
    SortPairsByUnit(e->UsageByUnit);
    SortPairsByUnit(e->RunningPeriodByUnit);
    SortPairsByUnit(e->PriceByUnit);
  }
}

void ChargeItem::ApplyLast(const ChargeItem* last) {
  if (last == nullptr) return;
  Bill.ApplyLast(&last->Bill);
  for (auto& p : UsageSum) {
    if (!p) continue;
    if (auto l = FirstPair(last->UsageSum, p->Unit)) p->Prev = l->Curr;
  }
  for (auto& e : Elements) {
    auto le = last->GetChargeItemElement(e->Key);
    if (!le) continue;
    e->Bill.ApplyLast(&le->Bill);
    TakePrev(e->PriceByUnit, le->PriceByUnit);
    TakePrev(e->UsageByUnit, le->UsageByUnit);
    TakePrev(e->RunningPeriodByUnit, le->RunningPeriodByUnit);
  }
}

ChargeItem ChargeItem::Sub(const ChargeItem& o) const {
  ChargeItem d;
  d.Code = Code;
  d.Name = Name;
  d.Bill = Bill.Sub(o.Bill);
  d.UsageSum = SubPairs(UsageSum, o.UsageSum);
  for (const auto& e : Elements) {
    auto oe = o.GetChargeItemElement(e->Key);
    d.Elements.push_back(oe ? std::make_shared<ChargeItemElement>(e->Sub(*oe)) : e);
  }
  return d;
}

std::map<std::string, std::vector<ChargeItemElementRef>> ChargeItem::GroupForUsageV2() const {
  std::map<std::string, std::vector<ChargeItemElementRef>> out;
  for (const auto& e : Elements) out[e->RegionCode + "::" + e->ChargeType].push_back(e);
  return out;
}

ChargeItemSlim ChargeItem::ToSlim() const {
  ChargeItemSlim s;
  s.ChargeItemName = Name;
  s.Invoice = Decimal::FromDouble(InvoiceOf(Bill));
  s.Coupon = Decimal::FromDouble(Bill::TotalOf(Bill.Coupon));
  s.Payment = Decimal::FromDouble(Bill::TotalOf(Bill.Payment.Curr));
  s.InvoiceAnomaly = Bill.ChangeAmountInvoice();
  s.DiscountRate = SlimDiscountRate(InvoiceOf(Bill), Bill::TotalOf(Bill.Price));
  for (const auto& p : UsageSum) {
    if (p) s.UsageList.push_back(UnitValue{p->Unit, p->Curr, {}});
  }
  return s;
}

void ChargeItem::Merge(const ChargeItem& o) {
  // Own elements of one key collapse into the first of them.
  std::unordered_map<std::string, ChargeItemElementRef> keyed;
  std::vector<ChargeItemElementRef> kept;
  for (const auto& e : Elements) {
    auto [it, fresh] = keyed.emplace(e->Key, e);
    if (fresh) {
      kept.push_back(e);
    } else {
      it->second->Merge(*e);
    }
  }
  Bill.AddBill(o.Bill);
  Bill.RoundPrec(6);
  for (const auto& oe : o.Elements) {
    auto it = keyed.find(oe->Key);
    if (it != keyed.end()) {
      if (it->second != oe) it->second->Merge(*oe);
    } else {
      keyed.emplace(oe->Key, oe);
      kept.push_back(oe);
    }
  }
  Elements = std::move(kept);
}

ChargeItemElementRef ChargeItem::GetChargeItemElement(std::string_view key) const {
  for (const auto& e : Elements) {
    if (e->Key == key) return e;
  }
  return nullptr;
}

void ChargeItem::Finish() {
  std::unordered_map<std::string, UnitValuePairRef> sums;
  std::vector<UnitValuePairRef> order;
  for (const auto& e : Elements) {
    for (const auto& p : e->UsageByUnit) {
      if (!p) continue;
      // A unit listed twice in one element counts once, with its later value.
      if (FirstPair(e->UsageByUnit, p->Unit) != p) continue;
      auto last = p;
      for (const auto& q : e->UsageByUnit) {
        if (q && q->Unit == p->Unit) last = q;
      }
      auto it = sums.find(p->Unit);
      if (it != sums.end()) {
        AddValues(*it->second, *last);
        continue;
      }
      auto s = std::make_shared<UnitValuePair>();
      s->Unit = p->Unit;
      s->Curr = last->Curr;
      s->Prev = last->Prev;
      s->Est = last->Est;
      sums.emplace(p->Unit, s);
      order.push_back(std::move(s));
    }
  }
  for (auto& s : order) UsageSum.push_back(std::move(s));
}

void ChargeItem::BytesToReadable() {
  for (auto& p : UsageSum) {
    if (p) BytesPairToReadable(*p);
  }
  for (auto& e : Elements) e->BytesToReadable();
}

double ConvertAtRate(double v, double rate) { return common::RoundFloat64(common::RoundFloat64(v, 6) * rate, 6); }

void ZeroPrevious(Bill& b) {
  b.Discount.Prev = NewAmount(b.Currency);
  b.Invoice.Prev = NewAmount(b.Currency);
  b.Payment.Prev = NewAmount(b.Currency);
}

void ExchangeChargeItems(ChargeItemList& items, std::string_view to_currency, double rate, double last_rate) {
  for (auto& c : items) {
    c->Bill.ApplyExchange(to_currency, rate, last_rate);
    for (auto& e : c->Elements) {
      e->Bill.ApplyExchange(to_currency, rate, last_rate);
      for (auto& p : e->PriceByUnit) p->Curr = ConvertAtRate(p->Curr, rate);
    }
  }
}

void SortByInvoiceDesc(ChargeItemList& items) {
  std::sort(items.begin(), items.end(),
            [](const ChargeItemRef& a, const ChargeItemRef& b) { return InvoiceOf(a->Bill) > InvoiceOf(b->Bill); });
}

void SortByInvoiceDesc(std::vector<ChargeItemElementRef>& elements) {
  std::sort(elements.begin(), elements.end(), [](const ChargeItemElementRef& a, const ChargeItemElementRef& b) {
    return InvoiceOf(a->Bill) > InvoiceOf(b->Bill);
  });
}

// ---- Report texts ----------------------------------------------------------------

Html ChangeMarker(int sign, std::string_view text) {
  if (sign > 0) return Html::Trusted("<span style=\"color:red\">&#9650;</span>") + ToRedSpan(text);
  if (sign < 0) return Html::Trusted("<span style=\"color:green\">&#9660;</span>") + ToGreenSpan(text);
  return Html::Trusted("\u2796");
}

namespace {
Html AmountChange(const Decimal& change, const MoneyFormatter& format) {
  Decimal d = change.Round(2);
  return ChangeMarker(d.Sign(), format.FormatMoney(d));
}

// The shortest decimal text of v rounded to `places`, without exponent.
std::string ShortDecimal(double v, int places) {
  return Decimal::FromDouble(common::RoundFloat64(v, places)).String();
}

Html JoinSorted(std::vector<std::string> cells) {
  std::sort(cells.begin(), cells.end());
  std::string out;
  for (size_t i = 0; i < cells.size(); ++i) {
    if (i > 0) out += "<br>";
    out += cells[i];
  }
  return Html::Trusted(std::move(out));
}
}  // namespace

Html ChargeItem::InvoiceAbnormalAsHtmls(const MoneyFormatter& format) const {
  return AmountChange(Bill.ChangeAmountInvoice(), format);
}

Html ChargeItem::PaymentAbnormalAsHtml(const MoneyFormatter& format) const {
  return AmountChange(Bill.ChangeAmountPayment(), format);
}

std::string ChargeItem::PaymentAsHtml(const MoneyFormatter& format) const {
  return format.FormatMoney(Decimal::FromDouble(Bill::TotalOf(Bill.Payment.Curr)));
}

Html ChargeItem::CalcDiscountAsHTML() const {
  Decimal p = Decimal::FromDouble(Bill::TotalOf(Bill.Price)).Round(4);
  Decimal i = Decimal::FromDouble(InvoiceOf(Bill)).Round(4);
  std::string value;
  if (p.IsZero() || i.IsZero() || i >= p) {
    if (p.Sign() > 0 && i.IsZero()) value = "Free";
  } else if (auto q = i.Div(p)) {
    value = fmt::format("{:.1f}%", (*q * Decimal::FromInt(100)).Round(3).ToDouble());
  }
  if (value.empty()) return Html::Trusted("\u2796");
  return Html::Trusted(
      "<div style=\"border-radius:5px;background-color:#bcddf5;padding:2px 4px;text-align:center;"
      "font-weight:bold;color:#293959\">" +
      value + "</div>");
}

Html ChargeItem::UsageAsHtml() const {
  std::vector<std::string> cells;
  for (const auto& p : UsageSum) {
    if (!p) continue;
    cells.push_back(fmt::format("<div><div>**{}**</div><div style=\"font-size:10px;color:gray\">{}</div></div>",
                                ShortDecimal(p->Curr, 2), EscapeHtml(p->Unit)));
  }
  return JoinSorted(std::move(cells));
}

Html ChargeItem::PriceAsHtml() const {
  std::vector<std::string> cells;
  for (const auto& e : Elements) {
    for (const auto& p : e->PriceByUnit) {
      if (!p) continue;
      cells.push_back(fmt::format("<div>**{}**</div><div style=\"font-size:10px;color:gray\">{}</div>",
                                  ShortDecimal(p->Curr, 8), EscapeHtml(p->Unit)));
    }
  }
  return JoinSorted(std::move(cells));
}

std::string ChargeItem::PercentileAsHtmlPayment(const Decimal& total) const {
  Decimal pct;
  if (!total.IsZero()) {
    if (auto q = Decimal::FromDouble(Bill::TotalOf(Bill.Payment.Curr)).Div(total)) {
      pct = (*q * Decimal::FromInt(100)).Round(2);
    }
  }
  return pct.String() + "%";
}

}  // namespace nurv::base
