// Ctx: the cancellation and deadline of one piece of background work (a job,
// a retry loop, a sweep). A Ctx ends when it is cancelled, when its deadline
// passes, or when the Ctx it was derived from ends; it then reports why with
// Err(): the plain errors "context canceled" or "context deadline exceeded".
//
//   Ctx job = Ctx::Background().WithDeadline(now + 30min);
//   … if (job.Done()) return Fail(*job.Err());
//   if (job.Sleep(1s)) …   // true when the wait was cut short by the end
//
// Copies share their state; cancelling any copy ends all of them and every
// Ctx derived from them. Cancel may record a cause, read back by Cause().
//
// Thread safety: all operations may be called from any thread.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string_view>

#include "error/error.h"

namespace nurv::platform {

class Ctx {
 public:
  using Clock = std::chrono::steady_clock;

  // Never ends unless cancelled.
  static Ctx Background();

  // A child that ends with this one, or earlier when cancelled or past `at`.
  Ctx WithCancel() const;
  Ctx WithDeadline(Clock::time_point at) const;
  Ctx WithTimeout(Clock::duration d) const { return WithDeadline(Clock::now() + d); }

  // Ends this Ctx and its children; the first cause given is kept.
  void Cancel(std::optional<Error> cause = std::nullopt) const;

  bool Done() const;
  // None while running; else "context canceled" or "context deadline exceeded".
  std::optional<Error> Err() const;
  // The cause given to the Cancel that ended this Ctx (or an ancestor).
  std::optional<Error> Cause() const;
  // The nearest deadline of this Ctx and its ancestors.
  std::optional<Clock::time_point> Deadline() const;

  // Waits d or until the end; true when the Ctx ended.
  bool Sleep(Clock::duration d) const;
  // Blocks until the end.
  void Wait() const;

  struct State;

 private:
  explicit Ctx(std::shared_ptr<State> s) : s_(std::move(s)) {}
  std::shared_ptr<State> s_;
};

// The texts of Err().
inline constexpr std::string_view kCanceledText = "context canceled";
inline constexpr std::string_view kDeadlineText = "context deadline exceeded";

// Whether err or an error it wraps is the end of a Ctx by cancel / by deadline.
bool IsCanceled(const Error& err);
bool IsDeadlineExceeded(const Error& err);

}  // namespace nurv::platform
