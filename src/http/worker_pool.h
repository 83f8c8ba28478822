// The threads that run request handlers, apart from the I/O threads so that a
// slow handler (a long query) never holds up reading and writing of other
// connections.
//
// A worker that runs out of tasks keeps looking for a short while before it
// sleeps, and a task is handed to a sleeping worker only when nobody is
// looking. Under a steady stream of requests the tasks thus pass from the I/O
// threads to the workers without waking threads, which is most of the cost of
// a small request; an idle pool sleeps and costs nothing.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace nurv::http {

class WorkerPool {
 public:
  // With max_queued > 0, TryPost refuses tasks once that many wait.
  explicit WorkerPool(size_t threads, size_t max_queued = 0);
  ~WorkerPool();  // Join()
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // Queues a task. After Join() a task is dropped unrun.
  void Post(std::function<void()> task);
  // Queues a task unless the queue is full (or the pool joined); false then,
  // and the task is not run.
  bool TryPost(std::function<void()> task);
  // Runs what is queued, then ends the threads; safe to call more than once.
  void Join();

 private:
  void Run();
  bool Queue(std::function<void()> task, bool bounded);
  bool TryTake(std::function<void()>& task);

  std::mutex mu_;
  std::condition_variable cv_;
  std::deque<std::function<void()>> queue_;
  std::atomic<size_t> queued_{0};    // queue_.size(), read without the lock
  std::atomic<int> searching_{0};    // workers looking for a task before they sleep
  size_t sleeping_ = 0;              // under mu_
  bool stopping_ = false;            // under mu_
  std::vector<std::thread> threads_;
  const size_t max_queued_;
};

}  // namespace nurv::http
