// A worker whose Work the test supplies.
#pragma once

#include <chrono>
#include <functional>

#include "jobs/queue/queue.h"

namespace nurv::jobs::queue::testing {

struct FnWorker : Worker {
  using Fn = std::function<Status(const platform::Ctx&, const JobRow&)>;
  Fn fn;
  std::chrono::milliseconds timeout{0};
  explicit FnWorker(Fn f) : fn(std::move(f)) {}
  Status Work(const platform::Ctx& ctx, const JobRow& job) override { return fn(ctx, job); }
  std::chrono::milliseconds Timeout(const JobRow&) override { return timeout; }
};

}  // namespace nurv::jobs::queue::testing
