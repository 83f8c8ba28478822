#include "base/model/pbill.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "base/core/req_meta.h"
#include "base/core/slope.h"
#include "base/core/user.h"
#include "base/model/bill_series.h"
#include "common/i18n.h"
#include "common/round.h"
#include "common/time_period.h"
#include "error/nerr.h"

namespace nurv::base {

void PBillVTagByAccount::Describe(common::RecordBuilder<PBillVTagByAccount>& b) {
  NURV_EMBED(b, Bill);
  NURV_FIELD(b, AccountId, "accountId");
  NURV_FIELD(b, AccountName, "accountName");
  NURV_FIELD(b, AccountType, "accountType");
}

void PBillVTagGroup::Describe(common::RecordBuilder<PBillVTagGroup>& b) {
  NURV_EMBED(b, Bill);
  NURV_FIELD(b, Value, "value");
  NURV_FIELD(b, ByAccount, "byAccount");
}

void PBillSlim::Describe(common::RecordBuilder<PBillSlim>& b) {
  NURV_EMBED(b, Slim);
  NURV_FIELD(b, BillByAccount, "billByAccount");
}

void PBill::Describe(common::RecordBuilder<PBill>& b) {
  NURV_EMBED(b, Bill);
  NURV_FIELD(b, RateList, "rateList");
  NURV_FIELD(b, ByCurrency, "byCurrency");
  NURV_FIELD(b, ABills, "aBills");
  NURV_FIELD(b, ByVTag, "byVTag");
}

std::shared_ptr<PBill> PBill::New(std::string_view granularity, std::string_view timestamp) {
  auto p = std::make_shared<PBill>();
  p->Bill.Granularity = granularity;
  p->Bill.Timestamp = timestamp;
  return p;
}

void PBill::AddABill(ABill bill) {
  if (bill.Bill.Timestamp != Bill.Timestamp) return;
  std::lock_guard lock(locker_.mu);
  ABills.push_back(std::move(bill));
}

namespace {

double TotalOf(const OptAmount& a) { return Bill::TotalOf(a); }

void AddTotal(OptAmount& dst, double v) {
  if (!dst) dst = NewAmount("");
  dst->Total += v;
}

void AddParts(OptAmount& dst, const Amount& v) {
  if (!dst) dst = NewAmount("");
  dst->Add(v);
}

Amount PartsOf(const OptAmount& a) { return a ? *a : NewAmount(""); }

// The figures of one account bill that enter a sum without conversion.
void AddUnconverted(Bill& dst, const Bill& a) {
  AddTotal(dst.Price, TotalOf(a.Price));
  AddTotal(dst.Discount.Curr, TotalOf(a.Discount.Curr));
  AddTotal(dst.Discount.Prev, TotalOf(a.Discount.Prev));
  AddTotal(dst.Invoice.Prev, TotalOf(a.Invoice.Prev));
  AddTotal(dst.Coupon, TotalOf(a.Coupon));
  AddTotal(dst.Payment.Prev, TotalOf(a.Payment.Prev));
  AddParts(dst.Invoice.Curr, PartsOf(a.Invoice.Curr));
  AddParts(dst.Invoice.Est, PartsOf(a.Invoice.Est));
  AddParts(dst.Payment.Curr, PartsOf(a.Payment.Curr));
  dst.EnsurePaymentEstimate().Add(a.PaymentEstimate());
}

// A total rounded to 2 places, converted and rounded to 6.
double Converted(double total, double rate) {
  return common::RoundFloat64(common::RoundFloat64(total, 2) * rate, 6);
}

Amount ConvertedParts(Amount a, double rate) {
  a.RoundPrec(2);
  a.ApplyExchange(rate);
  return a;
}

}  // namespace

Status PBill::Finish(const ReqMeta& meta, const ExchangeSet& ex_set, std::string_view currency) {
  std::string target(currency);
  if (target.empty()) {
    // A detached context has no user to take the currency from.
    if (!meta.User) return Fail(nerr::BadUser());
    target = meta.User->Currency;
  }
  Bill.Currency = target;
  RateList.clear();
  Bill.Price = NewAmount(target);
  Bill.Discount.Curr = NewAmount(target);
  Bill.Discount.Prev = NewAmount(target);
  Bill.Invoice.Curr = NewAmount(target);
  Bill.Invoice.Prev = NewAmount(target);
  Bill.Invoice.Est = NewAmount(target);
  Bill.Coupon = NewAmount(target);
  Bill.Payment.Curr = NewAmount(target);
  Bill.Payment.Prev = NewAmount(target);
  Bill.Payment.Est = NewAmount(target);
  Bill.Arrears = NewAmount(target);

  const std::string last_month = common::LastMonthString(Bill.Timestamp).value_or("");
  std::vector<base::Bill> by_currency;
  for (ABill& a : ABills) {
    const std::string c = a.Bill.Currency;
    auto it = std::find_if(by_currency.begin(), by_currency.end(), [&](const base::Bill& b) { return b.Currency == c; });
    if (it == by_currency.end()) {
      by_currency.push_back(NewBill(a.Bill.Granularity, a.Bill.Timestamp, c));
      it = by_currency.end() - 1;
    }
    AddUnconverted(*it, a.Bill);

    double this_rate = 1;
    double last_rate = 1;
    if (c == target) {
      AddUnconverted(Bill, a.Bill);
      AddTotal(Bill.Arrears, TotalOf(a.Bill.Arrears));
    } else {
      RateForCalc rate = ex_set.GetRate(Bill.Timestamp, c, target);
      AddRate(rate);
      this_rate = rate.Rate;
      last_rate = ex_set.GetRate(last_month, c, target).Rate;
      AddTotal(Bill.Price, Converted(TotalOf(a.Bill.Price), this_rate));
      AddTotal(Bill.Discount.Curr, Converted(TotalOf(a.Bill.Discount.Curr), this_rate));
      AddTotal(Bill.Coupon, Converted(TotalOf(a.Bill.Coupon), this_rate));
      AddTotal(Bill.Arrears, Converted(TotalOf(a.Bill.Arrears), this_rate));
      AddParts(Bill.Invoice.Curr, ConvertedParts(PartsOf(a.Bill.Invoice.Curr), this_rate));
      AddParts(Bill.Invoice.Est, ConvertedParts(PartsOf(a.Bill.Invoice.Est), this_rate));
      AddParts(Bill.Payment.Est, ConvertedParts(a.Bill.PaymentEstimate(), this_rate));
      AddParts(Bill.Payment.Curr, ConvertedParts(PartsOf(a.Bill.Payment.Curr), this_rate));
      AddTotal(Bill.Invoice.Prev, Converted(TotalOf(a.Bill.Invoice.Prev), last_rate));
      AddTotal(Bill.Discount.Prev, Converted(TotalOf(a.Bill.Discount.Prev), last_rate));
      AddTotal(Bill.Payment.Prev, Converted(TotalOf(a.Bill.Payment.Prev), last_rate));
    }
    a.Bill.ApplyExchange(target, this_rate, last_rate);
    for (auto& g : a.Groups) {
      g.Bill.ApplyExchange(target, this_rate, last_rate);
      if (!g.Rows) continue;
      for (auto& r : *g.Rows) r.Bill.ApplyExchange(target, this_rate, last_rate);
    }
  }
  for (auto& b : by_currency) ByCurrency.push_back(std::move(b));
  for (auto& a : ABills) a.SkipZero();
  return Ok();
}

namespace {
double PaymentTotal(const Bill& b) { return TotalOf(b.Payment.Curr); }
}  // namespace

void PBill::BuildByVTag() {
  std::vector<PBillVTagGroup> groups;
  for (const ABill& a : ABills) {
    for (const ABillGroup& g : a.Groups) {
      std::string value = g.GroupKey.Key == "total" ? "N/A" : g.GroupKey.Key;
      auto it = std::find_if(groups.begin(), groups.end(), [&](const auto& v) { return v.Value == value; });
      if (it == groups.end()) {
        groups.push_back(PBillVTagGroup{NewBill(Bill.Granularity, Bill.Timestamp, Bill.Currency), value, {}});
        it = groups.end() - 1;
      }
      it->Bill.AddBill(g.Bill);
      PBillVTagByAccount by{NewBill(Bill.Granularity, Bill.Timestamp, Bill.Currency), a.Id, a.Name, a.Type};
      by.Bill.AddBill(g.Bill);
      it->ByAccount.push_back(std::move(by));
    }
  }
  for (auto& g : groups) {
    std::sort(g.ByAccount.begin(), g.ByAccount.end(),
              [](const auto& x, const auto& y) { return PaymentTotal(x.Bill) > PaymentTotal(y.Bill); });
  }
  std::sort(groups.begin(), groups.end(),
            [](const auto& x, const auto& y) { return PaymentTotal(x.Bill) > PaymentTotal(y.Bill); });
  ByVTag = std::move(groups);
}

void PBill::SortABillListByPaymentDesc() {
  std::sort(ABills.begin(), ABills.end(),
            [](const ABill& x, const ABill& y) { return PaymentTotal(x.Bill) > PaymentTotal(y.Bill); });
}

bool PBill::NoData() const {
  return std::all_of(ABills.begin(), ABills.end(), [](const ABill& a) { return a.Bill.NoData; });
}

Bill& PBill::GetByCurrency(std::string_view currency) {
  for (auto& b : ByCurrency) {
    if (b.Currency == currency) return b;
  }
  ByCurrency.push_back(NewBill(Bill.Granularity, Bill.Timestamp, currency));
  return ByCurrency.back();
}

void PBill::AddRate(const RateForCalc& rate) {
  for (const auto& r : RateList) {
    if (r.From == rate.From && r.To == rate.To) return;
  }
  RateList.push_back(rate);
}

ABill* PBill::GetABillById(std::string_view id) {
  for (auto& a : ABills) {
    if (a.Id == id) return &a;
  }
  return nullptr;
}

double PBill::DisRate() const { return Bill.DisRateForBill(); }

std::string PBill::DisRateString() const { return DisRateText(DisRate()); }

double PBill::DisAmount() const {
  double p = TotalOf(Bill.Price);
  double i = TotalOf(Bill.Invoice.Curr);
  if (p == 0 || i == 0 || std::fabs(i) >= std::fabs(p)) return 0;
  return common::RoundFloat64(std::fabs(p - i), 4);
}

PBillSlim PBill::ToSlim() const {
  PBillSlim s;
  s.Slim = Bill.ToSlim();
  for (const auto& a : ABills) s.BillByAccount.push_back(base::ToSlim(a));
  return s;
}

namespace {
template <class T>
common::RawJson Cell(const T& v) {
  return common::RawJson{common::ToJson(v)};
}
double R2(const OptAmount& a) { return common::RoundFloat64(TotalOf(a), 2); }
}  // namespace

BillOverviewPeriod PBill::ToBillOverviewPeriod() const {
  BillOverviewPeriod p;
  p.Timestamp = Bill.Timestamp;
  p.Figures = Bill.ToBillAI();
  p.Groups.GroupColumns = {"accountId",        "accountName", "accountType",    "price",
                           "invoiceCurrent",   "invoicePrevious", "invoiceEstimated", "coupon",
                           "paymentCurrent",   "paymentPrevious", "discountRate"};
  for (const auto& a : ABills) {
    const base::Bill& b = a.Bill;
    p.Groups.GroupRows.push_back({Cell(a.Id), Cell(a.Name), Cell(a.Type), Cell(R2(b.Price)), Cell(R2(b.Invoice.Curr)),
                                  Cell(R2(b.Invoice.Prev)), Cell(R2(b.Invoice.Est)), Cell(R2(b.Coupon)),
                                  Cell(R2(b.Payment.Curr)), Cell(R2(b.Payment.Prev)), Cell(a.DisRate())});
  }
  p.Groups.GroupTotalCount = static_cast<int64_t>(ABills.size());
  p.Groups.GroupTruncated = false;
  return p;
}

// ---- lists -------------------------------------------------------------------

namespace {
template <class F>
common::Decimal SumOf(const PBillList& list, F&& total) {
  return SeriesSum(list, total);
}

template <class F>
double SlopeOf(const PBillList& list, F&& value) {
  std::vector<double> points;
  points.reserve(list.size());
  for (const auto& p : list) points.push_back(value(*p));
  return CalcSlope(points, 0.5);
}

template <class F>
std::map<std::string, common::Decimal> ByCurrencySum(const PBillList& list, F&& total) {
  std::map<std::string, common::Decimal> out;
  for (const auto& p : list) {
    for (const auto& b : p->ByCurrency) out[b.Currency] = out[b.Currency] + common::Decimal::FromDouble(total(b));
  }
  return out;
}

double InvoiceOf(const Bill& b) { return TotalOf(b.Invoice.Curr); }
double CouponOf(const Bill& b) { return TotalOf(b.Coupon); }
double PriceOf(const Bill& b) { return TotalOf(b.Price); }

std::string TypeText(std::string_view type, std::string_view lang) {
  return lang == "zh" ? common::ToChinese(type) : std::string(type);
}
}  // namespace

common::Decimal Price(const PBillList& list) { return SumOf(list, PriceOf); }
common::Decimal Invoice(const PBillList& list) { return SumOf(list, InvoiceOf); }
common::Decimal Coupon(const PBillList& list) { return SumOf(list, CouponOf); }
common::Decimal Payment(const PBillList& list) { return SumOf(list, PaymentTotal); }

double InvoiceSlope(const PBillList& list) { return SlopeOf(list, [](const PBill& p) { return InvoiceOf(p.Bill); }); }
double CouponSlope(const PBillList& list) { return SlopeOf(list, [](const PBill& p) { return CouponOf(p.Bill); }); }
double PaymentSlope(const PBillList& list) { return SlopeOf(list, [](const PBill& p) { return PaymentTotal(p.Bill); }); }
double DisRateSlope(const PBillList& list) { return SlopeOf(list, [](const PBill& p) { return p.DisRate(); }); }

double PaymentAvg(const PBillList& list, const std::vector<std::string>& ts_to_skip) {
  return SeriesPaymentAvg(list, ts_to_skip);
}

double DisAmount(const PBillList& list) { return SeriesDisAmount(Price(list), Invoice(list)); }

double DisRate(const PBillList& list) {
  common::Decimal p = Price(list).Abs();
  common::Decimal i = Invoice(list).Abs();
  if (p.IsZero() || i > p || i.IsZero()) return 1;
  auto r = i.Div(p, 16);
  return r ? r->Round(4).ToDouble() : 1;
}

std::string DisRateString(const PBillList& list) { return DisRateText(DisRate(list)); }

std::map<std::string, common::Decimal> GroupByCurrencyInvoice(const PBillList& list) {
  return ByCurrencySum(list, InvoiceOf);
}
std::map<std::string, common::Decimal> GroupByCurrencyCoupon(const PBillList& list) {
  return ByCurrencySum(list, CouponOf);
}
std::map<std::string, common::Decimal> GroupByCurrencyPayment(const PBillList& list) {
  return ByCurrencySum(list, PaymentTotal);
}

std::map<std::string, double> GroupByCurrencyDisRate(const PBillList& list) {
  std::map<std::string, double> out;
  for (const auto& p : list) {
    for (const auto& b : p->ByCurrency) {
      double price = PriceOf(b);
      double inv = InvoiceOf(b);
      out[b.Currency] =
          price == 0 || std::fabs(inv) >= std::fabs(price) ? 1 : common::RoundFloat64(std::fabs(inv / price), 4);
    }
  }
  return out;
}

std::map<std::string, ABillList> MapByABill(const PBillList& list) {
  std::map<std::string, ABillList> out;
  for (const auto& p : list) {
    for (const auto& a : p->ABills) out[a.Id].push_back(a);
  }
  return out;
}

std::vector<UnitValue> AsABillListSortByPaymentDesc(const PBillList& list, std::string_view lang) {
  std::vector<UnitValue> out;
  std::map<std::string, size_t> index;
  for (const auto& p : list) {
    for (const auto& a : p->ABills) {
      if (a.Bill.NoData) continue;
      std::string t = TypeText(a.Type, lang);
      std::string key = fmt::format("{}({})", a.Name, t);
      auto [it, fresh] = index.emplace(key, out.size());
      if (fresh) out.push_back(UnitValue{key, 0, {a.Name, t, a.DisRateString()}});
      out[it->second].Value += PaymentTotal(a.Bill);
    }
  }
  std::sort(out.begin(), out.end(), [](const UnitValue& x, const UnitValue& y) { return x.Value > y.Value; });
  return out;
}

void SortByTimestampAsc(PBillList& list) {
  std::sort(list.begin(), list.end(), [](const auto& x, const auto& y) { return x->Bill.Timestamp < y->Bill.Timestamp; });
}

void SortByTimestampDesc(PBillList& list) {
  std::sort(list.begin(), list.end(), [](const auto& x, const auto& y) { return x->Bill.Timestamp > y->Bill.Timestamp; });
}

std::vector<std::string> ProvList(const PBillList& list, const User& user) {
  std::set<std::string> seen;
  for (const auto& p : list) {
    for (const auto& a : p->ABills) seen.insert(TypeText(a.Type, user.Language));
  }
  return {seen.begin(), seen.end()};
}

SunBurstData ForSunBurst(const PBillList& list, const User& user) {
  SunBurstData out;
  for (const auto& p : list) {
    for (const auto& a : p->ABills) {
      auto& account = out[TypeText(a.Type, user.Language)][fmt::format("{}({})", a.Name, a.Id)];
      for (const auto& g : a.Groups) {
        account[g.GroupKey] = account[g.GroupKey] + common::Decimal::FromDouble(PaymentTotal(g.Bill));
      }
    }
  }
  return out;
}

BillOverview ToBillOverview(const PBillList& list) {
  BillOverview o;
  if (list.empty()) return o;
  const PBill& first = *list.front();
  o.Meta.ScopeMode = "provider";
  o.Meta.Currency = first.Bill.Currency;
  o.Meta.Granularity = first.Bill.Granularity;
  o.Meta.TimePeriod = common::TimePeriod{first.Bill.Timestamp, list.back()->Bill.Timestamp};
  o.PriceSummary = common::RoundFloat64(Price(list).ToDouble(), 2);
  o.InvoiceSummary = common::RoundFloat64(Invoice(list).ToDouble(), 2);
  o.CouponSummary = common::RoundFloat64(Coupon(list).ToDouble(), 2);
  o.PaymentSummary = common::RoundFloat64(Payment(list).ToDouble(), 2);
  o.DiscountRate = common::RoundFloat64(DisRate(list), 4);
  for (const auto& p : list) o.Periods.push_back(p->ToBillOverviewPeriod());
  return o;
}

}  // namespace nurv::base
