#include "api/resource/details.h"

#include "api/resource/lists.h"
#include "api/resource/rows.h"
#include "api/resource/shared.h"
#include "api/util/route.h"
#include "base/alloc/nrn.h"
#include "base/contract/charge_item.h"
#include "base/contract/provider.h"
#include "base/contract/provider_registry.h"
#include "base/contract/rbill.h"
#include "base/contract/resource_api.h"
#include "base/core/base_tables.h"
#include "base/db/nurvdb_accounts.h"
#include "base/db/nurvdb_inventory.h"
#include "common/json_in.h"
#include "error/nerr.h"
#include "rbill/inventory.h"

namespace nurv::api::resource {

void TrendMetricIdsRec::Describe(common::RecordBuilder<TrendMetricIdsRec>& b) {
  NURV_FIELD(b, Cpu, "cpu");
  NURV_FIELD(b, Mem, "mem");
  NURV_FIELD(b, Iops, "iops");
  NURV_FIELD(b, Net, "net");
  NURV_FIELD(b, Storage, "storage");
}
void InventoryDiskDetail::Describe(common::RecordBuilder<InventoryDiskDetail>& b) {
  NURV_FIELD(b, DiskId, "diskId");
  NURV_FIELD(b, Name, "name");
  NURV_FIELD(b, SizeGB, "sizeGB");
  NURV_FIELD(b, Category, "category");
  NURV_FIELD(b, IsSystem, "isSystem");
  NURV_FIELD(b, Device, "device");
  NURV_FIELD(b, Iops, "iops");
  NURV_FIELD(b, SerialNumber, "serialNumber");
  NURV_FIELD(b, Status, "status");
  NURV_FIELD(b, ChargeType, "chargeType");
  NURV_FIELD(b, Cost, "cost");
}
void InventoryEipDetail::Describe(common::RecordBuilder<InventoryEipDetail>& b) {
  NURV_FIELD(b, AllocationId, "allocationId");
  NURV_FIELD(b, IpAddress, "ipAddress");
  NURV_FIELD(b, BandwidthMbps, "bandwidthMbps");
  NURV_FIELD(b, ChargeType, "chargeType");
  NURV_FIELD(b, Status, "status");
  NURV_FIELD(b, Cost, "cost");
}
void DetailHead::Describe(common::RecordBuilder<DetailHead>& b) {
  NURV_FIELD(b, AccountId, "accountId");
  NURV_FIELD(b, Provider, "provider");
}
void ServerDetail::Describe(common::RecordBuilder<ServerDetail>& b) {
  NURV_EMBED(b, Head);
  NURV_FIELD(b, Nrn, "nrn");
  NURV_FIELD(b, Currency, "currency");
  NURV_FIELD(b, Metrics, "metrics");
  NURV_FIELD(b, TrendMetricIds, "trendMetricIds");
  NURV_FIELD(b, PublicIp, "publicIp");
  NURV_FIELD(b, NetChargeType, "netChargeType");
  NURV_FIELD(b, HasEip, "hasEip");
  NURV_FIELD(b, ComputeCost, "computeCost");
  NURV_FIELD(b, DiskCost, "diskCost");
  NURV_FIELD(b, NetCost, "netCost");
  NURV_FIELD(b, TotalCost, "totalCost");
  NURV_FIELD(b, Disks, "disks");
  NURV_FIELD(b, Eips, "eips");
}
void DatabaseDetail::Describe(common::RecordBuilder<DatabaseDetail>& b) {
  NURV_EMBED(b, Head);
  NURV_FIELD(b, Nrn, "nrn");
  NURV_FIELD(b, Currency, "currency");
  NURV_FIELD(b, Metrics, "metrics");
  NURV_FIELD(b, TrendMetricIds, "trendMetricIds");
  NURV_FIELD(b, Cost, "cost");
}
void DiskDetail::Describe(common::RecordBuilder<DiskDetail>& b) {
  NURV_EMBED(b, Head);
  NURV_FIELD(b, Currency, "currency");
  NURV_FIELD(b, Cost, "cost");
}

bool isNetworkChargeItem(std::string_view code, std::string_view name) {
  for (std::string_view c : {"Bandwidth", "NetworkOut", "InternetOut", "vm_bandwidth", "NetworkTraffic"}) {
    if (code == c) return true;
  }
  return name.find("流量") != std::string_view::npos || name.find("带宽") != std::string_view::npos;
}

std::string buildResourceNrn(const base::Account& account, std::string_view owner_id, std::string_view service_code,
                             std::string_view region_code, std::string_view resource_id) {
  if (service_code.empty() || resource_id.empty()) return {};
  base::NRN n;
  n.UserId = account.UserId;
  n.AccountType = account.Type;
  n.AccountId = account.Id;
  n.OwnerId = std::string(owner_id);
  n.ServiceCode = std::string(service_code);
  n.RegionCode = std::string(region_code);
  n.ResourceId = std::string(resource_id);
  return n.String();
}

base::ResourceChargeItem toResourceChargeItem(const base::ChargeItem& item) {
  base::ResourceChargeItem out;
  out.Code = item.Code;
  out.Name = item.Name;
  out.Price = base::Bill::TotalOf(item.Bill.Price);
  out.Invoice = base::Bill::TotalOf(item.Bill.Invoice.Curr);
  out.Coupon = base::Bill::TotalOf(item.Bill.Coupon);
  out.Payment = base::Bill::TotalOf(item.Bill.Payment.Curr);
  out.DiscountRate = item.Bill.DisRateForBill();
  return out;
}

namespace {

base::ComponentCost NewComponentCost(const paymentConv& pc) {
  base::ComponentCost c;
  c.Currency = pc.userCurrency;
  return c;
}

// The resource bills of one NRN in the converter's month, in the user's
// currency; nothing when the query fails.
std::optional<base::RBillList> MonthRBills(const base::ReqMeta& meta, const base::Account& account,
                                           base::Provider& provider, std::string_view nrn, const paymentConv& pc) {
  base::ListRBillsReq req;
  req.Nrn = std::string(nrn);
  req.Granularity = "monthly";
  req.ParseNRN = true;
  req.ToCurrency = pc.userCurrency;
  req.TimePeriod = common::TimePeriod{pc.month, pc.month};
  auto bills = provider.ListRBills(meta, account, req);
  if (!bills) return std::nullopt;
  for (auto& b : *bills) {
    if (!b) continue;
    auto [rate, last] = pc.exSet.GetRateTwoMonths(b->Bill.Timestamp, b->Bill.Currency, pc.userCurrency);
    b->ApplyExchange(pc.userCurrency, rate.Rate, last.Rate);
  }
  return std::move(*bills);
}

}  // namespace

base::ComponentCost resourceComponentCost(const base::ReqMeta& meta, const base::Account& account,
                                          base::Provider& provider, std::string_view nrn, const paymentConv& pc) {
  auto out = NewComponentCost(pc);
  if (nrn.empty()) return out;
  auto bills = MonthRBills(meta, account, provider, nrn, pc);
  if (!bills || bills->empty()) return out;
  for (const auto& b : *bills) {
    if (!b) continue;
    out.AddBill(&b->Bill);
    for (const auto& item : b->ChargeItems) {
      if (item) out.ChargeItems.push_back(toResourceChargeItem(*item));
    }
  }
  out.Finalize();
  return out;
}

std::pair<base::ComponentCost, base::ComponentCost> instanceCostSplit(const base::ReqMeta& meta,
                                                                      const base::Account& account,
                                                                      base::Provider& provider, std::string_view nrn,
                                                                      const paymentConv& pc) {
  auto compute = NewComponentCost(pc), net = NewComponentCost(pc);
  if (nrn.empty()) return {compute, net};
  auto bills = MonthRBills(meta, account, provider, nrn, pc);
  if (!bills) return {compute, net};
  for (const auto& b : *bills) {
    if (!b) continue;
    for (const auto& item : b->ChargeItems) {
      if (!item) continue;
      auto& to = isNetworkChargeItem(item->Code, item->Name) ? net : compute;
      to.AddBill(&item->Bill);
      to.ChargeItems.push_back(toResourceChargeItem(*item));
    }
  }
  compute.Finalize();
  net.Finalize();
  return {std::move(compute), std::move(net)};
}

namespace {

// What the common steps give a detail route.
struct Loaded {
  base::ResourceInventory row;
  base::Account account;
  std::shared_ptr<base::Provider> provider;
  paymentConv pc;
};

// The caller's row of the route's type (a row of another type is not
// found), its account and the account's adapter.
Result<Loaded> Load(const Handler& h, util::Call& c, const DetailReq& req, std::string_view type, DetailHead& head,
                    std::string& currency) {
  if (req.Id.empty()) return Fail(nerr::BadRequest(Error::Plain("missing id")));
  const std::string user = CallerId(c);
  auto row = base::GetResourceInventoryById(*h.nurvDB, user, req.Id);
  if (!row) return Fail(row.error());
  if (!row->has_value() || (*row)->Type != type) return Fail(nerr::BadRequest(Error::Plain("resource not found")));
  Loaded out;
  out.row = std::move(**row);
  auto account = base::GetAccount(*h.nurvDB, user, out.row.AccountId);
  if (!account) return Fail(account.error());
  out.account = std::move(*account);
  out.provider = base::GetProvider(out.account.Type);
  if (!out.provider) return Fail(nerr::BadProvider());
  out.pc = newPaymentConv(h, c.meta);
  head.AccountId = out.row.AccountId;
  head.Provider = out.row.Provider;
  currency = out.pc.userCurrency;
  return out;
}

std::string attrOf(const std::vector<base::Attribute>& attrs, std::string_view key) {
  for (const auto& a : attrs) {
    if (a.Key == key) return a.Value;
  }
  return {};
}

template <class T>
std::optional<T> DetailMember(const base::ResourceInventory& row, std::string_view key) {
  std::optional<T> out;
  DetailReader(row.Detail.text).Record(key, out);
  return out;
}

int64_t DetailInt(const base::ResourceInventory& row, std::string_view key, int64_t fallback) {
  DetailReader(row.Detail.text).Int(key, fallback);
  return fallback;
}

std::string BuiltNrn(const Loaded& l, const std::map<std::string, std::string, std::less<>>& table,
                     std::string_view owner = {}) {
  return buildResourceNrn(l.account, owner, TableValue(table, l.account.Type), l.row.RegionCode, l.row.NativeId);
}

void AddChart(std::vector<base::LbTrendMetric>& out, const std::string& id, std::string_view label, bool keep_empty) {
  if (id.empty() && !keep_empty) return;
  out.push_back(base::LbTrendMetric{id, std::string(label)});
}

}  // namespace

Status getServerDetail(const Handler& h, util::Call& c, const DetailReq& req, ServerDetailResp& resp) {
  auto& d = resp.Data;
  auto l = Load(h, c, req, base::kInvCompute, d.Head, d.Currency);
  if (!l) return Fail(l.error());
  d.Nrn = l->row.NRN;
  d.Metrics = l->row.Metrics;
  if (isMockAccount(&l->account) && l->account.Type != "AWS") {
    d.TrendMetricIds = TrendMetricIdsRec{"MOCK::CPUUtilization", "MOCK::MemoryUtilization", "MOCK::IOPSUtilization",
                                         "MOCK::NetworkOut", ""};
  } else if (auto it = trendMetricIds().find(l->account.Type); it != trendMetricIds().end()) {
    const auto& t = it->second;
    d.TrendMetricIds = TrendMetricIdsRec{t.cpu, t.mem, t.iops, t.net, t.storage};
  }
  d.PublicIp = l->row.PublicIp;
  if (auto server = serverFromDetail(l->row.Detail.text)) {
    if (d.PublicIp.empty()) d.PublicIp = attrOf(server->Attr, "PublicIpAddress.IpAddress.0");
    d.NetChargeType = attrOf(server->Attr, "InternetChargeType");
  }
  auto [compute, net] = instanceCostSplit(c.meta, l->account, *l->provider, l->row.NRN, l->pc);
  d.ComputeCost = std::move(compute);
  std::string owner;
  if (auto n = base::NrnFromString(l->row.NRN)) owner = n->OwnerId;
  d.DiskCost = NewComponentCost(l->pc);
  d.NetCost = NewComponentCost(l->pc);
  d.TotalCost = NewComponentCost(l->pc);
  auto children = base::ListChildResourceInventory(*h.nurvDB, CallerId(c), l->row.AccountId, l->row.NativeId);
  if (!children) return Fail(children.error());
  for (const auto& child : *children) {
    if (child.Type == base::kInvEip) {
      InventoryEipDetail e{child.NativeId, child.PublicIp, child.BandwidthOutMbps, child.ChargeType, child.Status, {}};
      e.Cost = resourceComponentCost(
          c.meta, l->account, *l->provider,
          buildResourceNrn(l->account, owner, TableValue(eipBillServiceCodes(), l->account.Type), child.RegionCode,
                           child.NativeId),
          l->pc);
      d.Eips.push_back(std::move(e));
    } else if (child.Type == base::kInvVolume) {
      InventoryDiskDetail disk;
      disk.DiskId = child.NativeId;
      disk.Name = child.Name;
      disk.SizeGB = child.SizeGB;
      disk.Status = child.Status;
      disk.ChargeType = child.ChargeType;
      const auto row = DiskRow(child, l->pc);
      disk.Iops = row.Iops;
      disk.Category = row.Category;
      disk.IsSystem = row.IsSystem;
      disk.Device = row.Device;
      DetailReader(child.Detail.text).Str("serialNumber", disk.SerialNumber);
      disk.Cost = resourceComponentCost(
          c.meta, l->account, *l->provider,
          buildResourceNrn(l->account, owner, TableValue(diskBillServiceCodes(), l->account.Type), child.RegionCode,
                           child.NativeId),
          l->pc);
      d.Disks.push_back(std::move(disk));
    }
  }
  for (const auto& disk : d.Disks) d.DiskCost.Add(&disk.Cost);
  auto add_net = [&](const base::ComponentCost& part) {
    d.NetCost.Add(&part);
    d.NetCost.ChargeItems.insert(d.NetCost.ChargeItems.end(), part.ChargeItems.begin(), part.ChargeItems.end());
  };
  add_net(net);
  for (const auto& e : d.Eips) add_net(e.Cost);
  d.HasEip = !d.Eips.empty();
  d.TotalCost.Add(&d.ComputeCost);
  d.TotalCost.Add(&d.DiskCost);
  d.TotalCost.Add(&d.NetCost);
  return Ok();
}

Status getDatabaseDetail(const Handler& h, util::Call& c, const DetailReq& req, DatabaseDetailResp& resp) {
  auto& d = resp.Data;
  auto l = Load(h, c, req, base::kInvRds, d.Head, d.Currency);
  if (!l) return Fail(l.error());
  d.Nrn = l->row.NRN;
  d.Metrics = l->row.Metrics;
  if (const auto* names = rbill::DbMetricNamesOf(l->account.Type)) {
    d.TrendMetricIds = TrendMetricIdsRec{names->Cpu, names->Mem, names->Iops, "", names->Disk};
  }
  d.Cost = resourceComponentCost(c.meta, l->account, *l->provider, l->row.NRN, l->pc);
  return Ok();
}

Status getDiskDetail(const Handler& h, util::Call& c, const DetailReq& req, DiskDetailResp& resp) {
  auto& d = resp.Data;
  auto l = Load(h, c, req, base::kInvVolume, d.Head, d.Currency);
  if (!l) return Fail(l.error());
  d.Cost = resourceComponentCost(c.meta, l->account, *l->provider, BuiltNrn(*l, diskBillServiceCodes()), l->pc);
  return Ok();
}

Status getEipDetail(const Handler& h, util::Call& c, const DetailReq& req, EipDetailResp& resp) {
  auto& d = resp.Data;
  auto l = Load(h, c, req, base::kInvEip, d.Head, d.Currency);
  if (!l) return Fail(l.error());
  d.Cost = resourceComponentCost(c.meta, l->account, *l->provider, BuiltNrn(*l, eipBillServiceCodes()), l->pc);
  d.Metrics = DetailMember<base::EipMetricsSnapshot>(l->row, "metrics");
  const auto& table = base::eipMetricNames();
  if (auto it = table.find(l->row.Provider); it != table.end()) {
    const auto& n = it->second;
    std::vector<base::LbTrendMetric> charts;
    AddChart(charts, n.OutRatePct, "resource.eipOutRatePct", true);
    AddChart(charts, n.OutBits, "resource.eipOutBits", true);
    AddChart(charts, n.InBits, "resource.eipInBits", true);
    AddChart(charts, n.OutTraffic, "resource.eipOutTraffic", true);
    AddChart(charts, n.InTraffic, "resource.eipInTraffic", true);
    d.TrendMetrics = std::move(charts);
  }
  return Ok();
}

Status getOssDetail(const Handler& h, util::Call& c, const DetailReq& req, OssDetailResp& resp) {
  auto& d = resp.Data;
  auto l = Load(h, c, req, base::kInvOss, d.Head, d.Currency);
  if (!l) return Fail(l.error());
  d.Cost = resourceComponentCost(c.meta, l->account, *l->provider, BuiltNrn(*l, ossBillServiceCodes()), l->pc);
  d.Metrics = DetailMember<base::OssMetricsSnapshot>(l->row, "metrics");
  if (l->row.Provider == "AWS") {
    d.TrendMetrics = std::vector<base::LbTrendMetric>{{"AWS/S3::BucketSizeBytes", "resource.ossStorage"},
                                                      {"AWS/S3::NumberOfObjects", "resource.ossObjects"}};
  } else if (auto it = base::ossMetricNames().find(l->row.Provider); it != base::ossMetricNames().end()) {
    d.TrendMetrics = std::vector<base::LbTrendMetric>{{it->second.OutBytes, "resource.ossOutBytes"},
                                                      {it->second.Requests, "resource.ossRequests"}};
  }
  return Ok();
}

Status getNatDetail(const Handler& h, util::Call& c, const DetailReq& req, NatDetailResp& resp) {
  auto& d = resp.Data;
  auto l = Load(h, c, req, base::kInvNat, d.Head, d.Currency);
  if (!l) return Fail(l.error());
  d.Cost = resourceComponentCost(c.meta, l->account, *l->provider, BuiltNrn(*l, natBillServiceCodes()), l->pc);
  d.Metrics = DetailMember<base::NatMetricsSnapshot>(l->row, "metrics");
  if (const auto* n = rbill::NatMetricNamesOf(l->row.Provider)) {
    std::vector<base::LbTrendMetric> charts;
    AddChart(charts, n->Throughput, "resource.natThroughput", false);
    AddChart(charts, n->ConnActive, "resource.natConnActive", false);
    AddChart(charts, n->ConnWaterPct, "resource.natConnWaterPct", false);
    AddChart(charts, n->NewConn, "resource.natNewConn", false);
    AddChart(charts, n->NewConnWaterPct, "resource.natNewConnWaterPct", false);
    AddChart(charts, n->PortAllocErr, "resource.natPortAllocErr", false);
    d.TrendMetrics = std::move(charts);
  }
  return Ok();
}

Status getLbDetail(const Handler& h, util::Call& c, const DetailReq& req, LbDetailResp& resp) {
  auto& d = resp.Data;
  auto l = Load(h, c, req, base::kInvLb, d.Head, d.Currency);
  if (!l) return Fail(l.error());
  d.Cost = resourceComponentCost(c.meta, l->account, *l->provider, l->row.NRN, l->pc);
  d.BackendTotal = DetailInt(l->row, "backendTotal", -1);
  d.BackendAvailable = DetailInt(l->row, "backendAvailable", -1);
  d.Metrics = DetailMember<base::LbMetricsSnapshot>(l->row, "metrics");
  if (const auto* n = rbill::LbMetricNamesOf(l->row.Provider, l->row.InstanceFamily)) {
    std::vector<base::LbTrendMetric> charts;
    AddChart(charts, n->ActiveConn, "resource.lbActiveConn", false);
    AddChart(charts, n->Qps, "resource.lbQps", false);
    AddChart(charts, n->OutBits, "resource.lbOutKbps", false);
    AddChart(charts, n->Lcu, "resource.lbLcu", false);
    d.TrendMetrics = std::move(charts);
  }
  return Ok();
}

}  // namespace nurv::api::resource
