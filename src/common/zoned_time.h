// ZonedTime: an instant together with the zone it is shown in.
//
// Date texts of the system are written from the calendar fields of a time in
// its own zone: a date read from text without a zone keeps its UTC calendar
// day, the current time gives the local date. So a time value has to remember
// its zone, which std::chrono time points do not. The zone is one of UTC, a
// named zone of the tz database ("Asia/Shanghai"), the process's local zone
// (the zone TZ names, read from the tz database; the C library only for TZ
// values that name no zone) or a fixed offset with an optional abbreviation
// (what a text such as "+0530" or "EST" is read as).
//
// The range covers every year a 64-bit count of seconds can name, the zero
// value is 0001-01-01 00:00:00 UTC, and day steps are steps of 24 hours.
//
// Thread safety: values are immutable and zone look-ups take no global lock;
// the local zone follows TZ at each use.
#pragma once

#include <chrono>
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "error/error.h"

namespace nurv::common {

class TimeZone {
 public:
  // UTC.
  TimeZone() = default;
  static TimeZone Utc() { return TimeZone(); }
  static TimeZone Local();
  // A fixed offset east of UTC in seconds, with an abbreviation ("" when the
  // text gave none).
  static TimeZone Fixed(std::string name, int offset_seconds);
  // A zone of the tz database by its name ("Asia/Shanghai", "UTC"); an
  // unknown name is an error.
  static Result<TimeZone> Named(std::string_view name);

  bool IsUtc() const { return kind_ == Kind::kUtc; }
  bool IsLocal() const { return kind_ == Kind::kLocal; }
  // The tz database name of a named zone, "" for others.
  std::string_view Name() const;

  // The offset east of UTC and the abbreviation in effect at a Unix second.
  // Fixed zones without a name give "".
  int OffsetAt(int64_t unix_sec) const;
  std::string NameAt(int64_t unix_sec) const;

 private:
  enum class Kind : uint8_t { kUtc, kLocal, kFixed, kNamed };
  Kind kind_ = Kind::kUtc;
  int offset_ = 0;
  std::string name_;
  const void* zone_ = nullptr;  // kNamed: the tz database's zone (date::time_zone)
};

class ZonedTime {
 public:
  // The zero time, 0001-01-01 00:00:00 UTC.
  ZonedTime();

  // The current time in the local zone.
  static ZonedTime Now();
  // A Unix time (seconds, and nanoseconds that may lie outside [0, 1e9)) in
  // the local zone.
  static ZonedTime Unix(int64_t sec, int64_t nsec = 0);
  static ZonedTime UnixMilli(int64_t msec);
  // The calendar time in a zone. Fields out of range are normalised (month 13
  // is January of the next year, day 0 the last day of the previous month).
  static ZonedTime Date(int64_t year, int month, int day, int hour, int minute, int second, int64_t nsec,
                        const TimeZone& zone);
  // 00:00 UTC of a calendar day.
  static ZonedTime DateUtc(int64_t year, int month, int day) { return Date(year, month, day, 0, 0, 0, 0, {}); }
  // A record time point (common::Time of record.h), shown in the local zone.
  using Micros = std::chrono::sys_time<std::chrono::microseconds>;
  static ZonedTime FromTime(Micros t);

  // The record time point (microseconds, the nanoseconds below dropped).
  Micros ToTime() const;
  int64_t UnixSec() const { return sec_; }
  int32_t Nanosecond() const { return nsec_; }

  bool IsZero() const;
  const TimeZone& Zone() const { return zone_; }
  ZonedTime In(const TimeZone& zone) const;
  ZonedTime Utc() const { return In(TimeZone::Utc()); }
  ZonedTime Local() const { return In(TimeZone::Local()); }

  ZonedTime Add(std::chrono::nanoseconds d) const;
  ZonedTime AddDays24h(int64_t days) const { return AddSeconds(days * 86400); }
  ZonedTime AddSeconds(int64_t s) const;
  // this - other in seconds, with the fraction.
  double SecondsSince(const ZonedTime& other) const;

  // Calendar fields in the time's own zone.
  struct Fields {
    int64_t year = 1;
    int month = 1;  // 1..12
    int day = 1;    // 1..31
    int hour = 0;
    int minute = 0;
    int second = 0;
    int32_t nsec = 0;
    int offset = 0;    // seconds east of UTC
    std::string zone;  // abbreviation, "" for a nameless fixed zone
  };
  Fields Calendar() const;
  int64_t Year() const { return Calendar().year; }
  int Month() const { return Calendar().month; }
  int Day() const { return Calendar().day; }

