// UsageUtil: one utilisation figure of a resource metric (CPU, memory, disk,
// traffic), as the inventory and the metric queries report it. `Available`
// is false when the source had no data.
#pragma once

#include <string>
#include <vector>

#include "common/record.h"

namespace nurv::base {

struct UsageUtil {
  bool Available = false;
  std::string Provider;
  std::vector<std::string> Attrs;
  double Avg = 0;
  double P50 = 0;
  double P90 = 0;
  double P95 = 0;
  double Max = 0;
  double Min = 0;
  double Sum = 0;
  static void Describe(common::RecordBuilder<UsageUtil>& b);
};

}  // namespace nurv::base
