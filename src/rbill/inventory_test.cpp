#include "rbill/inventory.h"

#include <gtest/gtest.h>

namespace nurv::rbill {
namespace {

using Flags = std::vector<std::string>;

UsageUtil U(double p95, double max = 0, double sum = 0, bool available = true) {
  UsageUtil u;
  u.Available = available;
  u.P95 = p95;
  u.Max = max;
  u.Sum = sum;
  return u;
}

TEST(InventoryFlags, Servers) {
  ServerMetricsSnapshot busy;
  busy.CpuUtil = U(1);
  busy.MemUtil = U(95);
  EXPECT_EQ(ComputeServerFlags(false, 8, 16, &busy), Flags{"stopped"});
  EXPECT_EQ(ComputeServerFlags(true, 8, 16, nullptr), Flags{});

  ServerMetricsSnapshot cpu5;
  cpu5.CpuUtil = U(5);
  EXPECT_EQ(ComputeServerFlags(true, 1, 1, &cpu5), Flags{});
  EXPECT_EQ(ComputeServerFlags(true, 2, 1, &cpu5), Flags{"cpuOver"});
  cpu5.CpuUtil->Available = false;
  EXPECT_EQ(ComputeServerFlags(true, 2, 1, &cpu5), Flags{});

  ServerMetricsSnapshot mem;
  mem.MemUtil = U(80);
  mem.IopsUtil = U(80);
  EXPECT_EQ(ComputeServerFlags(true, 4, 8, &mem), (Flags{"memHigh", "iopsHigh"}));
  mem.MemUtil = U(30);
  EXPECT_EQ(ComputeServerFlags(true, 4, 8, &mem), Flags{"iopsHigh"});
  mem.MemUtil = U(29.9);
  EXPECT_EQ(ComputeServerFlags(true, 4, 8, &mem), (Flags{"memOver", "iopsHigh"}));
}

TEST(InventoryFlags, DatabaseEndsWithStorage) {
  ServerMetricsSnapshot s;
  s.CpuUtil = U(5);
  s.DiskUtil = U(85);
  EXPECT_EQ(ComputeDatabaseFlags(true, 4, 8, &s), (Flags{"cpuOver", "storageHigh"}));
  EXPECT_EQ(ComputeDatabaseFlags(false, 4, 8, &s), Flags{"stopped"});
}

TEST(InventoryFlags, LoadBalancers) {
  EXPECT_EQ(ComputeLbFlags(true, 0, 0, nullptr), Flags{"lbNoBackend"});
  EXPECT_EQ(ComputeLbFlags(true, 3, 0, nullptr), Flags{"lbBackendDown"});
  EXPECT_EQ(ComputeLbFlags(false, 0, 0, nullptr), Flags{});
  LbMetricsSnapshot s;
  s.ActiveConn = U(0, 1);
  EXPECT_EQ(ComputeLbFlags(true, 2, 2, &s), Flags{"lbIdle"});
  s.Qps = U(0, 1);
  EXPECT_EQ(ComputeLbFlags(true, 2, 2, &s), Flags{});
  LbMetricsSnapshot none;
  EXPECT_EQ(ComputeLbFlags(true, 2, 2, &none), Flags{});
}

TEST(InventoryFlags, AddressesNatAndBuckets) {
  EipMetricsSnapshot eip;
  eip.OutRatePct = U(15);
  EXPECT_EQ(ComputeEipBandwidthFlags("PayByBandwidth", &eip), Flags{"eipBandwidthOver"});
  EXPECT_EQ(ComputeEipBandwidthFlags("PayByTraffic", &eip), Flags{});
  EXPECT_EQ(ComputeEipBandwidthFlags("BANDWIDTH", nullptr), Flags{});

  NatMetricsSnapshot busy;
  busy.Throughput = U(0, 5e9);
  busy.ConnActive = U(0, 1e5);
  busy.PortAllocErr = U(0, 0, 2);
  busy.SessionDrop = U(0, 0, 1);
  EXPECT_EQ(ComputeNatFlags(0, &busy), (Flags{"natPortWait", "natConnFull", "idleNat"}));
  EXPECT_EQ(ComputeNatFlags(1, &busy), (Flags{"natPortWait", "natConnFull"}));
  NatMetricsSnapshot quiet;
  quiet.Throughput = U(0, 10);
  quiet.ConnActive = U(0, 9);
  EXPECT_EQ(ComputeNatFlags(2, &quiet), Flags{"idleNat"});
  EXPECT_EQ(ComputeNatFlags(2, nullptr), Flags{});

  AccountBucket pub;
  pub.Acl = "public-read";
  EXPECT_EQ(ComputeBucketFlags(pub, nullptr), (Flags{"bucketPublic", "bucketEmpty"}));
  AccountBucket big;
  big.ObjectCount = 10;
  big.StandardBytes = 60LL << 30;
  EXPECT_EQ(ComputeBucketFlags(big, nullptr), Flags{});
  OssMetricsSnapshot idle;
  idle.OutBytes = U(0, 0, 0.5);
  EXPECT_EQ(ComputeBucketFlags(big, &idle), Flags{"bucketCold"});
  idle.Requests = U(0, 0, 3);
  EXPECT_EQ(ComputeBucketFlags(big, &idle), Flags{});
  big.StandardBytes = 53'687'091'199;
  OssMetricsSnapshot empty;
  EXPECT_EQ(ComputeBucketFlags(big, &empty), Flags{});
}

TEST(InventoryTables, CodesAndMetricNames) {
  EXPECT_EQ(AwsBillServiceCode("net.eip"), "AmazonVPC");
  EXPECT_EQ(AwsBillServiceCode("lb.instance"), "AWSELB");
  EXPECT_EQ(AwsBillServiceCode("other"), "");
  ASSERT_NE(DbMetricNamesOf("AWS"), nullptr);
  EXPECT_EQ(DbMetricNamesOf("AWS")->Iops, "");
  EXPECT_EQ(LbMetricNamesOf("AWS", "nlb")->ActiveConn, "AWS/NetworkELB::ActiveFlowCount");
  EXPECT_EQ(LbMetricNamesOf("AlibabaCloud", "nlb"), nullptr);
  EXPECT_EQ(NatMetricNamesOf("AlibabaCloud")->ConnWaterPct, "acs_nat_gateway::SessionActiveConnectionWaterLever");
  EXPECT_EQ(NatMetricNamesOf("GCP"), nullptr);
}

TEST(ComponentCostTest, DiscountRate) {
  base::ComponentCost c;
  auto bill = base::NewBill("monthly", "2024-08", "USD");
  bill.Price->Total = 100;
  bill.Invoice.Curr->Total = 80;
  c.AddBill(&bill);
  c.AddBill(nullptr);
  c.Finalize();
  EXPECT_TRUE(c.Available);
  EXPECT_DOUBLE_EQ(c.DiscountRate, 0.8);
  base::ComponentCost neg;
  neg.Price = 100;
  neg.Invoice = -120;
  neg.Finalize();
  EXPECT_DOUBLE_EQ(neg.DiscountRate, 1);
  base::ComponentCost total;
  total.Add(&c);
  total.Add(nullptr);
  EXPECT_TRUE(total.Available);
  EXPECT_DOUBLE_EQ(total.Price, 100);
  EXPECT_DOUBLE_EQ(total.DiscountRate, 0.8);
}

}  // namespace
}  // namespace nurv::rbill
