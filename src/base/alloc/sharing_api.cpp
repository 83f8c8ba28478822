#include "base/alloc/sharing_api.h"

namespace nurv::base {

void AddRbacUserReq::Describe(common::RecordBuilder<AddRbacUserReq>& b) { NURV_FIELD(b, UserEmail, "userEmail").Required(); }

void AddRbacUserAccessReq::Describe(common::RecordBuilder<AddRbacUserAccessReq>& b) {
  NURV_FIELD(b, UserId, "userId").Required();
  NURV_FIELD(b, RbacUserId, "rbacUserId").Required();
  NURV_FIELD(b, TargetType, "targetType").Required();
  NURV_FIELD(b, TargetId, "targetId").Required();
  NURV_FIELD(b, Attributes, "attributes").Required();
}

void UpdateRbacUserAccessReq::Describe(common::RecordBuilder<UpdateRbacUserAccessReq>& b) {
  NURV_FIELD(b, Id, "id").Required();
  NURV_FIELD(b, RbacUserId, "rbacUserId").Required();
  NURV_FIELD(b, TargetType, "targetType").Required();
  NURV_FIELD(b, TargetId, "targetId").Required();
  NURV_FIELD(b, Attributes, "attributes").Required();
}

void AddRbacUserToTeamsReq::Describe(common::RecordBuilder<AddRbacUserToTeamsReq>& b) {
  NURV_FIELD(b, RbacUserId, "rbacUserId").Required();
  NURV_FIELD(b, TeamIds, "teamIds").Required();
}

void AddMembersToTeamReq::Describe(common::RecordBuilder<AddMembersToTeamReq>& b) {
  NURV_FIELD(b, RbacUserIds, "rbacUserIds").Required();
}

void CreateRbacTeamReq::Describe(common::RecordBuilder<CreateRbacTeamReq>& b) {
  NURV_FIELD(b, TeamName, "teamName").Required();
  NURV_FIELD(b, TeamDesc, "teamDesc");
}

void AddRbacTeamAccessReq::Describe(common::RecordBuilder<AddRbacTeamAccessReq>& b) {
  NURV_FIELD(b, RbacTeamId, "rbacTeamId").Required();
  NURV_FIELD(b, TargetType, "targetType").Required();
  NURV_FIELD(b, TargetId, "targetId").Required();
  NURV_FIELD(b, Role, "role").Required();
  NURV_FIELD(b, Attributes, "attributes").Required();
}

void UpdateRbacTeamAccessReq::Describe(common::RecordBuilder<UpdateRbacTeamAccessReq>& b) {
  NURV_FIELD(b, Id, "id").Required();
  NURV_FIELD(b, RbacTeamId, "rbacTeamId").Required();
  NURV_FIELD(b, TargetType, "targetType").Required();
  NURV_FIELD(b, TargetId, "targetId").Required();
  NURV_FIELD(b, Role, "role").Required();
  NURV_FIELD(b, Attributes, "attributes").Required();
}

void RbacUserData::Describe(common::RecordBuilder<RbacUserData>& b) { NURV_FIELD(b, RbacUser, "rbacUser"); }

void RbacUsersData::Describe(common::RecordBuilder<RbacUsersData>& b) { NURV_FIELD(b, RbacUsers, "rbacUsers"); }

void RbacTeamData::Describe(common::RecordBuilder<RbacTeamData>& b) { NURV_FIELD(b, RbacTeam, "rbacTeam"); }

void RbacTeamSummariesData::Describe(common::RecordBuilder<RbacTeamSummariesData>& b) {
  NURV_FIELD(b, RbacTeamSummaries, "rbacTeamSummaries");
}

void AllSharedTargetsData::Describe(common::RecordBuilder<AllSharedTargetsData>& b) {
  NURV_FIELD(b, UserTargets, "userTargets");
  NURV_FIELD(b, TeamTargetsList, "teamTargetsList");
}

void SharedAccountsData::Describe(common::RecordBuilder<SharedAccountsData>& b) {
  NURV_FIELD(b, SharedAccounts, "sharedAccounts");
}

void SharedAccessData::Describe(common::RecordBuilder<SharedAccessData>& b) {
  NURV_FIELD(b, SharedAccess, "sharedAccess");
}

void SharedUnitData::Describe(common::RecordBuilder<SharedUnitData>& b) {
  NURV_FIELD(b, SharedUnit, "sharedUnit");
  NURV_FIELD(b, List, "list");
}

}  // namespace nurv::base
