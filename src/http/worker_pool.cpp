#include "http/worker_pool.h"

#include <atomic>
#include <chrono>

namespace nurv::http {

namespace {

// How long a worker looks for a task before it sleeps, and how many look at
// once: enough to catch the next request of a busy server, too few and too
// short to cost anything worth counting when it is quiet.
constexpr auto kSearch = std::chrono::microseconds(50);
constexpr int kMaxSearching = 2;

inline void CpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#else
  std::this_thread::yield();
#endif
}

}  // namespace

WorkerPool::WorkerPool(size_t threads, size_t max_queued) : max_queued_(max_queued) {
  threads_.reserve(threads == 0 ? 1 : threads);
  for (size_t i = 0; i < (threads == 0 ? 1 : threads); ++i) threads_.emplace_back([this] { Run(); });
}

WorkerPool::~WorkerPool() { Join(); }

// Unbounded: only a stopping pool refuses, and its tasks are dropped anyway.
void WorkerPool::Post(std::function<void()> task) { (void)Queue(std::move(task), false); }

bool WorkerPool::TryPost(std::function<void()> task) { return Queue(std::move(task), true); }

bool WorkerPool::Queue(std::function<void()> task, bool bounded) {
  bool wake;
  {
    std::lock_guard lock(mu_);
    if (stopping_) return false;
    if (bounded && max_queued_ > 0 && queue_.size() >= max_queued_) return false;
    queue_.push_back(std::move(task));
    queued_.fetch_add(1, std::memory_order_seq_cst);
    wake = sleeping_ > 0;
  }
  // A searching worker takes the task: it looked at `searching_` after the
  // task was queued, or takes the lock and finds the task before it sleeps.
  if (wake && searching_.load(std::memory_order_seq_cst) == 0) cv_.notify_one();
  return true;
}

bool WorkerPool::TryTake(std::function<void()>& task) {
  if (queued_.load(std::memory_order_seq_cst) == 0) return false;
  bool more;
  {
    std::lock_guard lock(mu_);
    if (queue_.empty()) return false;
    task = std::move(queue_.front());
    queue_.pop_front();
    queued_.fetch_sub(1, std::memory_order_seq_cst);
    more = !queue_.empty() && sleeping_ > 0;
  }
  // Tasks left behind this one get a worker of their own rather than wait
  // for this task, which may be slow.
  if (more) cv_.notify_one();
  return true;
}

void WorkerPool::Run() {
  std::function<void()> task;
  for (;;) {
    if (TryTake(task)) {
      task();
      task = nullptr;
      continue;
    }
    if (searching_.fetch_add(1, std::memory_order_seq_cst) < kMaxSearching) {
      auto until = std::chrono::steady_clock::now() + kSearch;
      for (unsigned n = 1; queued_.load(std::memory_order_relaxed) == 0; ++n) {
        CpuRelax();
        if (n % 64 == 0 && std::chrono::steady_clock::now() >= until) break;
      }
    }
    searching_.fetch_sub(1, std::memory_order_seq_cst);
    if (TryTake(task)) {
      task();
      task = nullptr;
      continue;
    }
    std::unique_lock lock(mu_);
    if (queue_.empty() && stopping_) return;
    if (!queue_.empty()) continue;
    ++sleeping_;
    cv_.wait(lock, [this] { return !queue_.empty() || stopping_; });
    --sleeping_;
    if (queue_.empty() && stopping_) return;
  }
}

void WorkerPool::Join() {
  {
    std::lock_guard lock(mu_);
    if (stopping_ && threads_.empty()) return;
    stopping_ = true;
  }
  cv_.notify_all();
  for (auto& t : threads_) {
    if (t.joinable()) t.join();
  }
  threads_.clear();
}

}  // namespace nurv::http
