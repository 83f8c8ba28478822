// Access-grant records: an administrator's shared-access users and teams,
// team memberships, and the grants to users and teams (tables rbac_user,
// rbac_team, rbac_team_member, rbac_user_access, rbac_team_access), with the
// public views the sharing API answers.
//
// Ids are made on every insert: "ru", "rt", "rua", "rta" + a unique id; the
// prefix of a grant id tells which table holds it. Deleting a shared-access
// user or a team cascades to its grants and memberships (foreign keys).
#pragma once

#include <string>
#include <vector>

#include "base/alloc/domain.h"
#include "base/model/budget.h"
#include "common/record.h"

namespace nurv::base {

inline constexpr std::string_view kRbacUserAccessPrefix = "rua";
inline constexpr std::string_view kRbacTeamAccessPrefix = "rta";
inline constexpr std::string_view kRbacTargetAccount = "account";
inline constexpr std::string_view kRbacTargetUnit = "unit";

struct RbacUser {
  ModelBase Base;
  std::string RbacUserId;
  std::string AdminId;
  std::string UserId;
  std::string UserEmail;
  static void Describe(common::RecordBuilder<RbacUser>& b);
  void BeforeCreate();
};

struct RbacTeam {
  ModelBase Base;
  std::string RbacTeamId;
  std::string TeamName;
  std::string TeamDesc;
  std::string AdminId;
  static void Describe(common::RecordBuilder<RbacTeam>& b);
  void BeforeCreate();
};

// No key of its own: (team, shared-access user) is unique.
struct RbacTeamMember {
  ModelBase Base;
  std::string RbacTeamId;
  std::string RbacUserId;
  std::string UserId;
  static void Describe(common::RecordBuilder<RbacTeamMember>& b);
};

struct RbacUserAccess {
  ModelBase Base;
  std::string Id;
  std::string AdminId;
  std::string TargetId;
  std::string UserId;
  std::string TargetType;
  std::string Role;
  common::RawJson Attributes;
  std::string RbacUserId;
  static void Describe(common::RecordBuilder<RbacUserAccess>& b);
  void BeforeCreate();
};

struct RbacTeamAccess {
  ModelBase Base;
  std::string Id;
  std::string AdminId;
  std::string TargetId;
  std::string RbacTeamId;
  std::string TargetType;
  std::string Role;
  common::RawJson Attributes;
  static void Describe(common::RecordBuilder<RbacTeamAccess>& b);
  void BeforeCreate();
};

// ---- public views ----

struct RbacUserAccessPublic {
  std::string Id;
  std::string RbacUserId;
  std::string AdminId;
  std::string UserId;
  std::string TargetType;
  std::string TargetId;
  std::string TargetName;
  std::string TargetTypeProp;
  std::string Role;
  common::RawJson Attributes;
  static void Describe(common::RecordBuilder<RbacUserAccessPublic>& b);
};

struct RbacTeamAccessPublic {
  std::string Id;
  std::string RbacTeamId;
  std::string TargetType;
  std::string TargetTypeProp;
  std::string TargetId;
  std::string TargetName;
  std::string Role;
  common::RawJson Attributes;
  static void Describe(common::RecordBuilder<RbacTeamAccessPublic>& b);
};

struct RbacUserPublic {
  std::string RbacUserId;
  std::string UserId;
  std::string UserEmail;
  std::string UserName;
  std::vector<RbacUserAccessPublic> UserAccesses;
  std::vector<RbacTeamAccessPublic> TeamAccesses;
  std::vector<RbacTeam> Teams;
  static void Describe(common::RecordBuilder<RbacUserPublic>& b);
};

struct RbacTeamPublic {
  std::string RbacTeamId;
  std::string TeamName;
  std::string TeamDesc;
  std::vector<RbacTeamAccessPublic> Access;
  std::vector<RbacUserPublic> Members;
  static void Describe(common::RecordBuilder<RbacTeamPublic>& b);
};

struct RbacTeamSummary {
  std::string RbacTeamId;
  std::string TeamName;
  std::string TeamDesc;
  int64_t MemberCount = 0;
  int64_t AccessCount = 0;
  static void Describe(common::RecordBuilder<RbacTeamSummary>& b);
};

struct SharedAccess {
  std::string RbacAccessId;
  std::string AdminId;
  std::string AdminEmail;
  std::string AdminName;
  static void Describe(common::RecordBuilder<SharedAccess>& b);
};

struct SharedAccount {
  std::string RbacAccessId;
  std::string AdminId;
  std::string AdminName;
  std::string AdminEmail;
  std::string AccountId;
  std::string AccountName;
  std::string AccountType;
  std::string DefaultGroupBy;
  std::string Currency;
  std::vector<std::string> Groups;
  common::RawJson Attributes;
  static void Describe(common::RecordBuilder<SharedAccount>& b);
};

struct SharedUnit {
  base::Unit Unit;
  std::string RbacAccessId;
  std::string AdminId;
  std::string AdminName;
  std::string AdminEmail;
  std::string DomainId;
  std::string DomainName;
  common::RawJson Attributes;
  static void Describe(common::RecordBuilder<SharedUnit>& b);
};

struct UserTargets {
  std::vector<SharedAccount> SharedAccounts;
  std::vector<SharedUnit> SharedUnits;
  static void Describe(common::RecordBuilder<UserTargets>& b);
};

struct TeamTargets {
  std::string TeamId;
  std::string TeamName;
  std::string TeamDesc;
  std::vector<SharedAccount> SharedAccounts;
  std::vector<SharedUnit> SharedUnits;
  static void Describe(common::RecordBuilder<TeamTargets>& b);
};

}  // namespace nurv::base
