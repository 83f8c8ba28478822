// Helpers shared by the period series of both usage models: ordering by
// timestamp and adding the periods a time period expects but the series lacks.
#pragma once

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>

#include "base/model/amount.h"
#include "common/time_period.h"

namespace nurv::base {

// By timestamp text; equal timestamps keep their order.
template <class List>
void SortByTimestamp(List& l, bool asc) {
  std::stable_sort(l.begin(), l.end(), [asc](const auto& a, const auto& b) {
    return asc ? a->Timestamp < b->Timestamp : a->Timestamp > b->Timestamp;
  });
}

// A new list: an empty period (granularity given) for every month of the
// period ("monthly") or day (any other granularity) that no given period has,
// followed by the given periods (shared), sorted ascending by timestamp.
template <class List>
List FillPeriods(const List& given, const common::TimePeriod& period, std::string_view granularity) {
  using Period = typename List::value_type::element_type;
  auto expected = granularity == kMonthly ? period.ToMonthList() : period.ToDayList();
  std::unordered_set<std::string> have;
  for (const auto& u : given) have.insert(u->Timestamp);
  List out;
  for (const auto& ts : expected) {
    if (have.contains(ts)) continue;
    auto p = std::make_shared<Period>();
    p->Granularity = granularity;
    p->Timestamp = ts;
    out.push_back(std::move(p));
  }
  out.insert(out.end(), given.begin(), given.end());
  SortByTimestamp(out, true);
  return out;
}

// The month before a timestamp's month; empty when it does not read (an
// exchange set then answers the rate 1).
inline std::string MonthBefore(std::string_view ts) {
  auto m = common::LastMonthString(ts);
  return m ? *m : std::string();
}

// The period to load for a series: one period wider at the start, so the
// first requested period has a predecessor. Either end empty: the current
// month for both. A start that does not read stays.
inline common::TimePeriod WidenedPeriod(const common::TimePeriod& in, std::string_view granularity) {
  common::TimePeriod tp = in;
  if (tp.Start.empty() || tp.End.empty()) {
    auto month = common::TimeToLayoutMonth(common::ZonedTime::Now());
    return {month, month};
  }
  if (granularity == kMonthly) {
    if (auto m = common::LastMonthString(tp.Start)) tp.Start = *m;
  } else if (granularity == kDaily) {
    (void)tp.OneDayBefore();
  }
  return tp;
}

}  // namespace nurv::base
