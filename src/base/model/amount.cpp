#include "base/model/amount.h"

#include <fmt/format.h>

#include <array>
#include <cmath>

#include "common/round.h"

namespace nurv::base {

using common::Decimal;

void Amount::Describe(common::RecordBuilder<Amount>& b) {
  NURV_FIELD(b, Total, "total");
  NURV_FIELD(b, Overridden, "overridden");
  NURV_FIELD(b, OnDemand, "onDemand");
  NURV_FIELD(b, Subscription, "subscription");
  NURV_FIELD(b, Currency, "currency").NoJson();
}

Amount NewAmount(std::string_view currency) {
  Amount a;
  a.Currency = currency;
  return a;
}

void Amount::Add(const Amount& in) {
  Total += in.Total;
  OnDemand += in.OnDemand;
  Subscription += in.Subscription;
}

void Amount::Sub(const Amount& in) {
  Total -= in.Total;
  OnDemand -= in.OnDemand;
  Subscription -= in.Subscription;
}

void Amount::Round() { RoundPrec(6); }

void Amount::RoundPrec(int p) {
  Total = common::RoundFloat64(Total, p);
  OnDemand = common::RoundFloat64(OnDemand, p);
  Subscription = common::RoundFloat64(Subscription, p);
}

namespace {
void Scale(Amount& a, double f) {
  a.Total = common::RoundFloat64(a.Total * f, 6);
  a.OnDemand = common::RoundFloat64(a.OnDemand * f, 6);
  a.Subscription = common::RoundFloat64(a.Subscription * f, 6);
}
}  // namespace

void Amount::ApplyExchange(double rate) { Scale(*this, rate); }
void Amount::ApplyCoverage(double coverage) { Scale(*this, coverage); }
void Amount::ApplyDiscount(double dis) { Scale(*this, dis); }

bool Amount::IsZero(int prec) const {
  if (prec > 0) return common::RoundFloat64(Total, prec) == 0;
  return Total == 0;
}

void BillDiscount::Describe(common::RecordBuilder<BillDiscount>& b) {
  NURV_FIELD(b, Curr, "curr");
  NURV_FIELD(b, Prev, "prev").OmitEmpty();
}

void BillInvoice::Describe(common::RecordBuilder<BillInvoice>& b) {
  NURV_FIELD(b, Curr, "curr");
  NURV_FIELD(b, Prev, "prev").OmitEmpty();
  NURV_FIELD(b, Est, "est").OmitEmpty();
}

void BillPayment::Describe(common::RecordBuilder<BillPayment>& b) {
  NURV_FIELD(b, Curr, "curr");
  NURV_FIELD(b, Prev, "prev").OmitEmpty();
  NURV_FIELD(b, Est, "est").OmitEmpty();
}

void BillSlim::Describe(common::RecordBuilder<BillSlim>& b) {
  NURV_FIELD(b, Price, "price");
  NURV_FIELD(b, Discount, "discount");
  NURV_FIELD(b, Invoice, "invoice");
  NURV_FIELD(b, Coupon, "coupon");
  NURV_FIELD(b, Payment, "payment");
  NURV_FIELD(b, Arrears, "arrears");
  NURV_FIELD(b, DiscountRate, "discountRate");
  NURV_FIELD(b, InvoiceAnomaly, "invoiceAnomaly");
}

void BillAI::Describe(common::RecordBuilder<BillAI>& b) {
  NURV_FIELD(b, Price, "price");
  NURV_FIELD(b, InvoiceCurrent, "invoiceCurrent");
  NURV_FIELD(b, InvoicePrevious, "invoicePrevious");
  NURV_FIELD(b, InvoiceEstimated, "invoiceEstimated");
  NURV_FIELD(b, Coupon, "coupon");
  NURV_FIELD(b, PaymentCurrent, "paymentCurrent");
  NURV_FIELD(b, PaymentPrevious, "paymentPrevious");
  NURV_FIELD(b, DiscountRate, "discountRate");
}

void Bill::Describe(common::RecordBuilder<Bill>& b) {
  NURV_FIELD(b, Granularity, "granularity");
  NURV_FIELD(b, Timestamp, "timestamp");
  NURV_FIELD(b, Currency, "currency");
  NURV_FIELD(b, NoData, "noData");
  NURV_FIELD(b, Price, "price");
  NURV_FIELD(b, Discount, "discount");
  NURV_FIELD(b, Invoice, "invoice");
  NURV_FIELD(b, Coupon, "coupon");
  NURV_FIELD(b, Payment, "payment");
  NURV_FIELD(b, Arrears, "arrears");
}

Bill NewBill(std::string_view granularity, std::string_view timestamp, std::string_view currency) {
  Bill b;
  b.Granularity = granularity;
  b.Timestamp = timestamp;
  b.Currency = currency;
  const Amount zero = NewAmount(currency);
  b.Price = zero;
  b.Discount.Curr = zero;
  b.Discount.Prev = zero;
  b.Invoice.Curr = zero;
  b.Invoice.Prev = zero;
  b.Invoice.Est = zero;
  b.Coupon = zero;
  b.Payment.Curr = zero;
  b.Payment.Prev = zero;
  b.Arrears = zero;
  return b;
}

namespace {

// The eleven amounts of a bill.
template <class B>
auto AmountSlots(B& b) {
  return std::array{&b.Price,       &b.Discount.Curr, &b.Discount.Prev, &b.Invoice.Curr,
                    &b.Invoice.Prev, &b.Invoice.Est,  &b.Coupon,        &b.Payment.Curr,
                    &b.Payment.Prev, &b.Payment.Est,  &b.Arrears};
}

// Applies f to every amount of the bill that is present.
template <class B, class F>
void ForEachAmount(B& b, F&& f) {
  for (auto* a : AmountSlots(b)) {
    if (*a) f(**a);
  }
}

// The receiver's amount plus `in`'s; a missing receiver amount starts at zero
// in the bill's currency, a missing `in` adds nothing.
void AddInto(OptAmount& to, const OptAmount& in, std::string_view currency) {
  if (!in) return;
  if (!to) to = NewAmount(currency);
  to->Add(*in);
}

OptAmount Diff(const OptAmount& a, const OptAmount& b, std::string_view currency) {
  if (!a && !b) return std::nullopt;
  Amount r = a ? *a : NewAmount(currency);
  if (b) r.Sub(*b);
  return r;
}

Decimal Dec(double v) { return Decimal::FromDouble(v); }

Decimal Change(const OptAmount& curr, const OptAmount& prev, double Amount::*part) {
  double c = curr ? (*curr).*part : 0;
  double p = prev ? (*prev).*part : 0;
  return Dec(c) - Dec(p);
}

std::string ChangeRate(const OptAmount& curr, const OptAmount& prev) {
  Decimal p = Dec(Bill::TotalOf(prev));
  Decimal change = Dec(Bill::TotalOf(curr)) - p;
  if (p.IsZero()) return "&#8734;";
  auto r = change.Div(p, 16);
  return PercentText((r ? r->ToDouble() : 0) * 100);
}

}  // namespace

std::string PercentText(double v) { return fmt::format("{:.2f}%", v); }

std::string DisRateText(double rate) {
  if (rate == 1) return "N/A";
  return PercentText(rate * 100);
}

std::string SlimDiscountRate(double invoice, double price) {
  Decimal i = Dec(invoice).Round(2);
  Decimal p = Dec(price).Round(2);
  if (i.IsZero() || p.IsZero()) return "";
  auto r = i.Div(p, 4);
  if (!r) return "";
  return PercentText((*r * Decimal::FromInt(100)).ToDouble());
}

Bill Bill::Copy() const {
  Bill c = *this;
  c.Payment.Est = PaymentEstimate();
  return c;
}

Amount Bill::PaymentEstimate() const {
  if (Payment.Est) return *Payment.Est;
  if (Payment.Curr) return *Payment.Curr;
  return NewAmount(Currency);
}

void Bill::ZeroAmounts() {
  const Amount zero = NewAmount(Currency);
  for (auto* a : AmountSlots(*this)) *a = zero;
}

Amount& Bill::EnsurePaymentEstimate() {
  if (!Payment.Est) Payment.Est = PaymentEstimate();
  return *Payment.Est;
}

void Bill::AddBill(const Bill& in) {
  // The receiver's own current payment becomes its estimate before anything
  // is added, so a receiver without an estimate contributes it.
  EnsurePaymentEstimate();
  AddInto(Price, in.Price, Currency);
  AddInto(Discount.Curr, in.Discount.Curr, Currency);
  AddInto(Discount.Prev, in.Discount.Prev, Currency);
  AddInto(Invoice.Curr, in.Invoice.Curr, Currency);
  AddInto(Invoice.Prev, in.Invoice.Prev, Currency);
  AddInto(Invoice.Est, in.Invoice.Est, Currency);
  AddInto(Coupon, in.Coupon, Currency);
  AddInto(Payment.Curr, in.Payment.Curr, Currency);
  AddInto(Payment.Prev, in.Payment.Prev, Currency);
  // in.PaymentEstimate(), read where it lies instead of copied: adapters add
  // every row's bill into its group's.
  if (in.Payment.Est) {
    Payment.Est->Add(*in.Payment.Est);
  } else if (in.Payment.Curr) {
    Payment.Est->Add(*in.Payment.Curr);
  } else {
    Payment.Est->Add(Amount{});
  }
  AddInto(Arrears, in.Arrears, Currency);
}

Bill Bill::Sub(const Bill& in) const {
  Bill r;
  r.Granularity = Granularity;
  r.Timestamp = Timestamp;
  r.Currency = Currency;
  r.Price = Diff(Price, in.Price, Currency);
  r.Discount.Curr = Diff(Discount.Curr, in.Discount.Curr, Currency);
  r.Discount.Prev = Diff(Discount.Prev, in.Discount.Prev, Currency);
  r.Invoice.Curr = Diff(Invoice.Curr, in.Invoice.Curr, Currency);
  r.Invoice.Prev = Diff(Invoice.Prev, in.Invoice.Prev, Currency);
  r.Invoice.Est = Diff(Invoice.Est, in.Invoice.Est, Currency);
  r.Coupon = Diff(Coupon, in.Coupon, Currency);
  r.Payment.Curr = Diff(Payment.Curr, in.Payment.Curr, Currency);
  r.Payment.Prev = Diff(Payment.Prev, in.Payment.Prev, Currency);
  Amount est = PaymentEstimate();
  est.Sub(in.PaymentEstimate());
  r.Payment.Est = est;
  r.Arrears = Diff(Arrears, in.Arrears, Currency);
  return r;
}

void Bill::ApplyCoverage(double coverage) {
  EnsurePaymentEstimate();
  ForEachAmount(*this, [&](Amount& a) { a.ApplyCoverage(coverage); });
}

void Bill::ApplyExchange(std::string_view currency, double rate_this_month, double rate_last_month) {
  Currency = currency;
  EnsurePaymentEstimate();
  for (auto* a : {&Price, &Discount.Curr, &Invoice.Curr, &Invoice.Est, &Coupon, &Payment.Curr, &Payment.Est,
                  &Arrears}) {
    if (*a) (*a)->ApplyExchange(rate_this_month);
  }
  for (auto* a : {&Discount.Prev, &Invoice.Prev, &Payment.Prev}) {
    if (*a) (*a)->ApplyExchange(rate_last_month);
  }
}

void Bill::ApplyLast(const Bill* last) {
  if (last == nullptr) return;
  Discount.Prev = last->Discount.Curr;
  Invoice.Prev = last->Invoice.Curr;
  Payment.Prev = last->Payment.Curr;
}

void Bill::ApplyLastWithZero() {
  Discount.Prev = NewAmount(Currency);
  Invoice.Prev = NewAmount(Currency);
  Payment.Prev = NewAmount(Currency);
}

void Bill::Round() { RoundPrec(6); }

void Bill::RoundPrec(int p) {
  EnsurePaymentEstimate();
  ForEachAmount(*this, [&](Amount& a) { a.RoundPrec(p); });
}

double Bill::DisRateForBill() const {
  const double price = TotalOf(Price);
  const double invoice = TotalOf(Invoice.Curr);
  if (price == 0) return 1;
  if (std::fabs(invoice) >= std::fabs(price)) return 1;
  if (invoice == 0) return 1;
  return common::RoundFloat64(std::fabs(invoice / price), 4);
}

std::string Bill::DisRateStringForBill() const { return DisRateText(DisRateForBill()); }

Decimal Bill::ChangeAmountInvoice() const { return Change(Invoice.Curr, Invoice.Prev, &Amount::Total); }
Decimal Bill::ChangeAmountInvoiceOnDemand() const { return Change(Invoice.Curr, Invoice.Prev, &Amount::OnDemand); }
Decimal Bill::ChangeAmountInvoiceSubscription() const {
  return Change(Invoice.Curr, Invoice.Prev, &Amount::Subscription);
}
Decimal Bill::ChangeAmountPayment() const { return Change(Payment.Curr, Payment.Prev, &Amount::Total); }
Decimal Bill::ChangeAmountPaymentOnDemand() const { return Change(Payment.Curr, Payment.Prev, &Amount::OnDemand); }
Decimal Bill::ChangeAmountPaymentSubscription() const {
  return Change(Payment.Curr, Payment.Prev, &Amount::Subscription);
}

std::string Bill::ChangeRateInvoiceAsString() const { return ChangeRate(Invoice.Curr, Invoice.Prev); }
std::string Bill::ChangeRatePaymentAsString() const { return ChangeRate(Payment.Curr, Payment.Prev); }

bool Bill::IsZeroAtPrecision(int p) const {
  auto zero = [&](const OptAmount& a) { return !a || common::RoundFloat64(a->Total, p) == 0; };
  return zero(Invoice.Curr) && zero(Payment.Curr) && zero(Invoice.Est) && zero(Payment.Est);
}

BillSlim Bill::ToSlim() const {
  BillSlim s;
  s.Price = Price;
  s.Discount = Discount;
  s.Invoice = Invoice;
  s.Coupon = Coupon;
  s.Payment.Curr = Payment.Curr;
  s.Payment.Prev = Payment.Prev;
  s.Payment.Est = PaymentEstimate();
  s.InvoiceAnomaly = ChangeAmountInvoice();
  s.DiscountRate = SlimDiscountRate(TotalOf(Invoice.Curr), TotalOf(Price));
  return s;
}

BillAI Bill::ToBillAI() const {
  BillAI a;
  a.Price = common::RoundFloat64(TotalOf(Price), 2);
  a.InvoiceCurrent = common::RoundFloat64(TotalOf(Invoice.Curr), 2);
  a.InvoicePrevious = common::RoundFloat64(TotalOf(Invoice.Prev), 2);
  a.InvoiceEstimated = common::RoundFloat64(TotalOf(Invoice.Est), 2);
  a.Coupon = common::RoundFloat64(TotalOf(Coupon), 2);
  a.PaymentCurrent = common::RoundFloat64(TotalOf(Payment.Curr), 2);
  a.PaymentPrevious = common::RoundFloat64(TotalOf(Payment.Prev), 2);
  a.DiscountRate = DisRateForBill();
  return a;
}

std::pair<double, double> Bill::GetByBillType(std::string_view b_type) const {
  if (b_type == "invoice") return {TotalOf(Invoice.Prev), TotalOf(Invoice.Curr)};
  if (b_type == "payment") return {TotalOf(Payment.Prev), TotalOf(Payment.Curr)};
  if (b_type == "discount") return {TotalOf(Discount.Prev), TotalOf(Discount.Curr)};
  if (b_type == "price") return {TotalOf(Price), 0};
  if (b_type == "coupon") return {0, TotalOf(Coupon)};
  return {0, 0};
}

}  // namespace nurv::base
