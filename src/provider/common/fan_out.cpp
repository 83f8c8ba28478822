#include "provider/common/fan_out.h"

#include <algorithm>
#include <atomic>
#include <thread>

namespace nurv::provider::common {

std::vector<RegionOutcome> FanOutRegions(const std::vector<std::string>& regions, int workers,
                                         const std::function<Status(const std::string& region)>& call) {
  std::vector<RegionOutcome> out(regions.size());
  std::atomic<size_t> next{0};
  auto work = [&] {
    for (size_t i = next++; i < regions.size(); i = next++) {
      out[i].region = regions[i];
      out[i].status = call(regions[i]);
    }
  };
  size_t n = std::min<size_t>(regions.size(), static_cast<size_t>(std::max(workers, 1)));
  {
    std::vector<std::jthread> threads;
    for (size_t t = 1; t < n; ++t) threads.emplace_back(work);
    work();
  }
  return out;
}

}  // namespace nurv::provider::common
