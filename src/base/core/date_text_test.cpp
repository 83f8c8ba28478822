#include "base/core/date_text.h"

#include <cstdlib>
#include <ctime>

#include <gtest/gtest.h>

namespace nurv::base {
namespace {

using common::TimeZone;
using common::ZonedTime;

TEST(DateText, ReportDays) {
  ZonedTime now = ZonedTime::Date(2024, 3, 1, 9, 0, 0, 0, TimeZone::Utc());
  EXPECT_EQ(BillT2Daily(now), (std::vector<std::string>{"2024-03-01", "2024-02-29"}));
  EXPECT_EQ(LastMonthString(now), "2024-02");
  EXPECT_EQ(LastMonthString(ZonedTime::DateUtc(2024, 1, 31)), "2023-12");
}

TEST(DateText, StringToTimeStdWritesLocalTime) {
  const char* old = std::getenv("TZ");
  std::string saved = old ? old : "";
  setenv("TZ", "Asia/Shanghai", 1);
  tzset();
  EXPECT_EQ(StringToTimeStd("2024-03-05"), "2024-03-05 08:00:00");
  EXPECT_EQ(StringToTimeStd("2024-03-05T10:00:00-05:00"), "2024-03-05 23:00:00");
  EXPECT_EQ(StringToTimeStd("not a date"), "not a date");
  if (old) {
    setenv("TZ", saved.c_str(), 1);
  } else {
    unsetenv("TZ");
  }
  tzset();
}

}  // namespace
}  // namespace nurv::base
