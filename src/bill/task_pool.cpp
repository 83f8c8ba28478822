#include "bill/task_pool.h"

#include <thread>
#include <utility>

namespace nurv::bill {

TaskPool::TaskPool(size_t capacity) : capacity_(capacity == 0 ? 1 : capacity), state_(std::make_shared<State>()) {}

void TaskPool::Submit(std::function<void()> task) {
  {
    std::unique_lock lock(state_->mu);
    state_->cv.wait(lock, [&] { return state_->running < capacity_; });
    ++state_->running;
  }
  std::thread([state = state_, task = std::move(task)]() mutable {
    task();
    task = nullptr;  // release what the task holds before the place is given back
    {
      std::lock_guard lock(state->mu);
      --state->running;
    }
    state->cv.notify_one();
  }).detach();
}

void TaskGroup::Add() {
  std::lock_guard lock(mu_);
  ++pending_;
}

void TaskGroup::Done() {
  {
    std::lock_guard lock(mu_);
    --pending_;
  }
  cv_.notify_all();
}

void TaskGroup::Wait() {
  std::unique_lock lock(mu_);
  cv_.wait(lock, [&] { return pending_ == 0; });
}

}  // namespace nurv::bill
