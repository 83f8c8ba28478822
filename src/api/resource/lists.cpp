#include "api/resource/lists.h"

#include <map>
#include <vector>

#include "api/resource/shared.h"
#include "api/util/route.h"
#include "base/contract/bill_request.h"
#include "base/contract/provider.h"
#include "base/contract/provider_registry.h"
#include "base/db/nurvdb_accounts.h"
#include "base/db/nurvdb_inventory.h"
#include "base/model/abill_list.h"
#include "common/time_period.h"
#include "common/zoned_time.h"

namespace nurv::api::resource {

std::string CallerId(const util::Call& c) { return c.meta.Claim ? c.meta.Claim->UserId : std::string(); }

namespace {

Result<base::InventoryPage> PagedOfType(base::NurvDB& db, std::string_view user, std::string_view type,
                                        const ListReq& req) {
  return base::ListResourceInventoryPaged(db, user, type, &req);
}

// One list route: the page of the type's rows as `build` makes them, the
// count of matching rows and the latest server sync time.
template <class Resp, class Build>
Status ListKind(const Handler& h, util::Call& c, const ListReq& in, Resp& resp, std::string_view type, Build build) {
  const std::string user = CallerId(c);
  const paymentConv pc = newPaymentConv(h, c.meta);
  ListReq req = in;
  req.PaymentRates = pc.rates;
  auto page = type == base::kInvVolume ? base::ListResourceInventoryDisksPaged(*h.nurvDB, user, &req)
                                       : PagedOfType(*h.nurvDB, user, type, req);
  if (!page) return Fail(page.error());
  auto& items = resp.Data.Items;
  items.reserve(page->first.size());
  for (const auto& row : page->first) items.push_back(build(row, pc));
  resp.Data.Total = page->second;
  // Not readable: no sync time, no error.
  if (auto synced = base::LatestInventorySyncedAt(*h.nurvDB, user)) resp.Data.SyncedAt = SyncedText(*synced);
  return Ok();
}

}  // namespace

Status listInventoryServers(const Handler& h, util::Call& c, const ListReq& req, ListInventoryServersResp& resp) {
  return ListKind(h, c, req, resp, base::kInvCompute, ServerRow);
}
Status listInventoryDatabases(const Handler& h, util::Call& c, const ListReq& req, ListInventoryDatabasesResp& resp) {
  return ListKind(h, c, req, resp, base::kInvRds, DatabaseRow);
}
Status listInventoryDisks(const Handler& h, util::Call& c, const ListReq& req, ListInventoryDisksResp& resp) {
  return ListKind(h, c, req, resp, base::kInvVolume, DiskRow);
}
Status listInventoryEips(const Handler& h, util::Call& c, const ListReq& req, ListInventoryEipsResp& resp) {
  return ListKind(h, c, req, resp, base::kInvEip, EipRow);
}
Status listInventoryNats(const Handler& h, util::Call& c, const ListReq& req, ListInventoryNatsResp& resp) {
  return ListKind(h, c, req, resp, base::kInvNat, NatRow);
}
Status listInventoryOss(const Handler& h, util::Call& c, const ListReq& req, ListInventoryOssResp& resp) {
  return ListKind(h, c, req, resp, base::kInvOss, OssRow);
}
Status listInventoryLbs(const Handler& h, util::Call& c, const ListReq& req, ListInventoryLbsResp& resp) {
  return ListKind(h, c, req, resp, base::kInvLb, LbRow);
}

namespace {

struct CategoryCodes {
  std::string_view category;
  std::vector<std::string> codes;
  std::vector<std::string> families;
};

// The bill service codes and product families of each category for an
// account type, in the order the summary asks them.
std::vector<CategoryCodes> SummaryCodes(std::string_view type) {
  auto one = [](const std::string& code) { return code.empty() ? CodeList{} : CodeList{code}; };
  std::vector<CategoryCodes> out = {
      {"compute", TableValue(computeBillServiceCodes(), type), TableValue(computeBillFamilies(), type)},
      {"db", TableValue(dbBillServiceCodes(), type), {}},
      {"lb", TableValue(lbBillServiceCodes(), type), {}},
      {"block", one(TableValue(diskBillServiceCodes(), type)), TableValue(diskBillFamilies(), type)},
      {"net", type == "AWS" ? CodeList{} : one(TableValue(eipBillServiceCodes(), type)), {}},
      {"nat", one(TableValue(natBillServiceCodes(), type)), TableValue(natBillFamilies(), type)},
      {"oss", one(TableValue(ossBillServiceCodes(), type)), {}},
  };
  return out;
}

}  // namespace

std::optional<double> categoryBillCost(const base::ReqMeta& meta, const base::Account& account,
                                       base::Provider& provider, const CodeList& codes, const CodeList& families,
                                       std::string_view month, const paymentConv& pc) {
  if (codes.empty()) return std::nullopt;
  base::ListABillReq req;
  req.Query.Granularity = "monthly";
  req.Query.GroupBy = "service";
  req.Query.TimePeriod = common::TimePeriod{std::string(month), std::string(month)};
  req.ToCurrency = pc.userCurrency;
  base::Dimension service;
  service.Key = "service_code";
  service.Values = codes;
  req.Query.Includes.Dimensions.push_back(std::move(service));
  if (!families.empty()) {
    base::Dimension family;
    family.Key = "productfamily";
    family.Values = families;
    req.Query.Includes.Dimensions.push_back(std::move(family));
  }
  auto bills = provider.ListBills(meta, account, req);
  if (!bills || bills->empty()) return std::nullopt;
  base::ApplyExchange(*bills, pc.exSet, pc.userCurrency);
  return base::Bill::TotalOf(bills->front().Bill.Payment.Curr);
}

std::string PrevMonth(const common::ZonedTime& now) {
  const auto cal = now.Calendar();
  return common::ZonedTime::DateUtc(cal.year, cal.month - 1, 1).MonthText();
}

Status listResourceSummary(const Handler& h, util::Call& c, base::ListResourceSummaryResp& resp) {
  const std::string user = CallerId(c);
  auto aggs = base::SummarizeResourceInventoryByType(*h.nurvDB, user);
  if (!aggs) return Fail(aggs.error());
  std::map<std::string, base::ResourceSummaryItem, std::less<>> items;
  auto item = [&](std::string_view category) -> base::ResourceSummaryItem& {
    auto it = items.find(category);
    if (it == items.end()) {
      it = items.emplace(std::string(category), base::ResourceSummaryItem{}).first;
      it->second.Category = std::string(category);
    }
    return it->second;
  };
  for (const auto& a : *aggs) {
    auto& it = item(CategoryOf(a.Type));
    it.Count += a.Count;
    it.ActiveCount += a.ActiveCount;
    it.CpuCores += a.CpuCores;
    it.MemGB += a.MemGB;
    it.StorageGB += CategoryOf(a.Type) == "compute" ? a.TotalDiskGB : a.SizeGB;
  }
  // The frame has read the user (2001 when gone); its currency or "USD".
  const paymentConv pc = newPaymentConv(h, c.meta);
  const std::string& currency = pc.userCurrency;
  auto accounts = base::ListAccounts(*h.nurvDB, user);
  if (!accounts) return Fail(accounts.error());
  auto with_rows = base::DistinctInventoryAccountIds(*h.nurvDB, user);
  if (!with_rows) return Fail(with_rows.error());
  const auto now = common::ZonedTime::Now();
  const std::string month = common::TimeToLayoutMonth(now);
  const std::string prev = PrevMonth(now);
  for (const auto& account : *accounts) {
    if (!with_rows->contains(account.Id)) continue;
    auto provider = base::GetProvider(account.Type);
    if (!provider) continue;
    const auto codes = SummaryCodes(account.Type);
    for (const std::string* m : {&month, &prev}) {
      for (const auto& cc : codes) {
        if (cc.codes.empty()) continue;
        auto total = categoryBillCost(c.meta, account, *provider, cc.codes, cc.families, *m, pc);
        if (!total) continue;
        auto& it = item(cc.category);
        (m == &month ? it.Cost : it.CostPrev) += *total;
        it.Currency = currency;
      }
    }
  }
  // AWS elastic IPs are billed under the VPC service with other items, so
  // their cost comes from their stored month payments.
  if (auto sums = base::SumInventoryMonthPaymentByCurrency(*h.nurvDB, user, base::kInvEip, "AWS");
      sums && !sums->empty()) {
    auto& it = item("net");
    for (const auto& [cur, sum] : *sums) it.Cost += pc.convert(sum, cur);
    it.Currency = currency;
  }
  resp.Data.Summary.reserve(items.size());
  for (auto& [_, it] : items) resp.Data.Summary.push_back(std::move(it));
  return Ok();
}

Status getInventoryFacets(const Handler& h, util::Call& c, base::InventoryFacetsResp& resp) {
  auto facets = base::GetInventoryFacets(*h.nurvDB, CallerId(c), c.Query("type"));
  if (!facets) return Fail(facets.error());
  resp.Data = std::move(*facets);
  return Ok();
}

}  // namespace nurv::api::resource
