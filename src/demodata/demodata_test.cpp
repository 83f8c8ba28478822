#include "demodata/demodata.h"

#include <gtest/gtest.h>

namespace nurv::demodata {
namespace {

constexpr int64_t kMay1 = 1714521600;  // 2024-05-01T00:00:00Z

TEST(DemoData, SamplesAndSummariesAreFixed) {
  auto v = Sample("i-demo01", kMay1);
  EXPECT_DOUBLE_EQ(v.CPU, 36.527717112024845);
  EXPECT_DOUBLE_EQ(v.Memory, 37.300342930561584);
  EXPECT_DOUBLE_EQ(v.Disk, 49.85148860688056);
  EXPECT_DOUBLE_EQ(v.IOPS, 31.314745551148647);
  EXPECT_EQ(v.NetworkOutKbps, 1935);
  auto next = Sample("i-demo01", kMay1 + 3600);
  EXPECT_DOUBLE_EQ(next.CPU, 37.724669472770444);
  EXPECT_EQ(next.NetworkOutKbps, 1997);
  // Any second of the hour gives the hour's values.
  EXPECT_DOUBLE_EQ(Sample("i-demo01", kMay1 + 3599).CPU, v.CPU);

  auto cpu = Summarize("i-demo01", kMay1, "cpu");
  EXPECT_DOUBLE_EQ(cpu.Avg, 28.754009308008467);
  EXPECT_DOUBLE_EQ(cpu.P50, 28.74963158431997);
  EXPECT_DOUBLE_EQ(cpu.P95, 44.18772471817064);
  EXPECT_DOUBLE_EQ(cpu.Min, 11.00758120162833);
  EXPECT_DOUBLE_EQ(cpu.Max, 46.500437414383214);
  auto net = Summarize("i-demo01", kMay1, "net");
  EXPECT_EQ(net.P95, 1997);
  EXPECT_EQ(net.Min, 513);
  EXPECT_EQ(net.Max, 2009);
  EXPECT_LE(net.P50, net.P90);
}

TEST(DemoData, MetricNamesAndRanges) {
  Values v{1, 2, 3, 4, 5};
  struct Case {
    const char* metric;
    double want;
  } cases[] = {{"mem", 2}, {"memory", 2}, {"disk", 3}, {"iops", 4}, {"net", 5},
               {"network", 5}, {"networkout", 5}, {"Memory", 1}, {"cpu", 1}};
  for (const auto& c : cases) EXPECT_EQ(MetricValue(v, c.metric), c.want) << c.metric;
  for (int64_t h = 0; h < 24 * 60; ++h) {
    auto s = Sample("key-" + std::to_string(h % 7), kMay1 + h * 3600);
    EXPECT_TRUE(s.CPU >= 2 && s.CPU <= 92 && s.Memory >= 12 && s.Memory <= 91 && s.Disk >= 15 && s.Disk <= 94 &&
                s.IOPS >= 1 && s.IOPS <= 90 && s.NetworkOutKbps >= 120 && s.NetworkOutKbps <= 3820);
  }
}

}  // namespace
}  // namespace nurv::demodata
