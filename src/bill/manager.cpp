#include "bill/manager.h"

#include "base/contract/bill_ops_api.h"
#include "base/contract/bill_request.h"
#include "base/contract/bill_response.h"
#include "base/contract/export_api.h"
#include "base/contract/provider_registry.h"
#include "base/contract/resource_dims.h"
#include "base/contract/usage.h"
#include "base/contract/usage_v2.h"
#include "base/core/claims.h"
#include "base/core/user.h"
#include "base/db/nurvdb_accounts.h"
#include "base/model/abill.h"
#include "base/model/abill_list.h"
#include "base/model/exchange.h"
#include "base/model/sankey.h"
#include "common/i18n.h"
#include "common/time_period.h"
#include "common/zoned_time.h"
#include "error/nerr.h"
#include "offer/offer_entry.h"
#include "rbac/manager.h"

#include <fmt/format.h>

namespace nurv::bill {

namespace {
constexpr size_t kPoolSize = 4;

std::string CallerId(const base::ReqMeta& meta) { return meta.Claim ? meta.Claim->UserId : std::string(); }
}  // namespace

bool IsLayoutMonth(std::string_view month) {
  if (month.size() != 7 || month[4] != '-') return false;
  for (size_t i : {0u, 1u, 2u, 3u, 5u, 6u}) {
    if (month[i] < '0' || month[i] > '9') return false;
  }
  const int m = (month[5] - '0') * 10 + (month[6] - '0');
  return m >= 1 && m <= 12;
}

Manager::Manager(std::shared_ptr<offer::OfferEntry> offer, std::shared_ptr<base::NurvDB> db)
    : rbac_(rbac::NewManager(db)), db_(std::move(db)), pool_(kPoolSize), offer_(std::move(offer)) {}

Manager::~Manager() = default;

std::shared_ptr<Manager> NewManager(std::shared_ptr<offer::OfferEntry> offer, std::shared_ptr<base::NurvDB> db) {
  return std::make_shared<Manager>(std::move(offer), std::move(db));
}

Result<Manager::Target> Manager::Resolve(const base::ReqMeta& meta, std::string_view account_id) const {
  auto account = base::GetAccount(*db_, CallerId(meta), account_id);
  if (!account) return Fail(account.error());
  auto provider = base::GetProvider(account->Type);
  if (!provider) return Fail(nerr::BadProvider());
  return Target{std::move(*account), std::move(provider)};
}

Result<base::ExchangeSet> Manager::CallerExchangeSet(const base::ReqMeta& meta) const {
  std::vector<base::ExchangeOverride> overrides;
  if (meta.User) {
    auto own = meta.User->CurrencyOverrides<base::ExchangeOverride>();
    if (!own) return Fail(own.error());
    overrides = std::move(*own);
  }
  const auto now = common::ZonedTime::Now();
  if (!offer_) return base::ToExchangeRatePub(nullptr, overrides, now);
  const auto reference = offer_->GetExchangeSet();
  return base::ToExchangeRatePub(&reference, overrides, now);
}

Result<base::ABill> Manager::GetABill(const base::ReqMeta& meta, std::string_view account_id,
                                      const base::GetABillReq& req) {
  auto t = Resolve(meta, account_id);
  if (!t) return Fail(t.error());
  base::ListABillReq list_req;
  list_req.Query.Granularity = "monthly";
  list_req.Query.GroupBy = req.GroupBy;
  list_req.Query.Includes = req.Includes;
  list_req.SkipOverride = req.SkipOverride;
  list_req.SkipRows = req.SkipRows;
  if (!IsLayoutMonth(req.Month)) return Fail(nerr::BadTime());
  list_req.Query.TimePeriod = common::MonthToTimePeriodDaily(req.Month);
  auto bills = t->provider->ListBills(meta, t->account, list_req);
  if (!bills) return Fail(bills.error());
  if (!bills->empty()) return std::move(bills->front());
  return base::NewABill(t->account, req.Month, "monthly", "CNY", req.GroupBy);
}

Result<base::ABillList> Manager::ListABills(const base::ReqMeta& meta, std::string_view account_id,
                                            base::ListABillReq& req) {
  auto t = Resolve(meta, account_id);
  if (!t) return Fail(t.error());
  if (req.Query.GroupBy.empty()) req.Query.GroupBy = t->account.DefaultGroupBy;
  auto bills = t->provider->ListBills(meta, t->account, req);
  if (!bills) return Fail(bills.error());
  auto set = CallerExchangeSet(meta);
  if (!set) return Fail(set.error());
  base::ApplyExchange(*bills, *set, req.ToCurrency);
  return bills;
}

Result<base::GroupDimList> Manager::ListABillDims(const base::ReqMeta& meta, const base::GetABillGroupDimReq& req) {
  auto t = Resolve(meta, req.AccountId);
  if (!t) return base::GroupDimList{};
  return t->provider->ListBillGroupDims(meta, t->account, req);
}

Status Manager::UpdateRawBill(const base::ReqMeta& meta, const base::UpdateRawBillReq& req) {
  auto t = Resolve(meta, req.AccountId);
  if (!t) return Fail(t.error());
  return t->provider->UpdateRawBill(meta, t->account, req);
}

// The usage lists of both versions: the adapter's list, converted into the
// request's currency when one is asked for.
template <class List, class Req, class Op>
Result<List> Manager::Usage(const base::ReqMeta& meta, std::string_view account_id, const Req& req, Op op) {
  auto t = Resolve(meta, account_id);
  if (!t) return Fail(t.error());
  Result<List> list = ((*t->provider).*op)(meta, t->account, req);
  if (!list) return Fail(list.error());
  auto set = CallerExchangeSet(meta);
  if (!set) return Fail(set.error());
  if (!req.ToCurrency.empty()) list->ApplyExchange(*set, req.ToCurrency);
  return list;
}

Result<base::UsageList> Manager::ListUsage(const base::ReqMeta& meta, std::string_view account_id,
                                           const base::ListUsageReq& req) {
  return Usage<base::UsageList>(meta, account_id, req, &base::Provider::ListUsage);
}

Result<base::UsageV2List> Manager::ListUsageV2(const base::ReqMeta& meta, std::string_view account_id,
                                               const base::ListUsageReqV2& req) {
  return Usage<base::UsageV2List>(meta, account_id, req, &base::Provider::ListUsageV2);
}

Result<base::SankeyChart> Manager::GetSankeyChart(const base::ReqMeta& meta, std::string_view account_id,
                                                  const base::GetABillSankeyReq& req) {
  if (!req.BillType.empty() && req.BillType != "payment" && req.BillType != "invoice") {
    return Fail(Error::Plain(fmt::format("unsupported Sankey bill type: {}", req.BillType)));
  }
  auto t = Resolve(meta, account_id);
  if (!t) return Fail(t.error());
  return t->provider->GetSankeyChart(meta, t->account, req);
}

Result<CsvFile> Manager::ListUntaggedResourceAsCsv(const base::ReqMeta& meta, std::string_view account_id,
                                                   const base::ListUntaggedResourceAsCsvReq& req) {
  auto t = Resolve(meta, account_id);
  if (!t) return Fail(t.error());
  auto rows = t->provider->ListUntaggedResource(meta, t->account, req);
  if (!rows) return Fail(rows.error());
  const std::string lang = meta.User ? meta.User->Language : std::string();
  return CsvFile{base::ResourceWithoutTagCsv(*rows),
                 fmt::format("{}-{}-untagged-resource-list.csv", common::Translate(t->account.Type, lang),
                             t->account.Name)};
}

}  // namespace nurv::bill
