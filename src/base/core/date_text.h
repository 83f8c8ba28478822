// Date texts of the notification reports.
//
// Pure functions, thread-safe.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "common/zoned_time.h"

namespace nurv::base {

// The day text of now and of now minus 24 hours, in that order.
std::vector<std::string> BillT2Daily(const common::ZonedTime& now);
// The month text of the month before now's month.
std::string LastMonthString(const common::ZonedTime& now);
// A text StringToTime reads, written in the process's local zone as
// "YYYY-MM-DD hh:mm:ss"; any other text unchanged.
std::string StringToTimeStd(std::string_view in);

}  // namespace nurv::base
