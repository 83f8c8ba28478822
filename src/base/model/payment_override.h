// Payment overrides of account bills: a user-entered payment that replaces
// what an account bill shows for one group and month, applied to groups, and
// the override view of an account bill that the account API answers.
//
// Nothing here stores anything; callers own the bills and the account.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/model/abill.h"
#include "base/model/includes.h"
#include "common/decimal.h"
#include "common/record.h"

namespace nurv::base {

struct Account;

struct PaymentOverride {
  common::Decimal Value;
  bool Exist = false;
  static void Describe(common::RecordBuilder<PaymentOverride>& b);
};

struct ABillGroupOverride {
  ABillGroup Origin;  // the group as it was computed
  base::PaymentOverride PaymentOverride;
  static void Describe(common::RecordBuilder<ABillGroupOverride>& b);
};

struct ABillOverride {
  std::string GroupBy;
  std::string Granularity;
  std::string Timestamp;
  std::vector<ABillGroupOverride> Groups;
  static void Describe(common::RecordBuilder<ABillOverride>& b);
};

// Applies the account's override of (ts, group-by, the group's key, filter)
// to the group: for the group's own period its current payment total
// (rounded to 6 places, marked overridden, copied to the estimate); for
// another period (the month before) its previous payment total.
void OverridePayment(const Account& account, std::string_view ts, std::string_view group_by, ABillGroup& group,
                     const Includes& includes);

// The override view of a bill: each group with its enabled override, if any.
ABillOverride ToABillOverride(const Account& account, const ABill& bill, const Includes& includes);

}  // namespace nurv::base