  // "2006-01" and "2006-01-02" forms.
  std::string MonthText() const;
  std::string DayText() const;
  // "2006-01-02 15:04:05".
  std::string DateTimeText() const;
  // RFC 3339 with the fraction only when non-zero and without trailing
  // zeros, "Z" for a zero offset.
  std::string Rfc3339Nano() const;
  // "2006-01-02 15:04:05.999999999 -0700 MST": date, time of day (fraction
  // only when non-zero), numeric offset, abbreviation (the numeric offset
  // again when the zone has none).
  std::string String() const;

  // Instants compare; zones do not take part.
  friend bool operator==(const ZonedTime& a, const ZonedTime& b) {
    return a.sec_ == b.sec_ && a.nsec_ == b.nsec_;
  }
  friend std::strong_ordering operator<=>(const ZonedTime& a, const ZonedTime& b) {
    if (auto c = a.sec_ <=> b.sec_; c != 0) return c;
    return a.nsec_ <=> b.nsec_;
  }
  bool Before(const ZonedTime& o) const { return *this < o; }
  bool After(const ZonedTime& o) const { return *this > o; }

 private:
  ZonedTime(int64_t sec, int32_t nsec, TimeZone zone) : sec_(sec), nsec_(nsec), zone_(std::move(zone)) {}

  int64_t sec_;     // Unix seconds
  int32_t nsec_ = 0;  // 0..999999999
  TimeZone zone_;
};

// Days since 1970-01-01 of a proleptic Gregorian date, and back. The year
// range is that of int64: texts of Unix seconds can name years far beyond the
// 16-bit year of the calendar libraries.
int64_t DaysFromCivil(int64_t year, int month, int day);
void CivilFromDays(int64_t days, int64_t& year, int& month, int& day);
int DaysIn(int month, int64_t year);

// Reading dates in the layouts the system accepts: see time_period.h
// (StringToTime). What one layout read, with whether the text named a zone.
struct ParsedTime {
  ZonedTime time;
  bool zone_given = false;
};

// The layouts tried by StringToTime, in order.
enum class TimeLayout {
  kDay,            // 2006-01-02
  kDayLoose,       // 2006-1-2
  kMonth,          // 2006-01
  kMonthLoose,     // 2006-1
  kMinuteZ,        // 2006-01-02T15:04Z (literal Z)
  kDateTime,       // 2006-01-02 15:04:05
  kDateTimeZone,   // 2006-01-02 15:04:05 -0700 MST
  kDateTimeT,      // 2006-01-02T15:04:05
  kAnsiC,          // Mon Jan _2 15:04:05 2006
  kUnixDate,       // Mon Jan _2 15:04:05 MST 2006
  kRubyDate,       // Mon Jan 02 15:04:05 -0700 2006
  kRfc822,         // 02 Jan 06 15:04 MST
  kRfc822Z,        // 02 Jan 06 15:04 -0700
  kRfc850,         // Monday, 02-Jan-06 15:04:05 MST
  kRfc1123,        // Mon, 02 Jan 2006 15:04:05 MST
  kRfc1123Z,       // Mon, 02 Jan 2006 15:04:05 -0700
  kRfc3339,        // 2006-01-02T15:04:05Z07:00
  kRfc3339Nano,    // 2006-01-02T15:04:05.999999999Z07:00
  kKitchen,        // 3:04PM
  kStamp,          // Jan _2 15:04:05
  kStampMilli,     // Jan _2 15:04:05.000
  kStampMicro,     // Jan _2 15:04:05.000000
  kStampNano,      // Jan _2 15:04:05.000000000
};
inline constexpr int kTimeLayoutCount = 23;

// The layout's reference form ("2006-01-02"), as error texts show it.
std::string_view TimeLayoutText(TimeLayout layout);
// Reads the whole text with one layout. A text without a zone is taken as
// that calendar time in UTC.
Result<ParsedTime> ParseTimeLayout(TimeLayout layout, std::string_view text);
// As ParseTimeLayout without the error: for trying several layouts.
std::optional<ParsedTime> TryParseTimeLayout(TimeLayout layout, std::string_view text);

}  // namespace nurv::common
