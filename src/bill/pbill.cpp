#include <algorithm>
#include <mutex>

#include "base/contract/bill_request.h"
#include "base/contract/bill_views_api.h"
#include "base/contract/provider_registry.h"
#include "base/db/nurvdb_accounts.h"
#include "base/db/nurvdb_rbac.h"
#include "base/db/nurvdb_users.h"
#include "base/model/pbill.h"
#include "bill/manager.h"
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
    base::ReqMeta account_meta = meta.Copy();
    base::GetABillReq bill_req;
    bill_req.Month = req.Month;
    bill_req.GroupBy = resolveGroupBy(meta, account, req.GroupBy);
    bill_req.SkipRows = true;
    if (shared) {
      if (auto it = gathered->refused.find(account.Id); it != gathered->refused.end()) {
        std::lock_guard lock(mu);
        failures.push_back(it->second);
        continue;
      }
      if (auto it = gathered->includes.find(account.Id); it != gathered->includes.end()) {
        if (auto st = bill_req.Includes.MergeGrant(it->second); !st) {
          std::lock_guard lock(mu);
          failures.push_back(st.error());
          continue;
        }
      }
      auto owner = gathered->owners.find(account.Id);
      if (owner == gathered->owners.end()) continue;
      account_meta = meta.CopyWithUser(owner->second);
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
  for (const auto& e : failures) {
    if (op) op->PrintError(e);
  }
  if (!failures.empty()) out.Err = failures.back();
  return out;
}

}  // namespace nurv::bill
