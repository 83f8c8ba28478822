#include "base/db/nurvdb_rbac.h"

#include "base/db/nurvdb_util.h"
#include "error/nerr.h"

namespace nurv::base {

using dbutil::Wrap;
using dbutil::WrapDone;

namespace {

template <class T>
Result<std::vector<T>> List(NurvDB& db, const Query& q) {
  return Wrap(db.GetDBRaw().Find<T>(q));
}

template <class T>
Result<std::optional<T>> One(NurvDB& db, const Query& q) {
  return Wrap(db.GetDBRaw().Take<T>(q));
}

template <class T>
Status Remove(NurvDB& db, const Query& q) {
  return WrapDone(db.GetDBRaw().Delete<T>(q));
}

Result<Ids> TeamIds(Result<std::vector<RbacTeamMember>> rows) {
  if (!rows) return Fail(rows.error());
  Ids out;
  for (auto& m : *rows) out.push_back(std::move(m.RbacTeamId));
  return out;
}

Status AddMembers(NurvDB& db, std::vector<RbacTeamMember>& rows) {
  if (rows.empty()) return Ok();
  return Wrap(db.GetDBRaw().Create(rows, rows.size()));
}

}  // namespace

// ---- shared-access users ----

Status CreateRbacUser(NurvDB& db, RbacUser& user) {
  auto n = db.GetDBRaw().Count<RbacUser>(Query().Eq("admin_id", user.AdminId).Eq("user_id", user.UserId));
  if (!n) return Fail(nerr::DbError(n.error()));
  if (*n > 0) return Fail(nerr::RbacUserAlreadyExists());
  return Wrap(db.GetDBRaw().Create(user));
}

Status UpdateRbacUser(NurvDB& db, const RbacUser& user) { return WrapDone(db.GetDBRaw().Updates(user)); }

Status DeleteRbacUser(NurvDB& db, std::string_view rbac_user_id, std::string_view admin_id) {
  return Remove<RbacUser>(db, Query().Eq("rbac_user_id", rbac_user_id).Eq("admin_id", admin_id));
}

Result<std::vector<RbacUser>> ListRbacUsers(NurvDB& db, std::string_view admin_id) {
  return List<RbacUser>(db, Query().Eq("admin_id", admin_id));
}

Result<std::vector<RbacUser>> ListRbacUsersByIds(NurvDB& db, const Ids& rbac_user_ids) {
  return List<RbacUser>(db, Query().In("rbac_user_id", rbac_user_ids));
}

Result<std::optional<RbacUser>> GetRbacUser(NurvDB& db, std::string_view rbac_user_id) {
  return One<RbacUser>(db, Query().Eq("rbac_user_id", rbac_user_id));
}

Result<std::vector<RbacUser>> ListRbacUsersByUserId(NurvDB& db, std::string_view user_id) {
  return List<RbacUser>(db, Query().Eq("user_id", user_id));
}

// ---- user grants ----

Status AddRbacUserAccess(NurvDB& db, RbacUserAccess& access) { return Wrap(db.GetDBRaw().Create(access)); }

Status UpdateRbacUserAccess(NurvDB& db, const RbacUserAccess& access) {
  return WrapDone(db.GetDBRaw().Updates(access));
}

Result<std::optional<RbacUserAccess>> GetRbacUserAccessById(NurvDB& db, std::string_view id) {
  return One<RbacUserAccess>(db, Query().Eq("id", id));
}

Result<std::vector<RbacUserAccess>> ListRbacUserAccesses(NurvDB& db, std::string_view rbac_user_id) {
  return List<RbacUserAccess>(db, Query().Eq("rbac_user_id", rbac_user_id));
}

Result<std::vector<RbacUserAccess>> ListRbacUserAccessesByUserId(NurvDB& db, std::string_view user_id) {
  return List<RbacUserAccess>(db, Query().Eq("user_id", user_id));
}

Result<std::vector<RbacUserAccess>> ListRbacUserAccessesByUserIdAndType(NurvDB& db, std::string_view user_id,
                                                                       std::string_view target_type) {
  return List<RbacUserAccess>(db, Query().Eq("user_id", user_id).Eq("target_type", target_type));
}

Status DeleteRbacUserAccess(NurvDB& db, std::string_view id, std::string_view admin_id) {
  return Remove<RbacUserAccess>(db, Query().Eq("id", id).Eq("admin_id", admin_id));
}

Status DeleteRbacUserAccessByTargetId(NurvDB& db, std::string_view target_id, std::string_view admin_id) {
  return Remove<RbacUserAccess>(db, Query().Eq("target_id", target_id).Eq("admin_id", admin_id));
}

Status DeleteRbacUserAccessByTargetIds(NurvDB& db, const Ids& target_ids, std::string_view admin_id) {
  return Remove<RbacUserAccess>(db, Query().In("target_id", target_ids).Eq("admin_id", admin_id));
}

Result<std::optional<RbacUserAccess>> GetRbacUserAccessByTarget(NurvDB& db, std::string_view target_type,
                                                                std::string_view target_id) {
  return One<RbacUserAccess>(db, Query().Eq("target_type", target_type).Eq("target_id", target_id).Order(R"("id")"));
}

Result<std::optional<RbacUserAccess>> GetRbacUserAccessByUserAndTarget(NurvDB& db, std::string_view user_id,
                                                                       std::string_view target_type,
                                                                       std::string_view target_id) {
  return One<RbacUserAccess>(
      db, Query().Eq("user_id", user_id).Eq("target_type", target_type).Eq("target_id", target_id).Order(R"("id")"));
}

// ---- teams and memberships ----

Status CreateRbacTeam(NurvDB& db, RbacTeam& team) { return Wrap(db.GetDBRaw().Create(team)); }

Status UpdateRbacTeam(NurvDB& db, const RbacTeam& team) {
  auto n = db.GetDBRaw().Updates(team, Query().Eq("admin_id", team.AdminId));
  if (!n) return Fail(nerr::DbError(n.error()));
  if (*n == 0) return Fail(nerr::BadRbacTeam());
  return Ok();
}

Status DeleteRbacTeam(NurvDB& db, std::string_view team_id, std::string_view admin_id) {
  return Remove<RbacTeam>(db, Query().Eq("rbac_team_id", team_id).Eq("admin_id", admin_id));
}

Result<std::vector<RbacTeam>> ListRbacTeams(NurvDB& db, std::string_view admin_id) {
  return List<RbacTeam>(db, Query().Eq("admin_id", admin_id));
}

Result<std::vector<RbacTeam>> ListRbacTeamsByIds(NurvDB& db, const Ids& team_ids) {
  return List<RbacTeam>(db, Query().In("rbac_team_id", team_ids));
}

Result<std::optional<RbacTeam>> GetRbacTeam(NurvDB& db, std::string_view team_id, std::string_view admin_id) {
  return One<RbacTeam>(db, Query().Eq("rbac_team_id", team_id).Eq("admin_id", admin_id));
}

Result<Ids> ListTeamMemberIds(NurvDB& db, std::string_view team_id) {
  auto rows = ListRbacTeamMembersByTeamId(db, team_id);
  if (!rows) return Fail(rows.error());
  Ids out;
  for (auto& m : *rows) out.push_back(std::move(m.RbacUserId));
  return out;
}

Result<std::vector<RbacTeamMember>> ListRbacTeamMembersByTeamId(NurvDB& db, std::string_view team_id) {
  return List<RbacTeamMember>(db, Query().Eq("rbac_team_id", team_id));
}

Result<std::vector<RbacTeamMember>> ListRbacTeamMembersByUserId(NurvDB& db, std::string_view user_id) {
  return List<RbacTeamMember>(db, Query().Eq("user_id", user_id));
}

Result<std::vector<RbacTeamMember>> ListRbacTeamMembersByRbacUserId(NurvDB& db, std::string_view rbac_user_id) {
  return List<RbacTeamMember>(db, Query().Eq("rbac_user_id", rbac_user_id));
}

Result<Ids> ListTeamIdsByRbacUserId(NurvDB& db, std::string_view rbac_user_id) {
  return TeamIds(ListRbacTeamMembersByRbacUserId(db, rbac_user_id));
}

Result<Ids> ListTeamIdsByUserId(NurvDB& db, std::string_view user_id) {
  return TeamIds(ListRbacTeamMembersByUserId(db, user_id));
}

Status AddRbacUserToTeams(NurvDB& db, std::string_view rbac_user_id, const Ids& team_ids, std::string_view user_id) {
  std::vector<RbacTeamMember> rows;
  for (const auto& t : team_ids) {
    RbacTeamMember m;
    m.RbacTeamId = t;
    m.RbacUserId = rbac_user_id;
    m.UserId = user_id;
    rows.push_back(std::move(m));
  }
  return AddMembers(db, rows);
}

Status AddMembersToTeam(NurvDB& db, std::string_view team_id, const std::vector<RbacUser>& users) {
  std::vector<RbacTeamMember> rows;
  for (const auto& u : users) {
    RbacTeamMember m;
    m.RbacTeamId = team_id;
    m.RbacUserId = u.RbacUserId;
    m.UserId = u.UserId;
    rows.push_back(std::move(m));
  }
  return AddMembers(db, rows);
}

Status DeleteRbacUserFromTeams(NurvDB& db, std::string_view rbac_user_id, const Ids& team_ids) {
  if (team_ids.empty()) return Ok();
  return Remove<RbacTeamMember>(db, Query().Eq("rbac_user_id", rbac_user_id).In("rbac_team_id", team_ids));
}

// ---- team grants ----

Status AddRbacTeamAccess(NurvDB& db, RbacTeamAccess& access) { return Wrap(db.GetDBRaw().Create(access)); }

Status UpdateRbacTeamAccess(NurvDB& db, const RbacTeamAccess& access) {
  return WrapDone(db.GetDBRaw().Updates(access));
}

Result<std::optional<RbacTeamAccess>> GetRbacTeamAccessById(NurvDB& db, std::string_view id) {
  return One<RbacTeamAccess>(db, Query().Eq("id", id));
}

Result<std::vector<RbacTeamAccess>> ListRbacTeamAccessesByTeam(NurvDB& db, std::string_view team_id) {
  return List<RbacTeamAccess>(db, Query().Eq("rbac_team_id", team_id));
}

Result<std::vector<RbacTeamAccess>> ListRbacTeamAccessesByTeamIds(NurvDB& db, const Ids& team_ids) {
  return List<RbacTeamAccess>(db, Query().In("rbac_team_id", team_ids));
}

Result<std::vector<RbacTeamAccess>> ListRbacTeamAccessesByTeamIdsAndType(NurvDB& db, const Ids& team_ids,
                                                                        std::string_view target_type) {
  return List<RbacTeamAccess>(db, Query().In("rbac_team_id", team_ids).Eq("target_type", target_type));
}

Status DeleteRbacTeamAccess(NurvDB& db, std::string_view id, std::string_view admin_id) {
  return Remove<RbacTeamAccess>(db, Query().Eq("id", id).Eq("admin_id", admin_id));
}

Status DeleteRbacTeamAccessByTargetId(NurvDB& db, std::string_view target_id, std::string_view admin_id) {
  return Remove<RbacTeamAccess>(db, Query().Eq("target_id", target_id).Eq("admin_id", admin_id));
}

Status DeleteRbacTeamAccessByTargetIds(NurvDB& db, const Ids& target_ids, std::string_view admin_id) {
  return Remove<RbacTeamAccess>(db, Query().In("target_id", target_ids).Eq("admin_id", admin_id));
}

Result<std::vector<RbacTeamAccess>> ListRbacTeamAccessesByTargetAndTeamIds(NurvDB& db, std::string_view target_type,
                                                                          std::string_view target_id,
                                                                          const Ids& team_ids) {
  return List<RbacTeamAccess>(
      db, Query().Eq("target_type", target_type).Eq("target_id", target_id).In("rbac_team_id", team_ids));
}

Result<std::optional<RbacTeamAccess>> GetRbacTeamAccessByTarget(NurvDB& db, std::string_view target_type,
                                                                std::string_view target_id) {
  return One<RbacTeamAccess>(db, Query().Eq("target_type", target_type).Eq("target_id", target_id).Order(R"("id")"));
}

Result<std::optional<RbacTeamAccess>> GetRbacTeamAccessByTeamIdAndTarget(NurvDB& db, std::string_view team_id,
                                                                         std::string_view target_type,
                                                                         std::string_view target_id) {
  return One<RbacTeamAccess>(
      db, Query().Eq("rbac_team_id", team_id).Eq("target_type", target_type).Eq("target_id", target_id));
}

// ---- clearing an administrator ----

Status DeleteRbacUsersByAdminId(NurvDB& db, std::string_view admin_id) {
  return Remove<RbacUser>(db, Query().Eq("admin_id", admin_id));
}

Status DeleteRbacTeamsByAdminId(NurvDB& db, std::string_view admin_id) {
  return Remove<RbacTeam>(db, Query().Eq("admin_id", admin_id));
}

}  // namespace nurv::base
