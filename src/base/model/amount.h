// Amount and Bill: the money value of the whole system and one priced period
// of anything that costs money.
//
// An Amount holds three independent doubles (total, on-demand part,
// subscription part); the arithmetic never re-derives the total from the
// parts. Every multiplication (exchange, coverage, discount) rounds each part
// to 6 places.
//
// A Bill holds its amounts as optional values: every amount but the payment
// estimate is present once built by NewBill; the payment estimate may be
// absent and is then derived (PaymentEstimate). Operations treat an amount
// that is unexpectedly absent as zero rather than failing.
//
// Thread safety: plain values; not safe for concurrent mutation.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "common/decimal.h"
#include "common/record.h"

namespace nurv::base {

struct Amount {
  double Total = 0;
  bool Overridden = false;
  double OnDemand = 0;
  double Subscription = 0;
  // The currency the amount was created with; not serialised. Conversion
  // leaves it as it is: the owning bill's currency is the one that counts.
  std::string Currency;

  static void Describe(common::RecordBuilder<Amount>& b);

  Amount Copy() const { return *this; }
  void Add(const Amount& in);
  void Sub(const Amount& in);
  // The three numbers rounded to 6 places.
  void Round();
  void RoundPrec(int p);
  void ApplyExchange(double rate);
  void ApplyCoverage(double coverage);
  void ApplyDiscount(double dis);
  // prec > 0: Total rounded to prec places is 0; otherwise Total is exactly 0.
  bool IsZero(int prec) const;
};

// A zero amount, not overridden, in `currency`.
Amount NewAmount(std::string_view currency);

using OptAmount = std::optional<Amount>;

struct BillDiscount {
  OptAmount Curr;
  OptAmount Prev;  // left out of JSON when absent
  static void Describe(common::RecordBuilder<BillDiscount>& b);
};

struct BillInvoice {
  OptAmount Curr;
  OptAmount Prev;  // left out when absent
  OptAmount Est;   // left out when absent
  static void Describe(common::RecordBuilder<BillInvoice>& b);
};

struct BillPayment {
  OptAmount Curr;
  OptAmount Prev;
  OptAmount Est;
  static void Describe(common::RecordBuilder<BillPayment>& b);
};

// Compact view of a bill for list answers.
struct BillSlim {
  OptAmount Price;
  BillDiscount Discount;
  BillInvoice Invoice;
  OptAmount Coupon;
  BillPayment Payment;
  OptAmount Arrears;  // always empty: written as null
  std::string DiscountRate;
  common::Decimal InvoiceAnomaly;
  static void Describe(common::RecordBuilder<BillSlim>& b);
};

// Flat view for the assistant.
struct BillAI {
  double Price = 0;
  double InvoiceCurrent = 0;
  double InvoicePrevious = 0;
  double InvoiceEstimated = 0;
  double Coupon = 0;
  double PaymentCurrent = 0;
  double PaymentPrevious = 0;
  double DiscountRate = 0;
  static void Describe(common::RecordBuilder<BillAI>& b);
};

inline constexpr std::string_view kMonthly = "monthly";
inline constexpr std::string_view kDaily = "daily";

struct Bill {
  std::string Granularity;
  std::string Timestamp;
  std::string Currency;
  bool NoData = false;
  OptAmount Price;
  BillDiscount Discount;
  BillInvoice Invoice;
  OptAmount Coupon;
  BillPayment Payment;
  OptAmount Arrears;

  static void Describe(common::RecordBuilder<Bill>& b);

  // Every amount, the payment estimate included, present and zero.
  void ZeroAmounts();
  // Deep copy whose payment estimate is always present (PaymentEstimate).
  Bill Copy() const;
  void AddBill(const Bill& in);
  // A new bill: receiver minus `in`, amount by amount.
  Bill Sub(const Bill& in) const;
  void ApplyCoverage(double coverage);
  void ApplyExchange(std::string_view currency, double rate_this_month, double rate_last_month);
  // The previous values become copies of `last`'s current ones; nothing
  // when `last` is null.
  void ApplyLast(const Bill* last);
  void ApplyLastWithZero();
  void Round();
  void RoundPrec(int p);
  // The stored estimate, else a copy of the current payment, else zero.
  Amount PaymentEstimate() const;
  // As PaymentEstimate, storing a derived value.
  Amount& EnsurePaymentEstimate();

  double DisRateForBill() const;
  std::string DisRateStringForBill() const;
  common::Decimal ChangeAmountInvoice() const;
  common::Decimal ChangeAmountInvoiceOnDemand() const;
  common::Decimal ChangeAmountInvoiceSubscription() const;
  common::Decimal ChangeAmountPayment() const;
  common::Decimal ChangeAmountPaymentOnDemand() const;
  common::Decimal ChangeAmountPaymentSubscription() const;
  std::string ChangeRateInvoiceAsString() const;
  std::string ChangeRatePaymentAsString() const;
  bool IsZero() const { return IsZeroAtPrecision(2); }
  bool IsZeroAtPrecision(int p) const;
  BillSlim ToSlim() const;
  BillAI ToBillAI() const;
  // (previous-like value, current-like value) for a bill type word.
  std::pair<double, double> GetByBillType(std::string_view b_type) const;

  // The total of an amount, 0 when absent.
  static double TotalOf(const OptAmount& a) { return a ? a->Total : 0; }
};

Bill NewBill(std::string_view granularity, std::string_view timestamp, std::string_view currency);

// "N/A" for a rate of exactly 1, else the rate as a percentage "80.00%".
std::string DisRateText(double rate);
// "%.2f%%" of v.
std::string PercentText(double v);
// The slim discount-rate text of an invoice and a price total: empty when
// either rounds to 0 at 2 places, else their ratio as a percentage.
std::string SlimDiscountRate(double invoice, double price);

}  // namespace nurv::base
