// ResourceInventory: one resource of the normalised inventory (table
// `resource_inventory`), with its latest utilisation snapshot and health
// flags. Inserting is an upsert on the id, which defaults to provider,
// account, type, region and native id joined with ":".
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/contract/usage_util.h"
#include "base/db/orm/scope.h"
#include "base/model/budget.h"
#include "base/model/includes.h"
#include "common/record.h"

namespace nurv::base {

// Resource kinds held in ResourceInventory::Type.
inline constexpr std::string_view kInvCompute = "compute.instance";
inline constexpr std::string_view kInvVolume = "block.volume";
inline constexpr std::string_view kInvEip = "net.eip";
inline constexpr std::string_view kInvRds = "db.rds";
inline constexpr std::string_view kInvLb = "lb.instance";
inline constexpr std::string_view kInvNat = "nat.gateway";
inline constexpr std::string_view kInvOss = "oss.bucket";

struct ServerMetricsSnapshot {
  std::optional<UsageUtil> CpuUtil;
  std::optional<UsageUtil> MemUtil;
  std::optional<UsageUtil> DiskUtil;
  std::optional<UsageUtil> NetOutKbps;
  std::optional<UsageUtil> IopsUtil;
  static void Describe(common::RecordBuilder<ServerMetricsSnapshot>& b);
};

struct ResourceInventory {
  ModelBase Base;
  std::string Id;
  std::string NRN;
  std::string Provider;
  std::string AccountId;
  std::string AccountName;
  std::string UserId;
  std::string OwnerId;
  std::string Type;
  std::string NativeType;
  std::string NativeId;
  std::string ServiceCode;
  std::string RegionCode;
  std::string RegionName;
  std::string Zone;
  std::string Name;
  std::string Status;
  bool Active = false;
  std::string ChargeType;
  std::string InstanceTypeCode;
  std::string InstanceFamily;
  std::string OS;
  int64_t CpuCores = 0;
  double MemGB = 0;
  std::string AttachedTo;
  int64_t SystemDiskGB = 0;
  int64_t DataDiskGB = 0;
  int64_t TotalDiskGB = 0;
  int64_t SizeGB = 0;
  std::string PublicIp;
  int64_t BandwidthOutMbps = 0;
  std::string GroupId;
  std::string GroupName;
  std::string NativeGroupType;
  std::vector<Tag> Tags;
  std::optional<ServerMetricsSnapshot> Metrics;
  common::RawJson Detail;
  std::vector<std::string> Flags;
  double MonthPayment = 0;
  std::string PaymentCurrency;
  std::string Version;
  common::Time SyncedAt{};
  std::optional<common::Time> MetricsSyncedAt;
  static void Describe(common::RecordBuilder<ResourceInventory>& b);

  static constexpr bool kUpsertOnInsert = true;
  // Provider, account id, type, region code and native id joined with ":".
  std::string GenId() const;
  void BeforeCreate();
};

}  // namespace nurv::base


namespace nurv::base {

// The body of every inventory list route. PaymentRates is not on the wire:
// the route sets it from the user's exchange rates.
struct ListInventoryServersReq {
  std::optional<DbPaginator> Paginator;
  std::optional<DbSort> Sort;
  std::string GlobalFilter;
  std::vector<DbColumnFilter> ColumnFilters;
  std::map<std::string, double> PaymentRates;
  static void Describe(common::RecordBuilder<ListInventoryServersReq>& b);
};

// Counts and sums of one resource kind (not on the wire).
struct ResourceInventoryAgg {
  std::string Type;
  int64_t Count = 0;
  int64_t ActiveCount = 0;
  int64_t CpuCores = 0;
  double MemGB = 0;
  int64_t TotalDiskGB = 0;
  int64_t SizeGB = 0;
  static void Describe(common::RecordBuilder<ResourceInventoryAgg>& b);
};

struct InventoryFacetAccount {
  std::string AccountId;
  std::string AccountName;
  std::string Provider;
  static void Describe(common::RecordBuilder<InventoryFacetAccount>& b);
};

struct InventoryFacets {
  std::vector<InventoryFacetAccount> Accounts;
  std::vector<std::string> Regions;
  std::vector<std::string> Statuses;
  std::vector<std::string> ChargeTypes;
  std::vector<std::string> InstanceFamilies;
  static void Describe(common::RecordBuilder<InventoryFacets>& b);
};

}  // namespace nurv::base
