#include "base/core/mount_point.h"

#include <gtest/gtest.h>

namespace nurv::base {
namespace {

TEST(MountPoint, ExtractMountPointId) {
  EXPECT_EQ(ExtractMountPointId("mount-a-b-c-unit1"), "mount-a-b-c");
  EXPECT_EQ(ExtractMountPointId("x-a-b-c"), "mount-a-b-c");
  EXPECT_EQ(ExtractMountPointId("a-b-c"), "");
  EXPECT_EQ(ExtractMountPointId(""), "");
}

TEST(MountPoint, ExtractUnitId) {
  EXPECT_EQ(ExtractUnitId("mount-a-b-c", "mount-a-b-c-unit1"), "unit1");
  EXPECT_EQ(ExtractUnitId("mount-a-b-c", "domain42"), "");
  EXPECT_EQ(ExtractUnitId("mount-a-b-c", "mount-x-y-z-u@root"), "mount-x-y-z-u@root");
  EXPECT_EQ(ExtractUnitId("mount-a-b-c", "mount-a-b-c-domain7@root"), "domain7@root");
  EXPECT_EQ(ExtractUnitId("mount-a-b-c", "unit9"), "unit9");
}

}  // namespace
}  // namespace nurv::base
