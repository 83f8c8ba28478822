#include "common/time_period.h"

#include <charconv>

#include <fmt/format.h>

#include "common/record.h"

namespace nurv::common {

namespace {

constexpr int64_t kDay = 86400;

// The first layout that reads the text, with whether it named a zone; the
// error is the last layout's.
Result<ParsedTime> ReadTime(std::string_view text) {
  for (int i = 0; i < kTimeLayoutCount; ++i) {
    if (auto t = TryParseTimeLayout(static_cast<TimeLayout>(i), text)) return std::move(*t);
  }
  return ParseTimeLayout(static_cast<TimeLayout>(kTimeLayoutCount - 1), text);
}

ZonedTime TimeOrZero(std::string_view text) {
  auto t = StringToTime(text);
  return t ? *t : ZonedTime();
}

bool SameMonth(const ZonedTime& a, const ZonedTime& b) {
  auto fa = a.Calendar();
  auto fb = b.Calendar();
  return fa.year == fb.year && fa.month == fb.month;
}

std::string YearText(int64_t year) {
  return year < 0 ? fmt::format("-{:04}", -year) : fmt::format("{:04}", year);
}

std::string MonthTextOf(int64_t year, int month) { return YearText(year) + fmt::format("-{:02}", month); }

std::string DayTextOf(int64_t year, int month, int day) {
  return YearText(year) + fmt::format("-{:02}-{:02}", month, day);
}

// A whole base-10 signed 64-bit number.
bool ParseInt64(std::string_view s, int64_t& out) {
  if (s.size() >= 2 && s[0] == '+' && s[1] >= '0' && s[1] <= '9') s.remove_prefix(1);
  if (s.empty()) return false;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out, 10);
  return ec == std::errc() && p == s.data() + s.size();
}

Result<std::string> ToRfc3339FromString(std::string_view text, bool millis) {
  int64_t n = 0;
  if (ParseInt64(text, n)) {
    ZonedTime t = millis ? ZonedTime::UnixMilli(n) : ZonedTime::Unix(n);
    return t.Rfc3339Nano();
  }
  auto t = StringToTime(text);
  if (!t) return Fail(Error::Plain("invalid timestamp format"));
  return t->Rfc3339Nano();
}

}  // namespace

// ---- TimePeriod -----------------------------------------------------------------

void TimePeriod::Describe(RecordBuilder<TimePeriod>& b) {
  NURV_FIELD(b, Start, "start");
  NURV_FIELD(b, End, "end");
}

Status TimePeriod::Validate() const { return Validate(ZonedTime::Now()); }

Status TimePeriod::Validate(const ZonedTime& now) const {
  if (!StringToLayoutDaily(Start)) {
    return Fail(Error::Plain(fmt::format("invalid startTime: {}, should be format YYYY-MM-DD", Start)));
  }
  if (!StringToLayoutDaily(End)) {
    return Fail(Error::Plain(fmt::format("invalid endTime: {}, should be format of YYYY-MM-DD", End)));
  }
  auto start = ReadTime(Start);
  auto end = ReadTime(End);
  // A start without a zone is a wall-clock time of the process's zone: a
  // period that starts today is valid from local midnight, not from 00:00 UTC.
  ZonedTime start_instant = start->time;
  if (!start->zone_given) {
    auto f = start->time.Calendar();
    start_instant = ZonedTime::Date(f.year, f.month, f.day, f.hour, f.minute, f.second, f.nsec, now.Zone());
  }
  if (start_instant > now) return Fail(Error::Plain("start time is out of range, should be before today"));
  if (!(start->time < end->time)) {
    return Fail(Error::Plain(fmt::format("invalid startTime: {} endTime: {}, startTime is not before endTime",
                                         Start, End)));
  }
  return Ok();
}

std::vector<std::string> TimePeriod::ToMonthList() const {
  std::vector<std::string> out;
  if (Start.empty() || End.empty()) return out;
  ZonedTime end = TimeOrZero(End);
  for (ZonedTime c = TimeOrZero(Start); !(end < c); c = NextMonthLayoutMonthTime(c)) {
    out.push_back(c.MonthText());
  }
  return out;
}

std::vector<std::string> TimePeriod::ToMonthListForGCP() const {
  std::vector<std::string> out = ToMonthList();
  for (auto& m : out) std::erase(m, '-');
  return out;
}

std::vector<std::string> TimePeriod::ToDayList() const {
  std::vector<std::string> out;
  if (Start.empty() || End.empty()) return out;
  std::string start = Start;
  std::string end = End;
  if (TryParseTimeLayout(TimeLayout::kMonth, start)) start += "-01";
  if (auto month_end = TryParseTimeLayout(TimeLayout::kMonth, end)) {
    ZonedTime now = ZonedTime::Now();
    if (end == now.MonthText()) {
      end = now.DayText();
    } else {
      end = LastDayOfMonthString(month_end->time);
    }
  }
  ZonedTime e = TimeOrZero(end);
  for (ZonedTime c = TimeOrZero(start); !(e < c); c = c.AddDays24h(1)) out.push_back(c.DayText());
  return out;
}

