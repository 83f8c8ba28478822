#include "base/db/nurvdb_mapping_view.h"

#include <spdlog/spdlog.h>

#include "base/contract/bill_request.h"
#include "base/contract/provider.h"
#include "base/contract/provider_registry.h"
#include "base/contract/provider_results.h"
#include "base/contract/rbac_shared.h"
#include "base/core/req_meta.h"
#include "base/db/nurvdb_accounts.h"
#include "error/nerr.h"

namespace nurv::base {

namespace {

// What the caller's context lends a provider call: the caller's user id
// alone in the claims, its cursor, request, cancel flag and user, and no
// payload. The caller's own context is not changed.
ReqMeta CallContext(const ReqMeta& meta) {
  ReqMeta out = meta.Copy();
  CustomClaims claims;
  if (meta.Claim) claims.UserId = meta.Claim->UserId;
  out.Claim = claims;
  out.Payload.clear();
  return out;
}

std::string CallerId(const ReqMeta& meta) { return meta.Claim ? meta.Claim->UserId : std::string(); }

Result<AccountBillGroups> ReadBillGroups(const ReqMeta& meta, RbacSharedAccountManager* shared,
                                         const Account& account, const AccountMappingExt& view,
                                         std::string_view month, bool& known) {
  known = false;
  auto provider = GetProvider(account.Type);
  if (!provider) return AccountBillGroups{};
  GetABillGroupDimByMonthReq req;
  req.ByMonth.push_back(ABillGroupDimByMonthReq{std::string(month), view.GroupBy});
  ReqMeta call = CallContext(meta);
  if (!view.RbacAccessId.empty()) {
    if (!shared) return Fail(nerr::BadRbacAccess());
    if (auto st = shared->UpdateMetaForSharedAccount(call, view.RbacAccessId, view.AccountId); !st) return Fail(st.error());
    // The grant's filter narrows the request; one that does not read is
    // refused rather than sent as no filter, which would widen the grant.
    if (auto st = req.Includes.WithRbacMeta(call); !st) return Fail(st.error());
  }
  auto dims = provider->ListBillGroupDimsByMonth(call, account, req);
  if (!dims) {
    spdlog::warn("failed to list dimensions, error: {}", dims.error().Text());
    return AccountBillGroups{};
  }
  AccountBillGroups out;
  for (const auto& d : *dims) {
    if (d.Month != month) continue;
    for (const auto& k : d.GroupKeys) out.Keys[k.Key] = k;
    for (const auto& [key, rows] : d.RowsByKey) out.RowsByKey[key] = rows;
  }
  known = true;
  return out;
}

}  // namespace

Result<MonthlyMappingExt> ToExt(MonthlyMapping& mapping, const ReqMeta& meta, RbacSharedAccountManager* shared,
                                NurvDB& db, const std::map<std::string, Unit>& units, std::string_view ruleset_id) {
  mapping.Trim();
  MonthlyMappingExt view;
  view.RulesetId = ruleset_id;
  view.Month = mapping.Month;
  auto accounts = ListAccountsWithIdsAsMap(db, mapping.ListAccountIds());
  if (!accounts) return Fail(accounts.error());
  std::string caller = CallerId(meta);
  std::vector<const Account*> owners;
  for (const auto& am : mapping.AccountMappingList) {
    auto it = accounts->find(am.AccountId);
    if (it == accounts->end()) continue;
    // Without a grant only the caller's own accounts count: the accounts
    // are read whoever owns them.
    if (am.RbacAccessId.empty() && it->second.UserId != caller) continue;
    view.AccountMappingList.push_back(base::ToExt(am));
    owners.push_back(&it->second);
  }
  for (size_t i = 0; i < view.AccountMappingList.size(); ++i) {
    auto& a = view.AccountMappingList[i];
    const Account& account = *owners[i];
    bool known = false;
    auto bill = ReadBillGroups(meta, shared, account, a, view.Month, known);
    if (!bill) return Fail(bill.error());
    a.AccountName = account.Name;
    a.AccountType = account.Type;
    a.Currency = account.Location == "global" ? "USD" : "CNY";
    ApplyBillGroups(a, known ? &*bill : nullptr, units);
  }
  ComputeCoverage(view);
  view.Sort();
  return view;
}

}  // namespace nurv::base
