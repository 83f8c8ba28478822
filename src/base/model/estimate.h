// Estimates of the whole period (month-end run rates) and forecast rows.
//
// Estimates live in the bill itself (Invoice.Est, Payment.Est) and are
// computed at query time. "now" is the request's current time; month
// boundaries and day numbers are taken in its own zone.
//
// Thread safety: none; the bills belong to the caller.
#pragma once

#include "base/model/abill_list.h"
#include "base/model/amount.h"
#include "common/decimal.h"
#include "common/zoned_time.h"

namespace nurv::base {

// amount × days of now's month / now's day of the month, the division
// rounded to 6 places: the month-end extrapolation of what was posted so far.
common::Decimal MonthlyRunRate(const common::Decimal& amount, const common::ZonedTime& now);

// The estimates become copies of the current invoice and payment; for a
// monthly bill of now's month their on-demand parts are extrapolated to the
// month's end (subscriptions never are) and each total re-derived.
void ApplyLightweightEST(Bill& bill, const common::ZonedTime& now);
// The estimates become copies of the current invoice and payment.
void ApplyActualEST(Bill& bill);

// ApplyLightweightEST on every group and row (not on the bills' own figures,
// which Finish rebuilds from the groups).
ABillList& WithLightweightEST(ABillList& list, const common::ZonedTime& now);
// ApplyActualEST on every bill, group and row.
ABillList& WithActualEST(ABillList& list);

// Gives the forecast-only groups of `forecasts` (the bill or group has no
// data, the group has no rows) rows by the dimension values seen in
// `history` over the 35 days before today, and splits each group's estimate
// over them in proportion to their positive history, part by part.
void PopulateForecastRows(ABillList& forecasts, const ABillList& history, const common::ZonedTime& now);

}  // namespace nurv::base
