#include "common/token_bucket.h"

#include <chrono>
#include <stop_token>
#include <thread>

#include <gtest/gtest.h>

namespace nurv::common {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

struct FakeClock {
  TokenBucket::Clock::time_point now{};
  auto fn() {
    return [this] { return now; };
  }
};

TEST(TokenBucket, BurstThenOnePerSecondInArrivalOrder) {
  FakeClock clock;
  TokenBucket bucket(1, 3, clock.fn());
  EXPECT_EQ(bucket.Reserve(), seconds(0));
  EXPECT_EQ(bucket.Reserve(), seconds(0));
  EXPECT_EQ(bucket.Reserve(), seconds(0));
  EXPECT_EQ(bucket.Reserve(), seconds(1));
  EXPECT_EQ(bucket.Reserve(), seconds(2));
}

TEST(TokenBucket, RefillsUpToTheBurst) {
  FakeClock clock;
  TokenBucket bucket(1, 3, clock.fn());
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(bucket.TryTake());
  EXPECT_FALSE(bucket.TryTake());
  clock.now += milliseconds(1500);
  EXPECT_TRUE(bucket.TryTake());
  EXPECT_FALSE(bucket.TryTake());
  clock.now += seconds(100);  // a long pause fills it only to the burst
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(bucket.TryTake());
  EXPECT_FALSE(bucket.TryTake());
}

TEST(TokenBucket, StoppedWaitGivesItsTokenBack) {
  FakeClock clock;
  TokenBucket bucket(0.001, 1, clock.fn());
  EXPECT_TRUE(bucket.TryTake());
  std::stop_source stop;
  std::thread waiter([&] { EXPECT_FALSE(bucket.Wait(stop.get_token())); });
  stop.request_stop();
  waiter.join();
  // The token the stopped waiter reserved is back: the next caller waits for
  // one token's refill, not two.
  EXPECT_EQ(bucket.Reserve(), seconds(1000));
}

TEST(TokenBucket, WaitReturnsAtOnceWithTokens) {
  TokenBucket bucket(1, 2);
  bucket.Wait();
  std::stop_source stop;
  EXPECT_TRUE(bucket.Wait(stop.get_token()));
}

}  // namespace
}  // namespace nurv::common
