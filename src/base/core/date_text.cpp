#include "base/core/date_text.h"

#include "common/time_period.h"

namespace nurv::base {

std::vector<std::string> BillT2Daily(const common::ZonedTime& now) {
  return {now.DayText(), now.AddDays24h(-1).DayText()};
}

std::string LastMonthString(const common::ZonedTime& now) { return common::OneMonthBeforeTime(now).MonthText(); }

std::string StringToTimeStd(std::string_view in) {
  auto t = common::StringToTime(in);
  if (!t) return std::string(in);
  return t->Local().DateTimeText();
}

}  // namespace nurv::base
