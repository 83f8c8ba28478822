// Runs one call per region of a provider on a small number of threads at
// once (a cloud throttles a key that opens too many), and answers each
// region's outcome in the order the regions were given.
//
// Thread safety: call runs on the fan-out's threads, at most `workers` at
// once; it must guard what it shares.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "error/error.h"

namespace nurv::provider::common {

struct RegionOutcome {
  std::string region;
  Status status;
};

std::vector<RegionOutcome> FanOutRegions(const std::vector<std::string>& regions, int workers,
                                         const std::function<Status(const std::string& region)>& call);

}  // namespace nurv::provider::common
