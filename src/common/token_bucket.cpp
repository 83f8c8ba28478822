#include "common/token_bucket.h"

#include <algorithm>
#include <condition_variable>
#include <thread>

namespace nurv::common {

TokenBucket::TokenBucket(double rate, int burst) : TokenBucket(rate, burst, [] { return Clock::now(); }) {}

TokenBucket::TokenBucket(double rate, int burst, std::function<Clock::time_point()> now)
    : rate_(rate > 0 ? rate : 1), burst_(burst >= 1 ? burst : 1), now_(std::move(now)), tokens_(burst_),
      last_(now_()) {}

void TokenBucket::Refill(Clock::time_point now) {
  if (now <= last_) return;
  double elapsed = std::chrono::duration<double>(now - last_).count();
  tokens_ = std::min(burst_, tokens_ + elapsed * rate_);
  last_ = now;
}

TokenBucket::Duration TokenBucket::Reserve() {
  std::lock_guard lock(mu_);
  Refill(now_());
  tokens_ -= 1;
  if (tokens_ >= 0) return Duration::zero();
  return std::chrono::duration_cast<Duration>(std::chrono::duration<double>(-tokens_ / rate_));
}

bool TokenBucket::TryTake() {
  std::lock_guard lock(mu_);
  Refill(now_());
  if (tokens_ < 1) return false;
  tokens_ -= 1;
  return true;
}

void TokenBucket::GiveBack() {
  std::lock_guard lock(mu_);
  tokens_ = std::min(burst_, tokens_ + 1);
}

void TokenBucket::Wait() {
  Duration d = Reserve();
  if (d > Duration::zero()) std::this_thread::sleep_for(d);
}

bool TokenBucket::Wait(std::stop_token stop) {
  Duration d = Reserve();
  if (d <= Duration::zero()) return true;
  std::mutex m;
  std::condition_variable_any cv;
  std::unique_lock lock(m);
  bool stopped = cv.wait_for(lock, stop, d, [] { return false; }) || stop.stop_requested();
  if (stopped) {
    GiveBack();
    return false;
  }
  return true;
}

}  // namespace nurv::common
