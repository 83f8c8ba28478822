// TimePeriod and the date texts of the system.
//
// A TimePeriod is the period of every bill, usage, anomaly and budget query,
// of every bill sync and export: a start and an end day, both inclusive,
// written YYYY-MM-DD (YYYY-MM means the month's first day). Bill timestamps are
// the month text YYYY-MM or the day text YYYY-MM-DD written here.
//
// Times and zones: a date text without a zone is that calendar time in UTC (a
// date is 00:00 UTC of that day); the current time is taken in the process's
// local zone; texts are written from the calendar fields of a time in its own
// zone; a day step is exactly 24 hours.
//
// Nothing here keeps state; every function may be called from any thread.
// Failures are plain errors; callers that answer a request wrap them.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/zoned_time.h"
#include "error/error.h"

namespace nurv::common {

template <class T>
class RecordBuilder;

struct TimePeriod {
  std::string Start;  // "start"
  std::string End;    // "end"

  static void Describe(RecordBuilder<TimePeriod>& b);

  // Both ends readable, the start not after today in the process's zone and
  // strictly before the end; else the first failing rule's error.
  Status Validate() const;
  // The same against a given current time (its zone is the process's zone).
  Status Validate(const ZonedTime& now) const;

  // The months from the start's month to the end's month, oldest first.
  std::vector<std::string> ToMonthList() const;
  // ToMonthList without the dashes (YYYYMM).
  std::vector<std::string> ToMonthListForGCP() const;
  // Every day from start to end. A start YYYY-MM is the month's first day; an
  // end YYYY-MM (two-digit month) is the month's last day, or today for the
  // current local month.
  std::vector<std::string> ToDayList() const;
  // For each month the day list touches, the sub-period of its listed days.
  std::map<std::string, TimePeriod> SplitToDailyMap() const;
  // The date reads and lies between start and end, both inclusive.
  bool InRange(std::string_view date) const;

  // Start becomes the month text of the month before its month.
  Status OneMonthBefore();
  // Start becomes the day text of start minus 24 hours.
  Status OneDayBefore();

  // The ends read with StringToTime; an unreadable end is the zero time.
  ZonedTime ToStartTime() const;
  ZonedTime ToEndTime() const;

  // The period clipped to a month (YYYY-MM): first day of the month or the
  // start, whichever is later, to the month's capped last day
  // (LastDayOfMonthTime) or the end, whichever is earlier.
  Result<std::pair<ZonedTime, ZonedTime>> StartAndEndInMonth(std::string_view month) const;
  // The whole days between the two ends of StartAndEndInMonth (hours / 24,
  // truncated): a whole past 31-day month gives 30.
  Result<int64_t> DaysInMonthClip(std::string_view month) const;

  // "start->end".
  std::string String() const;

  bool operator==(const TimePeriod&) const = default;
};

// ---- Period constructors ------------------------------------------------------

// From the first day of the current local month to today's local date.
TimePeriod GetCurrMonthTimePeriod();
// From the first day of the month x months before now's month (x >= 0) to
// now's day.
TimePeriod GetLastXMonthTimePeriod(const ZonedTime& now, int x);
// The days of a month YYYY-MM: YYYY-MM-01 to its last day.
TimePeriod MonthToTimePeriodDaily(std::string_view month);

// ---- Reading and writing texts ---------------------------------------------------

// The first of the 23 layouts (TimeLayout) that reads the whole text; when none
// does, the last layout's error.
Result<ZonedTime> StringToTime(std::string_view text);
// The text read and rewritten as YYYY-MM / YYYY-MM-DD.
Result<std::string> StringToLayoutMonth(std::string_view text);
Result<std::string> StringToLayoutDaily(std::string_view text);
std::string TimeToLayoutMonth(const ZonedTime& t);
std::string TimeToLayoutDay(const ZonedTime& t);
// A whole base-10 int64 is Unix seconds shown in the local zone; any other
// text is read with the layouts and shown in the zone it was read in. RFC
// 3339, fraction only when non-zero. "invalid timestamp format" otherwise.
Result<std::string> ToStdFormatFromString(std::string_view text);
// As ToStdFormatFromString, but a whole number is Unix milliseconds.
Result<std::string> ToAlibabaFormatFromString(std::string_view text);

// ---- Calendar walks ------------------------------------------------------------

// YYYY-MM-01 of t's month.
std::string FirstDayOfMonthString(const ZonedTime& t);
// 00:00 UTC on the first day of t's month.
ZonedTime FirstDayOfMonthTime(const ZonedTime& t);
// YYYY-MM-DD of the last day of t's month.
std::string LastDayOfMonthString(const ZonedTime& t);
// The last day of t's month, but never beyond the current day: the month's
// last day for a past month, today's UTC date for the running month, t itself
// when t is not earlier than now minus 24 hours.
ZonedTime LastDayOfMonthTime(const ZonedTime& t);
// 23:59:59 UTC on the last day of t's month.
ZonedTime LastDayOfMonthTimeActual(const ZonedTime& t);
// YYYY-MM of the month before the date's month.
Result<std::string> LastMonthString(std::string_view date);
// YYYY-MM of the month after t's month.
std::string NextMonthLayoutMonthString(const ZonedTime& t);
// 00:00 UTC on the first day of the month after t's month.
ZonedTime NextMonthLayoutMonthTime(const ZonedTime& t);
Result<std::string> NextMonthLayoutFromString(std::string_view date);
// YYYY-MM-DD of t plus 24 hours.
std::string NextDayLayoutDayString(const ZonedTime& t);
// The last day of the month before t's month, at t's time of day.
ZonedTime OneMonthBeforeTime(const ZonedTime& t);
// OneMonthBeforeTime(t), then back to the given day of that month (1..27).
ZonedTime OneMonthBeforeCertainDayTime(const ZonedTime& t, int day);
// Days from the month's first day to its LastDayOfMonthTime, both counted: the
// month's length for a past month, the days so far for the running month, 1
// for a future month.
Result<int> DaysInMonth(std::string_view month);
// The days of the monthCount previous months that correspond to the date
// (same day; month ends map to month ends), nearest month first; empty when
// the date does not read.
std::vector<std::string> ListDateForNaturalMonthSet(std::string_view date, int monthCount);

}  // namespace nurv::common
