#include "base/db/inventory_api.h"

#include <cmath>

namespace nurv::base {

void ResourceChargeItem::Describe(common::RecordBuilder<ResourceChargeItem>& b) {
  NURV_FIELD(b, Code, "code");
  NURV_FIELD(b, Name, "name");
  NURV_FIELD(b, Price, "price");
  NURV_FIELD(b, Invoice, "invoice");
  NURV_FIELD(b, Coupon, "coupon");
  NURV_FIELD(b, Payment, "payment");
  NURV_FIELD(b, DiscountRate, "discountRate");
}

void ComponentCost::Describe(common::RecordBuilder<ComponentCost>& b) {
  NURV_FIELD(b, Price, "price");
  NURV_FIELD(b, Invoice, "invoice");
  NURV_FIELD(b, Coupon, "coupon");
  NURV_FIELD(b, Payment, "payment");
  NURV_FIELD(b, DiscountRate, "discountRate");
  NURV_FIELD(b, Currency, "currency");
  NURV_FIELD(b, Available, "available");
  NURV_FIELD(b, ChargeItems, "chargeItems");
}

void ComponentCost::AddBill(const Bill* bill) {
  if (bill == nullptr) return;
  Available = true;
  Price += Bill::TotalOf(bill->Price);
  Invoice += Bill::TotalOf(bill->Invoice.Curr);
  Coupon += Bill::TotalOf(bill->Coupon);
  Payment += Bill::TotalOf(bill->Payment.Curr);
}

void ComponentCost::Add(const ComponentCost* other) {
  if (other == nullptr) return;
  if (other->Available) Available = true;
  Price += other->Price;
  Invoice += other->Invoice;
  Coupon += other->Coupon;
  Payment += other->Payment;
  Finalize();
}

void ComponentCost::Finalize() {
  bool whole = Price == 0 || Invoice == 0 || std::fabs(Invoice) >= std::fabs(Price);
  DiscountRate = whole ? 1 : std::fabs(Invoice / Price);
}

void AccountBucket::Describe(common::RecordBuilder<AccountBucket>& b) {
  NURV_FIELD(b, Name, "name");
  NURV_FIELD(b, RegionCode, "regionCode");
  NURV_FIELD(b, RegionName, "regionName");
  NURV_FIELD(b, Location, "location");
  NURV_FIELD(b, StorageClass, "storageClass");
  NURV_FIELD(b, Acl, "acl");
  NURV_FIELD(b, Redundancy, "redundancy");
  NURV_FIELD(b, Versioning, "versioning");
  NURV_FIELD(b, CreationDate, "creationDate");
  NURV_FIELD(b, StorageBytes, "storageBytes");
  NURV_FIELD(b, ObjectCount, "objectCount");
  NURV_FIELD(b, StandardBytes, "standardBytes");
  NURV_FIELD(b, IaBytes, "iaBytes");
  NURV_FIELD(b, ArchiveBytes, "archiveBytes");
  NURV_FIELD(b, ColdArchiveBytes, "coldArchiveBytes");
  NURV_FIELD(b, Tags, "tags");
}

void EipMetricsSnapshot::Describe(common::RecordBuilder<EipMetricsSnapshot>& b) {
  NURV_FIELD(b, OutRatePct, "outRatePct");
  NURV_FIELD(b, OutBits, "outBits");
  NURV_FIELD(b, InBits, "inBits");
  NURV_FIELD(b, OutTraffic, "outTraffic");
  NURV_FIELD(b, InTraffic, "inTraffic");
}

void LbMetricsSnapshot::Describe(common::RecordBuilder<LbMetricsSnapshot>& b) {
  NURV_FIELD(b, ActiveConn, "activeConn");
  NURV_FIELD(b, Qps, "qps");
  NURV_FIELD(b, InKbps, "inKbps");
  NURV_FIELD(b, OutKbps, "outKbps");
  NURV_FIELD(b, HealthyHost, "healthyHost");
  NURV_FIELD(b, Lcu, "lcu");
}

void NatMetricsSnapshot::Describe(common::RecordBuilder<NatMetricsSnapshot>& b) {
  NURV_FIELD(b, Throughput, "throughput");
  NURV_FIELD(b, PortAllocErr, "portAllocErr");
  NURV_FIELD(b, ConnActive, "connActive");
  NURV_FIELD(b, ConnWaterPct, "connWaterPct");
  NURV_FIELD(b, NewConn, "newConn");
  NURV_FIELD(b, NewConnWaterPct, "newConnWaterPct");
  NURV_FIELD(b, SessionDrop, "sessionDrop");
}

void OssMetricsSnapshot::Describe(common::RecordBuilder<OssMetricsSnapshot>& b) {
  NURV_FIELD(b, OutBytes, "outBytes");
  NURV_FIELD(b, Requests, "requests");
}

void LbTrendMetric::Describe(common::RecordBuilder<LbTrendMetric>& b) {
  NURV_FIELD(b, Id, "id");
  NURV_FIELD(b, Label, "label");
}

void LabelCount::Describe(common::RecordBuilder<LabelCount>& b) {
  NURV_FIELD(b, Label, "label");
  NURV_FIELD(b, Value, "value");
}

void ScatterPoint::Describe(common::RecordBuilder<ScatterPoint>& b) {
  NURV_FIELD(b, Cpu, "cpu");
  NURV_FIELD(b, Mem, "mem");
  NURV_FIELD(b, Name, "name");
}

void ServerStatsSignals::Describe(common::RecordBuilder<ServerStatsSignals>& b) {
  NURV_FIELD(b, CpuMetricCount, "cpuMetricCount");
  NURV_FIELD(b, LowCpuCount, "lowCpuCount");
  NURV_FIELD(b, MemMetricCount, "memMetricCount");
  NURV_FIELD(b, LowMemCount, "lowMemCount");
  NURV_FIELD(b, HighMemCount, "highMemCount");
  NURV_FIELD(b, HighMemName, "highMemName");
  NURV_FIELD(b, HighMemPct, "highMemPct");
  NURV_FIELD(b, StoppedCount, "stoppedCount");
  NURV_FIELD(b, StoppedNames, "stoppedNames");
  NURV_FIELD(b, AvgCpu, "avgCpu");
  NURV_FIELD(b, AvgMem, "avgMem");
  NURV_FIELD(b, OrphanDiskCount, "orphanDiskCount");
  NURV_FIELD(b, IdleEipCount, "idleEipCount");
  NURV_FIELD(b, StorageHighCount, "storageHighCount");
}

void ServerStats::Describe(common::RecordBuilder<ServerStats>& b) {
  NURV_FIELD(b, Total, "total");
  NURV_FIELD(b, Running, "running");
  NURV_FIELD(b, CpuCores, "cpuCores");
  NURV_FIELD(b, MemGB, "memGB");
  NURV_FIELD(b, TotalDiskGB, "totalDiskGB");
  NURV_FIELD(b, AvgCpu, "avgCpu");
  NURV_FIELD(b, AvgMem, "avgMem");
  NURV_FIELD(b, Signals, "signals");
  NURV_FIELD(b, Distribution, "distribution");
  NURV_FIELD(b, CpuBands, "cpuBands");
  NURV_FIELD(b, MemBands, "memBands");
  NURV_FIELD(b, Scatter, "scatter");
  NURV_FIELD(b, Cost, "cost");
  NURV_FIELD(b, CostPrev, "costPrev");
  NURV_FIELD(b, WasteCost, "wasteCost");
  NURV_FIELD(b, Currency, "currency");
  NURV_FIELD(b, SyncedAt, "syncedAt");
}

void ResourceSummaryItem::Describe(common::RecordBuilder<ResourceSummaryItem>& b) {
  NURV_FIELD(b, Category, "category");
  NURV_FIELD(b, Count, "count");
  NURV_FIELD(b, ActiveCount, "activeCount");
  NURV_FIELD(b, CpuCores, "cpuCores");
  NURV_FIELD(b, MemGB, "memGB");
  NURV_FIELD(b, StorageGB, "storageGB");
  NURV_FIELD(b, Cost, "cost");
  NURV_FIELD(b, CostPrev, "costPrev");
  NURV_FIELD(b, Currency, "currency");
}

void ResourceSummaryData::Describe(common::RecordBuilder<ResourceSummaryData>& b) {
  NURV_FIELD(b, Summary, "summary");
}

void ServerDetailReq::Describe(common::RecordBuilder<ServerDetailReq>& b) { NURV_FIELD(b, Id, "id"); }

}  // namespace nurv::base
