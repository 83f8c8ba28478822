#include <algorithm>
#include <map>
#include <mutex>
#include <set>

#include "base/contract/bill_request.h"
#include "base/contract/bill_views_api.h"
#include "base/contract/provider_registry.h"
#include "base/contract/usage_v2.h"
#include "base/db/nurvdb_accounts.h"
#include "base/db/nurvdb_rbac.h"
#include "base/db/nurvdb_users.h"
#include "base/model/pbill.h"
#include "bill/manager.h"
#include "common/round.h"
#include "error/nerr.h"
#include "platform/boot/cursor.h"

namespace nurv::bill {

namespace {

// Notes one account grant: its account, its owner and its filter. A filter
// that does not read shares nothing: the account is marked refused (fail
// closed) rather than shared whole.
template <class Access>
Status NoteGrant(base::NurvDB& db, const Access& a, std::vector<std::string>& ids, PBillAccounts& out) {
  if (a.TargetType != "account") return Ok();
  ids.push_back(a.TargetId);
  if (!common::Codec<common::RawJson>::Empty(a.Attributes)) {
    auto inc = common::FromJson<base::Includes>(a.Attributes.text);
    if (inc) {
      out.includes[a.TargetId] = std::move(*inc);
      out.refused.erase(a.TargetId);
    } else {
      out.refused[a.TargetId] = nerr::Wrap(inc.error());
    }
  }
  auto owner = base::GetUserById(db, a.AdminId);
  if (!owner) return Fail(owner.error());
  out.owners[a.TargetId] = std::move(*owner);
  return Ok();
}

// Readies one account of a provider bill: for a shared account its grant's
// narrowing and its owner's context. False when the account is left out;
// `err` then says why when that is a failure.
bool PrepareAccount(const base::ReqMeta& meta, const PBillAccounts& g, const base::Account& account, bool shared,
                    base::Includes& includes, base::ReqMeta& account_meta, std::optional<Error>& err) {
  account_meta = meta.Copy();
  if (!shared) return true;
  if (auto it = g.refused.find(account.Id); it != g.refused.end()) {
    err = it->second;
    return false;
  }
  if (auto it = g.includes.find(account.Id); it != g.includes.end()) {
    if (auto st = includes.MergeGrant(it->second); !st) {
      err = st.error();
      return false;
    }
  }
  auto owner = g.owners.find(account.Id);
  if (owner == g.owners.end()) return false;
  account_meta = meta.CopyWithUser(owner->second);
  return true;
}

// Logs every account failure through the operation; the last one answers.
std::optional<Error> LastFailure(std::optional<platform::Operation>& op, const std::vector<Error>& failures) {
  for (const auto& e : failures) {
    if (op) op->PrintError(e);
  }
  if (failures.empty()) return std::nullopt;
  return failures.back();
}

}  // namespace

Result<PBillAccounts> Manager::listAccountsForPBill(const base::ReqMeta& meta, const base::PBillOption& opt) {
  const std::string user_id = meta.Claim ? meta.Claim->UserId : std::string();
  PBillAccounts out;
  std::vector<std::string> ids;
  if (opt.UserShareOnly) {
    auto grants = base::ListRbacUserAccessesByUserId(*db_, user_id);
    if (!grants) return Fail(grants.error());
    for (const auto& g : *grants) {
      if (auto st = NoteGrant(*db_, g, ids, out); !st) return Fail(st.error());
    }
  } else if (opt.TeamShareOnly.Enabled) {
    auto teams = base::ListTeamIdsByUserId(*db_, user_id);
    if (!teams) return Fail(teams.error());
    if (std::find(teams->begin(), teams->end(), opt.TeamShareOnly.TeamId) == teams->end()) {
      return Fail(nerr::BadRbacTeamAccess());
    }
    auto grants = base::ListRbacTeamAccessesByTeamIds(*db_, {opt.TeamShareOnly.TeamId});
    if (!grants) return Fail(grants.error());
    for (const auto& g : *grants) {
      if (g.RbacTeamId != opt.TeamShareOnly.TeamId) continue;
      if (auto st = NoteGrant(*db_, g, ids, out); !st) return Fail(st.error());
    }
  } else {
    auto own = base::ListAccounts(*db_, user_id);
    if (!own) return Fail(own.error());
    out.accounts = std::move(*own);
    return out;
  }
  auto by_id = base::ListAccountsWithIdsAsMap(*db_, ids);
  if (!by_id) return Fail(by_id.error());
  for (auto& [id, account] : *by_id) out.accounts.push_back(std::move(account));
  return out;
}

std::string Manager::resolveGroupBy(const base::ReqMeta& meta, const base::Account& account, std::string_view group_by) {
  if (group_by.empty()) return account.DefaultGroupBy.empty() ? "total" : account.DefaultGroupBy;
  auto provider = base::GetProvider(account.Type);
  if (!provider) return "total";
  auto groups = provider->ListBillGroups(meta);
  if (!groups) return "total";
  const std::string_view name = group_by.starts_with("vtag::") ? std::string_view("vtag") : group_by;
  if (std::find(groups->begin(), groups->end(), name) != groups->end()) return std::string(group_by);
  return "total";
}

Result<PartialPBill> Manager::GetPBill(const base::ReqMeta& meta, const base::GetProvBillReq& req) {
  std::optional<platform::Operation> op;
  if (meta.Cursor) op = meta.Cursor->ClickNamed("bill.Manager.GetPBill");
  auto gathered = listAccountsForPBill(meta, req.Option);
  if (!gathered) return Fail(op ? op->ObserveError(gathered.error()) : gathered.error());
  const bool shared = req.Option.UserShareOnly || req.Option.TeamShareOnly.Enabled;

  PartialPBill out{base::PBill::New("monthly", req.Month), std::nullopt};
  std::vector<Error> failures;
  std::mutex mu;
  TaskGroup group;
  for (const auto& account : gathered->accounts) {
    base::ReqMeta account_meta;
    base::GetABillReq bill_req;
    bill_req.Month = req.Month;
    bill_req.GroupBy = resolveGroupBy(meta, account, req.GroupBy);
    bill_req.SkipRows = true;
    std::optional<Error> err;
    if (!PrepareAccount(meta, *gathered, account, shared, bill_req.Includes, account_meta, err)) {
      std::lock_guard lock(mu);
      if (err) failures.push_back(*err);
      continue;
    }
    if (!base::GetProvider(account.Type)) continue;
    group.Add();
    pool_.Submit([&, account_meta = std::move(account_meta), bill_req = std::move(bill_req), id = account.Id] {
      auto bill = GetABill(account_meta, id, bill_req);
      if (bill) {
        out.Bill->AddABill(std::move(*bill));
      } else {
        std::lock_guard lock(mu);
        failures.push_back(bill.error());
      }
      group.Done();
    });
  }
  group.Wait();
  out.Err = LastFailure(op, failures);
  return out;
}

Result<PartialProvUsage> Manager::ListProvUsage(const base::ReqMeta& meta, const base::ListProvUsageReq& req) {
  std::optional<platform::Operation> op;
  if (meta.Cursor) op = meta.Cursor->ClickNamed("bill.Manager.ListProvUsage");
  auto gathered = listAccountsForPBill(meta, req.Option);
  if (!gathered) return Fail(op ? op->ObserveError(gathered.error()) : gathered.error());
  const bool shared = req.Option.UserShareOnly || req.Option.TeamShareOnly.Enabled;

  PartialProvUsage out;
  out.Usage.Granularity = "monthly";
  out.Usage.Timestamp = req.Month;
  out.Usage.Currency = req.ToCurrency;
  std::vector<Error> failures;
  std::mutex mu;
  TaskGroup group;
  for (const auto& account : gathered->accounts) {
    base::ListUsageReqV2 usage_req;
    usage_req.Granularity = "monthly";
    usage_req.GroupBy = resolveGroupBy(meta, account, req.GroupBy);
    usage_req.ToCurrency = req.ToCurrency;
    usage_req.HasLimit = req.HasLimit;
    usage_req.TimePeriod = {req.Month, req.Month};
    base::ReqMeta account_meta;
    std::optional<Error> err;
    if (!PrepareAccount(meta, *gathered, account, shared, usage_req.Includes, account_meta, err)) {
      std::lock_guard lock(mu);
      if (err) failures.push_back(*err);
      continue;
    }
    group.Add();
    pool_.Submit([&, account_meta = std::move(account_meta), usage_req = std::move(usage_req), account = &account] {
      // An account of a type without an adapter fails here (2006).
      auto list = ListUsageV2(account_meta, account->Id, usage_req);
      std::lock_guard lock(mu);
      if (!list) {
        failures.push_back(list.error());
      } else {
        list->RoundPrec(2);
        list->Sort();
        base::PBillAccountUsage usage{account->Id, account->Name, account->Type, {}};
        for (auto& u : *list) {
          if (!u) continue;
          u->SkipZero();
          for (auto& g : u->ByGroup) usage.ByGroup.push_back(std::move(g));
        }
        if (!usage.ByGroup.empty()) out.Usage.Accounts.push_back(std::move(usage));
      }
      group.Done();
    });
  }
  group.Wait();
  out.Err = LastFailure(op, failures);
  return out;
}

Result<std::vector<std::shared_ptr<base::PBill>>> Manager::ListPBills(const base::ReqMeta& meta,
                                                                     const base::ListProvBillReq& req,
                                                                     const std::set<std::string>& skip_types,
                                                                     const std::set<std::string>& skip_ids) {
  std::optional<platform::Operation> op;
  if (meta.Cursor) op = meta.Cursor->ClickNamed("bill.Manager.ListPBills");
  auto gathered = listAccountsForPBill(meta, req.Option);
  if (!gathered) return Fail(op ? op->ObserveError(gathered.error()) : gathered.error());
  const bool shared = req.Option.UserShareOnly || req.Option.TeamShareOnly.Enabled;
  std::set<std::string, std::less<>> wanted;
  for (const auto& id : req.AccountIds) {
    const std::string_view trimmed = common::TrimSpace(id);
    if (!trimmed.empty()) wanted.emplace(trimmed);
  }

  std::map<std::string, base::ABillList> by_ts;
  std::vector<Error> failures;
  std::mutex mu;
  TaskGroup group;
  for (const auto& account : gathered->accounts) {
    if (skip_types.contains(account.Type) || skip_ids.contains(account.Id)) continue;
    if (!wanted.empty() && !wanted.contains(account.Id)) continue;
    auto provider = base::GetProvider(account.Type);
    if (!provider) continue;
    base::ListABillReq bill_req;
    bill_req.Query.Granularity = req.Granularity;
    bill_req.Query.TimePeriod = req.TimePeriod;
    bill_req.Query.GroupBy = resolveGroupBy(meta, account, req.GroupBy);
    bill_req.SkipRows = true;
    base::ReqMeta account_meta;
    std::optional<Error> err;
    if (!PrepareAccount(meta, *gathered, account, shared, bill_req.Query.Includes, account_meta, err)) {
      std::lock_guard lock(mu);
      if (err) failures.push_back(*err);
      continue;
    }
    bool servers_missing = false;
    for (const auto& f : req.Filters) {
      if (f != "server") continue;
      auto support = provider->IsAccountServerSupported(meta);
      if (!support.Supported) {
        servers_missing = true;
        break;
      }
      bill_req.Query.Includes.Dimensions.push_back(base::Dimension{"service_code", {support.ServiceCode}});
    }
    if (servers_missing) continue;
    group.Add();
    pool_.Submit([&, provider, account_meta = std::move(account_meta), bill_req = std::move(bill_req),
                  account = &account] {
      auto list = provider->ListBills(account_meta, *account, bill_req);
      {
        std::lock_guard lock(mu);
        if (list) {
          for (auto& b : *list) by_ts[b.Bill.Timestamp].push_back(std::move(b));
        } else {
          failures.push_back(list.error());
        }
      }
      group.Done();
    });
  }
  group.Wait();
  if (auto last = LastFailure(op, failures)) return Fail(*last);
  std::vector<std::shared_ptr<base::PBill>> out;
  for (auto& [ts, list] : by_ts) {
    auto pbill = base::PBill::New(req.Granularity, ts);
    for (auto& b : list) pbill->AddABill(std::move(b));
    out.push_back(std::move(pbill));
  }
  return out;
}

}  // namespace nurv::bill
