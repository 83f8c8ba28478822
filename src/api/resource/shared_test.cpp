#include "api/resource/shared.h"

#include <gtest/gtest.h>

#include "api/resource/metrics.h"
#include "base/core/req_meta.h"
#include "base/core/user.h"
#include "base/model/account.h"

namespace nurv::api::resource {
namespace {

TEST(ResourceShared, CategoriesAndTables) {
  EXPECT_EQ(CategoryOf("compute.instance"), "compute");
  EXPECT_EQ(CategoryOf("plain"), "plain");
  EXPECT_EQ(CategoryOf(".hidden"), ".hidden");
  EXPECT_EQ(TableValue(diskBillServiceCodes(), "AWS"), "AmazonEC2");
  EXPECT_EQ(TableValue(diskBillServiceCodes(), "TencentCloud"), "");
  EXPECT_TRUE(TableValue(dbBillServiceCodes(), "UCloud").empty());
  EXPECT_EQ(TableValue(computeBillServiceCodes(), "OracleCloud"), CodeList{"COMPUTE"});
}

TEST(ResourceShared, PaymentConverter) {
  Handler h;  // no reference data: every pair converts at 1
  base::ReqMeta meta;
  auto pc = newPaymentConv(h, meta);
  EXPECT_EQ(pc.userCurrency, "USD");  // no user
  EXPECT_EQ(pc.rates.size(), 2u);
  EXPECT_EQ(pc.convert(0, "CNY"), 0);
  EXPECT_EQ(pc.convert(12.5, ""), 12.5);
  EXPECT_EQ(pc.convert(1.23456789, "CNY"), 1.234568);  // 6 places
  auto user = std::make_shared<base::User>();
  user->Currency = "CNY";
  meta.User = user;
  EXPECT_EQ(newPaymentConv(h, meta).userCurrency, "CNY");
}

TEST(ResourceShared, DemonstrationAccountsAndDetails) {
  for (auto [source, mock] : std::vector<std::pair<std::string, bool>>{
           {"MOCK", true}, {"mock", true}, {"Mock", true}, {"", false}, {"API", false}}) {
    base::Account a;
    a.Source = source;
    EXPECT_EQ(isMockAccount(&a), mock) << source;
  }
  EXPECT_FALSE(isMockAccount(nullptr));
  EXPECT_FALSE(serverFromDetail(""));
  EXPECT_FALSE(serverFromDetail("not json"));
  auto s = serverFromDetail(R"({"alias":"web","cpuCores":4})");
  ASSERT_TRUE(s);
  EXPECT_EQ(s->Alias, "web");
  EXPECT_EQ(s->CpuCores, 4);

  EXPECT_EQ(mockMetricName("memdisk").key, "mem");
  EXPECT_EQ(mockMetricName("AWS/EC2::NetworkOut").unit, "kbps");
  EXPECT_EQ(mockMetricName("x::NetOut").key, "net");
  EXPECT_EQ(mockMetricName("whatever").name, "CPU utilization");
}

TEST(ResourceShared, DemonstrationSeriesHours) {
  base::GetResourceMetricsReqV2 req;
  req.Nrn = "i-demo01";
  req.Id = "MOCK::CPUUtilization";
  req.TimePeriod = {"2024-08-01T10:10:00Z", "2024-08-01T10:45:00Z"};
  auto one = mockMetricSeries(req);
  ASSERT_TRUE(one);
  ASSERT_EQ(one->MetricsList.size(), 1u);
  EXPECT_EQ(one->MetricsList[0].Values.size(), 1u);  // 11:00, after the end
  req.TimePeriod = {"2024-08-01T10:00:00Z", "2024-08-01T13:00:00Z"};
  auto four = mockMetricSeries(req);
  ASSERT_TRUE(four);
  EXPECT_EQ(four->MetricsList[0].Values.size(), 4u);
  req.Id = "AWS/EC2::NetworkOut";
  req.TimePeriod = {"2024-05-01T00:00:00Z", "2024-05-01T00:30:00Z"};
  auto bytes = mockMetricSeries(req);
  ASSERT_TRUE(bytes);
  EXPECT_EQ(bytes->Unit, "bytes");
  EXPECT_EQ(bytes->MetricsList[0].Values[0], 870750000);
  req.TimePeriod = {"2024-05-01T00:00:00Z", "2024-05-01T00:00:00Z"};
  auto none = mockMetricSeries(req);
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error().Text(), "metric end must be after start");
  auto last = mockMetricLast(base::GetResourceMetricsLastReqV2{"bad:nrn", "cpu"},
                             common::ZonedTime::DateUtc(2024, 5, 1));
  ASSERT_EQ(last.size(), 1u);
  EXPECT_EQ(last[0].Attrs, std::vector<std::string>{"bad:nrn"});
  EXPECT_EQ(last[0].Sum, 0);
  EXPECT_LE(last[0].Min, last[0].P50);
  EXPECT_LE(last[0].P95, last[0].Max);
}

}  // namespace
}  // namespace nurv::api::resource
