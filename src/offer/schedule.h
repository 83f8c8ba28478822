// The refresh schedule of the reference data: a task that runs an action at
// the times a rule gives (every local midnight, or every period from start)
// on its own thread, on a clock that tests replace.
//
// Thread safety: Start and Stop belong to one owner; the action runs on the
// task's thread, one run at a time.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace nurv::offer {

using WallTime = std::chrono::system_clock::time_point;

// What the schedule reads the time from and waits on.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual WallTime Now() const = 0;
  // Waits on `cv` until `deadline` is reached on this clock or `done`
  // becomes true; returns at once when either already holds.
  virtual void WaitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, WallTime deadline,
                         const std::function<bool()>& done) const = 0;
};

// The system clock.
std::shared_ptr<const Clock> SystemClock();

// The first local midnight (00:00 in the process's time zone) after `t`.
WallTime NextLocalMidnight(WallTime t);

class PeriodicTask {
 public:
  // `next` gives the first run time after a given time.
  PeriodicTask(std::shared_ptr<const Clock> clock, std::function<WallTime(WallTime)> next,
               std::function<void()> action);
  ~PeriodicTask();  // stops
  PeriodicTask(const PeriodicTask&) = delete;
  PeriodicTask& operator=(const PeriodicTask&) = delete;

  void Start();
  // Wakes the task and waits for it to end; a run in progress finishes first.
  void Stop();

 private:
  void Loop(WallTime first);

  std::shared_ptr<const Clock> clock_;
  std::function<WallTime(WallTime)> next_;
  std::function<void()> action_;
  std::mutex mu_;
  std::condition_variable cv_;
  bool stop_ = false;  // guarded by mu_
  std::thread thread_;
};

}  // namespace nurv::offer
