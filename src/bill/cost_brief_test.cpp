#include "bill/cost_brief.h"

#include <gtest/gtest.h>

namespace nurv::bill {
namespace {

TEST(CostBrief, ItemFigures) {
  const auto item = briefItem("a", "A", "OpenAI", 1234.567, 1000, 1234.567);
  EXPECT_DOUBLE_EQ(item.Amount, 1234.57);
  EXPECT_DOUBLE_EQ(item.Delta, 234.57);
  EXPECT_DOUBLE_EQ(item.SharePct, 100);
  EXPECT_DOUBLE_EQ(briefItem("b", "B", "", 400.004, 0, 1234.567).SharePct, 32.4);
  EXPECT_DOUBLE_EQ(briefItem("c", "C", "", 5, 1, 0).SharePct, 0);
  EXPECT_DOUBLE_EQ(briefRound(-0.125), -0.13);
}

// Equal rounded amounts go by key; a sixth service is left out.
TEST(CostBrief, TopServices) {
  std::vector<BriefService> services = {
      {"s6", "", 1, 0}, {"s2", "Two", 50.001, 0}, {"s1", "One", 50.004, 0},
      {"s3", "", 40, 0}, {"s4", "", 30, 0},     {"s5", "", 20, 0},
  };
  const auto top = finishBriefServices(services, 191);
  ASSERT_EQ(top.size(), 5u);
  EXPECT_EQ(top[0].Id, "s1");
  EXPECT_EQ(top[1].Id, "s2");
  EXPECT_EQ(top[4].Id, "s5");
  EXPECT_TRUE(top[0].Provider.empty());
}

}  // namespace
}  // namespace nurv::bill
