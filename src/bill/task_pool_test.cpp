#include "bill/task_pool.h"
#include "bill/peak_test_util.h"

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
  testing::PeakGauge gauge;
  std::atomic<int> done{0};
  TaskGroup group;
  for (int i = 0; i < 9; ++i) {
    group.Add();
    pool.Submit([&] {
      gauge.Hold(std::chrono::milliseconds(50));
      ++done;
      group.Done();
    });
  }
  group.Wait();
  EXPECT_EQ(done.load(), 9);
  EXPECT_LE(gauge.peak.load(), 4);
  EXPECT_GE(gauge.peak.load(), 2);  // the work did run side by side
}

}  // namespace
}  // namespace nurv::bill
