// Manager: the sharing model's operations over the main database.
//
// Requests on shared targets: a handler copies the request context and asks
// the manager to check the grant named by the request; on success the copy
// acts as the grant's admin, narrowed by the grant's filter (its attributes
// under the payload key "includes"). An empty grant id changes nothing, so
// owners and grantees share one road. The manager also lists what is shared
// with a user, manages shared-access users, teams and grants, and builds unit
// trees with the units mounted from other domains.
//
// Errors: 12000-12006 of the sharing model, 2001, 3003, 4000, 4002, 4006, and
// the database errors of the stores. The mount operations answer plain texts
// that the domain API turns into coded errors.
//
// Thread safety: holds nothing but the database gateway; one value may serve
// any number of threads. The checks change the context they are given, so
// callers pass a per-request copy and drop it on error.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/alloc/domain.h"
#include "base/alloc/rbac.h"
#include "base/contract/rbac_shared.h"
#include "base/model/account.h"
#include "error/error.h"

namespace nurv::base {
class NurvDB;
struct ReqMeta;
struct MountUnitReq;
struct AddRbacUserReq;
struct AddRbacUserAccessReq;
struct UpdateRbacUserAccessReq;
struct AddMembersToTeamReq;
struct CreateRbacTeamReq;
struct AddRbacTeamAccessReq;
struct UpdateRbacTeamAccessReq;
}  // namespace nurv::base

namespace nurv::rbac {

using base::ReqMeta;

// A unit id for the sharing checks: one trailing "@root" removed; a domain id
// (at least 6 characters beginning with "domain") becomes empty.
std::string UnitIdStd(std::string_view unit_id);

// How deep mounts inside mounted trees are resolved; deeper ones show broken.
inline constexpr size_t kMaxMountDepth = 8;

class Manager : public base::RbacSharedAccountManager {
 public:
  explicit Manager(std::shared_ptr<base::NurvDB> db) : db_(std::move(db)) {}

  // ---- request checks ----
  Status UpdateMetaForSharedAccount(ReqMeta& meta, std::string_view access_id, std::string_view account_id) override;
  Status UpdateMetaForSharedUnit(ReqMeta& meta, std::string_view access_id, std::string_view domain_id,
                                 std::string_view unit_id);
  Status UpdateMetaForSharedUnitMetadata(ReqMeta& meta, std::string_view access_id, std::string_view domain_id);
  // `domain_level`: a request on the domain itself (no unit) is allowed on a
  // unit grant too.
  Status updateMetaForSharedUnit(ReqMeta& meta, std::string_view access_id, std::string_view domain_id,
                                 std::string_view unit_id, bool domain_level);
  // The context acts as the admin from here on (the claim's user id changes
  // even when the admin's record cannot be read: drop the context on error).
  Status UpdateMetaWithAdminInfo(ReqMeta& meta, std::string_view admin_id);

  // ---- shared reads ----
  Result<base::SharedAccess> GetSharedAccess(const ReqMeta& meta, std::string_view access_id);
  Result<base::SharedUnit> GetSharedUnitByAccessId(const ReqMeta& meta, std::string_view access_id);
  Result<std::vector<base::SharedUnit>> ListAllSharedUnits(const ReqMeta& meta);
  Result<std::vector<base::SharedAccount>> ListAllSharedAccountsSummary(const ReqMeta& meta);
  Result<std::vector<base::AccountWithRbacAccess>> ListAllSharedAccounts(std::string_view user_id);
  Result<std::vector<std::string>> ListAllSharedAccountIds(std::string_view user_id) override;
  // Deletes the admin's shared-access users and teams; their grants and
  // memberships follow.
  Status ClearAdminRbacConfig(const ReqMeta& meta, std::string_view admin_id);
  Result<std::vector<base::RbacTeamAccess>> ListRbacTeamAccessesByUserId(const ReqMeta& meta,
                                                                         std::string_view user_id);
  Result<std::vector<base::RbacTeamAccess>> ListRbacTeamAccessesByUserIdAndType(std::string_view user_id,
                                                                                std::string_view target_type);

  // ---- shared-access users ----
  Result<base::RbacUserPublic> AddRbacUser(const ReqMeta& meta, const base::AddRbacUserReq& req);
  Status DeleteRbacUser(const ReqMeta& meta, std::string_view rbac_user_id);
  Result<std::vector<base::RbacUserPublic>> ListRbacUsers(const ReqMeta& meta);
  Result<base::RbacUserPublic> GetRbacUserWithAccesses(const ReqMeta& meta, std::string_view rbac_user_id);

  // ---- user grants ----
  // Only the admin's own entry is read (12000 otherwise).
  Result<std::vector<base::RbacUserAccessPublic>> ListRbacUserAccesses(const ReqMeta& meta, std::string_view admin_id,
                                                                       std::string_view rbac_user_id);
  Result<base::RbacUserAccessPublic> GetRbacUserAccess(std::string_view admin_id, std::string_view access_id);
  Status AddRbacUserAccess(const ReqMeta& meta, const base::AddRbacUserAccessReq& req);
  Status UpdateRbacUserAccess(const ReqMeta& meta, const base::UpdateRbacUserAccessReq& req);
  Status DeleteRbacUserAccess(const ReqMeta& meta, std::string_view access_id);

