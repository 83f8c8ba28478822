#include "provider/common/percentage.h"

#include <nlohmann/json.hpp>

#include <cctype>

#include "base/contract/charge_item.h"
#include "base/contract/rbill.h"
#include "base/contract/usage.h"
#include "base/contract/usage_v2.h"
#include "base/model/abill.h"
#include "common/decimal.h"
#include "error/nerr.h"

namespace nurv::provider::common {

namespace {

using nurv::common::Decimal;

bool SameLetters(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

// d times the amount, rounded to 6 places; a zero is never negative.
void Scale(base::OptAmount& a, double d) {
  if (!a) return;
  a->ApplyDiscount(d);
  for (double* v : {&a->Total, &a->OnDemand, &a->Subscription}) {
    if (*v == 0) *v = 0;
  }
}

void ScaleBill(base::Bill& b, double d, bool previous) {
  Scale(b.Invoice.Curr, d);
  Scale(b.Invoice.Est, d);
  Scale(b.Coupon, d);
  Scale(b.Payment.Curr, d);
  Scale(b.Payment.Est, d);
  Scale(b.Arrears, d);
  if (previous) {
    Scale(b.Invoice.Prev, d);
    Scale(b.Payment.Prev, d);
  }
}

// The decimal product of the two numbers' shortest forms, to 6 places.
double ScaleExact(double v, double d) {
  double out = Decimal::FromDouble(v).Mul(Decimal::FromDouble(d)).Round(6).ToDouble();
  return out == 0 ? 0 : out;
}

void ScaleOrders(std::vector<base::OrderByType>& orders, double d) {
  for (auto& o : orders) o.Invoice = ScaleExact(o.Invoice, d);
}

void ScaleChargeItems(base::ChargeItemList& items, double d, bool previous) {
  for (auto& item : items) {
    if (!item) continue;
    ScaleBill(item->Bill, d, previous);
    for (auto& e : item->Elements) {
      if (e) ScaleBill(e->Bill, d, previous);
    }
  }
}

struct Decision {
  bool apply = false;
  double factor = 0;
  bool previous = false;
};

// Whether d applies to a record of timestamp, and with which flag.
Decision Decide(const struct base::Discount& d, std::string_view timestamp) {
  if (!d.Enabled || d.Type != kPercentageStdType) return {};
  auto f = DecodePercentage(d.Detail);
  if (!f) return {};
  std::string ts(timestamp);
  const auto& w = d.Duration;
  if (w.Start.size() == 7 && (w.End.empty() || w.End.size() == 7) && ts.size() >= 10) ts.resize(7);
  if (!WindowCovers(w, ts)) return {};
  auto last = nurv::common::LastMonthString(ts);
  return {true, *f, last && WindowCovers(w, *last)};
}

}  // namespace

Result<double> DecodePercentage(const nurv::common::RawJson& detail) {
  auto j = nlohmann::json::parse(detail.text, nullptr, false);
  if (!j.is_object()) return Fail(Error::Outcome("a percentage discount's detail is not a JSON object"));
  for (const auto& [k, v] : j.items()) {
    if (!SameLetters(k, "discount")) continue;
    if (!v.is_number()) return Fail(Error::Outcome("the discount of a percentage detail is not a number"));
    return v.get<double>();
  }
  return Fail(Error::Outcome("a percentage discount's detail has no discount"));
}

Result<double> CheckPercentageDetail(const nurv::common::RawJson& detail) {
  // No factor at all is refused as a bad percentage rather than stored as 0.
  auto j = nlohmann::json::parse(detail.text, nullptr, false);
  bool absent = detail.text.empty() || j.is_null();
  if (j.is_object()) {
    absent = true;
    for (const auto& [k, v] : j.items()) absent = absent && !(SameLetters(k, "discount") && !v.is_null());
  }
  if (absent) return Fail(nerr::New("invalid percentage discount"));
  auto f = DecodePercentage(detail);
  if (!f) return Fail(nerr::IoError(f.error()));
  if (!(*f >= 0 && *f <= 1)) return Fail(nerr::New("invalid percentage discount"));
  return f;
}

bool WindowCovers(const nurv::common::TimePeriod& window, std::string_view timestamp) {
  std::string_view ts = timestamp;
  if (window.Start.size() == 7 && (window.End.empty() || window.End.size() == 7) && ts.size() >= 10) {
    ts = ts.substr(0, 7);
  }
  return window.InRange(ts);
}

double DiscountFactor(const std::vector<struct base::Discount>& discounts, std::string_view timestamp) {
  for (const auto& d : discounts) {
    if (!d.Enabled || !WindowCovers(d.Duration, timestamp) || d.Type != kPercentageStdType) continue;
    if (auto f = DecodePercentage(d.Detail)) return *f;
  }
  return -1;
}

void ApplyDiscountToABill(const struct base::Discount& d, base::ABill& bill) {
  auto k = Decide(d, bill.Bill.Timestamp);
  if (!k.apply) return;
  ScaleBill(bill.Bill, k.factor, k.previous);
  for (auto& g : bill.Groups) {
    ScaleBill(g.Bill, k.factor, k.previous);
    if (!g.Rows) continue;
    for (auto& r : *g.Rows) ScaleBill(r.Bill, k.factor, k.previous);
  }
}

void ApplyDiscountToRBill(const struct base::Discount& d, base::RBill& bill) {
  auto k = Decide(d, bill.Bill.Timestamp);
  if (!k.apply) return;
  ScaleBill(bill.Bill, k.factor, k.previous);
  ScaleChargeItems(bill.ChargeItems, k.factor, k.previous);
  ScaleOrders(bill.OrderList, k.factor);
}

void ApplyDiscountToRSum(const struct base::Discount& d, base::RBillSummary& sum) {
  auto k = Decide(d, sum.Bill.Timestamp);
  if (k.apply) ScaleBill(sum.Bill, k.factor, k.previous);
}

void ApplyDiscountToRSimple(const struct base::Discount& d, base::RBillSimple& simple) {
  if (!d.Enabled || d.Type != kPercentageStdType) return;
  auto f = DecodePercentage(d.Detail);
  if (f) simple.Payment = ScaleExact(simple.Payment, *f);
}

void ApplyDiscountToUsage(const struct base::Discount& d, base::Usage& usage) {
  auto k = Decide(d, usage.Timestamp);
  if (!k.apply) return;
  for (auto& s : usage.ByService) {
    if (!s) continue;
    ScaleBill(s->Bill, k.factor, k.previous);
    ScaleOrders(s->OrderList, k.factor);
    ScaleChargeItems(s->ChargeItemList, k.factor, k.previous);
  }
}

void ApplyDiscountToUsageV2(const struct base::Discount& d, base::UsageV2& usage) {
  auto k = Decide(d, usage.Timestamp);
  if (!k.apply) return;
  for (auto& g : usage.ByGroup) {
    if (!g) continue;
    ScaleBill(g->Bill, k.factor, k.previous);
    if (g->DeferredDetail) g->DeferOrderDiscount(Decimal::FromDouble(k.factor));
    ScaleOrders(g->OrderList, k.factor);
  }
}

}  // namespace nurv::provider::common
