#include "offer/schedule.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>

#include "offer/offer_test_util.h"

namespace nurv::offer {
namespace {

WallTime Secs(int64_t s) { return WallTime(std::chrono::seconds(s)); }

TEST(Schedule, NextLocalMidnightFollowsTheTimeZone) {
  struct Case {
    const char* tz;
    int64_t at;
    int64_t want;
  };
  for (const auto& c : {Case{"UTC", 1714604400, 1714608000},           // 2024-05-01 23:00 -> 05-02 00:00
                        Case{"UTC", 1714608000, 1714694400},           // exactly midnight -> the next one
                        Case{"Asia/Shanghai", 1714604400, 1714665600},  // 05-02 07:00 CST -> 05-03 00:00 CST
                        Case{"America/New_York", 1710046800, 1710129600}}) {  // 03-10 00:00 EST -> 03-11 00:00 EDT (23 h)
    ::setenv("TZ", c.tz, 1);
    ::tzset();
    EXPECT_EQ(NextLocalMidnight(Secs(c.at)), Secs(c.want)) << c.tz << " " << c.at;
  }
  ::setenv("TZ", "UTC", 1);
  ::tzset();
}

TEST(Schedule, RunsAtEachRuleTimeOnTheInjectedClockAndStops) {
  auto clock = std::make_shared<testing::FakeClock>(Secs(1000));
  std::mutex mu;
  std::condition_variable cv;
  int runs = 0;
  PeriodicTask task(
      clock, [](WallTime t) { return t + std::chrono::seconds(1800); },
      [&] {
        std::lock_guard lock(mu);
        ++runs;
        cv.notify_all();
      });
  task.Start();
  auto wait_runs = [&](int n) {
    std::unique_lock lock(mu);
    return cv.wait_for(lock, std::chrono::seconds(20), [&] { return runs >= n; });
  };
  clock->Advance(std::chrono::seconds(1799));
  clock->Advance(std::chrono::seconds(1));
  ASSERT_TRUE(wait_runs(1));
  clock->Advance(std::chrono::seconds(1800));
  ASSERT_TRUE(wait_runs(2));
  clock->Advance(std::chrono::seconds(10 * 1800));  // a jump runs once, not ten times
  ASSERT_TRUE(wait_runs(3));
  task.Stop();
  {
    std::lock_guard lock(mu);
    EXPECT_EQ(runs, 3);
  }
  task.Stop();  // again: nothing
}

}  // namespace
}  // namespace nurv::offer
