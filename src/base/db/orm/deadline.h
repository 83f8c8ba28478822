// StatementDeadline: the deadline and cancellation flag of the request this
// thread works for, as the database layer sees them. The request frame opens
// one around a handler; every connection taken from a Pool while it is open
// is waited for at most until the deadline, runs its statements with a
// PostgreSQL statement_timeout of the time left (so the server itself cancels
// a statement that would outlive the request), and is refused once the
// request is cancelled or past its deadline. Without one, Acquire waits at
// most the pool's acquire time-out and statements keep the session's own
// statement_timeout.
//
//   base::StatementDeadline scope(ctx.Deadline(), ctx.CancelFlag());
//   ... handler ...
//
// Work that a request hands to other threads opens a scope there with the
// same values (ReqMeta carries them).
//
// Thread safety: a scope belongs to the thread that opened it; scopes nest
// (the innermost counts) and close in reverse order.
#pragma once

#include <atomic>
#include <chrono>
#include <memory>

#include "error/error.h"

namespace nurv::base {

class StatementDeadline {
 public:
  using Clock = std::chrono::steady_clock;
  StatementDeadline(Clock::time_point deadline, std::shared_ptr<const std::atomic<bool>> cancel);
  ~StatementDeadline();
  StatementDeadline(const StatementDeadline&) = delete;
  StatementDeadline& operator=(const StatementDeadline&) = delete;

  // The innermost scope of this thread, or null.
  static const StatementDeadline* Current();

  Clock::time_point deadline() const { return deadline_; }
  bool Cancelled() const { return cancel_ && cancel_->load(std::memory_order_relaxed); }
  // Why no statement may start now (cancelled, past the deadline), if so.
  Status Check() const;

 private:
  Clock::time_point deadline_;
  std::shared_ptr<const std::atomic<bool>> cancel_;
  const StatementDeadline* prev_;
};

// The texts of the two refusals, so callers can tell them apart.
inline constexpr std::string_view kDeadlineExceeded = "sql: the request's deadline has passed";
inline constexpr std::string_view kRequestCancelled = "sql: the request was cancelled";

}  // namespace nurv::base
