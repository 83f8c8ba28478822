#include "http/middleware_log_queue.h"

#include <utility>

namespace nurv::http {

LogQueue::LogQueue(size_t capacity, std::function<void()> on_drop)
    : capacity_(capacity > 0 ? capacity : 1), on_drop_(std::move(on_drop)) {
  writer_ = std::thread([this] { Run(); });
}

LogQueue::~LogQueue() {
  {
    std::lock_guard lock(mu_);
    stop_ = true;
  }
  wake_.notify_all();
  writer_.join();
}

bool LogQueue::Push(std::function<void()> job) {
  bool taken = false;
  bool wake = false;
  {
    std::lock_guard lock(mu_);
    if (jobs_.size() < capacity_) {
      wake = jobs_.empty();
      jobs_.push_back(std::move(job));
      taken = true;
    } else {
      ++dropped_;
    }
  }
  if (wake) wake_.notify_one();
  if (!taken && on_drop_) on_drop_();
  return taken;
}

uint64_t LogQueue::Dropped() const {
  std::lock_guard lock(mu_);
  return dropped_;
}

void LogQueue::Flush() {
  std::unique_lock lock(mu_);
  idle_.wait(lock, [this] { return jobs_.empty() && !running_job_; });
}

void LogQueue::Run() {
  std::unique_lock lock(mu_);
  for (;;) {
    wake_.wait(lock, [this] { return stop_ || !jobs_.empty(); });
    if (jobs_.empty()) return;  // stopping, and everything is written
    // Take everything waiting at once: one lock round per burst, not per line.
    std::deque<std::function<void()>> batch;
    batch.swap(jobs_);
    running_job_ = true;
    lock.unlock();
    for (auto& job : batch) {
      try {
        job();
      } catch (...) {
        // A line that cannot be written is lost; the writer goes on.
      }
    }
    batch.clear();
    lock.lock();
    running_job_ = false;
    if (jobs_.empty()) idle_.notify_all();
  }
}

}  // namespace nurv::http
