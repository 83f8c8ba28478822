#include "http/middleware_log_queue.h"

#include <utility>

namespace nurv::http {

LogQueue::LogQueue(size_t capacity, std::function<void()> on_drop, std::chrono::milliseconds linger)
    : capacity_(capacity > 0 ? capacity : 1), linger_(linger), on_drop_(std::move(on_drop)) {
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
      jobs_.push_back(std::move(job));
      taken = true;
      // The writer comes round by itself; it is woken only when the queue
      // fills up, so a request pays no wake-up of another thread.
      wake = jobs_.size() == (capacity_ + 1) / 2;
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
  ++flushing_;
  wake_.notify_one();
  idle_.wait(lock, [this] { return jobs_.empty() && !running_job_; });
  --flushing_;
}

void LogQueue::Run() {
  std::unique_lock lock(mu_);
  for (;;) {
    wake_.wait_for(lock, linger_, [this] {
      return stop_ || jobs_.size() >= (capacity_ + 1) / 2 || (flushing_ > 0 && !jobs_.empty());
    });
    if (jobs_.empty()) {
      idle_.notify_all();
      if (stop_) return;  // everything is written
      continue;
    }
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