std::map<std::string, TimePeriod> TimePeriod::SplitToDailyMap() const {
  std::map<std::string, TimePeriod> out;
  for (const auto& day : ToDayList()) {
    std::string month = StringToLayoutMonth(day).value_or("");
    auto it = out.find(month);
    if (it == out.end()) {
      out.emplace(month, TimePeriod{day, ""});
    } else {
      it->second.End = day;
    }
  }
  for (auto& [month, period] : out) {
    if (period.End.empty()) period.End = period.Start;
  }
  return out;
}

bool TimePeriod::InRange(std::string_view date) const {
  auto d = StringToTime(date);
  if (!d) return false;
  return !(*d < ToStartTime()) && !(*d > ToEndTime());
}

Status TimePeriod::OneMonthBefore() {
  auto t = StringToTime(Start);
  if (!t) return Fail(t.error());
  auto f = t->Calendar();
  int64_t months = f.year * 12 + (f.month - 1) - 1;
  int64_t year = months >= 0 ? months / 12 : -((-months + 11) / 12);
  Start = MonthTextOf(year, static_cast<int>(months - year * 12) + 1);
  return Ok();
}

Status TimePeriod::OneDayBefore() {
  auto t = StringToTime(Start);
  if (!t) return Fail(t.error());
  Start = t->AddDays24h(-1).DayText();
  return Ok();
}

ZonedTime TimePeriod::ToStartTime() const { return TimeOrZero(Start); }
ZonedTime TimePeriod::ToEndTime() const { return TimeOrZero(End); }

Result<std::pair<ZonedTime, ZonedTime>> TimePeriod::StartAndEndInMonth(std::string_view month) const {
  auto m = StringToTime(month);
  if (!m) return Fail(m.error());
  ZonedTime first = FirstDayOfMonthTime(*m);
  ZonedTime last = LastDayOfMonthTime(*m);
  ZonedTime s = ToStartTime();
  ZonedTime e = ToEndTime();
  if (e < s || !(e > first)) {
    return Fail(Error::Plain(fmt::format(
        "failed to calculate startDay and EndDay, firstDay:{}, lastDay:{}, startDay:{}, endDay:{}",
        first.String(), last.String(), s.String(), e.String())));
  }
  ZonedTime from = s > first ? s : first;
  ZonedTime to = e > last ? last : e;
  return std::make_pair(from, to);
}

Result<int64_t> TimePeriod::DaysInMonthClip(std::string_view month) const {
  auto clip = StartAndEndInMonth(month);
  if (!clip) return Fail(clip.error());
  double hours = clip->second.SecondsSince(clip->first) / 3600.0;
  return static_cast<int64_t>(hours / 24);
}

std::string TimePeriod::String() const { return Start + "->" + End; }

// ---- Constructors ---------------------------------------------------------------

TimePeriod GetCurrMonthTimePeriod() {
  ZonedTime now = ZonedTime::Now();
  return TimePeriod{FirstDayOfMonthString(now), now.DayText()};
}

TimePeriod GetLastXMonthTimePeriod(const ZonedTime& now, int x) {
  auto f = now.Calendar();
  int64_t months = f.year * 12 + (f.month - 1) - x;
  int64_t year = months >= 0 ? months / 12 : -((-months + 11) / 12);
  int month = static_cast<int>(months - year * 12) + 1;
  return TimePeriod{DayTextOf(year, month, 1), now.DayText()};
}

TimePeriod MonthToTimePeriodDaily(std::string_view month) {
  ZonedTime last = LastDayOfMonthTimeActual(TimeOrZero(month));
  return TimePeriod{std::string(month) + "-01", std::string(month) + fmt::format("-{:02}", last.Day())};
}

// ---- Texts ---------------------------------------------------------------------

Result<ZonedTime> StringToTime(std::string_view text) {
  auto t = ReadTime(text);
  if (!t) return Fail(t.error());
  return t->time;
}

Result<std::string> StringToLayoutMonth(std::string_view text) {
  auto t = StringToTime(text);
  if (!t) return Fail(Error::Plain(fmt::format("failed to convert to YYYY-MM layout for {}", text)));
  return t->MonthText();
}

Result<std::string> StringToLayoutDaily(std::string_view text) {
  auto t = StringToTime(text);
  if (!t) return Fail(Error::Plain(fmt::format("failed to convert to YYYY-MM-DD layout for {}", text)));
  return t->DayText();
}

std::string TimeToLayoutMonth(const ZonedTime& t) { return t.MonthText(); }
std::string TimeToLayoutDay(const ZonedTime& t) { return t.DayText(); }

