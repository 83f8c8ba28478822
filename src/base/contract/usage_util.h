// UsageUtil: one utilisation figure of a resource metric (CPU, memory, disk,
// traffic), as the inventory and the metric queries report it. `Available`
// is false when the source had no data.
#pragma once

#include <cstdint>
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

// Collects the figures of several samples (metrics, periods) of one resource
// into one: min of the minimums, max of the maximums (not below 0), and the
// mean, sum and nearest-rank percentiles of the averages. A zero value is
// ready for use.
class UsageUtilAggregator {
 public:
  // Counts and keeps a present, available figure; ignores any other.
  void Add(const UsageUtil* u);
  void Add(const UsageUtil& u) { Add(&u); }
  UsageUtil Aggregate() const;

 private:
  int64_t count_ = 0;
  std::vector<UsageUtil> list_;
};

}  // namespace nurv::base
