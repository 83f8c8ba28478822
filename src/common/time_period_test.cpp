#include "common/time_period.h"

#include <cstdlib>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "common/record.h"

namespace nurv::common {
namespace {

// Sets the process zone for one test.
class TzGuard {
 public:
  explicit TzGuard(const char* tz) {
    if (const char* old = std::getenv("TZ")) old_ = old;
    setenv("TZ", tz, 1);
    tzset();
  }
  ~TzGuard() {
    if (old_) {
      setenv("TZ", old_->c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }

 private:
  std::optional<std::string> old_;
};

// A wall-clock time of the process zone.
ZonedTime LocalAt(int y, int m, int d, int hh, int mm) {
  return ZonedTime::Date(y, m, d, hh, mm, 0, 0, TimeZone::Local());
}

TEST(ZonedTime, NamedZonesFromTheTzDatabase) {
  auto shanghai = TimeZone::Named("Asia/Shanghai");
  ASSERT_TRUE(shanghai) << shanghai.error().Text();
  auto new_york = TimeZone::Named("America/New_York");
  ASSERT_TRUE(new_york);
  EXPECT_FALSE(TimeZone::Named("Mars/Olympus"));

  // 2024-03-01T20:00:00Z is the next day in Shanghai.
  ZonedTime t = ZonedTime::Date(2024, 3, 1, 20, 0, 0, 0, TimeZone::Utc());
  EXPECT_EQ(t.In(*shanghai).DayText(), "2024-03-02");
  EXPECT_EQ(t.In(*shanghai).String(), "2024-03-02 04:00:00 +0800 CST");
  // Daylight saving follows the zone's rules.
  EXPECT_EQ(ZonedTime::Date(2024, 1, 15, 12, 0, 0, 0, *new_york).Calendar().offset, -5 * 3600);
  ZonedTime july = ZonedTime::Date(2024, 7, 15, 12, 0, 0, 0, *new_york);
  EXPECT_EQ(july.Calendar().offset, -4 * 3600);
  EXPECT_EQ(july.Utc().DateTimeText(), "2024-07-15 16:00:00");
  // The zero time in Shanghai is local mean time, as PostgreSQL shows it.
  EXPECT_EQ(ZonedTime().In(*shanghai).Calendar().offset, 8 * 3600 + 5 * 60 + 43);
}

TEST(ZonedTime, TheLocalZoneFollowsTz) {
  ZonedTime t = ZonedTime::Date(2024, 3, 1, 20, 0, 0, 0, TimeZone::Utc());
  {
    TzGuard tz("Asia/Shanghai");
    EXPECT_EQ(t.Local().DayText(), "2024-03-02");
    EXPECT_EQ(LocalAt(2024, 3, 2, 4, 0), t);
  }
  {
    TzGuard tz(":America/New_York");
    EXPECT_EQ(t.Local().Calendar().offset, -5 * 3600);
  }
  {
    TzGuard tz("");
    EXPECT_EQ(t.Local().Calendar().offset, 0);
  }
}

struct LayoutCase {
  TimeLayout layout;
  const char* text;
  const char* rfc3339;
};

TEST(StringToTime, EveryLayoutReadsItsForm) {
  TzGuard tz("Asia/Shanghai");
  const LayoutCase cases[] = {
      {TimeLayout::kDay, "2024-03-05", "2024-03-05T00:00:00Z"},
      {TimeLayout::kDayLoose, "2024-3-5", "2024-03-05T00:00:00Z"},
      {TimeLayout::kMonth, "2024-03", "2024-03-01T00:00:00Z"},
      {TimeLayout::kMonthLoose, "2024-3", "2024-03-01T00:00:00Z"},
      {TimeLayout::kMinuteZ, "2024-03-05T10:20Z", "2024-03-05T10:20:00Z"},
      {TimeLayout::kDateTime, "2024-03-05 10:20:30", "2024-03-05T10:20:30Z"},
      {TimeLayout::kDateTime, "2024-03-05 10:20:30.25", "2024-03-05T10:20:30.25Z"},
      {TimeLayout::kDateTimeZone, "2024-03-05 10:20:30 +0800 CST", "2024-03-05T10:20:30+08:00"},
      {TimeLayout::kDateTimeZone, "2024-03-05 10:20:30 +0100 CET", "2024-03-05T10:20:30+01:00"},
      {TimeLayout::kDateTimeT, "2024-03-05T10:20:30", "2024-03-05T10:20:30Z"},
      {TimeLayout::kAnsiC, "Tue Mar  5 10:20:30 2024", "2024-03-05T10:20:30Z"},
      {TimeLayout::kUnixDate, "Tue Mar  5 10:20:30 UTC 2024", "2024-03-05T10:20:30Z"},
      {TimeLayout::kUnixDate, "Tue Mar  5 10:20:30 CST 2024", "2024-03-05T10:20:30+08:00"},
      {TimeLayout::kRubyDate, "Tue Mar 05 10:20:30 -0700 2024", "2024-03-05T10:20:30-07:00"},
      {TimeLayout::kRfc822, "05 Mar 24 10:20 GMT", "2024-03-05T10:20:00Z"},
      {TimeLayout::kRfc822Z, "05 Mar 24 10:20 +0530", "2024-03-05T10:20:00+05:30"},
      {TimeLayout::kRfc850, "Tuesday, 05-Mar-24 10:20:30 UTC", "2024-03-05T10:20:30Z"},
      {TimeLayout::kRfc1123, "Tue, 05 Mar 2024 10:20:30 GMT", "2024-03-05T10:20:30Z"},
      {TimeLayout::kRfc1123, "Tue, 05 Mar 2024 10:20:30 GMT+3", "2024-03-05T10:20:30+03:00"},
      {TimeLayout::kRfc1123Z, "Tue, 05 Mar 2024 10:20:30 -0500", "2024-03-05T10:20:30-05:00"},
      {TimeLayout::kRfc3339, "2024-03-05T10:20:30+08:00", "2024-03-05T10:20:30+08:00"},
      {TimeLayout::kRfc3339, "2024-03-05T10:20:30.5Z", "2024-03-05T10:20:30.5Z"},
      {TimeLayout::kRfc3339Nano, "2024-03-05T10:20:30.123456789Z", "2024-03-05T10:20:30.123456789Z"},
      {TimeLayout::kRfc3339Nano, "2024-03-05T10:20:30-02:30", "2024-03-05T10:20:30-02:30"},
      {TimeLayout::kKitchen, "3:04PM", "0000-01-01T15:04:00Z"},
      {TimeLayout::kKitchen, "12:30AM", "0000-01-01T00:30:00Z"},
      {TimeLayout::kStamp, "Mar  5 10:20:30", "0000-03-05T10:20:30Z"},
      {TimeLayout::kStamp, "mar 15 10:20:30", "0000-03-15T10:20:30Z"},
      {TimeLayout::kStampMilli, "Mar  5 10:20:30.123", "0000-03-05T10:20:30.123Z"},
      {TimeLayout::kStampMicro, "Mar  5 10:20:30.123456", "0000-03-05T10:20:30.123456Z"},
      {TimeLayout::kStampNano, "Mar  5 10:20:30.123456789", "0000-03-05T10:20:30.123456789Z"},
  };
  for (const auto& c : cases) {
    auto t = ParseTimeLayout(c.layout, c.text);
    ASSERT_TRUE(t) << c.text << ": " << t.error().Text();
    EXPECT_EQ(t->time.Rfc3339Nano(), c.rfc3339) << c.text;
    // The whole list reads it too, to the same instant.
    auto any = StringToTime(c.text);
    ASSERT_TRUE(any) << c.text;
    EXPECT_EQ(*any, t->time) << c.text;
  }
}

TEST(StringToTime, ZoneAbbreviationOutsideTheLocalZoneKeepsItsNameAtOffsetZero) {
  TzGuard tz("Asia/Shanghai");
  auto t = StringToTime("Tue Mar  5 10:20:30 PST 2024");
  ASSERT_TRUE(t);
  EXPECT_EQ(t->String(), "2024-03-05 10:20:30 +0000 PST");
}

TEST(StringToTime, RefusesTextsNoLayoutReads) {
  for (const char* text : {"x", "", "2024-02-30", "2024-13-01", "2024-03-05 25:00:00", "2024-03-05extra",
                           "24-03-05", "2024-03-05T10:20:30+0800"}) {
    auto t = StringToTime(text);
    EXPECT_FALSE(t) << text;
  }
  auto t = StringToTime("2024-02-30");
  ASSERT_FALSE(t);
  // The error is the last layout's.
  EXPECT_NE(t.error().Text().find("parsing time \"2024-02-30\""), std::string::npos) << t.error().Text();
}

TEST(StringToTime, TextsOfThePeriodLayouts) {
  EXPECT_EQ(StringToLayoutMonth("2024-3-5").value(), "2024-03");
  EXPECT_EQ(StringToLayoutDaily("2024-03").value(), "2024-03-01");
  EXPECT_EQ(StringToLayoutDaily("bad").error().Text(), "failed to convert to YYYY-MM-DD layout for bad");
  EXPECT_EQ(StringToLayoutMonth("bad").error().Text(), "failed to convert to YYYY-MM layout for bad");
  EXPECT_EQ(ZonedTime().String(), "0001-01-01 00:00:00 +0000 UTC");
}

TEST(TimePeriodValidate, StartOnTodaysLocalDateIsValidFromLocalMidnight) {
  TzGuard tz("Asia/Shanghai");
  // 00:30 in Shanghai is still the day before in UTC.
  const ZonedTime now = LocalAt(2024, 3, 5, 0, 30);
  EXPECT_TRUE((TimePeriod{"2024-03-05", "2024-03-06"}.Validate(now)));
  auto tomorrow = TimePeriod{"2024-03-06", "2024-03-07"}.Validate(now);
  ASSERT_FALSE(tomorrow);
  EXPECT_EQ(tomorrow.error().Text(), "start time is out of range, should be before today");
}

TEST(TimePeriodValidate, ZoneBehindUtcRefusesTomorrowsLocalDate) {
  TzGuard tz("America/New_York");
  // 22:00 on the 5th in New York is already the 6th in UTC.
  const ZonedTime now = LocalAt(2024, 3, 5, 22, 0);
  EXPECT_TRUE((TimePeriod{"2024-03-05", "2024-03-06"}.Validate(now)));
  EXPECT_FALSE((TimePeriod{"2024-03-06", "2024-03-07"}.Validate(now)));
}

TEST(TimePeriodValidate, Rules) {
  TzGuard tz("Asia/Shanghai");
  const ZonedTime now = LocalAt(2024, 6, 1, 12, 0);
  struct Case {
    TimePeriod period;
    const char* error;  // nullptr: valid
  } cases[] = {
      {{"2024-03-01", "2024-03-31"}, nullptr},
      {{"2024-01", "2024-02"}, nullptr},
      {{"2024-03-05", "2024-03-05"},
       "invalid startTime: 2024-03-05 endTime: 2024-03-05, startTime is not before endTime"},
      {{"2024-03-06", "2024-03-05"},
       "invalid startTime: 2024-03-06 endTime: 2024-03-05, startTime is not before endTime"},
      {{"x", "2024-03-05"}, "invalid startTime: x, should be format YYYY-MM-DD"},
      {{"2024-03-05", ""}, "invalid endTime: , should be format of YYYY-MM-DD"},
      {{"2024-06-02", "2024-06-30"}, "start time is out of range, should be before today"},
  };
  for (const auto& c : cases) {
    auto st = c.period.Validate(now);
    if (c.error == nullptr) {
      EXPECT_TRUE(st) << c.period.String() << ": " << st.error().Text();
    } else {
      ASSERT_FALSE(st) << c.period.String();
      EXPECT_EQ(st.error().Text(), c.error);
    }
  }
}

TEST(TimePeriodLists, MonthList) {
  EXPECT_EQ((TimePeriod{"2024-01-15", "2024-03-01"}.ToMonthList()),
            (std::vector<std::string>{"2024-01", "2024-02", "2024-03"}));
  EXPECT_EQ((TimePeriod{"2023-12", "2024-01"}.ToMonthListForGCP()), (std::vector<std::string>{"202312", "202401"}));
  EXPECT_TRUE((TimePeriod{"2024-01-15", ""}.ToMonthList()).empty());
  EXPECT_TRUE((TimePeriod{"2024-03-15", "2024-01-01"}.ToMonthList()).empty());
}

TEST(TimePeriodLists, DayListOfMonthTexts) {
  auto feb = TimePeriod{"2024-02", "2024-02"}.ToDayList();
  ASSERT_EQ(feb.size(), 29u);
  EXPECT_EQ(feb.front(), "2024-02-01");
  EXPECT_EQ(feb.back(), "2024-02-29");
  // Only a two-digit month means the whole month.
  EXPECT_EQ((TimePeriod{"2024-03-01", "2024-3"}.ToDayList()), (std::vector<std::string>{"2024-03-01"}));
  EXPECT_TRUE((TimePeriod{"", "2024-03-01"}.ToDayList()).empty());
}

TEST(TimePeriodLists, DayListOfTheCurrentMonthEndsToday) {
  TzGuard tz("Asia/Shanghai");
  ZonedTime now = ZonedTime::Now();
  auto days = TimePeriod{now.MonthText(), now.MonthText()}.ToDayList();
  ASSERT_FALSE(days.empty());
  EXPECT_EQ(days.back(), ZonedTime::Now().DayText());
  EXPECT_EQ(static_cast<int>(days.size()), ZonedTime::Now().Day());
}

TEST(TimePeriodLists, SplitToDailyMap) {
  auto m = TimePeriod{"2024-01-30", "2024-02-02"}.SplitToDailyMap();
  ASSERT_EQ(m.size(), 2u);
  EXPECT_EQ(m["2024-01"], (TimePeriod{"2024-01-30", "2024-01-31"}));
  EXPECT_EQ(m["2024-02"], (TimePeriod{"2024-02-01", "2024-02-02"}));
  auto one = TimePeriod{"2024-01-31", "2024-02-01"}.SplitToDailyMap();
  EXPECT_EQ(one["2024-01"], (TimePeriod{"2024-01-31", "2024-01-31"}));
  EXPECT_TRUE((TimePeriod{}.SplitToDailyMap()).empty());
}

TEST(TimePeriod, InRangeAndMoves) {
  TimePeriod p{"2024-03-01", "2024-03-31"};
  EXPECT_TRUE(p.InRange("2024-03-01"));
  EXPECT_TRUE(p.InRange("2024-03-31"));
  EXPECT_FALSE(p.InRange("2024-04-01"));
  EXPECT_FALSE(p.InRange("garbage"));

  TimePeriod m{"2024-03-15", "2024-03-20"};
  ASSERT_TRUE(m.OneMonthBefore());
  EXPECT_EQ(m, (TimePeriod{"2024-02", "2024-03-20"}));
  TimePeriod jan{"2024-01-31", "x"};
  ASSERT_TRUE(jan.OneMonthBefore());
  EXPECT_EQ(jan.Start, "2023-12");
  TimePeriod d{"2024-03-01", "2024-03-20"};
  ASSERT_TRUE(d.OneDayBefore());
  EXPECT_EQ(d.Start, "2024-02-29");
  TimePeriod bad{"nope", "2024-03-20"};
  EXPECT_FALSE(bad.OneDayBefore());
  EXPECT_EQ(bad.Start, "nope");
  EXPECT_EQ(p.String(), "2024-03-01->2024-03-31");
  EXPECT_TRUE(TimePeriod({"2024-03-01", "bad"}).ToEndTime().IsZero());
}

TEST(TimePeriod, StartAndEndInMonth) {
  TimePeriod p{"2024-01-15", "2024-03-10"};
  auto feb = p.StartAndEndInMonth("2024-02");
  ASSERT_TRUE(feb);
  EXPECT_EQ(feb->first.DayText(), "2024-02-01");
  EXPECT_EQ(feb->second.DayText(), "2024-02-29");
  auto jan = p.StartAndEndInMonth("2024-01");
  ASSERT_TRUE(jan);
  EXPECT_EQ(jan->first.DayText(), "2024-01-15");
  EXPECT_EQ(jan->second.DayText(), "2024-01-31");
  EXPECT_EQ((TimePeriod{"2024-01-01", "2024-01-31"}.DaysInMonthClip("2024-01").value()), 30);

  auto none = TimePeriod{"2024-03-01", "2024-03-05"}.StartAndEndInMonth("2024-04");
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error().Text(),
            "failed to calculate startDay and EndDay, firstDay:2024-04-01 00:00:00 +0000 UTC, "
            "lastDay:2024-04-30 00:00:00 +0000 UTC, startDay:2024-03-01 00:00:00 +0000 UTC, "
            "endDay:2024-03-05 00:00:00 +0000 UTC");
  EXPECT_FALSE(p.StartAndEndInMonth("x"));
}

TEST(TimePeriod, JsonForm) {
  TimePeriod p{"2024-01-01", "2024-01-31"};
  EXPECT_EQ(ToJson(p), R"({"start":"2024-01-01","end":"2024-01-31"})");
  EXPECT_EQ(FromJson<TimePeriod>(R"({"start":"2024-02","end":"2024-03"})").value(), (TimePeriod{"2024-02", "2024-03"}));
}

TEST(PeriodConstructors, LastXMonths) {
  TzGuard tz("Asia/Shanghai");
  const ZonedTime now = LocalAt(2024, 3, 15, 9, 0);
  EXPECT_EQ(GetLastXMonthTimePeriod(now, 0), (TimePeriod{"2024-03-01", "2024-03-15"}));
  EXPECT_EQ(GetLastXMonthTimePeriod(now, 3), (TimePeriod{"2023-12-01", "2024-03-15"}));
  EXPECT_EQ(GetLastXMonthTimePeriod(now, 12), (TimePeriod{"2023-03-01", "2024-03-15"}));
  EXPECT_EQ(GetLastXMonthTimePeriod(now, 120).Start, "2014-03-01");
  EXPECT_EQ(MonthToTimePeriodDaily("2024-02"), (TimePeriod{"2024-02-01", "2024-02-29"}));
  EXPECT_EQ(MonthToTimePeriodDaily("2023-12"), (TimePeriod{"2023-12-01", "2023-12-31"}));
  auto curr = GetCurrMonthTimePeriod();
  ZonedTime today = ZonedTime::Now();
  EXPECT_EQ(curr.Start, today.MonthText() + "-01");
  EXPECT_EQ(curr.End, today.DayText());
}

TEST(TimeTexts, StdAndAlibabaFormats) {
  TzGuard tz("Asia/Shanghai");
  EXPECT_EQ(ToStdFormatFromString("1709600000").value(), "2024-03-05T08:53:20+08:00");
  EXPECT_EQ(ToStdFormatFromString("2024-03-05").value(), "2024-03-05T00:00:00Z");
  EXPECT_EQ(ToStdFormatFromString("2024-03-05T10:20:30.500-07:00").value(), "2024-03-05T10:20:30.5-07:00");
  EXPECT_EQ(ToAlibabaFormatFromString("1709600000123").value(), "2024-03-05T08:53:20.123+08:00");
  EXPECT_EQ(ToAlibabaFormatFromString("-1").value(), "1970-01-01T07:59:59.999+08:00");
  auto bad = ToStdFormatFromString("x");
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().Text(), "invalid timestamp format");
  // Beyond int64 it is not a number of seconds, and no layout reads it.
  EXPECT_FALSE(ToStdFormatFromString("99999999999999999999"));
}

TEST(CalendarWalks, Months) {
  const ZonedTime dec = ZonedTime::DateUtc(2023, 12, 20);
  EXPECT_EQ(NextMonthLayoutMonthString(dec), "2024-01");
  EXPECT_EQ(NextMonthLayoutMonthTime(dec).Rfc3339Nano(), "2024-01-01T00:00:00Z");
  EXPECT_EQ(NextMonthLayoutFromString("2024-12-31").value(), "2025-01");
  EXPECT_EQ(LastMonthString("2024-01-15").value(), "2023-12");
  EXPECT_FALSE(LastMonthString("nope"));
  EXPECT_EQ(FirstDayOfMonthString(dec), "2023-12-01");
  EXPECT_EQ(FirstDayOfMonthTime(dec).Rfc3339Nano(), "2023-12-01T00:00:00Z");
  EXPECT_EQ(LastDayOfMonthString(ZonedTime::DateUtc(2024, 2, 10)), "2024-02-29");
  EXPECT_EQ(LastDayOfMonthTimeActual(ZonedTime::DateUtc(2024, 2, 10)).Rfc3339Nano(), "2024-02-29T23:59:59Z");
  EXPECT_EQ(LastDayOfMonthTimeActual(ZonedTime::DateUtc(2999, 12, 1)).Rfc3339Nano(), "2999-12-31T23:59:59Z");
  EXPECT_EQ(LastDayOfMonthTime(ZonedTime::DateUtc(2024, 2, 10)).Rfc3339Nano(), "2024-02-29T00:00:00Z");
  EXPECT_EQ(LastDayOfMonthTime(ZonedTime::DateUtc(2999, 2, 10)).Rfc3339Nano(), "2999-02-10T00:00:00Z");
  EXPECT_EQ(NextDayLayoutDayString(ZonedTime::DateUtc(2024, 2, 29)), "2024-03-01");
  EXPECT_EQ(OneMonthBeforeTime(ZonedTime::Date(2024, 3, 31, 10, 0, 0, 0, {})).Rfc3339Nano(),
            "2024-02-29T10:00:00Z");
  EXPECT_EQ(OneMonthBeforeCertainDayTime(ZonedTime::DateUtc(2024, 3, 31), 15).DayText(), "2024-02-15");
}

TEST(CalendarWalks, DaysInMonth) {
  EXPECT_EQ(DaysInMonth("2024-02").value(), 29);
  EXPECT_EQ(DaysInMonth("2023-01-17").value(), 31);
  EXPECT_EQ(DaysInMonth("2999-05").value(), 1);
  ZonedTime utc_today = ZonedTime::Now().Utc();
  EXPECT_EQ(DaysInMonth(utc_today.MonthText()).value(), utc_today.Day());
  EXPECT_FALSE(DaysInMonth("bad"));
}

TEST(CalendarWalks, CorrespondingDaysOfEarlierMonths) {
  using V = std::vector<std::string>;
  struct Case {
    const char* date;
    int months;
    V want;
  } cases[] = {
      {"2024-05-15", 2, {"2024-04-15", "2024-03-15"}},
      {"2024-03-27", 1, {"2024-02-27"}},
      {"2025-02-28", 1, {"2025-01-28", "2025-01-29", "2025-01-30", "2025-01-31"}},
      {"2024-03-28", 1, {"2024-02-28"}},
      {"2024-02-28", 1, {"2024-01-28"}},  // 28 February of a leap year is no month end
      {"2024-03-29", 1, {"2024-02-29"}},
      {"2023-03-29", 1, {}},
      {"2024-02-29", 2, {"2024-01-29", "2024-01-30", "2024-01-31", "2023-12-29", "2023-12-30", "2023-12-31"}},
      {"2024-03-30", 1, {}},
      {"2024-05-30", 1, {"2024-04-30"}},
      {"2024-04-30", 2, {"2024-03-30", "2024-03-31"}},
      {"2024-03-31", 3, {"2024-01-31", "2023-12-31"}},
      {"x", 3, {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ListDateForNaturalMonthSet(c.date, c.months), c.want) << c.date;
  }
  // 29 February against an earlier February gives that month's last day.
  auto year = ListDateForNaturalMonthSet("2028-02-29", 12);
  ASSERT_FALSE(year.empty());
  EXPECT_EQ(year.back(), "2027-02-28");
  EXPECT_EQ(year.front(), "2028-01-29");
}

TEST(ZonedTime, CivilRoundTripAndLargeYears) {
  for (int64_t days : {int64_t{-719162}, int64_t{0}, int64_t{19787}, int64_t{1} << 40}) {
    int64_t y = 0;
    int m = 0;
    int d = 0;
    CivilFromDays(days, y, m, d);
    EXPECT_EQ(DaysFromCivil(y, m, d), days);
  }
  EXPECT_EQ(ZonedTime::Unix(0).Utc().Rfc3339Nano(), "1970-01-01T00:00:00Z");
  EXPECT_TRUE(ZonedTime().IsZero());
  EXPECT_EQ(ZonedTime::Date(2024, 13, 1, 0, 0, 0, 0, {}).DayText(), "2025-01-01");
}

}  // namespace
}  // namespace nurv::common
