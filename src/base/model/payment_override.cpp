#include "base/model/payment_override.h"

#include "base/model/account.h"

namespace nurv::base {

void PaymentOverride::Describe(common::RecordBuilder<PaymentOverride>& b) {
  NURV_FIELD(b, Value, "value");
  NURV_FIELD(b, Exist, "exist");
}

void ABillGroupOverride::Describe(common::RecordBuilder<ABillGroupOverride>& b) {
  NURV_FIELD(b, Origin, "origin");
  NURV_FIELD(b, PaymentOverride, "paymentOverride");
}

void ABillOverride::Describe(common::RecordBuilder<ABillOverride>& b) {
  NURV_FIELD(b, GroupBy, "groupBy");
  NURV_FIELD(b, Granularity, "granularity");
  NURV_FIELD(b, Timestamp, "timestamp");
  NURV_FIELD(b, Groups, "groups");
}

void OverridePayment(const Account& account, std::string_view ts, std::string_view group_by, ABillGroup& group,
                     const Includes& includes) {
  const AccountBillOverrideV2* o = account.GetBillOverride(ts, group_by, group.GroupKey.Key, includes);
  if (o == nullptr) return;
  const double value = o->Payment.Round(6).ToDouble();
  Bill& b = group.Bill;
  if (ts == b.Timestamp) {
    if (!b.Payment.Curr) b.Payment.Curr = NewAmount(b.Currency);
    b.Payment.Curr->Total = value;
    b.Payment.Curr->Overridden = true;
    b.Payment.Est = b.Payment.Curr;
  } else {
    if (!b.Payment.Prev) b.Payment.Prev = NewAmount(b.Currency);
    b.Payment.Prev->Total = value;
  }
}

ABillOverride ToABillOverride(const Account& account, const ABill& bill, const Includes& includes) {
  ABillOverride v;
  v.GroupBy = bill.GroupBy;
  v.Granularity = bill.Bill.Granularity;
  v.Timestamp = bill.Bill.Timestamp;
  v.Groups.reserve(bill.Groups.size());
  for (const auto& g : bill.Groups) {
    ABillGroupOverride e;
    e.Origin = g;
    if (const auto* o = account.GetBillOverride(bill.Bill.Timestamp, bill.GroupBy, g.GroupKey.Key, includes)) {
      e.PaymentOverride = PaymentOverride{o->Payment, true};
    }
    v.Groups.push_back(std::move(e));
  }
  return v;
}

}  // namespace nurv::base
