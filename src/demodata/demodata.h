// Synthetic monitoring values for demonstration accounts: a pure function of
// a resource key and an hour, so the same resource and hour give the same
// values in every process. Each resource has its own level and phase; CPU
// and network follow a daily cycle, disk and part of CPU a weekly one.
//
// Thread safety: stateless.
#pragma once

#include <cstdint>
#include <string_view>

namespace nurv::demodata {

struct Values {
  double CPU = 0, Memory = 0, Disk = 0, IOPS = 0;  // per cent
  double NetworkOutKbps = 0;
};

struct Summary {
  double Avg = 0, P50 = 0, P90 = 0, P95 = 0, Min = 0, Max = 0;
};

// The values at the hour of `unix_seconds`.
Values Sample(std::string_view resource_key, int64_t unix_seconds);
// "mem"/"memory", "disk", "iops", "net"/"network"/"networkout", else CPU.
double MetricValue(const Values& v, std::string_view metric);
// The week of hourly samples ending at the time.
Summary Summarize(std::string_view resource_key, int64_t unix_seconds, std::string_view metric);

}  // namespace nurv::demodata
