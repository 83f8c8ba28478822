#include "http/worker_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <latch>
#include <thread>

namespace nurv::http {
namespace {

TEST(WorkerPool, RunsEveryTaskFromManyPosters) {
  std::atomic<int> ran{0};
  {
    WorkerPool pool(8);
    std::vector<std::thread> posters;
    for (int p = 0; p < 4; ++p) {
      posters.emplace_back([&] {
        for (int i = 0; i < 5000; ++i) {
          pool.Post([&] { ran.fetch_add(1); });
          // Now and then a pause long enough for the workers to fall asleep.
          if (i % 1000 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
      });
    }
    for (auto& t : posters) t.join();
    pool.Join();
  }
  EXPECT_EQ(ran.load(), 20000);
}

// Tasks that wait for each other finish only when each gets a worker of its
// own: a slow handler must not hold up the requests queued behind it.
TEST(WorkerPool, TasksQueuedTogetherRunSideBySide) {
  constexpr int kTasks = 6;
  WorkerPool pool(kTasks);
  std::this_thread::sleep_for(std::chrono::milliseconds(5));  // every worker asleep
  std::latch all_running(kTasks);
  std::promise<void> done;
  std::atomic<int> left{kTasks};
  for (int i = 0; i < kTasks; ++i) {
    pool.Post([&] {
      all_running.arrive_and_wait();
      if (left.fetch_sub(1) == 1) done.set_value();
    });
  }
  EXPECT_EQ(done.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
}

TEST(WorkerPool, JoinRunsWhatIsQueuedAndLaterTasksAreDropped) {
  std::atomic<int> ran{0};
  WorkerPool pool(1);
  pool.Post([&] { std::this_thread::sleep_for(std::chrono::milliseconds(20)); ran.fetch_add(1); });
  for (int i = 0; i < 10; ++i) pool.Post([&] { ran.fetch_add(1); });
  pool.Join();
  EXPECT_EQ(ran.load(), 11);
  pool.Post([&] { ran.fetch_add(1); });
  pool.Join();
  EXPECT_EQ(ran.load(), 11);
}

}  // namespace
}  // namespace nurv::http
