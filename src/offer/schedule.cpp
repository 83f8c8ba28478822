#include "offer/schedule.h"

#include <ctime>

namespace nurv::offer {
namespace {

class RealClock : public Clock {
 public:
  WallTime Now() const override { return std::chrono::system_clock::now(); }
  void WaitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, WallTime deadline,
                 const std::function<bool()>& done) const override {
    cv.wait_until(lock, deadline, done);
  }
};

}  // namespace

std::shared_ptr<const Clock> SystemClock() {
  static const auto clock = std::make_shared<RealClock>();
  return clock;
}

WallTime NextLocalMidnight(WallTime t) {
  std::time_t secs = std::chrono::system_clock::to_time_t(t);
  std::tm tm{};
  ::localtime_r(&secs, &tm);
  tm.tm_hour = 0;
  tm.tm_min = 0;
  tm.tm_sec = 0;
  tm.tm_mday += 1;
  tm.tm_isdst = -1;
  std::time_t next = std::mktime(&tm);
  return std::chrono::system_clock::from_time_t(next);
}

PeriodicTask::PeriodicTask(std::shared_ptr<const Clock> clock, std::function<WallTime(WallTime)> next,
                           std::function<void()> action)
    : clock_(std::move(clock)), next_(std::move(next)), action_(std::move(action)) {}

PeriodicTask::~PeriodicTask() { Stop(); }

void PeriodicTask::Start() {
  if (thread_.joinable()) return;
  {
    std::lock_guard lock(mu_);
    stop_ = false;
  }
  // The first run is reckoned from the call, not from whenever the thread
  // gets going.
  WallTime first = next_(clock_->Now());
  thread_ = std::thread([this, first] { Loop(first); });
}

void PeriodicTask::Stop() {
  {
    std::lock_guard lock(mu_);
    stop_ = true;
  }
  cv_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void PeriodicTask::Loop(WallTime at) {
  std::unique_lock lock(mu_);
  while (!stop_) {
    clock_->WaitUntil(lock, cv_, at, [this] { return stop_; });
    if (stop_) break;
    if (clock_->Now() < at) continue;
    WallTime started = clock_->Now();
    lock.unlock();
    action_();
    lock.lock();
    // Times missed before this run began (the clock jumped) are dropped; one
    // that passed while it ran still comes, once, right after it.
    at = next_(at);
    if (at <= started) at = next_(started);
  }
}

}  // namespace nurv::offer
