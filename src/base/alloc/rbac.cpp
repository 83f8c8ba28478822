#include "base/alloc/rbac.h"

#include "common/uid.h"

namespace nurv::base {

void RbacUser::Describe(common::RecordBuilder<RbacUser>& b) {
  NURV_EMBED(b, Base);
  NURV_FIELD(b, RbacUserId, "rbacUserId").PrimaryKey();
  NURV_FIELD(b, AdminId, "adminId").Unique("idx_admin_user");
  NURV_FIELD(b, UserId, "userId").Unique("idx_admin_user");
  NURV_FIELD(b, UserEmail, "userEmail").Index();
  b.Table("rbac_user");
}

void RbacUser::BeforeCreate() { RbacUserId = "ru" + common::NewUid(); }

void RbacTeam::Describe(common::RecordBuilder<RbacTeam>& b) {
  NURV_EMBED(b, Base);
  NURV_FIELD(b, RbacTeamId, "rbacTeamId").PrimaryKey();
  NURV_FIELD(b, TeamName, "teamName");
  NURV_FIELD(b, TeamDesc, "teamDesc");
  NURV_FIELD(b, AdminId, "adminId").Index();
  b.Table("rbac_team");
}

void RbacTeam::BeforeCreate() { RbacTeamId = "rt" + common::NewUid(); }

void RbacTeamMember::Describe(common::RecordBuilder<RbacTeamMember>& b) {
  NURV_EMBED(b, Base);
  NURV_FIELD(b, RbacTeamId, "rbacTeamId").NotNull().Index().Unique("idx_rbac_user_team");
  NURV_FIELD(b, RbacUserId, "rbacUserId").NotNull().Index().Unique("idx_rbac_user_team");
  NURV_FIELD(b, UserId, "userId").NotNull().Index();
  b.Table("rbac_team_member");
  b.ForeignKey("fk_rbac_team_member_rbac_team", {"rbac_team_id"}, "rbac_team", {"rbac_team_id"}, "CASCADE",
               "CASCADE");
  b.ForeignKey("fk_rbac_team_member_rbac_user", {"rbac_user_id"}, "rbac_user", {"rbac_user_id"}, "CASCADE",
               "CASCADE");
}

void RbacUserAccess::Describe(common::RecordBuilder<RbacUserAccess>& b) {
  NURV_EMBED(b, Base);
  NURV_FIELD(b, Id, "id").PrimaryKey();
  NURV_FIELD(b, AdminId, "adminId").NotNull().Index();
  NURV_FIELD(b, TargetId, "targetId").Type("varchar(255)").NotNull().Unique("idx_target_user");
  NURV_FIELD(b, UserId, "userId").NotNull().Unique("idx_target_user");
  NURV_FIELD(b, TargetType, "targetType").Type("varchar(50)").NotNull().Unique("idx_target_user");
  NURV_FIELD(b, Role, "role").Type("varchar(50)").NotNull();
  NURV_FIELD(b, Attributes, "attributes").Type("json");
  NURV_FIELD(b, RbacUserId, "rbacUserId").NotNull().Index();
  b.Table("rbac_user_access");
  b.ForeignKey("fk_rbac_user_access_rbac_user", {"rbac_user_id"}, "rbac_user", {"rbac_user_id"}, "CASCADE",
               "CASCADE");
}

void RbacUserAccess::BeforeCreate() { Id = std::string(kRbacUserAccessPrefix) + common::NewUid(); }

void RbacTeamAccess::Describe(common::RecordBuilder<RbacTeamAccess>& b) {
  NURV_EMBED(b, Base);
  NURV_FIELD(b, Id, "id").PrimaryKey();
  NURV_FIELD(b, AdminId, "adminId").NotNull().Index();
  NURV_FIELD(b, TargetId, "targetId").Type("varchar(255)").NotNull().Unique("idx_target_team");
  NURV_FIELD(b, RbacTeamId, "rbacTeamId").NotNull().Unique("idx_target_team");
  NURV_FIELD(b, TargetType, "targetType").Type("varchar(50)").NotNull().Unique("idx_target_team");
  NURV_FIELD(b, Role, "role").Type("varchar(50)").NotNull();
  NURV_FIELD(b, Attributes, "attributes").Type("json");
  b.Table("rbac_team_access");
  b.ForeignKey("fk_rbac_team_access_rbac_team", {"rbac_team_id"}, "rbac_team", {"rbac_team_id"}, "CASCADE",
               "CASCADE");
}

void RbacTeamAccess::BeforeCreate() { Id = std::string(kRbacTeamAccessPrefix) + common::NewUid(); }

void RbacUserAccessPublic::Describe(common::RecordBuilder<RbacUserAccessPublic>& b) {
  NURV_FIELD(b, Id, "id");
  NURV_FIELD(b, RbacUserId, "rbacUserId");
  NURV_FIELD(b, AdminId, "adminId");
  NURV_FIELD(b, UserId, "userId");
  NURV_FIELD(b, TargetType, "targetType");
  NURV_FIELD(b, TargetId, "targetId");
  NURV_FIELD(b, TargetName, "targetName");
  NURV_FIELD(b, TargetTypeProp, "targetTypeProp");
  NURV_FIELD(b, Role, "role");
  NURV_FIELD(b, Attributes, "attributes");
}

void RbacTeamAccessPublic::Describe(common::RecordBuilder<RbacTeamAccessPublic>& b) {
  NURV_FIELD(b, Id, "id");
  NURV_FIELD(b, RbacTeamId, "rbacTeamId");
  NURV_FIELD(b, TargetType, "targetType");
  NURV_FIELD(b, TargetTypeProp, "targetTypeProp");
  NURV_FIELD(b, TargetId, "targetId");
  NURV_FIELD(b, TargetName, "targetName");
  NURV_FIELD(b, Role, "role");
  NURV_FIELD(b, Attributes, "attributes");
}

void RbacUserPublic::Describe(common::RecordBuilder<RbacUserPublic>& b) {
  NURV_FIELD(b, RbacUserId, "rbacUserId");
  NURV_FIELD(b, UserId, "userId");
  NURV_FIELD(b, UserEmail, "userEmail");
  NURV_FIELD(b, UserName, "userName");
  NURV_FIELD(b, UserAccesses, "userAccesses");
  NURV_FIELD(b, TeamAccesses, "teamAccesses");
  NURV_FIELD(b, Teams, "teams");
}

void RbacTeamPublic::Describe(common::RecordBuilder<RbacTeamPublic>& b) {
  NURV_FIELD(b, RbacTeamId, "rbacTeamId");
  NURV_FIELD(b, TeamName, "teamName");
  NURV_FIELD(b, TeamDesc, "teamDesc");
  NURV_FIELD(b, Access, "access");
  NURV_FIELD(b, Members, "members");
}

void RbacTeamSummary::Describe(common::RecordBuilder<RbacTeamSummary>& b) {
  NURV_FIELD(b, RbacTeamId, "rbacTeamId");
  NURV_FIELD(b, TeamName, "teamName");
  NURV_FIELD(b, TeamDesc, "teamDesc");
  NURV_FIELD(b, MemberCount, "memberCount");
  NURV_FIELD(b, AccessCount, "accessCount");
}

void SharedAccess::Describe(common::RecordBuilder<SharedAccess>& b) {
  NURV_FIELD(b, RbacAccessId, "rbacAccessId");
  NURV_FIELD(b, AdminId, "adminId");
  NURV_FIELD(b, AdminEmail, "adminEmail");
  NURV_FIELD(b, AdminName, "adminName");
}

void SharedAccount::Describe(common::RecordBuilder<SharedAccount>& b) {
  NURV_FIELD(b, RbacAccessId, "rbacAccessId");
  NURV_FIELD(b, AdminId, "adminId");
  NURV_FIELD(b, AdminName, "adminName");
  NURV_FIELD(b, AdminEmail, "adminEmail");
  NURV_FIELD(b, AccountId, "accountId");
  NURV_FIELD(b, AccountName, "accountName");
  NURV_FIELD(b, AccountType, "accountType");
  NURV_FIELD(b, DefaultGroupBy, "defaultGroupBy");
  NURV_FIELD(b, Currency, "currency");
  NURV_FIELD(b, Groups, "groups");
  NURV_FIELD(b, Attributes, "attributes");
}

void SharedUnit::Describe(common::RecordBuilder<SharedUnit>& b) {
  NURV_EMBED(b, Unit);
  NURV_FIELD(b, RbacAccessId, "rbacAccessId");
  NURV_FIELD(b, AdminId, "adminId");
  NURV_FIELD(b, AdminName, "adminName");
  NURV_FIELD(b, AdminEmail, "adminEmail");
  NURV_FIELD(b, DomainId, "domainId");
  NURV_FIELD(b, DomainName, "domainName");
  NURV_FIELD(b, Attributes, "attributes");
}

void UserTargets::Describe(common::RecordBuilder<UserTargets>& b) {
  NURV_FIELD(b, SharedAccounts, "sharedAccounts");
  NURV_FIELD(b, SharedUnits, "sharedUnits");
}

void TeamTargets::Describe(common::RecordBuilder<TeamTargets>& b) {
  NURV_FIELD(b, TeamId, "teamId");
  NURV_FIELD(b, TeamName, "teamName");
  NURV_FIELD(b, TeamDesc, "teamDesc");
  NURV_FIELD(b, SharedAccounts, "sharedAccounts");
  NURV_FIELD(b, SharedUnits, "sharedUnits");
}

}  // namespace nurv::base
