#include "base/contract/user_api.h"

namespace nurv::base {

void UpdateUserReq::Describe(common::RecordBuilder<UpdateUserReq>& b) {
  NURV_FIELD(b, Avatar, "avatar");
  NURV_FIELD(b, Email, "email");
  NURV_FIELD(b, FullName, "fullName");
  NURV_FIELD(b, Phone, "phone");
  NURV_FIELD(b, Language, "language");
  NURV_FIELD(b, Currency, "currency");
  NURV_FIELD(b, Password, "password").OmitEmpty();
}

void UpdateUserPasswordReq::Describe(common::RecordBuilder<UpdateUserPasswordReq>& b) {
  NURV_FIELD(b, OldPassword, "oldPassword");
  NURV_FIELD(b, NewPassword, "newPassword");
}

void AccountSlimWithAccess::Describe(common::RecordBuilder<AccountSlimWithAccess>& b) {
  NURV_FIELD(b, UniqId, "uniqId");
  NURV_FIELD(b, Id, "id");
  NURV_FIELD(b, Name, "name");
  NURV_FIELD(b, Type, "type");
  NURV_FIELD(b, IsUserShared, "isUserShared");
  NURV_FIELD(b, IsTeamShared, "isTeamShared");
  NURV_FIELD(b, RbacAccessId, "rbacAccessId");
  NURV_FIELD(b, OwnerId, "ownerId");
  NURV_FIELD(b, OwnerEmail, "ownerEmail");
  NURV_FIELD(b, OwnerName, "ownerName");
  NURV_FIELD(b, Currency, "currency");
  NURV_FIELD(b, Groups, "groups");
  NURV_FIELD(b, DefaultGroupBy, "defaultGroupBy");
}

void DomainAndUnitWithAccess::Describe(common::RecordBuilder<DomainAndUnitWithAccess>& b) {
  NURV_FIELD(b, UniqId, "uniqId");
  NURV_FIELD(b, DomainId, "domainId");
  NURV_FIELD(b, DomainName, "domainName");
  NURV_FIELD(b, UnitId, "unitId");
  NURV_FIELD(b, UnitName, "unitName");
  NURV_FIELD(b, IsUserShared, "isUserShared");
  NURV_FIELD(b, IsTeamShared, "isTeamShared");
  NURV_FIELD(b, RbacAccessId, "rbacAccessId");
  NURV_FIELD(b, OwnerId, "ownerId");
  NURV_FIELD(b, OwnerEmail, "ownerEmail");
  NURV_FIELD(b, OwnerName, "ownerName");
}

void DashboardSummary::Describe(common::RecordBuilder<DashboardSummary>& b) {
  NURV_FIELD(b, Id, "id");
  NURV_FIELD(b, Name, "name");
  NURV_FIELD(b, Desc, "desc");
  NURV_FIELD(b, CreatedAt, "createdAt");
  NURV_FIELD(b, UpdatedAt, "updatedAt");
}

void AddDashboardReq::Describe(common::RecordBuilder<AddDashboardReq>& b) {
  NURV_FIELD(b, Dashboard, "dashboard");
}

void SignupReq::Describe(common::RecordBuilder<SignupReq>& b) {
  NURV_FIELD(b, FullName, "fullName");
  NURV_FIELD(b, Email, "email");
  NURV_FIELD(b, Password, "password");
  NURV_FIELD(b, DashUrl, "dashUrl");
  NURV_FIELD(b, Phone, "phone");
  NURV_FIELD(b, Language, "language");
  NURV_FIELD(b, Currency, "currency");
}

void LoginReq::Describe(common::RecordBuilder<LoginReq>& b) {
  NURV_FIELD(b, Email, "email");
  NURV_FIELD(b, Password, "password");
}

void LoginWithGoogleReq::Describe(common::RecordBuilder<LoginWithGoogleReq>& b) {
  NURV_FIELD(b, ClientId, "clientId");
  NURV_FIELD(b, Credential, "credential");
  NURV_FIELD(b, Language, "language");
  NURV_FIELD(b, DashUrl, "dashUrl");
}

void RefreshTokenReq::Describe(common::RecordBuilder<RefreshTokenReq>& b) {
  NURV_FIELD(b, RefreshToken, "refreshToken");
}

void ConfirmEmailReq::Describe(common::RecordBuilder<ConfirmEmailReq>& b) {
  NURV_FIELD(b, Token, "token");
}

void ResendVerificationEmailReq::Describe(common::RecordBuilder<ResendVerificationEmailReq>& b) {
  NURV_FIELD(b, Email, "email");
  NURV_FIELD(b, DashUrl, "dashUrl");
}

void EmailResetPasswordReq::Describe(common::RecordBuilder<EmailResetPasswordReq>& b) {
  NURV_FIELD(b, DashUrl, "dashUrl");
  NURV_FIELD(b, Email, "email");
}

void ResetPasswordReq::Describe(common::RecordBuilder<ResetPasswordReq>& b) {
  NURV_FIELD(b, Email, "email");
  NURV_FIELD(b, NewPassword, "newPassword");
  NURV_FIELD(b, Token, "token");
}

void GetUserData::Describe(common::RecordBuilder<GetUserData>& b) {
  NURV_FIELD(b, User, "user");
}

void DeleteUserData::Describe(common::RecordBuilder<DeleteUserData>& b) {
  NURV_FIELD(b, Success, "success");
  NURV_FIELD(b, UserId, "userId");
}

void GetUserAccountsData::Describe(common::RecordBuilder<GetUserAccountsData>& b) {
  NURV_FIELD(b, Accounts, "accounts");
}

void ListUserDomainsAndUnitsData::Describe(common::RecordBuilder<ListUserDomainsAndUnitsData>& b) {
  NURV_FIELD(b, List, "list");
}

void InternalUserContextData::Describe(common::RecordBuilder<InternalUserContextData>& b) {
  NURV_FIELD(b, UserId, "userId");
  NURV_FIELD(b, Email, "email");
  NURV_FIELD(b, EnvLabel, "envLabel");
  NURV_FIELD(b, DashUrl, "dashUrl");
  NURV_FIELD(b, DisplayHost, "displayHost");
}

void GetSiteInfoData::Describe(common::RecordBuilder<GetSiteInfoData>& b) {
  NURV_FIELD(b, IsEnterprise, "isEnterprise");
  NURV_FIELD(b, Domain, "domain");
  NURV_FIELD(b, Version, "version");
  NURV_FIELD(b, TimeZone, "timeZone");
  NURV_FIELD(b, SignupOpen, "signupOpen");
  NURV_FIELD(b, MailEnabled, "mailEnabled");
}

void AddDashboardData::Describe(common::RecordBuilder<AddDashboardData>& b) {
  NURV_FIELD(b, DashboardSum, "dashboardSum");
}

void ListDashboardsData::Describe(common::RecordBuilder<ListDashboardsData>& b) {
  NURV_FIELD(b, Dashboards, "dashboards");
}

void GetDashboardData::Describe(common::RecordBuilder<GetDashboardData>& b) {
  NURV_FIELD(b, Dashboard, "dashboard");
}

void SignupData::Describe(common::RecordBuilder<SignupData>& b) {
  NURV_FIELD(b, AccessToken, "accessToken");
  NURV_FIELD(b, RefreshToken, "refreshToken");
  NURV_FIELD(b, IsEmailVerified, "isEmailVerified");
}

void LoginData::Describe(common::RecordBuilder<LoginData>& b) {
  NURV_FIELD(b, AccessToken, "accessToken");
  NURV_FIELD(b, RefreshToken, "refreshToken");
  NURV_FIELD(b, MfaRequired, "mfaRequired");
  NURV_FIELD(b, MfaToken, "mfaToken").OmitEmpty();
  NURV_FIELD(b, PasswordChangeRequired, "passwordChangeRequired").OmitEmpty();
  NURV_FIELD(b, ResetToken, "resetToken").OmitEmpty();
}

void LoginWithGoogleData::Describe(common::RecordBuilder<LoginWithGoogleData>& b) {
  NURV_FIELD(b, AccessToken, "accessToken");
  NURV_FIELD(b, RefreshToken, "refreshToken");
  NURV_FIELD(b, FullName, "fullName");
  NURV_FIELD(b, MfaRequired, "mfaRequired").OmitEmpty();
  NURV_FIELD(b, MfaToken, "mfaToken").OmitEmpty();
}

void RefreshTokenData::Describe(common::RecordBuilder<RefreshTokenData>& b) {
  NURV_FIELD(b, AccessToken, "accessToken");
}

void AuthorizedData::Describe(common::RecordBuilder<AuthorizedData>& b) {
  NURV_FIELD(b, UserId, "userId");
  NURV_FIELD(b, Authorized, "authorized");
}

void ConfirmEmailData::Describe(common::RecordBuilder<ConfirmEmailData>& b) {
  NURV_FIELD(b, AccessToken, "accessToken");
  NURV_FIELD(b, RefreshToken, "refreshToken");
}

}  // namespace nurv::base
