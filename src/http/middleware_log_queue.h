// LogQueue: writes the request log off the requests' path. Push hands a job
// (format and write one request's lines) to one writer thread and returns at
// once; while `capacity` jobs are waiting a new one is dropped and counted
// instead, so a request never waits for a slow log. The writer comes round
// every `linger` on its own and is woken early only when the queue is half
// full, so lines reach the log at most about `linger` late.
//
//   auto queue = std::make_shared<http::LogQueue>(8192, [&] { dropped.Inc(); });
//   router->Use(http::Logging({.logger = l, .events = e, .queue = queue}));
//
// Thread safety: Push, Dropped and Flush may be called from any thread. The
// destructor writes what is queued, then stops the writer.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace nurv::http {

class LogQueue {
 public:
  explicit LogQueue(size_t capacity = 8192, std::function<void()> on_drop = nullptr,
                    std::chrono::milliseconds linger = std::chrono::milliseconds(20));
  ~LogQueue();
  LogQueue(const LogQueue&) = delete;
  LogQueue& operator=(const LogQueue&) = delete;

  // False when the job was dropped.
  bool Push(std::function<void()> job);
  uint64_t Dropped() const;
  // Waits until every job pushed so far has been run.
  void Flush();

 private:
  void Run();

  const size_t capacity_;
  const std::chrono::milliseconds linger_;
  std::function<void()> on_drop_;
  mutable std::mutex mu_;
  std::condition_variable wake_;   // the writer: work or stop
  std::condition_variable idle_;   // Flush: the queue ran empty
  std::deque<std::function<void()>> jobs_;  // guarded by mu_
  bool running_job_ = false;                // guarded by mu_
  bool stop_ = false;                       // guarded by mu_
  int flushing_ = 0;                        // guarded by mu_: Flush calls waiting
  uint64_t dropped_ = 0;                    // guarded by mu_
  std::thread writer_;
};

}  // namespace nurv::http
