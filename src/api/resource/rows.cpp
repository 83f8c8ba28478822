#include "api/resource/rows.h"

#include "api/resource/shared.h"
#include "common/json_in.h"
#include "common/zoned_time.h"

namespace nurv::api::resource {

void RowHead::Describe(common::RecordBuilder<RowHead>& b) {
  NURV_FIELD(b, Id, "id");
  NURV_FIELD(b, Provider, "provider");
  NURV_FIELD(b, AccountId, "accountId");
  NURV_FIELD(b, AccountName, "accountName");
}
void RowGroup::Describe(common::RecordBuilder<RowGroup>& b) {
  NURV_FIELD(b, NativeType, "nativeType");
  NURV_FIELD(b, GroupId, "groupId");
  NURV_FIELD(b, GroupName, "groupName");
}
void RowTail::Describe(common::RecordBuilder<RowTail>& b) {
  NURV_FIELD(b, Flags, "flags").NullIfEmpty();
  NURV_FIELD(b, MonthPayment, "monthPayment");
  NURV_FIELD(b, Currency, "currency");
  NURV_FIELD(b, Tags, "tags");
  NURV_FIELD(b, SyncedAt, "syncedAt");
}

void InventoryServerV2::Describe(common::RecordBuilder<InventoryServerV2>& b) {
  NURV_EMBED(b, Server);
  NURV_EMBED(b, Head);
  NURV_FIELD(b, Zone, "zone");
  NURV_EMBED(b, Group);
  NURV_FIELD(b, NativeGroupType, "nativeGroupType");
  NURV_FIELD(b, SystemDiskGB, "systemDiskGB");
  NURV_FIELD(b, DataDiskGB, "dataDiskGB");
  NURV_FIELD(b, TotalDiskGB, "totalDiskGB");
  NURV_FIELD(b, PublicIp, "publicIp");
  NURV_FIELD(b, BandwidthOutMbps, "bandwidthOutMbps");
  NURV_FIELD(b, Metrics, "metrics");
  NURV_FIELD(b, Flags, "flags").NullIfEmpty();
  NURV_FIELD(b, MonthPayment, "monthPayment");
  NURV_FIELD(b, Currency, "currency");
  NURV_FIELD(b, SyncedAt, "syncedAt");
}

void InventoryDatabaseV2::Describe(common::RecordBuilder<InventoryDatabaseV2>& b) {
  NURV_EMBED(b, Head);
  NURV_FIELD(b, Nrn, "nrn");
  NURV_FIELD(b, NativeId, "nativeId");
  NURV_FIELD(b, Name, "name");
  NURV_FIELD(b, Engine, "engine");
  NURV_FIELD(b, EngineVersion, "engineVersion");
  NURV_FIELD(b, Class, "class");
  NURV_FIELD(b, Category, "category");
  NURV_FIELD(b, StorageType, "storageType");
  NURV_FIELD(b, StorageGB, "storageGB");
  NURV_FIELD(b, CpuCores, "cpuCores");
  NURV_FIELD(b, MemGB, "memGB");
  NURV_FIELD(b, RegionCode, "regionCode");
  NURV_FIELD(b, RegionName, "regionName");
  NURV_FIELD(b, Zone, "zone");
  NURV_FIELD(b, Status, "status");
  NURV_FIELD(b, Active, "active");
  NURV_FIELD(b, ChargeType, "chargeType");
  NURV_EMBED(b, Group);
  NURV_FIELD(b, Metrics, "metrics");
  NURV_EMBED(b, Tail);
}

void InventoryDiskV2::Describe(common::RecordBuilder<InventoryDiskV2>& b) {
  NURV_EMBED(b, Head);
  NURV_FIELD(b, NativeId, "nativeId");
  NURV_FIELD(b, Name, "name");
  NURV_FIELD(b, Category, "category");
  NURV_FIELD(b, Device, "device");
  NURV_FIELD(b, SizeGB, "sizeGB");
  NURV_FIELD(b, Iops, "iops");
  NURV_FIELD(b, IsSystem, "isSystem");
  NURV_FIELD(b, AttachedTo, "attachedTo");
  NURV_FIELD(b, Status, "status");
  NURV_FIELD(b, ChargeType, "chargeType");
  NURV_FIELD(b, RegionCode, "regionCode");
  NURV_FIELD(b, RegionName, "regionName");
  NURV_FIELD(b, Zone, "zone");
  NURV_EMBED(b, Group);
  NURV_EMBED(b, Tail);
}

void InventoryEipV2::Describe(common::RecordBuilder<InventoryEipV2>& b) {
  NURV_EMBED(b, Head);
  NURV_FIELD(b, NativeId, "nativeId");
  NURV_FIELD(b, Name, "name");
  NURV_FIELD(b, PublicIp, "publicIp");
  NURV_FIELD(b, ChargeType, "chargeType");
  NURV_FIELD(b, BandwidthMbps, "bandwidthMbps");
  NURV_FIELD(b, AttachedTo, "attachedTo");
  NURV_FIELD(b, RegionCode, "regionCode");
  NURV_FIELD(b, RegionName, "regionName");
  NURV_FIELD(b, Zone, "zone");
  NURV_FIELD(b, Status, "status");
  NURV_EMBED(b, Group);
  NURV_FIELD(b, Nrn, "nrn");
  NURV_FIELD(b, Metrics, "metrics");
  NURV_EMBED(b, Tail);
}

void InventoryNatV2::Describe(common::RecordBuilder<InventoryNatV2>& b) {
  NURV_EMBED(b, Head);
  NURV_FIELD(b, NativeId, "nativeId");
  NURV_FIELD(b, Name, "name");
  NURV_FIELD(b, NatType, "natType");
  NURV_FIELD(b, NetworkType, "networkType");
  NURV_FIELD(b, Spec, "spec");
  NURV_FIELD(b, ChargeType, "chargeType");
  NURV_FIELD(b, VpcId, "vpcId");
  NURV_FIELD(b, BoundEipNum, "boundEipNum");
  NURV_FIELD(b, RegionCode, "regionCode");
  NURV_FIELD(b, RegionName, "regionName");
  NURV_FIELD(b, Status, "status");
  NURV_EMBED(b, Group);
  NURV_FIELD(b, Nrn, "nrn");
  NURV_FIELD(b, Metrics, "metrics");
  NURV_EMBED(b, Tail);
}

void InventoryOssV2::Describe(common::RecordBuilder<InventoryOssV2>& b) {
  NURV_EMBED(b, Head);
  NURV_FIELD(b, NativeId, "nativeId");
  NURV_FIELD(b, Name, "name");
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
  NURV_FIELD(b, RegionCode, "regionCode");
  NURV_FIELD(b, RegionName, "regionName");
  NURV_EMBED(b, Group);
  NURV_FIELD(b, Nrn, "nrn");
  NURV_FIELD(b, Metrics, "metrics");
  NURV_EMBED(b, Tail);
}

void InventoryLbV2::Describe(common::RecordBuilder<InventoryLbV2>& b) {
  NURV_EMBED(b, Head);
  NURV_FIELD(b, Nrn, "nrn");
  NURV_FIELD(b, NativeId, "nativeId");
  NURV_FIELD(b, Name, "name");
  NURV_FIELD(b, LbType, "lbType");
  NURV_FIELD(b, Spec, "spec");
  NURV_FIELD(b, Address, "address");
  NURV_FIELD(b, AddressType, "addressType");
  NURV_FIELD(b, VpcId, "vpcId");
  NURV_FIELD(b, Status, "status");
  NURV_FIELD(b, Active, "active");
  NURV_FIELD(b, ChargeType, "chargeType");
  NURV_FIELD(b, RegionCode, "regionCode");
  NURV_FIELD(b, RegionName, "regionName");
  NURV_FIELD(b, Zone, "zone");
  NURV_EMBED(b, Group);
  NURV_FIELD(b, Metrics, "metrics");
  NURV_FIELD(b, BackendTotal, "backendTotal");
  NURV_FIELD(b, BackendAvailable, "backendAvailable");
  NURV_EMBED(b, Tail);
}

DetailReader::DetailReader(std::string_view text) {
  if (text.empty()) return;
  if (auto doc = common::JsonDoc::Parse(text); doc && doc->root().IsObject()) doc_ = std::move(*doc);
}

common::JsonIn DetailReader::Find(std::string_view key) const {
  return doc_ ? doc_->root().Find(key) : common::JsonIn();
}

void DetailReader::Str(std::string_view key, std::string& out) const {
  auto v = Find(key);
  if (v.valid() && v.IsString()) out = v.GetString();
}

void DetailReader::Int(std::string_view key, int64_t& out) const {
  auto v = Find(key);
  if (!v.valid() || !v.IsNumber()) return;
  out = v.type() == common::JsonIn::Type::Double ? static_cast<int64_t>(v.GetDouble()) : v.GetInt();
}

void DetailReader::Bool(std::string_view key, bool& out) const {
  auto v = Find(key);
  if (!v.valid()) return;
  if (v.type() == common::JsonIn::Type::Bool) out = v.GetBool();
  if (v.IsString()) out = v.GetString() == "true";
}

std::string SyncedText(const common::Time& t) {
  if (t == common::Time{}) return {};
  return common::ZonedTime::Unix(common::ZonedTime::FromTime(t).UnixSec()).Rfc3339Nano();
}

namespace {

const std::string& RegionName(const base::ResourceInventory& r) {
  return r.RegionName.empty() ? r.RegionCode : r.RegionName;
}

template <class Row>
Row Base(const base::ResourceInventory& r, const paymentConv& pc) {
  Row out;
  out.Head = {r.Id, r.Provider, r.AccountId, r.AccountName};
  out.Group = {r.NativeType, r.GroupId, r.GroupName};
  out.Tail.Flags = r.Flags;
  out.Tail.MonthPayment = pc.convert(r.MonthPayment, r.PaymentCurrency);
  out.Tail.Currency = pc.userCurrency;
  out.Tail.Tags = r.Tags;
  out.Tail.SyncedAt = SyncedText(r.SyncedAt);
  return out;
}

}  // namespace

InventoryServerV2 ServerRow(const base::ResourceInventory& r, const paymentConv& pc) {
  InventoryServerV2 out;
  if (auto s = serverFromDetail(r.Detail.text)) out.Server = std::move(*s);
  out.Server.Tags = r.Tags;
  out.Head = {r.Id, r.Provider, r.AccountId, r.AccountName};
  out.Group = {r.NativeType, r.GroupId, r.GroupName};
  out.Flags = r.Flags;
  out.MonthPayment = pc.convert(r.MonthPayment, r.PaymentCurrency);
  out.Currency = pc.userCurrency;
  out.SyncedAt = SyncedText(r.SyncedAt);
  out.Zone = r.Zone;
  out.NativeGroupType = r.NativeGroupType;
  out.SystemDiskGB = r.SystemDiskGB;
  out.DataDiskGB = r.DataDiskGB;
  out.TotalDiskGB = r.TotalDiskGB;
  out.PublicIp = r.PublicIp;
  out.BandwidthOutMbps = r.BandwidthOutMbps;
  out.Metrics = r.Metrics;
  return out;
}

InventoryDatabaseV2 DatabaseRow(const base::ResourceInventory& r, const paymentConv& pc) {
  auto out = Base<InventoryDatabaseV2>(r, pc);
  DetailReader d(r.Detail.text);
  out.Nrn = r.NRN;
  out.NativeId = r.NativeId;
  out.Name = r.Name;
  out.Engine = r.InstanceFamily;
  d.Str("engineVersion", out.EngineVersion);
  out.Class = r.InstanceTypeCode;
  d.Str("category", out.Category);
  d.Str("storageType", out.StorageType);
  out.StorageGB = r.SizeGB;
  out.CpuCores = r.CpuCores;
  out.MemGB = r.MemGB;
  out.RegionCode = r.RegionCode;
  out.RegionName = RegionName(r);
  out.Zone = r.Zone;
  out.Status = r.Status;
  out.Active = r.Active;
  out.ChargeType = r.ChargeType;
  out.Metrics = r.Metrics;
  return out;
}

InventoryDiskV2 DiskRow(const base::ResourceInventory& r, const paymentConv& pc) {
  auto out = Base<InventoryDiskV2>(r, pc);
  DetailReader d(r.Detail.text);
  out.NativeId = r.NativeId;
  out.Name = r.Name;
  d.Str("category", out.Category);
  d.Str("device", out.Device);
  out.SizeGB = r.SizeGB;
  d.Int("iops", out.Iops);
  d.Bool("isSystem", out.IsSystem);
  out.AttachedTo = r.AttachedTo;
  out.Status = r.Status;
  out.ChargeType = r.ChargeType;
  out.RegionCode = r.RegionCode;
  out.RegionName = RegionName(r);
  out.Zone = r.Zone;
  return out;
}

InventoryEipV2 EipRow(const base::ResourceInventory& r, const paymentConv& pc) {
  auto out = Base<InventoryEipV2>(r, pc);
  DetailReader d(r.Detail.text);
  out.NativeId = r.NativeId;
  out.Name = r.Name;
  out.PublicIp = r.PublicIp;
  out.ChargeType = r.ChargeType;
  out.BandwidthMbps = r.BandwidthOutMbps;
  out.AttachedTo = r.AttachedTo;
  out.RegionCode = r.RegionCode;
  out.RegionName = RegionName(r);
  out.Zone = r.Zone;
  out.Status = r.Status;
  out.Nrn = r.NRN;
  d.Record("metrics", out.Metrics);
  return out;
}

InventoryNatV2 NatRow(const base::ResourceInventory& r, const paymentConv& pc) {
  auto out = Base<InventoryNatV2>(r, pc);
  DetailReader d(r.Detail.text);
  out.NativeId = r.NativeId;
  out.Name = r.Name;
  d.Str("natType", out.NatType);
  d.Str("networkType", out.NetworkType);
  d.Str("spec", out.Spec);
  d.Str("chargeType", out.ChargeType);
  if (out.ChargeType.empty()) out.ChargeType = r.ChargeType;
  d.Str("vpcId", out.VpcId);
  d.Int("boundEipNum", out.BoundEipNum);
  out.RegionCode = r.RegionCode;
  out.RegionName = RegionName(r);
  out.Status = r.Status;
  out.Nrn = r.NRN;
  d.Record("metrics", out.Metrics);
  return out;
}

InventoryOssV2 OssRow(const base::ResourceInventory& r, const paymentConv& pc) {
  auto out = Base<InventoryOssV2>(r, pc);
  DetailReader d(r.Detail.text);
  out.NativeId = r.NativeId;
  out.Name = r.Name;
  d.Str("storageClass", out.StorageClass);
  if (out.StorageClass.empty()) out.StorageClass = r.ChargeType;
  d.Str("acl", out.Acl);
  d.Str("redundancy", out.Redundancy);
  d.Str("versioning", out.Versioning);
  d.Str("creationDate", out.CreationDate);
  d.Int("storageBytes", out.StorageBytes);
  d.Int("objectCount", out.ObjectCount);
  d.Int("standardBytes", out.StandardBytes);
  d.Int("iaBytes", out.IaBytes);
  d.Int("archiveBytes", out.ArchiveBytes);
  d.Int("coldArchiveBytes", out.ColdArchiveBytes);
  out.RegionCode = r.RegionCode;
  out.RegionName = RegionName(r);
  out.Nrn = r.NRN;
  d.Record("metrics", out.Metrics);
  return out;
}

InventoryLbV2 LbRow(const base::ResourceInventory& r, const paymentConv& pc) {
  auto out = Base<InventoryLbV2>(r, pc);
  DetailReader d(r.Detail.text);
  out.Nrn = r.NRN;
  out.NativeId = r.NativeId;
  out.Name = r.Name;
  d.Str("lbType", out.LbType);
  if (out.LbType.empty()) out.LbType = r.InstanceFamily;
  d.Str("spec", out.Spec);
  if (out.Spec.empty()) out.Spec = r.InstanceTypeCode;
  d.Str("address", out.Address);
  d.Str("addressType", out.AddressType);
  d.Str("vpcId", out.VpcId);
  out.Status = r.Status;
  out.Active = r.Active;
  out.ChargeType = r.ChargeType;
  out.RegionCode = r.RegionCode;
  out.RegionName = RegionName(r);
  out.Zone = r.Zone;
  d.Record("metrics", out.Metrics);
  d.Int("backendTotal", out.BackendTotal);
  d.Int("backendAvailable", out.BackendAvailable);
  return out;
}

}  // namespace nurv::api::resource
