// The rows the inventory lists answer, one record per resource kind, each
// built from a stored inventory row and its detail document.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/contract/resource_api.h"
#include "base/core/api_resp.h"
#include "base/db/inventory_api.h"
#include "base/db/inventory_record.h"
#include "common/json_in.h"
#include "common/record.h"

namespace nurv::api::resource {

struct paymentConv;

// Keys every kind shares, set from the row and the converter: the head
// opens each row, the group keys and the tail close it.
struct RowHead {
  std::string Id, Provider, AccountId, AccountName;
  static void Describe(common::RecordBuilder<RowHead>& b);
};
struct RowGroup {
  std::string NativeType, GroupId, GroupName;
  static void Describe(common::RecordBuilder<RowGroup>& b);
};
struct RowTail {
  std::vector<std::string> Flags;  // null when the row has none
  double MonthPayment = 0;
  std::string Currency;
  std::vector<base::Tag> Tags;
  std::string SyncedAt;
  static void Describe(common::RecordBuilder<RowTail>& b);
};

struct InventoryServerV2 {
  base::AccountServerV2 Server;  // its tags are the row's
  RowHead Head;
  std::string Zone;
  RowGroup Group;
  std::string NativeGroupType;
  int64_t SystemDiskGB = 0, DataDiskGB = 0, TotalDiskGB = 0;
  std::string PublicIp;
  int64_t BandwidthOutMbps = 0;
  std::optional<base::ServerMetricsSnapshot> Metrics;
  std::vector<std::string> Flags;  // null when the row has none
  double MonthPayment = 0;
  std::string Currency;
  std::string SyncedAt;
  static void Describe(common::RecordBuilder<InventoryServerV2>& b);
};

struct InventoryDatabaseV2 {
  RowHead Head;
  std::string Nrn, NativeId, Name, Engine, EngineVersion, Class, Category, StorageType;
  int64_t StorageGB = 0, CpuCores = 0;
  double MemGB = 0;
  std::string RegionCode, RegionName, Zone, Status;
  bool Active = false;
  std::string ChargeType;
  std::optional<base::ServerMetricsSnapshot> Metrics;
  RowGroup Group;
  RowTail Tail;
  static void Describe(common::RecordBuilder<InventoryDatabaseV2>& b);
};

struct InventoryDiskV2 {
  RowHead Head;
  std::string NativeId, Name, Category, Device;
  int64_t SizeGB = 0, Iops = 0;
  bool IsSystem = false;
  std::string AttachedTo, Status, ChargeType, RegionCode, RegionName, Zone;
  RowGroup Group;
  RowTail Tail;
  static void Describe(common::RecordBuilder<InventoryDiskV2>& b);
};

struct InventoryEipV2 {
  RowHead Head;
  std::string NativeId, Name, PublicIp, ChargeType;
  int64_t BandwidthMbps = 0;
  std::string AttachedTo, RegionCode, RegionName, Zone, Status, Nrn;
  std::optional<base::EipMetricsSnapshot> Metrics;
  RowGroup Group;
  RowTail Tail;
  static void Describe(common::RecordBuilder<InventoryEipV2>& b);
};

struct InventoryNatV2 {
  RowHead Head;
  std::string NativeId, Name, NatType, NetworkType, Spec, ChargeType, VpcId;
  int64_t BoundEipNum = 0;
  std::string RegionCode, RegionName, Status, Nrn;
  std::optional<base::NatMetricsSnapshot> Metrics;
  RowGroup Group;
  RowTail Tail;
  static void Describe(common::RecordBuilder<InventoryNatV2>& b);
};

struct InventoryOssV2 {
  RowHead Head;
  std::string NativeId, Name, StorageClass, Acl, Redundancy, Versioning, CreationDate;
  int64_t StorageBytes = 0, ObjectCount = 0, StandardBytes = 0, IaBytes = 0, ArchiveBytes = 0, ColdArchiveBytes = 0;
  std::string RegionCode, RegionName, Nrn;
  std::optional<base::OssMetricsSnapshot> Metrics;
  RowGroup Group;
  RowTail Tail;
  static void Describe(common::RecordBuilder<InventoryOssV2>& b);
};

struct InventoryLbV2 {
  RowHead Head;
  std::string Nrn, NativeId, Name, LbType, Spec, Address, AddressType, VpcId, Status;
  bool Active = false;
  std::string ChargeType, RegionCode, RegionName, Zone;
  std::optional<base::LbMetricsSnapshot> Metrics;
  int64_t BackendTotal = -1, BackendAvailable = -1;
  RowGroup Group;
  RowTail Tail;
  static void Describe(common::RecordBuilder<InventoryLbV2>& b);
};

// Reads keys of a stored detail document; a document that is not a JSON
// object reads as empty, and a key of another type than asked as absent
// (the out value is left as it is).
class DetailReader {
 public:
  explicit DetailReader(std::string_view text);
  common::JsonIn Find(std::string_view key) const;
  void Str(std::string_view key, std::string& out) const;
  void Int(std::string_view key, int64_t& out) const;
  // A boolean, or the text "true"/"false".
  void Bool(std::string_view key, bool& out) const;
  // An object member decoded as T; left unset when absent or not decodable.
  template <class T>
  void Record(std::string_view key, std::optional<T>& out) const {
    auto v = Find(key);
    if (!v.valid() || !v.IsObject()) return;
    T t{};
    if (common::ReadJson(v, t)) out = std::move(t);
  }

