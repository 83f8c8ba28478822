// Figures over a series of bills, one per period, for any list of pointers
// to records with an embedded `Bill` (account-set bills, unit bills).
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "base/model/amount.h"
#include "common/decimal.h"
#include "common/round.h"

namespace nurv::base {

// Exact decimal sum of one total of every bill in the list.
template <class List, class F>
common::Decimal SeriesSum(const List& list, F&& total) {
  common::Decimal sum;
  for (const auto& p : list) sum = sum + common::Decimal::FromDouble(total(p->Bill));
  return sum;
}

// The mean current payment of the bills whose timestamp is not skipped, at
// 6 places; 0 when none is left.
template <class List>
double SeriesPaymentAvg(const List& list, const std::vector<std::string>& ts_to_skip) {
  double sum = 0;
  int n = 0;
  for (const auto& p : list) {
    if (std::find(ts_to_skip.begin(), ts_to_skip.end(), p->Bill.Timestamp) != ts_to_skip.end()) continue;
    sum += Bill::TotalOf(p->Bill.Payment.Curr);
    ++n;
  }
  return n == 0 ? 0 : common::RoundFloat64(sum / n, 6);
}

// |price| - |invoice| of summed totals at 4 places; 0 when either is 0 or
// nothing was discounted.
inline double SeriesDisAmount(const common::Decimal& price, const common::Decimal& invoice) {
  common::Decimal p = price.Abs();
  common::Decimal i = invoice.Abs();
  if (p.IsZero() || i >= p || i.IsZero()) return 0;
  return (p - i).Round(4).ToDouble();
}

}  // namespace nurv::base
