// The bodies of the sharing routes: an administrator's shared-access users,
// teams and grants, and what others share with the caller.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/alloc/rbac.h"
#include "base/core/api_resp.h"
#include "common/record.h"

namespace nurv::base {

struct AddRbacUserReq {
  std::string UserEmail;
  static void Describe(common::RecordBuilder<AddRbacUserReq>& b);
};

struct AddRbacUserAccessReq {
  std::string UserId;
  std::string RbacUserId;
  std::string TargetType;
  std::string TargetId;
  common::RawJson Attributes;
  static void Describe(common::RecordBuilder<AddRbacUserAccessReq>& b);
};

struct UpdateRbacUserAccessReq {
  std::string Id;
  std::string RbacUserId;
  std::string TargetType;
  std::string TargetId;
  common::RawJson Attributes;
  static void Describe(common::RecordBuilder<UpdateRbacUserAccessReq>& b);
};

// Also the body of removing a user from teams.
struct AddRbacUserToTeamsReq {
  std::string RbacUserId;
  // Optional so that a missing list and [] stay apart: [] is a valid body.
  std::optional<std::vector<std::string>> TeamIds;
  static void Describe(common::RecordBuilder<AddRbacUserToTeamsReq>& b);
};
using DeleteRbacUserFromTeamsReq = AddRbacUserToTeamsReq;

struct AddMembersToTeamReq {
  std::optional<std::vector<std::string>> RbacUserIds;
  static void Describe(common::RecordBuilder<AddMembersToTeamReq>& b);
};

struct CreateRbacTeamReq {
  std::string TeamName;
  std::string TeamDesc;
  static void Describe(common::RecordBuilder<CreateRbacTeamReq>& b);
};
using UpdateRbacTeamReq = CreateRbacTeamReq;

struct AddRbacTeamAccessReq {
  std::string RbacTeamId;
  std::string TargetType;
  std::string TargetId;
  std::string Role;
  common::RawJson Attributes;
  static void Describe(common::RecordBuilder<AddRbacTeamAccessReq>& b);
};

struct UpdateRbacTeamAccessReq {
  std::string Id;
  std::string RbacTeamId;
  std::string TargetType;
  std::string TargetId;
  std::string Role;
  common::RawJson Attributes;
  static void Describe(common::RecordBuilder<UpdateRbacTeamAccessReq>& b);
};

struct RbacUserData {
  RbacUserPublic RbacUser;
  static void Describe(common::RecordBuilder<RbacUserData>& b);
};
using AddRbacUserResp = ApiResp<RbacUserData>;
using GetRbacUserResp = ApiResp<RbacUserData>;

struct RbacUsersData {
  std::vector<RbacUserPublic> RbacUsers;
  static void Describe(common::RecordBuilder<RbacUsersData>& b);
};
using ListRbacUsersResp = ApiResp<RbacUsersData>;

struct RbacTeamData {
  RbacTeamPublic RbacTeam;
  static void Describe(common::RecordBuilder<RbacTeamData>& b);
};
using CreateRbacTeamResp = ApiResp<RbacTeamData>;
using GetRbacTeamResp = ApiResp<RbacTeamData>;

struct RbacTeamSummariesData {
  std::vector<RbacTeamSummary> RbacTeamSummaries;
  static void Describe(common::RecordBuilder<RbacTeamSummariesData>& b);
};
using ListRbacTeamSummariesResp = ApiResp<RbacTeamSummariesData>;

struct AllSharedTargetsData {
  base::UserTargets UserTargets;
  std::vector<TeamTargets> TeamTargetsList;
  static void Describe(common::RecordBuilder<AllSharedTargetsData>& b);
};
using ListAllSharedTargetsResp = ApiResp<AllSharedTargetsData>;

struct SharedAccountsData {
  std::vector<SharedAccount> SharedAccounts;
  static void Describe(common::RecordBuilder<SharedAccountsData>& b);
};
using ListAllSharedAccountsResp = ApiResp<SharedAccountsData>;

struct SharedAccessData {
  base::SharedAccess SharedAccess;
  static void Describe(common::RecordBuilder<SharedAccessData>& b);
};
using GetSharedAccessResp = ApiResp<SharedAccessData>;

struct SharedUnitData {
  base::SharedUnit SharedUnit;
  std::vector<Unit> List;  // the units the share covers
  static void Describe(common::RecordBuilder<SharedUnitData>& b);
};
using GetSharedUnitResp = ApiResp<SharedUnitData>;

}  // namespace nurv::base
