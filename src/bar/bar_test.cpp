#include "bar/bar.h"

#include <gtest/gtest.h>

namespace nurv::bar {
namespace {

TEST(ToProgressBar, Cases) {
  EXPECT_EQ(ToProgressBar(3, 10), "3/10 [▉▉▉░░░░░░░]  30%");
  EXPECT_EQ(ToProgressBar(15, 10), "10/10 [▉▉▉▉▉▉▉▉▉▉]  100%");
  EXPECT_EQ(ToProgressBar(1, 3), "1/3 [▉▉▉░░░░░░░]  33%");
  EXPECT_EQ(ToProgressBar(2, 3), "2/3 [▉▉▉▉▉▉░░░░]  67%");
  EXPECT_EQ(ToProgressBar(0, 0), "0/0 [░░░░░░░░░░]  0%");
  EXPECT_EQ(ToProgressBar(5, 0), "5/0 [░░░░░░░░░░]  0%");
  EXPECT_EQ(ToProgressBar(-1, 4), "-1/4 [░░░░░░░░░░]  0%");
}

}  // namespace
}  // namespace nurv::bar
