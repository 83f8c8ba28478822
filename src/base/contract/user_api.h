// The bodies of the user's profile, site information, the user's accounts,
// domains and units as seen through access grants, the robot gateway's user
// context, saved dashboards, and of sign-up, sign-in, token refresh, e-mail
// confirmation, password reset and the second factor.
#pragma once

#include <string>
#include <vector>

#include "base/contract/api_envelope.h"
#include "base/core/user.h"
#include "base/model/budget.h"
#include "common/record.h"

namespace nurv::base {

struct UpdateUserReq {
  std::string Avatar;
  std::string Email;
  std::string FullName;
  std::string Phone;
  std::string Language;
  std::string Currency;
  // The current password: required when Email changes.
  std::string Password;
  static void Describe(common::RecordBuilder<UpdateUserReq>& b);
};

struct UpdateUserPasswordReq {
  std::string OldPassword;
  std::string NewPassword;
  static void Describe(common::RecordBuilder<UpdateUserPasswordReq>& b);
};

struct AccountSlimWithAccess {
  std::string UniqId;
  std::string Id;
  std::string Name;
  std::string Type;
  bool IsUserShared = false;
  bool IsTeamShared = false;
  std::string RbacAccessId;
  std::string OwnerId;
  std::string OwnerEmail;
  std::string OwnerName;
  std::string Currency;
  std::vector<std::string> Groups;
  std::string DefaultGroupBy;
  static void Describe(common::RecordBuilder<AccountSlimWithAccess>& b);
};

struct DomainAndUnitWithAccess {
  std::string UniqId;
  std::string DomainId;
  std::string DomainName;
  std::string UnitId;
  std::string UnitName;
  bool IsUserShared = false;
  bool IsTeamShared = false;
  std::string RbacAccessId;
  std::string OwnerId;
  std::string OwnerEmail;
  std::string OwnerName;
  static void Describe(common::RecordBuilder<DomainAndUnitWithAccess>& b);
};

struct DashboardSummary {
  std::string Id;
  std::string Name;
  std::string Desc;
  common::Time CreatedAt{};
  common::Time UpdatedAt{};
  static void Describe(common::RecordBuilder<DashboardSummary>& b);
};

struct AddDashboardReq {
  std::optional<base::Dashboard> Dashboard;
  static void Describe(common::RecordBuilder<AddDashboardReq>& b);
};

struct SignupReq {
  std::string FullName;
  std::string Email;
  std::string Password;
  std::string DashUrl;
  std::string Phone;
  std::string Language;
  std::string Currency;
  static void Describe(common::RecordBuilder<SignupReq>& b);
};

struct LoginReq {
  std::string Email;
  std::string Password;
  static void Describe(common::RecordBuilder<LoginReq>& b);
};

struct LoginWithGoogleReq {
  std::string ClientId;
  std::string Credential;
  std::string Language;
  std::string DashUrl;
  static void Describe(common::RecordBuilder<LoginWithGoogleReq>& b);
};

struct RefreshTokenReq {
  std::string RefreshToken;
  static void Describe(common::RecordBuilder<RefreshTokenReq>& b);
};

struct ConfirmEmailReq {
  std::string Token;
  static void Describe(common::RecordBuilder<ConfirmEmailReq>& b);
};

struct ResendVerificationEmailReq {
  std::string Email;
  std::string DashUrl;
  static void Describe(common::RecordBuilder<ResendVerificationEmailReq>& b);
};

struct EmailResetPasswordReq {
  std::string DashUrl;
  std::string Email;
  static void Describe(common::RecordBuilder<EmailResetPasswordReq>& b);
};

struct ResetPasswordReq {
  std::string Email;
  std::string NewPassword;
  std::string Token;
  static void Describe(common::RecordBuilder<ResetPasswordReq>& b);
};


using UpdateDashboardReq = AddDashboardReq;

struct GetUserData {
  base::User User;
  static void Describe(common::RecordBuilder<GetUserData>& b);
};

struct DeleteUserData {
  bool Success = false;
  std::string UserId;
  static void Describe(common::RecordBuilder<DeleteUserData>& b);
};

struct GetUserAccountsData {
  std::vector<base::AccountSlimWithAccess> Accounts;
  static void Describe(common::RecordBuilder<GetUserAccountsData>& b);
};

struct ListUserDomainsAndUnitsData {
  std::vector<base::DomainAndUnitWithAccess> List;
  static void Describe(common::RecordBuilder<ListUserDomainsAndUnitsData>& b);
};

struct InternalUserContextData {
  std::string UserId;
  std::string Email;
  std::string EnvLabel;
  std::string DashUrl;
  std::string DisplayHost;
  static void Describe(common::RecordBuilder<InternalUserContextData>& b);
};

struct GetSiteInfoData {
  bool IsEnterprise = false;
  std::string Domain;
  std::string Version;
  std::string TimeZone;
  bool SignupOpen = false;
  bool MailEnabled = false;
  static void Describe(common::RecordBuilder<GetSiteInfoData>& b);
};

struct AddDashboardData {
  base::DashboardSummary DashboardSum;
  static void Describe(common::RecordBuilder<AddDashboardData>& b);
};

struct ListDashboardsData {
  std::vector<base::DashboardSummary> Dashboards;
  static void Describe(common::RecordBuilder<ListDashboardsData>& b);
};

struct GetDashboardData {
  base::Dashboard Dashboard;
  static void Describe(common::RecordBuilder<GetDashboardData>& b);
};

struct SignupData {
  std::string AccessToken;
  std::string RefreshToken;
  bool IsEmailVerified = false;
  static void Describe(common::RecordBuilder<SignupData>& b);
};

struct LoginData {
  std::string AccessToken;
  std::string RefreshToken;
  bool MfaRequired = false;
  std::string MfaToken;
  bool PasswordChangeRequired = false;
  std::string ResetToken;
  static void Describe(common::RecordBuilder<LoginData>& b);
};

struct LoginWithGoogleData {
  std::string AccessToken;
  std::string RefreshToken;
  std::string FullName;
  // A returning user with the second factor on gets these instead of tokens.
  bool MfaRequired = false;
  std::string MfaToken;
  static void Describe(common::RecordBuilder<LoginWithGoogleData>& b);
};

struct RefreshTokenData {
  std::string AccessToken;
  static void Describe(common::RecordBuilder<RefreshTokenData>& b);
};

struct AuthorizedData {
  std::string UserId;
  bool Authorized = false;
  static void Describe(common::RecordBuilder<AuthorizedData>& b);
};

struct ConfirmEmailData {
  std::string AccessToken;
  std::string RefreshToken;
  static void Describe(common::RecordBuilder<ConfirmEmailData>& b);
};


using GetUserResp = Envelope<GetUserData>;
using UpdateUserResp = GetUserResp;
using UpdateUserPasswordResp = Envelope<SuccessData>;
using DeleteUserResp = Envelope<DeleteUserData>;
using GetUserAccountsResp = Envelope<GetUserAccountsData>;
using ListUserDomainsAndUnitsResp = Envelope<ListUserDomainsAndUnitsData>;
using InternalUserContextResp = Envelope<InternalUserContextData>;
using GetSiteInfoResp = Envelope<GetSiteInfoData>;
using AddDashboardResp = Envelope<AddDashboardData>;
using ListDashboardsResp = Envelope<ListDashboardsData>;
using GetDashboardResp = Envelope<GetDashboardData>;
using UpdateDashboardResp = Envelope<SuccessData>;
using DeleteDashboardResp = Envelope<SuccessData>;
using SignupResp = Envelope<SignupData>;
using LoginResp = Envelope<LoginData>;
using LoginWithGoogleResp = Envelope<LoginWithGoogleData>;
using RefreshTokenResp = Envelope<RefreshTokenData>;
using AuthorizedResp = Envelope<AuthorizedData>;
using ConfirmEmailResp = Envelope<ConfirmEmailData>;
using ResendVerificationEmailResp = Envelope<SuccessData>;
using EmailResetPasswordResp = Envelope<SuccessData>;

}  // namespace nurv::base
