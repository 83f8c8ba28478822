#include <spdlog/spdlog.h>

#include <algorithm>
#include <map>

#include "base/alloc/sharing_api.h"
#include "base/alloc/unit_path.h"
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
#include "rbac/manager.h"

namespace nurv::rbac {

using namespace base;
using namespace detail;

namespace {

constexpr std::string_view kViewer = "viewer";

// Grant attributes must be usable when they are stored, not only when a
// grantee first meets them: an object whose "dimensions" and "tag" read as a
// filter, and for a unit grant a "domainId" string. 1000 otherwise.
Status CheckAttributes(std::string_view target_type, const common::RawJson& attributes) {
  auto doc = common::JsonDoc::Parse(attributes.text);
  if (!doc) return Fail(nerr::BadRequest(doc.error()));
  if (!doc->root().IsObject()) return Fail(nerr::BadRequest(Error::Plain("attributes must be a JSON object")));
  if (auto inc = common::FromJson<Includes>(attributes.text); !inc) return Fail(nerr::BadRequest(inc.error()));
  if (target_type == kRbacTargetUnit) {
    auto d = doc->root().Find("domainId");
    if (!d.valid() || !d.IsString() || d.GetString().empty()) {
      return Fail(nerr::BadRequest(Error::Plain("a unit grant needs a \"domainId\"")));
    }
  }
  return Ok();
}

RbacUserPublic ToPublic(const RbacUser& u) {
  RbacUserPublic p;
  p.RbacUserId = u.RbacUserId;
  p.UserId = u.UserId;
  p.UserEmail = u.UserEmail;
  return p;
}

RbacTeamPublic ToPublic(const RbacTeam& t) {
  RbacTeamPublic p;
  p.RbacTeamId = t.RbacTeamId;
  p.TeamName = t.TeamName;
  p.TeamDesc = t.TeamDesc;
  return p;
}

RbacUserAccessPublic ToPublic(const RbacUserAccess& a, std::string name, std::string prop) {
  return {a.Id, a.RbacUserId, a.AdminId, a.UserId, a.TargetType, a.TargetId, std::move(name), std::move(prop),
          a.Role, a.Attributes};
}

RbacTeamAccessPublic ToPublic(const RbacTeamAccess& a, std::string name, std::string prop) {
  return {a.Id, a.RbacTeamId, a.TargetType, std::move(prop), a.TargetId, std::move(name), a.Role, a.Attributes};
}

Result<std::vector<std::string>> CallerTeamIds(NurvDB& db, std::string_view admin_id) {
  auto teams = base::ListRbacTeams(db, admin_id);
  if (!teams) return Fail(teams.error());
  std::vector<std::string> ids;
  for (auto& t : *teams) ids.push_back(t.RbacTeamId);
  return ids;
}

}  // namespace

Result<std::pair<std::string, std::string>> Manager::targetNameAndProp(std::string_view admin_id,
                                                                       std::string_view type,
                                                                       std::string_view target_id,
                                                                       const common::RawJson& attributes) {
  if (type == kRbacTargetUnit) {
    auto domain_id = GrantDomainId(attributes);
    if (!domain_id) return Fail(domain_id.error());
    if (target_id == *domain_id) {
      auto d = GetDomainById(*db_, admin_id, *domain_id);
      if (!d) return Fail(d.error());
      if (!*d) return Fail(nerr::BadDomain());
      return std::pair{(*d)->Name, std::string()};
    }
    auto du = domainAndUnit(admin_id, *domain_id, target_id);
    if (!du) return Fail(du.error());
    return std::pair{PathClean(std::string(du->first.Name) + "/" + du->second.Name), std::string()};
  }
  if (type == kRbacTargetAccount) {
    auto acc = GetAccount(*db_, admin_id, target_id);
    if (!acc) return Fail(acc.error());
    return std::pair{acc->Name, acc->Type};
  }
  return std::pair{std::string(target_id), std::string()};
}

// ---- shared-access users ----

Result<RbacUserPublic> Manager::AddRbacUser(const ReqMeta& meta, const AddRbacUserReq& req) {
  auto user = GetUserByEmail(*db_, req.UserEmail);
  if (!user) return Fail(nerr::BadUser());
  const std::string caller = Caller(meta);
  if (user->Id == caller) return Fail(nerr::CannotAddSelfAsRbacUser());
  RbacUser ru;
  ru.AdminId = caller;
  ru.UserId = user->Id;
  ru.UserEmail = user->Email;
  if (auto st = CreateRbacUser(*db_, ru); !st) return Fail(st.error());
  auto p = ToPublic(ru);
  p.UserName = user->FullName;
  return p;
}

Status Manager::DeleteRbacUser(const ReqMeta& meta, std::string_view rbac_user_id) {
  return base::DeleteRbacUser(*db_, rbac_user_id, Caller(meta));
}

Result<std::vector<RbacUserPublic>> Manager::ListRbacUsers(const ReqMeta& meta) {
  const std::string caller = Caller(meta);
  auto entries = base::ListRbacUsers(*db_, caller);
  if (!entries) return Fail(entries.error());
  std::vector<RbacUserPublic> out;
  std::vector<std::string> user_ids;
  for (auto& e : *entries) {
    out.push_back(ToPublic(e));
    user_ids.push_back(e.UserId);
  }
  if (auto names = ListUserNamesFromIds(*db_, user_ids)) {
    for (auto& p : out) {
      if (auto it = names->find(p.UserId); it != names->end()) p.UserName = it->second;
    }
  }
  for (auto& p : out) {
    auto accesses = userAccessesNamed(caller, p.RbacUserId);
    if (!accesses) continue;
    p.UserAccesses = std::move(*accesses);
    if (auto team = ListRbacTeamAccessedByRbacUserId(meta, p.RbacUserId)) {
      for (auto& a : *team) p.TeamAccesses.push_back(ToPublic(a, "", ""));
    }
  }
  return out;
}

Result<RbacUserPublic> Manager::GetRbacUserWithAccesses(const ReqMeta& meta, std::string_view rbac_user_id) {
  const std::string caller = Caller(meta);
  auto entry = base::GetRbacUser(*db_, rbac_user_id);
  if (!entry) return Fail(entry.error());
  if (!*entry || (*entry)->AdminId != caller) return Fail(nerr::BadRbacUser());
  auto accesses = userAccessesNamed(caller, rbac_user_id);
  if (!accesses) return Fail(accesses.error());
  auto p = ToPublic(**entry);
  p.UserAccesses = std::move(*accesses);
  if (auto names = ListUserNamesFromIds(*db_, {p.UserId})) {
    if (auto it = names->find(p.UserId); it != names->end()) p.UserName = it->second;
  }
  auto teams = ListRbacTeamsByUser(meta, rbac_user_id);
  if (!teams) return Fail(teams.error());
  p.Teams = std::move(*teams);
  auto grants = ListRbacTeamAccessedByRbacUserId(meta, rbac_user_id);
  if (!grants) return Fail(grants.error());
  auto named = teamAccessesNamed(caller, *grants);
  if (!named) return Fail(named.error());
  p.TeamAccesses = std::move(*named);
  return p;
}

// ---- user grants ----

Result<std::vector<RbacUserAccessPublic>> Manager::userAccessesNamed(std::string_view admin_id,
                                                                     std::string_view rbac_user_id) {
  auto grants = base::ListRbacUserAccesses(*db_, rbac_user_id);
  if (!grants) return Fail(grants.error());
  std::vector<RbacUserAccessPublic> out;
  for (auto& a : *grants) {
    auto np = targetNameAndProp(admin_id, a.TargetType, a.TargetId, a.Attributes);
    if (!np) return Fail(np.error());
    out.push_back(ToPublic(a, std::move(np->first), std::move(np->second)));
  }
  return out;
}

Result<std::vector<RbacTeamAccessPublic>> Manager::teamAccessesNamed(std::string_view admin_id,
                                                                     const std::vector<RbacTeamAccess>& grants) {
  std::vector<RbacTeamAccessPublic> out;
  for (auto& a : grants) {
    auto np = targetNameAndProp(admin_id, a.TargetType, a.TargetId, a.Attributes);
    if (!np) return Fail(np.error());
    out.push_back(ToPublic(a, std::move(np->first), std::move(np->second)));
  }
  return out;
}

Result<std::vector<RbacUserAccessPublic>> Manager::ListRbacUserAccesses(const ReqMeta&, std::string_view admin_id,
                                                                        std::string_view rbac_user_id) {
  // The storage reads any entry's grants: only the admin's own are shown.
  auto entry = base::GetRbacUser(*db_, rbac_user_id);
  if (!entry) return Fail(entry.error());
  if (!*entry || (*entry)->AdminId != admin_id) return Fail(nerr::BadRbacUser());
  return userAccessesNamed(admin_id, rbac_user_id);
}

Result<RbacUserAccessPublic> Manager::GetRbacUserAccess(std::string_view admin_id, std::string_view access_id) {
  auto a = GetRbacUserAccessById(*db_, access_id);
  if (!a) return Fail(a.error());
  if (!*a || (*a)->AdminId != admin_id) return Fail(nerr::BadRbacUserAccess());
  if ((*a)->TargetType == kRbacTargetAccount) {
    auto acc = GetAccount(*db_, admin_id, (*a)->TargetId);
    if (!acc) return Fail(acc.error());
    return ToPublic(**a, acc->Name, acc->Type);
  }
  return ToPublic(**a, "", "");
}

Status Manager::AddRbacUserAccess(const ReqMeta& meta, const AddRbacUserAccessReq& req) {
  if (auto st = CheckAttributes(req.TargetType, req.Attributes); !st) return st;
  const std::string caller = Caller(meta);
  auto entry = base::GetRbacUser(*db_, req.RbacUserId);
  if (!entry) return Fail(entry.error());
  if (!*entry || (*entry)->AdminId != caller) return Fail(nerr::BadRbacUser());
  // The grant reaches its grantee and nobody else.
  if ((*entry)->UserId != req.UserId) {
    return Fail(nerr::BadRequest(Error::Plain("userId is not the rbac user's user id")));
  }
  if (auto t = targetNameAndProp(caller, req.TargetType, req.TargetId, req.Attributes); !t) return Fail(t.error());
  RbacUserAccess a;
  a.AdminId = caller;
  a.UserId = (*entry)->UserId;
  a.RbacUserId = req.RbacUserId;
  a.TargetType = req.TargetType;
  a.TargetId = req.TargetId;
  a.Role = kViewer;
  a.Attributes = req.Attributes;
  return base::AddRbacUserAccess(*db_, a);
}

Status Manager::UpdateRbacUserAccess(const ReqMeta& meta, const UpdateRbacUserAccessReq& req) {
  auto a = GetRbacUserAccessById(*db_, req.Id);
  if (!a) return Fail(a.error());
  if (!*a || (*a)->AdminId != Caller(meta)) return Fail(nerr::BadRbacUserAccess());
  if (auto st = CheckAttributes((*a)->TargetType, req.Attributes); !st) return st;
  if (auto t = targetNameAndProp((*a)->AdminId, (*a)->TargetType, req.TargetId, req.Attributes); !t) {
    return Fail(t.error());
  }
  (*a)->TargetId = req.TargetId;
  (*a)->Attributes = req.Attributes;
  return base::UpdateRbacUserAccess(*db_, **a);
}

Status Manager::DeleteRbacUserAccess(const ReqMeta& meta, std::string_view access_id) {
  return base::DeleteRbacUserAccess(*db_, access_id, Caller(meta));
}

// ---- memberships ----

Status Manager::AddRbacUserToTeams(const ReqMeta& meta, std::string_view rbac_user_id,
                                   const std::vector<std::string>& team_ids) {
  const std::string caller = Caller(meta);
  auto entry = base::GetRbacUser(*db_, rbac_user_id);
  if (!entry) return Fail(entry.error());
  if (!*entry || (*entry)->AdminId != caller) return Fail(nerr::BadRbacUser());
  auto mine = CallerTeamIds(*db_, caller);
  if (!mine) return Fail(mine.error());
  for (auto& t : team_ids) {
    if (!Contains(*mine, t)) return Fail(nerr::BadRbacTeam());
  }
  if (team_ids.empty()) return Ok();
  return base::AddRbacUserToTeams(*db_, rbac_user_id, team_ids, (*entry)->UserId);
}

Status Manager::DeleteRbacUserFromTeams(const ReqMeta& meta, std::string_view rbac_user_id,
                                        const std::vector<std::string>& team_ids) {
  auto entry = base::GetRbacUser(*db_, rbac_user_id);
  if (!entry) return Fail(entry.error());
  if (!*entry || (*entry)->AdminId != Caller(meta)) return Fail(nerr::BadRbacUser());
  if (team_ids.empty()) return Ok();
  auto mine = CallerTeamIds(*db_, Caller(meta));
  if (!mine) return Fail(mine.error());
  std::vector<std::string> ids;
  for (auto& t : team_ids) {
    if (Contains(*mine, t)) ids.push_back(t);
  }
  if (ids.empty()) return Ok();
  return base::DeleteRbacUserFromTeams(*db_, rbac_user_id, ids);
}

Status Manager::AddMembersToTeam(const ReqMeta& meta, std::string_view team_id, const AddMembersToTeamReq& req) {
  const std::string caller = Caller(meta);
  auto team = base::GetRbacTeam(*db_, team_id, caller);
  if (!team) return Fail(team.error());
  if (!*team) return Fail(nerr::BadRbacTeam());
  if (!req.RbacUserIds || req.RbacUserIds->empty()) return Ok();
  auto entries = ListRbacUsersByIds(*db_, *req.RbacUserIds);
  if (!entries) return Fail(entries.error());
  std::vector<RbacUser> mine;
  for (auto& e : *entries) {
    if (e.AdminId == caller) mine.push_back(e);
  }
  if (mine.empty()) return Ok();
  return base::AddMembersToTeam(*db_, team_id, mine);
}

// ---- teams ----

Result<std::vector<RbacTeamSummary>> Manager::ListRbacTeams(const ReqMeta& meta) {
  auto teams = base::ListRbacTeams(*db_, Caller(meta));
  if (!teams) return Fail(teams.error());
  std::vector<RbacTeamSummary> out;
  for (auto& t : *teams) {
    auto members = ListRbacTeamMembersByTeamId(*db_, t.RbacTeamId);
    if (!members) return Fail(members.error());
    auto grants = ListRbacTeamAccessesByTeam(*db_, t.RbacTeamId);
    if (!grants) return Fail(grants.error());
    out.push_back({t.RbacTeamId, t.TeamName, t.TeamDesc, static_cast<int64_t>(members->size()),
                   static_cast<int64_t>(grants->size())});
  }
  return out;
}

Result<RbacTeamPublic> Manager::GetRbacTeam(const ReqMeta& meta, std::string_view team_id) {
  const std::string caller = Caller(meta);
  auto team = base::GetRbacTeam(*db_, team_id, caller);
  if (!team) return Fail(team.error());
  if (!*team) return Fail(nerr::BadRbacTeam());
  auto p = ToPublic(**team);
  auto access = ListRbacTeamAccesses(meta, team_id);
  if (!access) return Fail(access.error());
  p.Access = std::move(*access);
  auto member_ids = ListTeamMemberIds(*db_, team_id);
  if (!member_ids) return Fail(member_ids.error());
  auto entries = ListRbacUsersByIds(*db_, *member_ids);
  if (!entries) return Fail(entries.error());
  std::vector<std::string> user_ids;
  for (auto& e : *entries) {
    p.Members.push_back(ToPublic(e));
    user_ids.push_back(e.UserId);
  }
  auto names = ListUserNamesFromIds(*db_, user_ids);
  if (!names) return Fail(names.error());
  for (auto& m : p.Members) {
    if (auto it = names->find(m.UserId); it != names->end()) m.UserName = it->second;
  }
  return p;
}

Result<RbacTeamPublic> Manager::CreateRbacTeam(const ReqMeta& meta, const CreateRbacTeamReq& req) {
  RbacTeam t;
  t.TeamName = req.TeamName;
  t.TeamDesc = req.TeamDesc;
  t.AdminId = Caller(meta);
  if (auto st = base::CreateRbacTeam(*db_, t); !st) return Fail(st.error());
  return ToPublic(t);
}

Status Manager::UpdateRbacTeam(const ReqMeta& meta, std::string_view team_id, const UpdateRbacTeamReq& req) {
  RbacTeam t;
  t.RbacTeamId = std::string(team_id);
  t.TeamName = req.TeamName;
  t.TeamDesc = req.TeamDesc;
  t.AdminId = Caller(meta);
  return base::UpdateRbacTeam(*db_, t);
}

Status Manager::DeleteRbacTeam(const ReqMeta& meta, std::string_view team_id) {
  return base::DeleteRbacTeam(*db_, team_id, Caller(meta));
}

// ---- team grants ----

Status Manager::AddRbacTeamAccess(const ReqMeta& meta, std::string_view, const AddRbacTeamAccessReq& req) {
  if (auto st = CheckAttributes(req.TargetType, req.Attributes); !st) return st;
  const std::string caller = Caller(meta);
  auto team = base::GetRbacTeam(*db_, req.RbacTeamId, caller);
  if (!team) return Fail(team.error());
  if (!*team) return Fail(nerr::BadRbacTeam());
  if (auto t = targetNameAndProp(caller, req.TargetType, req.TargetId, req.Attributes); !t) return Fail(t.error());
  RbacTeamAccess a;
  a.AdminId = caller;
  a.RbacTeamId = req.RbacTeamId;
  a.TargetType = req.TargetType;
  a.TargetId = req.TargetId;
  a.Role = req.Role;
  a.Attributes = req.Attributes;
  return base::AddRbacTeamAccess(*db_, a);
}

Status Manager::UpdateRbacTeamAccess(const ReqMeta& meta, const UpdateRbacTeamAccessReq& req) {
  auto a = GetRbacTeamAccessById(*db_, req.Id);
  if (!a) return Fail(nerr::BadRequest(a.error()));
  if (!*a || (*a)->AdminId != Caller(meta)) return Fail(nerr::BadRbacTeamAccess());
  if (auto st = CheckAttributes(req.TargetType, req.Attributes); !st) return st;
  if (auto t = targetNameAndProp((*a)->AdminId, req.TargetType, req.TargetId, req.Attributes); !t) {
    return Fail(t.error());
  }
  (*a)->TargetType = req.TargetType;
  (*a)->TargetId = req.TargetId;
  (*a)->Role = req.Role;
  (*a)->Attributes = req.Attributes;
  return base::UpdateRbacTeamAccess(*db_, **a);
}

Status Manager::DeleteRbacTeamAccess(const ReqMeta& meta, std::string_view access_id) {
  return base::DeleteRbacTeamAccess(*db_, access_id, Caller(meta));
}

Result<std::vector<RbacTeamAccessPublic>> Manager::ListRbacTeamAccesses(const ReqMeta& meta,
                                                                        std::string_view team_id) {
  const std::string caller = Caller(meta);
  // The storage reads any team's grants: only the caller's own are shown.
  auto team = base::GetRbacTeam(*db_, team_id, caller);
  if (!team) return Fail(team.error());
  if (!*team) return Fail(nerr::BadRbacTeam());
  auto grants = ListRbacTeamAccessesByTeam(*db_, team_id);
  if (!grants) return Fail(grants.error());
  return teamAccessesNamed(caller, *grants);
}

Result<std::vector<RbacTeamAccess>> Manager::ListRbacTeamAccessedByRbacUserId(const ReqMeta&,
                                                                              std::string_view rbac_user_id) {
  auto teams = ListTeamIdsByRbacUserId(*db_, rbac_user_id);
  if (!teams) return Fail(teams.error());
  if (teams->empty()) return std::vector<RbacTeamAccess>{};
  return ListRbacTeamAccessesByTeamIds(*db_, *teams);
}

Result<std::vector<RbacTeam>> Manager::ListRbacTeamsByUser(const ReqMeta&, std::string_view rbac_user_id) {
  auto teams = ListTeamIdsByRbacUserId(*db_, rbac_user_id);
  if (!teams) return Fail(teams.error());
  if (teams->empty()) return std::vector<RbacTeam>{};
  return ListRbacTeamsByIds(*db_, *teams);
}

// ---- what is shared with the caller ----

namespace {
// An account grant as a shared account; none when its provider type is not
// registered (logged).
Result<std::optional<SharedAccount>> AccountTarget(NurvDB& db, const ReqMeta& meta, const std::string& access_id,
                                                   const std::string& admin_id, const std::string& account_id,
                                                   const common::RawJson& attributes) {
  auto acc = GetAccount(db, admin_id, account_id);
  if (!acc) return Fail(acc.error());
  auto p = GetProvider(acc->Type);
  if (!p) {
    spdlog::warn("provider not found provider={}", acc->Type);
    return std::optional<SharedAccount>{};
  }
  auto groups = p->ListBillGroups(meta);
  if (!groups) return Fail(groups.error());
  auto sa = SharedAccountOf(*acc, access_id, std::move(*groups));
  sa.Attributes = attributes;
  return std::optional<SharedAccount>{std::move(sa)};
}
}  // namespace

Result<UserTargets> Manager::ListUserTargets(const ReqMeta& meta) {
  auto grants = ListRbacUserAccessesByUserId(*db_, Caller(meta));
  if (!grants) return Fail(grants.error());
  UserTargets out;
  for (auto& a : *grants) {
    if (a.TargetType == kRbacTargetAccount) {
      auto admin = GetUserById(*db_, a.AdminId);
      auto sa = AccountTarget(*db_, meta, a.Id, a.AdminId, a.TargetId, a.Attributes);
      if (!sa) return Fail(sa.error());
      if (!admin) return Fail(admin.error());
      if (!*sa) continue;
      (*sa)->AdminId = a.AdminId;
      (*sa)->AdminName = admin->FullName;
      (*sa)->AdminEmail = admin->Email;
      out.SharedAccounts.push_back(std::move(**sa));
    } else if (a.TargetType == kRbacTargetUnit) {
      auto su = GetSharedUnitByAccessId(meta, a.Id);
      if (!su) return Fail(su.error());
      out.SharedUnits.push_back(std::move(*su));
    }
  }
  return out;
}

Result<std::vector<TeamTargets>> Manager::ListTeamTargets(const ReqMeta& meta) {
  auto grants = ListRbacTeamAccessesByUserId(meta, Caller(meta));
  if (!grants) return Fail(grants.error());
  std::vector<std::string> order;
  std::map<std::string, std::vector<const RbacTeamAccess*>> by_team;
  for (auto& a : *grants) {
    if (!by_team.contains(a.RbacTeamId)) order.push_back(a.RbacTeamId);
    by_team[a.RbacTeamId].push_back(&a);
  }
  std::vector<TeamTargets> out;
  for (auto& team_id : order) {
    auto& list = by_team[team_id];
    auto team = base::GetRbacTeam(*db_, team_id, list.front()->AdminId);
    if (!team) return Fail(team.error());
    if (!*team) return Fail(nerr::BadRbacTeam());
    TeamTargets tt;
    tt.TeamId = (*team)->RbacTeamId;
    tt.TeamName = (*team)->TeamName;
    tt.TeamDesc = (*team)->TeamDesc;
    for (auto* a : list) {
      if (a->TargetType == kRbacTargetAccount) {
        auto sa = AccountTarget(*db_, meta, a->Id, a->AdminId, a->TargetId, a->Attributes);
        if (!sa) return Fail(sa.error());
        if (!*sa) continue;
        (*sa)->AdminId = tt.TeamId;
        (*sa)->AdminName = tt.TeamName;
        tt.SharedAccounts.push_back(std::move(**sa));
      } else if (a->TargetType == kRbacTargetUnit) {
        auto su = GetSharedUnitByAccessId(meta, a->Id);
        if (!su) return Fail(su.error());
        tt.SharedUnits.push_back(std::move(*su));
      }
    }
    out.push_back(std::move(tt));
  }
  return out;
}

// ---- deleting grants by target ----

Status Manager::deleteByTargets(const std::vector<std::string>& ids, std::string_view admin_id) {
  if (auto st = DeleteRbacUserAccessByTargetIds(*db_, ids, admin_id); !st) return st;
  return DeleteRbacTeamAccessByTargetIds(*db_, ids, admin_id);
}

Status Manager::DeleteAllRbacAccessByTargetId(std::string_view target_id, std::string_view admin_id) {
  if (admin_id.empty()) return Fail(nerr::BadRbacUser());
  if (auto st = DeleteRbacUserAccessByTargetId(*db_, target_id, admin_id); !st) return st;
  return DeleteRbacTeamAccessByTargetId(*db_, target_id, admin_id);
}

Status Manager::DeleteDomainRelatedRbacAccess(std::string_view domain_id, std::string_view admin_id) {
  auto d = GetDomainById(*db_, admin_id, domain_id);
  if (!d) return Fail(d.error());
  if (!*d) return Fail(nerr::BadDomain());
  std::vector<std::string> ids{std::string(domain_id)};
  for (auto& [id, u] : (*d)->UnitsById) ids.push_back(id);
  return deleteByTargets(ids, admin_id);
}

Status Manager::DeleteUnitRelatedRbacAccess(std::string_view domain_id, std::string_view unit_id,
                                            std::string_view admin_id) {
  auto d = GetDomainById(*db_, admin_id, domain_id);
  if (!d) return Fail(d.error());
  if (!*d) return Fail(nerr::BadDomain());
  auto tree = (*d)->GetUnitTreeById(unit_id);
  if (!tree) return Fail(nerr::BadUnit());
  auto ids = tree->ListChildIds();
  ids.emplace_back(unit_id);
  return deleteByTargets(ids, admin_id);
}

}  // namespace nurv::rbac