Result<std::string> ToStdFormatFromString(std::string_view text) { return ToRfc3339FromString(text, false); }
Result<std::string> ToAlibabaFormatFromString(std::string_view text) { return ToRfc3339FromString(text, true); }

// ---- Calendar walks --------------------------------------------------------------

std::string FirstDayOfMonthString(const ZonedTime& t) {
  auto f = t.Calendar();
  return DayTextOf(f.year, f.month, 1);
}

ZonedTime FirstDayOfMonthTime(const ZonedTime& t) {
  auto f = t.Calendar();
  return ZonedTime::DateUtc(f.year, f.month, 1);
}

std::string LastDayOfMonthString(const ZonedTime& t) {
  ZonedTime c = t;
  while (SameMonth(c, t)) c = c.AddDays24h(1);
  return c.AddDays24h(-1).DayText();
}

ZonedTime LastDayOfMonthTime(const ZonedTime& t) {
  ZonedTime limit = ZonedTime::Now().AddDays24h(-1);
  ZonedTime c = t;
  while (SameMonth(c, t) && c < limit) c = c.AddDays24h(1);
  if (SameMonth(c, t)) return c;
  return c.AddDays24h(-1);
}

ZonedTime LastDayOfMonthTimeActual(const ZonedTime& t) {
  ZonedTime c = t;
  while (SameMonth(c, t)) c = c.AddDays24h(1);
  auto f = c.Calendar();
  return ZonedTime::DateUtc(f.year, f.month, 1).AddSeconds(-1);
}

Result<std::string> LastMonthString(std::string_view date) {
  auto t = StringToTime(date);
  if (!t) return Fail(t.error());
  return OneMonthBeforeTime(*t).MonthText();
}

std::string NextMonthLayoutMonthString(const ZonedTime& t) { return NextMonthLayoutMonthTime(t).MonthText(); }

ZonedTime NextMonthLayoutMonthTime(const ZonedTime& t) {
  auto f = t.Calendar();
  return ZonedTime::DateUtc(f.year, f.month + 1, 1);
}

Result<std::string> NextMonthLayoutFromString(std::string_view date) {
  auto t = StringToTime(date);
  if (!t) return Fail(t.error());
  return NextMonthLayoutMonthString(*t);
}

std::string NextDayLayoutDayString(const ZonedTime& t) { return t.AddDays24h(1).DayText(); }

ZonedTime OneMonthBeforeTime(const ZonedTime& t) {
  ZonedTime c = t;
  while (SameMonth(c, t)) c = c.AddDays24h(-1);
  return c;
}

ZonedTime OneMonthBeforeCertainDayTime(const ZonedTime& t, int day) {
  ZonedTime c = OneMonthBeforeTime(t);
  // A day outside 1..31 would never be reached; a month has at most 31 steps.
  for (int i = 0; i < 31 && c.Day() != day; ++i) c = c.AddDays24h(-1);
  return c;
}

Result<int> DaysInMonth(std::string_view month) {
  auto t = StringToTime(month);
  if (!t) return Fail(t.error());
  ZonedTime first = FirstDayOfMonthTime(*t);
  ZonedTime last = LastDayOfMonthTime(first);
  return static_cast<int>((last.UnixSec() - first.UnixSec()) / kDay) + 1;
}

std::vector<std::string> ListDateForNaturalMonthSet(std::string_view date, int monthCount) {
  std::vector<std::string> out;
  auto parsed = StringToTime(date);
  if (!parsed) return out;
  const ZonedTime t = *parsed;
  const auto tf = t.Calendar();
  const int d = tf.day;
  if (d <= 27) {
    ZonedTime c = t;
    for (int i = 0; i < monthCount; ++i) {
      c = OneMonthBeforeCertainDayTime(c, d);
      out.push_back(c.DayText());
    }
    return out;
  }
  const bool month_end = !SameMonth(t.AddDays24h(1), t);
  ZonedTime c = t;
  for (int i = 0; i < monthCount; ++i) {
    c = OneMonthBeforeTime(c);
    const auto mf = c.Calendar();
    const int len = DaysIn(mf.month, mf.year);
    const bool feb = mf.month == 2;
    auto add_range = [&](int from, int to) {
      for (int day = from; day <= to; ++day) out.push_back(DayTextOf(mf.year, mf.month, day));
    };
    switch (d) {
      case 28:
        if (!month_end) {
          add_range(28, 28);
        } else {
          add_range(28, len);
        }
        break;
      case 29:
        if (tf.month != 2) {
          if (!(feb && len == 28)) add_range(29, 29);
        } else if (feb) {
          add_range(len, len);
        } else {
          add_range(29, len);
        }
        break;
      case 30:
        if (!month_end) {
          if (!feb) add_range(30, 30);
        } else {
          add_range(30, len);
        }
        break;
      default:  // 31
        if (len == 31) add_range(31, 31);
        break;
    }
  }
  return out;
}

}  // namespace nurv::common
