#include "bill/task_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace nurv::bill {
namespace {

// Tasks that hold their place for a while: never more than the capacity run
// at once, every task runs, and a submitter beyond the capacity waits.
TEST(TaskPool, NeverMoreThanCapacityAtOnce) {
  TaskPool pool(4);
  std::atomic<int> running{0}, peak{0}, done{0};
  TaskGroup group;
  for (int i = 0; i < 9; ++i) {
    group.Add();
    pool.Submit([&] {
      const int now = ++running;
      int seen = peak.load();
      while (now > seen && !peak.compare_exchange_weak(seen, now)) {
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      --running;
      ++done;
      group.Done();
    });
  }
  group.Wait();
  EXPECT_EQ(done.load(), 9);
  EXPECT_LE(peak.load(), 4);
  EXPECT_GE(peak.load(), 2);  // the work did run side by side
}

}  // namespace
}  // namespace nurv::bill
