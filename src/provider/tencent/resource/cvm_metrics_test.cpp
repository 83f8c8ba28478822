#include "provider/tencent/resource/cvm_metrics.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "base/resource/metrics.h"
#include "cloud/tencent/testing/fake_api.h"
#include "common/time_period.h"

namespace nurv::provider::tencent {
namespace {

using cloud::tencent::testing::FakeApi;
using cloud::tencent::testing::kTestKeys;

TEST(CvmMetrics, CatalogueAndPeriodRules) {
  ASSERT_EQ(CvmMetricsCatalogue().size(), 8u);
  const auto* m = FindCvmMetric("QCE/CVM::WanOuttraffic");
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->Unit, "Mbps");
  EXPECT_EQ(m->GroupBy, "ip");
  EXPECT_EQ(FindCvmMetric("QCE/CVM::cpuusage"), nullptr);

  auto t0 = nurv::common::ZonedTime::Unix(1'700'000'000);
  struct Case {
    int64_t hours;
    std::optional<int> period;
  };
  for (auto c : std::vector<Case>{{4, 3600}, {720, 3600}, {744, 86400}, {4800, 86400}, {201 * 24, std::nullopt}}) {
    EXPECT_EQ(MonitorPeriod(t0, t0.AddSeconds(c.hours * 3600)), c.period) << c.hours;
  }
}

TEST(CvmMetrics, MonitorTimesCarryTheirZoneOffset) {
  auto utc = nurv::common::StringToTime("2025-03-01T10:00:00Z");
  ASSERT_TRUE(utc);
  EXPECT_EQ(MonitorTime(*utc), "2025-03-01T10:00:00+00:00");
  auto cst = nurv::common::StringToTime("2025-03-01T10:00:00+08:00");
  ASSERT_TRUE(cst);
  EXPECT_EQ(MonitorTime(*cst), "2025-03-01T10:00:00+08:00");
}

TEST(CvmMetrics, SeriesInKbpsAndNoCallForUnknownRegionsOrLongWindows) {
  FakeApi fake;
  fake.SetResponse("monitor", "GetMonitorData",
                   R"({"Period":3600,"DataPoints":[{"Dimensions":[],"Timestamps":[1740823200,1740826800],"Values":[1.5,0.25]}]})");
  cloud::tencent::Client c(kTestKeys);
  std::vector<std::string> known = {"ap-guangzhou", "ap-shanghai"};
  CvmSeriesReq req{"ap-guangzhou", "ins-1", "QCE/CVM::WanOuttraffic", "2025-03-01T00:00:00Z", "2025-03-02T00:00:00Z",
                   "en"};
  auto set = GetCvmMetricsSeries(c, known, req);
  ASSERT_TRUE(set) << set.error().Text();
  EXPECT_EQ(set->Unit, "kbps");
  EXPECT_EQ(set->ValueType, "Avg");
  EXPECT_EQ(set->MetricsName, "Public Bandwidth(Out)");
  EXPECT_EQ(set->Period, "3600");
  ASSERT_EQ(set->MetricsList.size(), 1u);
  EXPECT_EQ(set->MetricsList[0].Key, "ins-1");
  EXPECT_EQ(set->MetricsList[0].Values, (std::vector<double>{1500, 250}));
  auto seen = fake.seen();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].region, "ap-guangzhou");
  auto body = nlohmann::json::parse(seen[0].body);
  EXPECT_EQ(body["MetricName"], "WanOuttraffic");
  EXPECT_EQ(body["Instances"][0]["Dimensions"][0]["Value"], "ins-1");
  EXPECT_EQ(body["StartTime"], "2025-03-01T00:00:00+00:00");

  req.Region = "ap-evil";
  EXPECT_FALSE(GetCvmMetricsSeries(c, known, req));
  req.Region = "ap-guangzhou";
  req.MetricId = "QCE/CVM::Nope";
  EXPECT_EQ(GetCvmMetricsSeries(c, known, req).error().Text(), "bad metrics id");
  req.MetricId = "QCE/CVM::CpuUsage";
  req.Language = "zh";
  req.End = "2025-10-01T00:00:00Z";  // more than 4800 hours
  auto empty = GetCvmMetricsSeries(c, known, req);
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->MetricsList.empty());
  EXPECT_EQ(empty->Period, "");
  EXPECT_EQ(empty->ValueType, "平均值");
  EXPECT_EQ(fake.seen().size(), 1u);
}

}  // namespace
}  // namespace nurv::provider::tencent
