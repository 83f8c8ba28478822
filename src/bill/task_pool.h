// The bounded pool of the bill manager's fan-out work: at most `capacity`
// tasks run at once; Submit waits for a free place (no queue limit, never a
// refusal). A thread is started per task and ends with it, so an idle pool
// holds no threads: a process keeps dozens of managers, each with its pool.
//
// Thread safety: Submit and Wait from any thread. A task must not submit to
// its own pool and wait for that work (the places could all be taken).
#pragma once

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>

namespace nurv::bill {

class TaskPool {
 public:
  explicit TaskPool(size_t capacity);
  TaskPool(const TaskPool&) = delete;
  TaskPool& operator=(const TaskPool&) = delete;

  // Blocks until fewer than `capacity` tasks run, then starts the task.
  void Submit(std::function<void()> task);

  size_t Capacity() const { return capacity_; }

 private:
  struct State {
    std::mutex mu;
    std::condition_variable cv;
    size_t running = 0;
  };
  const size_t capacity_;
  // Shared with the task threads, which may outlive a pool's owner.
  std::shared_ptr<State> state_;
};

// Waits for a set of submitted tasks: Add before Submit, Done at a task's end.
class TaskGroup {
 public:
  void Add();
  void Done();
  void Wait();

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  size_t pending_ = 0;
};

}  // namespace nurv::bill
