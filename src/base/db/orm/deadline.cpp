#include "base/db/orm/deadline.h"

#include <string>

namespace nurv::base {

namespace {
thread_local const StatementDeadline* t_deadline = nullptr;
}

StatementDeadline::StatementDeadline(Clock::time_point deadline, std::shared_ptr<const std::atomic<bool>> cancel)
    : deadline_(deadline), cancel_(std::move(cancel)), prev_(t_deadline) {
  t_deadline = this;
}

StatementDeadline::~StatementDeadline() { t_deadline = prev_; }

const StatementDeadline* StatementDeadline::Current() { return t_deadline; }

Status StatementDeadline::Check() const {
  if (Cancelled()) return Fail(Error::Plain(std::string(kRequestCancelled)));
  if (Clock::now() >= deadline_) return Fail(Error::Plain(std::string(kDeadlineExceeded)));
  return Ok();
}

}  // namespace nurv::base
