// TokenBucket: a rate limiter that lets bursts of up to `burst` operations
// through at once and then one every 1/rate seconds.
//
// The bucket starts full. Each operation takes one token; when none is left
// the caller waits for its turn. Waiters are served in the order they asked:
// a token is reserved at once (the count may go below zero) and the wait is
// how long the refill needs to cover it, so five callers at the same instant
// on a bucket of 3 tokens at 1 per second leave at 0, 0, 0, 1 and 2 seconds.
//
// Thread safety: all members may be called from any number of threads.
#pragma once

#include <chrono>
#include <functional>
#include <mutex>
#include <stop_token>

namespace nurv::common {

class TokenBucket {
 public:
  using Clock = std::chrono::steady_clock;
  using Duration = std::chrono::nanoseconds;

  // rate: tokens added per second (> 0); burst: the most tokens held (>= 1).
  TokenBucket(double rate, int burst);
  // With a clock of the caller's (tests).
  TokenBucket(double rate, int burst, std::function<Clock::time_point()> now);

  TokenBucket(const TokenBucket&) = delete;
  TokenBucket& operator=(const TokenBucket&) = delete;

  // Reserves one token and returns how long to wait before using it (zero
  // when a token was available).
  Duration Reserve();
  // Takes a token when one is available now; never waits.
  bool TryTake();
  // Waits for a token.
  void Wait();
  // Waits for a token unless stop is requested first; false when stopped (the
  // reserved token is then given back).
  bool Wait(std::stop_token stop);

 private:
  void Refill(Clock::time_point now);
  void GiveBack();

  const double rate_;
  const double burst_;
  std::function<Clock::time_point()> now_;
  std::mutex mu_;
  double tokens_;
  Clock::time_point last_;
};

}  // namespace nurv::common