 private:
  std::optional<common::JsonDoc> doc_;
};

// RFC 3339 to the second in the process zone; empty for the zero time.
std::string SyncedText(const common::Time& t);

// Row builders; a detail document that does not decode leaves its keys
// empty (the server row an empty server record).
InventoryServerV2 ServerRow(const base::ResourceInventory& r, const paymentConv& pc);
InventoryDatabaseV2 DatabaseRow(const base::ResourceInventory& r, const paymentConv& pc);
InventoryDiskV2 DiskRow(const base::ResourceInventory& r, const paymentConv& pc);
InventoryEipV2 EipRow(const base::ResourceInventory& r, const paymentConv& pc);
InventoryNatV2 NatRow(const base::ResourceInventory& r, const paymentConv& pc);
InventoryOssV2 OssRow(const base::ResourceInventory& r, const paymentConv& pc);
InventoryLbV2 LbRow(const base::ResourceInventory& r, const paymentConv& pc);

// The data of a list answer: the kind's rows (never null), the count of
// matching rows and the latest server sync time.
template <class Row, const char* kKey>
struct ListData {
  std::vector<Row> Items;
  int64_t Total = 0;
  std::string SyncedAt;
  static void Describe(common::RecordBuilder<ListData>& b) {
    b.template Field<&ListData::Items>("Items", kKey);
    NURV_FIELD(b, Total, "total");
    NURV_FIELD(b, SyncedAt, "syncedAt");
  }
};

inline constexpr char kServersKey[] = "servers";
inline constexpr char kDatabasesKey[] = "databases";
inline constexpr char kDisksKey[] = "disks";
inline constexpr char kEipsKey[] = "eips";
inline constexpr char kNatsKey[] = "nats";
inline constexpr char kBucketsKey[] = "buckets";
inline constexpr char kLbsKey[] = "lbs";

using ListInventoryServersResp = base::ApiResp<ListData<InventoryServerV2, kServersKey>>;
using ListInventoryDatabasesResp = base::ApiResp<ListData<InventoryDatabaseV2, kDatabasesKey>>;
using ListInventoryDisksResp = base::ApiResp<ListData<InventoryDiskV2, kDisksKey>>;
using ListInventoryEipsResp = base::ApiResp<ListData<InventoryEipV2, kEipsKey>>;
using ListInventoryNatsResp = base::ApiResp<ListData<InventoryNatV2, kNatsKey>>;
using ListInventoryOssResp = base::ApiResp<ListData<InventoryOssV2, kBucketsKey>>;
using ListInventoryLbsResp = base::ApiResp<ListData<InventoryLbV2, kLbsKey>>;

}  // namespace nurv::api::resource
