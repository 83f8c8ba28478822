#include "base/db/inventory_record.h"

namespace nurv::base {

void ServerMetricsSnapshot::Describe(common::RecordBuilder<ServerMetricsSnapshot>& b) {
  NURV_FIELD(b, CpuUtil, "cpuUtil");
  NURV_FIELD(b, MemUtil, "memUtil");
  NURV_FIELD(b, DiskUtil, "diskUtil");
  NURV_FIELD(b, NetOutKbps, "netOutKbps");
  NURV_FIELD(b, IopsUtil, "iopsUtil");
}

void ResourceInventory::Describe(common::RecordBuilder<ResourceInventory>& b) {
  NURV_EMBED(b, Base);
  NURV_FIELD(b, Id, "id").PrimaryKey();
  NURV_FIELD(b, NRN, "nrn").Index();
  NURV_FIELD(b, Provider, "provider").Index();
  NURV_FIELD(b, AccountId, "accountId").Index();
  NURV_FIELD(b, AccountName, "accountName");
  NURV_FIELD(b, UserId, "userId").Index();
  NURV_FIELD(b, OwnerId, "ownerId").Index();
  NURV_FIELD(b, Type, "type").Index();
  NURV_FIELD(b, NativeType, "nativeType").Index();
  NURV_FIELD(b, NativeId, "nativeId").Index();
  NURV_FIELD(b, ServiceCode, "serviceCode").Index();
  NURV_FIELD(b, RegionCode, "regionCode").Index();
  NURV_FIELD(b, RegionName, "regionName").Index();
  NURV_FIELD(b, Zone, "zone").Index();
  NURV_FIELD(b, Name, "name").Index();
  NURV_FIELD(b, Status, "status").Index();
  NURV_FIELD(b, Active, "active").Index();
  NURV_FIELD(b, ChargeType, "chargeType").Index();
  NURV_FIELD(b, InstanceTypeCode, "instanceTypeCode").Index();
  NURV_FIELD(b, InstanceFamily, "instanceFamily").Index();
  NURV_FIELD(b, OS, "os");
  NURV_FIELD(b, CpuCores, "cpuCores");
  NURV_FIELD(b, MemGB, "memGB").Type("decimal");
  NURV_FIELD(b, AttachedTo, "attachedTo").Index();
  NURV_FIELD(b, SystemDiskGB, "systemDiskGB");
  NURV_FIELD(b, DataDiskGB, "dataDiskGB");
  NURV_FIELD(b, TotalDiskGB, "totalDiskGB").Index();
  NURV_FIELD(b, SizeGB, "sizeGB").Index();
  NURV_FIELD(b, PublicIp, "publicIp").Index();
  NURV_FIELD(b, BandwidthOutMbps, "bandwidthOutMbps");
  NURV_FIELD(b, GroupId, "groupId").Index();
  NURV_FIELD(b, GroupName, "groupName");
  NURV_FIELD(b, NativeGroupType, "nativeGroupType");
  NURV_FIELD(b, Tags, "tags");
  NURV_FIELD(b, Metrics, "metrics");
  NURV_FIELD(b, Detail, "detail");
  NURV_FIELD(b, Flags, "flags");
  NURV_FIELD(b, MonthPayment, "monthPayment").Type("decimal").Index();
  NURV_FIELD(b, PaymentCurrency, "paymentCurrency");
  NURV_FIELD(b, Version, "version").Index();
  NURV_FIELD(b, SyncedAt, "syncedAt").Index();
  NURV_FIELD(b, MetricsSyncedAt, "metricsSyncedAt");
  b.Table("resource_inventory");
}

std::string ResourceInventory::GenId() const {
  return Provider + ":" + AccountId + ":" + Type + ":" + RegionCode + ":" + NativeId;
}

void ResourceInventory::BeforeCreate() {
  if (Id.empty()) Id = GenId();
}

}  // namespace nurv::base

namespace nurv::base {

void ListInventoryServersReq::Describe(common::RecordBuilder<ListInventoryServersReq>& b) {
  NURV_FIELD(b, Paginator, "paginator");
  NURV_FIELD(b, Sort, "sort");
  NURV_FIELD(b, GlobalFilter, "globalFilter");
  NURV_FIELD(b, ColumnFilters, "columnFilters");
  NURV_FIELD(b, PaymentRates, "paymentRates").NoJson();
}

void ResourceInventoryAgg::Describe(common::RecordBuilder<ResourceInventoryAgg>& b) {
  NURV_FIELD(b, Type, "type");
  NURV_FIELD(b, Count, "count");
  NURV_FIELD(b, ActiveCount, "activeCount");
  NURV_FIELD(b, CpuCores, "cpuCores");
  NURV_FIELD(b, MemGB, "memGB");
  NURV_FIELD(b, TotalDiskGB, "totalDiskGB");
  NURV_FIELD(b, SizeGB, "sizeGB");
}

void InventoryFacetAccount::Describe(common::RecordBuilder<InventoryFacetAccount>& b) {
  NURV_FIELD(b, AccountId, "accountId");
  NURV_FIELD(b, AccountName, "accountName");
  NURV_FIELD(b, Provider, "provider");
}

void InventoryFacets::Describe(common::RecordBuilder<InventoryFacets>& b) {
  NURV_FIELD(b, Accounts, "accounts");
  NURV_FIELD(b, Regions, "regions");
  NURV_FIELD(b, Statuses, "statuses");
  NURV_FIELD(b, ChargeTypes, "chargeTypes");
  NURV_FIELD(b, InstanceFamilies, "instanceFamilies");
}

}  // namespace nurv::base
