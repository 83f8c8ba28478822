#include "rbac/manager.h"

#include "rbac/admin_config.h"

#include <spdlog/spdlog.h>

#include <algorithm>

#include "base/contract/provider.h"
#include "base/contract/provider_def.h"
#include "base/contract/provider_registry.h"
#include "base/core/req_meta.h"
#include "base/db/nurv_db.h"
#include "base/db/nurvdb_accounts.h"
#include "base/db/nurvdb_rbac.h"
#include "base/db/nurvdb_users.h"
#include "base/model/includes.h"
#include "common/json_in.h"
#include "error/nerr.h"
#include "rbac/grant_util.h"

namespace nurv::rbac {

using namespace base;

namespace {

constexpr std::string_view kRootSuffix = "@root";

bool HasPrefix(std::string_view s, std::string_view p, size_t min_len = 0) {
  return s.size() >= min_len && s.starts_with(p);
}

std::string_view StripRoot(std::string_view id) {
  if (id.ends_with(kRootSuffix)) id.remove_suffix(kRootSuffix.size());
  return id;
}

}  // namespace

namespace detail {
Result<std::string> GrantDomainId(const common::RawJson& attributes) {
  auto doc = common::JsonDoc::Parse(attributes.text.empty() ? std::string_view("null") : attributes.text);
  if (!doc) return Fail(doc.error());
  auto root = doc->root();
  if (!root.IsObject()) return Fail(nerr::BadRbacAccess());
  auto d = root.Find("domainId");
  if (!d.valid() || !d.IsString() || d.GetString().empty()) return Fail(nerr::BadRbacAccess());
  return d.GetString();
}

SharedAccount SharedAccountOf(const Account& acc, std::string access_id, std::vector<std::string> groups) {
  SharedAccount sa;
  sa.RbacAccessId = std::move(access_id);
  sa.AccountId = acc.Id;
  sa.AccountName = acc.Name;
  sa.AccountType = acc.Type;
  sa.DefaultGroupBy = acc.DefaultGroupBy;
  sa.Currency = acc.Currency;
  sa.Groups = std::move(groups);
  return sa;
}
}  // namespace detail

using namespace detail;

std::string UnitIdStd(std::string_view unit_id) {
  unit_id = StripRoot(unit_id);
  if (HasPrefix(unit_id, "domain", 6)) return {};
  return std::string(unit_id);
}

std::shared_ptr<Manager> NewManager(std::shared_ptr<NurvDB> db) { return std::make_shared<Manager>(std::move(db)); }

Result<std::vector<std::string>> Manager::callerTeams(std::string_view user_id) {
  return ListTeamIdsByUserId(*db_, user_id);
}

Status Manager::UpdateMetaWithAdminInfo(ReqMeta& meta, std::string_view admin_id) {
  if (Caller(meta) == admin_id) return Ok();
  if (!meta.Claim) meta.Claim.emplace();
  meta.Claim->UserId = std::string(admin_id);
  auto admin = GetUserById(*db_, admin_id);
  if (!admin) return Fail(nerr::BadRbacUser());
  meta.User = std::make_shared<const User>(std::move(*admin));
  return Ok();
}

namespace {
// The grant's admin and attributes, whichever table it came from.
struct Grant {
  std::string AdminId;
  std::string TargetId;
  std::string TargetType;
  std::string RbacTeamId;
  std::string UserId;
  std::string Id;
  common::RawJson Attributes;
  bool team = false;
};

template <class A>
Grant GrantOf(const A& a, bool team) {
  Grant g{a.AdminId, a.TargetId, a.TargetType, {}, {}, a.Id, a.Attributes, team};
  if constexpr (std::is_same_v<A, RbacTeamAccess>) g.RbacTeamId = a.RbacTeamId;
  if constexpr (std::is_same_v<A, RbacUserAccess>) g.UserId = a.UserId;
  return g;
}

// The grant the caller may use: a user grant of which he is the grantee
// (12001), a team grant of one of his teams (12003; a failed read of his
// teams is returned as it is), nothing else (12001).
Result<Grant> UsableGrant(NurvDB& db, std::string_view access_id, const std::string& caller) {
  if (access_id.starts_with(kRbacUserAccessPrefix)) {
    auto a = GetRbacUserAccessById(db, access_id);
    if (!a || !*a || (*a)->UserId != caller) return Fail(nerr::BadRbacUserAccess());
    return GrantOf(**a, false);
  }
  if (access_id.starts_with(kRbacTeamAccessPrefix)) {
    auto a = GetRbacTeamAccessById(db, access_id);
    if (!a || !*a) return Fail(nerr::BadRbacTeamAccess());
    auto teams = ListTeamIdsByUserId(db, caller);
    if (!teams) return Fail(teams.error());
    if (!Contains(*teams, (*a)->RbacTeamId)) return Fail(nerr::BadRbacTeamAccess());
    return GrantOf(**a, true);
  }
  return Fail(nerr::BadRbacUserAccess());
}

Error Refusal(const Grant& g) { return g.team ? nerr::BadRbacTeamAccess() : nerr::BadRbacUserAccess(); }

// Rewrite, then the filter: a grant without attributes keeps an earlier one.
Status Apply(Manager& m, ReqMeta& meta, const Grant& g) {
  if (auto st = m.UpdateMetaWithAdminInfo(meta, g.AdminId); !st) return st;
  if (!g.Attributes.text.empty()) meta.Payload[std::string(kRbacIncludesKey)] = g.Attributes.text;
  return Ok();
}
}  // namespace

Status Manager::UpdateMetaForSharedAccount(ReqMeta& meta, std::string_view access_id, std::string_view account_id) {
  if (access_id.empty()) return Ok();
  auto g = UsableGrant(*db_, access_id, Caller(meta));
  if (!g) return Fail(g.error());
  if (g->TargetId != account_id) return Fail(Refusal(*g));
  return Apply(*this, meta, *g);
}

Status Manager::UpdateMetaForSharedUnit(ReqMeta& meta, std::string_view access_id, std::string_view domain_id,
                                        std::string_view unit_id) {
  return updateMetaForSharedUnit(meta, access_id, domain_id, unit_id, false);
}

Status Manager::UpdateMetaForSharedUnitMetadata(ReqMeta& meta, std::string_view access_id,
                                                std::string_view domain_id) {
  return updateMetaForSharedUnit(meta, access_id, domain_id, "", true);
}

Status Manager::updateMetaForSharedUnit(ReqMeta& meta, std::string_view access_id, std::string_view domain_id,
                                        std::string_view unit_id, bool domain_level) {
  if (access_id.empty()) return Ok();
  const std::string unit = UnitIdStd(unit_id);
  auto usable = UsableGrant(*db_, access_id, Caller(meta));
  if (!usable) return Fail(usable.error());
  const Grant& g = *usable;
  auto refuse = [&] { return Fail(Refusal(g)); };

  if (HasPrefix(g.TargetId, "domain", 6)) {
    if (domain_id != g.TargetId) return refuse();
  } else {
    if (!g.TargetId.starts_with("unit")) return refuse();
    if (unit.empty() && !domain_level) return refuse();
    auto d = GetDomainById(*db_, g.AdminId, domain_id);
    if (!d || !*d) return refuse();
    const std::string target = UnitIdStd(g.TargetId);
    if (!(*d)->UnitsById.contains(target)) return refuse();
    if (!unit.empty() && unit != target) {
      auto tree = GetUnitTree(meta, g.AdminId, domain_id, g.TargetId);
      if (!tree) return refuse();
      if (!tree->first.ListChildrenAsMap().contains(unit)) return refuse();
    }
  }
  return Apply(*this, meta, g);
}

Result<SharedAccess> Manager::GetSharedAccess(const ReqMeta& meta, std::string_view access_id) {
  const std::string caller = Caller(meta);
  if (caller.empty()) return Fail(nerr::BadRbacAccess());
  std::string admin_id;
  if (access_id.starts_with(kRbacUserAccessPrefix)) {
    auto a = GetRbacUserAccessById(*db_, access_id);
    if (!a || !*a || (*a)->Id.empty() || ((*a)->UserId != caller && (*a)->AdminId != caller)) {
      return Fail(nerr::BadRbacUserAccess());
    }
    admin_id = (*a)->AdminId;
  } else if (access_id.starts_with(kRbacTeamAccessPrefix)) {
    auto a = GetRbacTeamAccessById(*db_, access_id);
    if (!a || !*a || (*a)->Id.empty()) return Fail(nerr::BadRbacTeamAccess());
    if ((*a)->AdminId != caller) {
      auto teams = callerTeams(caller);
      if (!teams || !Contains(*teams, (*a)->RbacTeamId)) return Fail(nerr::BadRbacTeamAccess());
    }
    admin_id = (*a)->AdminId;
  } else {
    return Fail(nerr::BadRbacAccess());
  }
  auto admin = GetUserById(*db_, admin_id);
  if (!admin) return Fail(nerr::BadRbacUser());
  return SharedAccess{std::string(access_id), admin_id, admin->Email, admin->FullName};
}

Result<std::pair<Domain, Unit>> Manager::domainAndUnit(std::string_view user_id, std::string_view domain_id,
                                                       std::string_view unit_id) {
  auto d = GetDomainById(*db_, user_id, domain_id);
  if (!d) return Fail(d.error());
  if (!*d) return Fail(nerr::BadDomain());
  auto it = (*d)->UnitsById.find(std::string(StripRoot(unit_id)));
  if (it == (*d)->UnitsById.end()) return Fail(nerr::BadUnit());
  Unit u = it->second;
  u.Id = std::string(unit_id);
  return std::pair{std::move(**d), std::move(u)};
}

Result<SharedUnit> Manager::GetSharedUnitByAccessId(const ReqMeta& meta, std::string_view access_id) {
  const std::string caller = Caller(meta);
  if (caller.empty()) return Fail(nerr::BadRbacAccess());
  Grant g;
  if (access_id.starts_with(kRbacUserAccessPrefix)) {
    auto a = GetRbacUserAccessById(*db_, access_id);
    if (!a) return Fail(a.error());
    if (!*a || (*a)->Id.empty() || (*a)->TargetType != kRbacTargetUnit ||
        ((*a)->UserId != caller && (*a)->AdminId != caller)) {
      return Fail(nerr::BadRbacUserAccess());
    }
    g = GrantOf(**a, false);
  } else if (access_id.starts_with(kRbacTeamAccessPrefix)) {
    auto a = GetRbacTeamAccessById(*db_, access_id);
    if (!a) return Fail(a.error());
    if (!*a || (*a)->Id.empty() || (*a)->TargetType != kRbacTargetUnit) return Fail(nerr::BadRbacTeamAccess());
    auto teams = callerTeams(caller);
    if (!teams) return Fail(teams.error());
    if ((*a)->AdminId != caller && !Contains(*teams, (*a)->RbacTeamId)) return Fail(nerr::BadRbacTeamAccess());
    g = GrantOf(**a, true);
  } else {
    return Fail(nerr::BadRbacAccess());
  }
  auto domain_id = GrantDomainId(g.Attributes);
  if (!domain_id) return Fail(domain_id.error());
  auto admin = GetUserById(*db_, g.AdminId);
  if (!admin) return Fail(admin.error());

  SharedUnit su;
  su.RbacAccessId = g.Id;
  su.AdminId = g.AdminId;
  su.AdminName = admin->FullName;
  su.AdminEmail = admin->Email;
  su.DomainId = *domain_id;
  if (!g.team) su.Attributes = g.Attributes;
  if (g.TargetId != *domain_id) {
    auto du = domainAndUnit(g.AdminId, *domain_id, g.TargetId);
    if (!du) return Fail(du.error());
    su.Unit = du->second;
    su.Unit.Id = g.TargetId;
    su.DomainName = du->first.Name;
  } else {
    auto d = GetDomainById(*db_, g.AdminId, *domain_id);
    if (!d) return Fail(d.error());
    if (!*d) return Fail(nerr::BadDomain());
    su.DomainName = (*d)->Name;
  }
  return su;
}

Result<std::vector<RbacTeamAccess>> Manager::ListRbacTeamAccessesByUserId(const ReqMeta&, std::string_view user_id) {
  auto teams = callerTeams(user_id);
  if (!teams) return Fail(teams.error());
  if (teams->empty()) return std::vector<RbacTeamAccess>{};
  return base::ListRbacTeamAccessesByTeamIds(*db_, *teams);
}

Result<std::vector<RbacTeamAccess>> Manager::ListRbacTeamAccessesByUserIdAndType(std::string_view user_id,
                                                                                 std::string_view target_type) {
  auto teams = callerTeams(user_id);
  if (!teams) return Fail(teams.error());
  if (teams->empty()) return std::vector<RbacTeamAccess>{};
  return base::ListRbacTeamAccessesByTeamIdsAndType(*db_, *teams, target_type);
}

Result<std::vector<SharedUnit>> Manager::ListAllSharedUnits(const ReqMeta& meta) {
  const std::string caller = Caller(meta);
  std::vector<SharedUnit> out;
  auto users = ListRbacUserAccessesByUserId(*db_, caller);
  if (!users) return Fail(users.error());
  std::vector<std::string> ids;
  for (auto& a : *users) {
    if (a.TargetType == kRbacTargetUnit) ids.push_back(a.Id);
  }
  auto teams = ListRbacTeamAccessesByUserId(meta, caller);
  if (!teams) return Fail(teams.error());
  for (auto& a : *teams) {
    if (a.TargetType == kRbacTargetUnit) ids.push_back(a.Id);
  }
  for (auto& id : ids) {
    auto su = GetSharedUnitByAccessId(meta, id);
    if (!su) return Fail(su.error());
    out.push_back(std::move(*su));
  }
  return out;
}

namespace {
// The provider's group-bys of an account type; none (with a warning) when the
// type is not registered.
std::shared_ptr<Provider> ProviderOf(const Account& acc) {
  auto p = GetProvider(acc.Type);
  if (!p) spdlog::warn("provider not found provider={}", acc.Type);
  return p;
}
}  // namespace

Result<std::vector<SharedAccount>> Manager::ListAllSharedAccountsSummary(const ReqMeta& meta) {
  const std::string caller = Caller(meta);
  auto users = ListRbacUserAccessesByUserIdAndType(*db_, caller, kRbacTargetAccount);
  if (!users) return Fail(users.error());
  auto teams = ListRbacTeamAccessesByUserIdAndType(caller, kRbacTargetAccount);
  if (!teams) return Fail(teams.error());
  std::vector<SharedAccount> out;
  for (auto& a : *users) {
    auto admin = GetUserById(*db_, a.AdminId);
    if (!admin) return Fail(admin.error());
    auto acc = GetAccount(*db_, a.AdminId, a.TargetId);
    if (!acc) return Fail(acc.error());
    auto p = ProviderOf(*acc);
    if (!p) continue;
    auto sa = SharedAccountOf(*acc, a.Id, p->GetDef()->Groups);
    sa.AdminId = a.AdminId;
    sa.AdminName = admin->FullName;
    sa.AdminEmail = admin->Email;
    out.push_back(std::move(sa));
  }
  for (auto& a : *teams) {
    auto acc = GetAccount(*db_, a.AdminId, a.TargetId);
    if (!acc) return Fail(acc.error());
    auto p = ProviderOf(*acc);
    if (!p) continue;
    auto team = base::GetRbacTeam(*db_, a.RbacTeamId, a.AdminId);
    if (!team) return Fail(team.error());
    if (!*team) return Fail(nerr::BadRbacTeam());
    auto sa = SharedAccountOf(*acc, a.Id, p->GetDef()->Groups);
    sa.AdminId = (*team)->RbacTeamId;
    sa.AdminName = (*team)->TeamName;
    out.push_back(std::move(sa));
  }
  return out;
}

Result<std::vector<AccountWithRbacAccess>> Manager::ListAllSharedAccounts(std::string_view user_id) {
  auto users = ListRbacUserAccessesByUserIdAndType(*db_, user_id, kRbacTargetAccount);
  if (!users) return Fail(users.error());
  auto teams = ListRbacTeamAccessesByUserIdAndType(user_id, kRbacTargetAccount);
  if (!teams) return Fail(teams.error());
  std::vector<AccountWithRbacAccess> out;
  for (auto& a : *users) {
    auto acc = GetAccount(*db_, a.AdminId, a.TargetId);
    if (!acc) return Fail(acc.error());
    auto admin = GetUserById(*db_, a.AdminId);
    if (!admin) return Fail(admin.error());
    out.push_back({std::move(*acc), a.Id, a.AdminId, admin->Email, admin->FullName});
  }
  for (auto& a : *teams) {
    auto acc = GetAccount(*db_, a.AdminId, a.TargetId);
    if (!acc) return Fail(acc.error());
    auto team = base::GetRbacTeam(*db_, a.RbacTeamId, a.AdminId);
    if (!team) return Fail(team.error());
    if (!*team) return Fail(nerr::BadRbacTeam());
    out.push_back({std::move(*acc), a.Id, (*team)->RbacTeamId, "", (*team)->TeamName});
  }
  return out;
}

Result<std::vector<std::string>> Manager::ListAllSharedAccountIds(std::string_view user_id) {
  auto users = ListRbacUserAccessesByUserIdAndType(*db_, user_id, kRbacTargetAccount);
  if (!users) return Fail(users.error());
  auto teams = ListRbacTeamAccessesByUserIdAndType(user_id, kRbacTargetAccount);
  if (!teams) return Fail(teams.error());
  std::vector<std::string> ids;
  for (auto& a : *users) ids.push_back(a.TargetId);
  for (auto& a : *teams) ids.push_back(a.TargetId);
  return ids;
}

Status Manager::ClearAdminRbacConfig(const ReqMeta&, std::string_view admin_id) {
  return rbac::ClearAdminRbacConfig(*db_, admin_id);
}

}  // namespace nurv::rbac