  // ---- memberships ----
  Status AddRbacUserToTeams(const ReqMeta& meta, std::string_view rbac_user_id, const std::vector<std::string>& team_ids);
  Status DeleteRbacUserFromTeams(const ReqMeta& meta, std::string_view rbac_user_id,
                                 const std::vector<std::string>& team_ids);
  Status AddMembersToTeam(const ReqMeta& meta, std::string_view team_id, const base::AddMembersToTeamReq& req);

  // ---- teams ----
  Result<std::vector<base::RbacTeamSummary>> ListRbacTeams(const ReqMeta& meta);
  Result<base::RbacTeamPublic> GetRbacTeam(const ReqMeta& meta, std::string_view team_id);
  Result<base::RbacTeamPublic> CreateRbacTeam(const ReqMeta& meta, const base::CreateRbacTeamReq& req);
  Status UpdateRbacTeam(const ReqMeta& meta, std::string_view team_id, const base::CreateRbacTeamReq& req);
  Status DeleteRbacTeam(const ReqMeta& meta, std::string_view team_id);

  // ---- team grants ----
  // The grant goes to the request's team; `team_id` is not consulted.
  Status AddRbacTeamAccess(const ReqMeta& meta, std::string_view team_id, const base::AddRbacTeamAccessReq& req);
  Status UpdateRbacTeamAccess(const ReqMeta& meta, const base::UpdateRbacTeamAccessReq& req);
  Status DeleteRbacTeamAccess(const ReqMeta& meta, std::string_view access_id);
  // Only the caller's own team is read (12002 otherwise).
  Result<std::vector<base::RbacTeamAccessPublic>> ListRbacTeamAccesses(const ReqMeta& meta, std::string_view team_id);
  Result<std::vector<base::RbacTeamAccess>> ListRbacTeamAccessedByRbacUserId(const ReqMeta& meta,
                                                                             std::string_view rbac_user_id);
  Result<std::vector<base::RbacTeam>> ListRbacTeamsByUser(const ReqMeta& meta, std::string_view rbac_user_id);

  // ---- what is shared with the caller ----
  Result<base::UserTargets> ListUserTargets(const ReqMeta& meta);
  Result<std::vector<base::TeamTargets>> ListTeamTargets(const ReqMeta& meta);

  // ---- deleting grants by target ----
  Status DeleteAllRbacAccessByTargetId(std::string_view target_id, std::string_view admin_id);
  Status DeleteDomainRelatedRbacAccess(std::string_view domain_id, std::string_view admin_id);
  Status DeleteUnitRelatedRbacAccess(std::string_view domain_id, std::string_view unit_id, std::string_view admin_id);

  // ---- unit trees with mounts ----
  Result<std::pair<base::UnitTree, std::vector<base::Unit>>> GetUnitTree(const ReqMeta& meta, std::string_view user_id,
                                                                         std::string_view domain_id,
                                                                         std::string_view unit_id);
  Result<base::MountPoint> MountUnit(const ReqMeta& meta, const base::MountUnitReq& req);
  Status UnmountUnit(const ReqMeta& meta, std::string_view domain_id, std::string_view mount_point_id);
  std::vector<base::UnitTreeMount> ListUnitTreeMount(const ReqMeta& meta, base::Domain& domain);
  base::UnitTreeMount GetUnitTreeMount(const ReqMeta& meta, base::MountPoint& mp);

 private:
  struct Resolving;  // the mounts being resolved, outermost first
  Result<std::pair<base::UnitTree, std::vector<base::Unit>>> unitTree(const ReqMeta& meta, std::string_view user_id,
                                                                      std::string_view domain_id,
                                                                      std::string_view unit_id, Resolving& r);
  Result<std::pair<base::UnitTree, std::vector<base::Unit>>> treeOf(const ReqMeta& meta, base::Domain& domain,
                                                                    std::string_view unit_id, Resolving& r);
  std::vector<base::UnitTreeMount> listMounts(const ReqMeta& meta, base::Domain& domain, Resolving& r);
  base::UnitTreeMount resolveMount(const ReqMeta& meta, base::MountPoint& mp, Resolving& r);

  Result<std::pair<base::Domain, base::Unit>> domainAndUnit(std::string_view user_id, std::string_view domain_id,
                                                            std::string_view unit_id);
  Result<std::pair<std::string, std::string>> targetNameAndProp(std::string_view admin_id, std::string_view type,
                                                                std::string_view target_id,
                                                                const common::RawJson& attributes);
  Result<std::vector<base::RbacUserAccessPublic>> userAccessesNamed(std::string_view admin_id,
                                                                    std::string_view rbac_user_id);
  Result<std::vector<base::RbacTeamAccessPublic>> teamAccessesNamed(std::string_view admin_id,
                                                                    const std::vector<base::RbacTeamAccess>& grants);
  Result<std::vector<std::string>> callerTeams(std::string_view user_id);
  Status deleteByTargets(const std::vector<std::string>& ids, std::string_view admin_id);

  std::shared_ptr<base::NurvDB> db_;
};

std::shared_ptr<Manager> NewManager(std::shared_ptr<base::NurvDB> db);

}  // namespace nurv::rbac
