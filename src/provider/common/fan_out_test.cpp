#include "provider/common/fan_out.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace nurv::provider::common {
namespace {

TEST(FanOutRegions, BoundedConcurrencyAndOutcomesInOrder) {
  std::vector<std::string> regions;
  for (int i = 0; i < 12; ++i) regions.push_back("r" + std::to_string(i));
  std::atomic<int> running{0}, peak{0};
  auto out = FanOutRegions(regions, 4, [&](const std::string& r) -> Status {
    int now = ++running;
    int p = peak.load();
    while (now > p && !peak.compare_exchange_weak(p, now)) {
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    --running;
    if (r == "r3") return Fail(Error::Plain("skipped"));
    return Ok();
  });
  ASSERT_EQ(out.size(), 12u);
  EXPECT_LE(peak.load(), 4);
  for (size_t i = 0; i < out.size(); ++i) {
    EXPECT_EQ(out[i].region, regions[i]);
    EXPECT_EQ(out[i].status.has_value(), i != 3);
  }
  EXPECT_TRUE(FanOutRegions({}, 4, [](const std::string&) -> Status { return Ok(); }).empty());
}

}  // namespace
}  // namespace nurv::provider::common
