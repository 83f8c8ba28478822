// Storage of the access-grant tables: shared-access users, teams, team
// memberships, user grants and team grants. One statement per operation.
//
// A read that finds nothing answers an empty list or none, without error;
// deleting rows that do not exist is no error; every database failure is 1003
// with the database's error as cause. Ownership is checked only through the
// administrator id where one is an argument: the callers have established
// it otherwise.
//
// Thread safety: as NurvDB, any number of threads.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/alloc/rbac.h"
#include "base/db/nurv_db.h"
#include "error/error.h"

namespace nurv::base {

using Ids = std::vector<std::string>;

// ---- shared-access users ----
// 12006 when the administrator already has this user.
Status CreateRbacUser(NurvDB& db, RbacUser& user);
Status UpdateRbacUser(NurvDB& db, const RbacUser& user);
Status DeleteRbacUser(NurvDB& db, std::string_view rbac_user_id, std::string_view admin_id);
Result<std::vector<RbacUser>> ListRbacUsers(NurvDB& db, std::string_view admin_id);
Result<std::vector<RbacUser>> ListRbacUsersByIds(NurvDB& db, const Ids& rbac_user_ids);
Result<std::optional<RbacUser>> GetRbacUser(NurvDB& db, std::string_view rbac_user_id);
Result<std::vector<RbacUser>> ListRbacUsersByUserId(NurvDB& db, std::string_view user_id);

// ---- user grants ----
Status AddRbacUserAccess(NurvDB& db, RbacUserAccess& access);
Status UpdateRbacUserAccess(NurvDB& db, const RbacUserAccess& access);
Result<std::optional<RbacUserAccess>> GetRbacUserAccessById(NurvDB& db, std::string_view id);
Result<std::vector<RbacUserAccess>> ListRbacUserAccesses(NurvDB& db, std::string_view rbac_user_id);
Result<std::vector<RbacUserAccess>> ListRbacUserAccessesByUserId(NurvDB& db, std::string_view user_id);
Result<std::vector<RbacUserAccess>> ListRbacUserAccessesByUserIdAndType(NurvDB& db, std::string_view user_id,
                                                                       std::string_view target_type);
Status DeleteRbacUserAccess(NurvDB& db, std::string_view id, std::string_view admin_id);
Status DeleteRbacUserAccessByTargetId(NurvDB& db, std::string_view target_id, std::string_view admin_id);
Status DeleteRbacUserAccessByTargetIds(NurvDB& db, const Ids& target_ids, std::string_view admin_id);
Result<std::optional<RbacUserAccess>> GetRbacUserAccessByTarget(NurvDB& db, std::string_view target_type,
                                                                std::string_view target_id);
Result<std::optional<RbacUserAccess>> GetRbacUserAccessByUserAndTarget(NurvDB& db, std::string_view user_id,
                                                                       std::string_view target_type,
                                                                       std::string_view target_id);

// ---- teams and memberships ----
Status CreateRbacTeam(NurvDB& db, RbacTeam& team);
// 12002 when the administrator has no such team.
Status UpdateRbacTeam(NurvDB& db, const RbacTeam& team);
Status DeleteRbacTeam(NurvDB& db, std::string_view team_id, std::string_view admin_id);
Result<std::vector<RbacTeam>> ListRbacTeams(NurvDB& db, std::string_view admin_id);
Result<std::vector<RbacTeam>> ListRbacTeamsByIds(NurvDB& db, const Ids& team_ids);
Result<std::optional<RbacTeam>> GetRbacTeam(NurvDB& db, std::string_view team_id, std::string_view admin_id);
Result<Ids> ListTeamMemberIds(NurvDB& db, std::string_view team_id);
Result<std::vector<RbacTeamMember>> ListRbacTeamMembersByTeamId(NurvDB& db, std::string_view team_id);
Result<std::vector<RbacTeamMember>> ListRbacTeamMembersByUserId(NurvDB& db, std::string_view user_id);
Result<std::vector<RbacTeamMember>> ListRbacTeamMembersByRbacUserId(NurvDB& db, std::string_view rbac_user_id);
Result<Ids> ListTeamIdsByRbacUserId(NurvDB& db, std::string_view rbac_user_id);
Result<Ids> ListTeamIdsByUserId(NurvDB& db, std::string_view user_id);
// One insert of all memberships; an existing one fails the whole insert.
Status AddRbacUserToTeams(NurvDB& db, std::string_view rbac_user_id, const Ids& team_ids, std::string_view user_id);
Status AddMembersToTeam(NurvDB& db, std::string_view team_id, const std::vector<RbacUser>& users);
Status DeleteRbacUserFromTeams(NurvDB& db, std::string_view rbac_user_id, const Ids& team_ids);

// ---- team grants ----
Status AddRbacTeamAccess(NurvDB& db, RbacTeamAccess& access);
Status UpdateRbacTeamAccess(NurvDB& db, const RbacTeamAccess& access);
Result<std::optional<RbacTeamAccess>> GetRbacTeamAccessById(NurvDB& db, std::string_view id);
Result<std::vector<RbacTeamAccess>> ListRbacTeamAccessesByTeam(NurvDB& db, std::string_view team_id);
Result<std::vector<RbacTeamAccess>> ListRbacTeamAccessesByTeamIds(NurvDB& db, const Ids& team_ids);
Result<std::vector<RbacTeamAccess>> ListRbacTeamAccessesByTeamIdsAndType(NurvDB& db, const Ids& team_ids,
                                                                        std::string_view target_type);
Status DeleteRbacTeamAccess(NurvDB& db, std::string_view id, std::string_view admin_id);
Status DeleteRbacTeamAccessByTargetId(NurvDB& db, std::string_view target_id, std::string_view admin_id);
Status DeleteRbacTeamAccessByTargetIds(NurvDB& db, const Ids& target_ids, std::string_view admin_id);
Result<std::vector<RbacTeamAccess>> ListRbacTeamAccessesByTargetAndTeamIds(NurvDB& db, std::string_view target_type,
                                                                          std::string_view target_id,
                                                                          const Ids& team_ids);
Result<std::optional<RbacTeamAccess>> GetRbacTeamAccessByTarget(NurvDB& db, std::string_view target_type,
                                                                std::string_view target_id);
Result<std::optional<RbacTeamAccess>> GetRbacTeamAccessByTeamIdAndTarget(NurvDB& db, std::string_view team_id,
                                                                         std::string_view target_type,
                                                                         std::string_view target_id);

// ---- clearing an administrator (grants and memberships follow) ----
Status DeleteRbacUsersByAdminId(NurvDB& db, std::string_view admin_id);
Status DeleteRbacTeamsByAdminId(NurvDB& db, std::string_view admin_id);

}  // namespace nurv::base
