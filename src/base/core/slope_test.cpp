#include "base/core/slope.h"

#include <vector>

#include <gtest/gtest.h>

namespace nurv::base {
namespace {

TEST(CalcSlope, SmoothedMeanStep) {
  std::vector<double> p = {1, 2, 4};
  EXPECT_EQ(CalcSlope(p, 0), 1.5);
  // alpha 0.5: s = 1, 1.5, 2.75 → steps 0.5 and 1.25.
  EXPECT_EQ(CalcSlope(p, 0.5), 0.875);
  std::vector<double> one = {7};
  EXPECT_EQ(CalcSlope(one, 0.3), 0);
  EXPECT_EQ(CalcSlope({}, 0.3), 0);
}

}  // namespace
}  // namespace nurv::base
