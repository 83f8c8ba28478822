#include "http/middleware_log_queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <stdexcept>
#include <string>
#include <vector>

namespace nurv::http {
namespace {

TEST(LogQueue, WritesInOrderAndFlushes) {
  std::vector<int> seen;  // only the writer touches it until Flush returns
  {
    LogQueue q(100);
    for (int i = 0; i < 50; ++i) EXPECT_TRUE(q.Push([&seen, i] { seen.push_back(i); }));
    q.Flush();
    ASSERT_EQ(seen.size(), 50u);
    for (int i = 0; i < 50; ++i) EXPECT_EQ(seen[i], i);
    for (int i = 50; i < 60; ++i) EXPECT_TRUE(q.Push([&seen, i] { seen.push_back(i); }));
  }  // the destructor writes what is still queued
  EXPECT_EQ(seen.size(), 60u);
}

// A writer that falls behind costs lines, never a wait: Push returns at once
// and every dropped line is counted.
TEST(LogQueue, DropsAndCountsWhenFull) {
  std::promise<void> entered;
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::atomic<int> drops{0};
  std::atomic<int> written{0};
  LogQueue q(3, [&] { ++drops; });
  ASSERT_TRUE(q.Push([&] {
    entered.set_value();
    released.wait();
    ++written;
  }));
  entered.get_future().wait();  // the writer is stuck on the first line
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(q.Push([&] { ++written; }));
  for (int i = 0; i < 5; ++i) EXPECT_FALSE(q.Push([&] { ++written; }));
  EXPECT_EQ(q.Dropped(), 5u);
  EXPECT_EQ(drops.load(), 5);
  release.set_value();
  q.Flush();
  EXPECT_EQ(written.load(), 4);
  // Room again once the writer caught up; a throwing line loses only itself.
  EXPECT_TRUE(q.Push([] { throw std::runtime_error("disk full"); }));
  EXPECT_TRUE(q.Push([&] { ++written; }));
  q.Flush();
  EXPECT_EQ(written.load(), 5);
  EXPECT_EQ(q.Dropped(), 5u);
}

}  // namespace
}  // namespace nurv::http
