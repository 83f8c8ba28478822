#include "platform/ctx/ctx.h"

#include <gtest/gtest.h>

#include <thread>

namespace nurv::platform {
namespace {

using namespace std::chrono_literals;

TEST(Ctx, CancelReachesChildrenNotParents) {
  Ctx root = Ctx::Background();
  Ctx child = root.WithCancel();
  Ctx grandchild = child.WithTimeout(1h);
  EXPECT_FALSE(grandchild.Done());
  child.Cancel(Error::Plain("stop"));
  EXPECT_TRUE(grandchild.Done());
  EXPECT_FALSE(root.Done());
  ASSERT_TRUE(grandchild.Err());
  EXPECT_TRUE(IsCanceled(*grandchild.Err()));
  EXPECT_EQ(grandchild.Cause()->Text(), "stop");
  // A child of an ended Ctx is born ended.
  EXPECT_TRUE(child.WithCancel().Done());
}

TEST(Ctx, DeadlineEndsAndSleepWakes) {
  Ctx c = Ctx::Background().WithTimeout(20ms);
  EXPECT_TRUE(c.Sleep(10s));
  ASSERT_TRUE(c.Err());
  EXPECT_TRUE(IsDeadlineExceeded(*c.Err()));
  EXPECT_FALSE(IsCanceled(*c.Err()));

  Ctx d = Ctx::Background().WithCancel();
  std::thread t([&] { d.Cancel(); });
  d.Wait();
  t.join();
  EXPECT_TRUE(d.Done());
  EXPECT_FALSE(Ctx::Background().Sleep(1ms));
}

}  // namespace
}  // namespace nurv::platform
