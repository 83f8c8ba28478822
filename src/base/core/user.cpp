#include "base/core/user.h"

#include "common/uid.h"

namespace nurv::base {

void User::Describe(common::RecordBuilder<User>& b) {
  b.Table("users");
  NURV_FIELD(b, CreatedAt, "createdAt").NoJson().CreateTime();
  NURV_FIELD(b, UpdatedAt, "updatedAt").NoJson().UpdateTime();
  NURV_FIELD(b, DeletedAt, "deletedAt").NoJson().SoftDelete().Index("idx_users_deleted_at");
  NURV_FIELD(b, Id, "id").PrimaryKey();
  NURV_FIELD(b, Avatar, "avatar");
  // Unique among live users only: a deleted user's address may sign up again.
  NURV_FIELD(b, Email, "email");
  NURV_FIELD(b, IsEmailVerified, "isEmailVerified").Default("false");
  NURV_FIELD(b, FullName, "fullName");
  NURV_FIELD(b, Language, "language").Default("'en'");
  NURV_FIELD(b, Currency, "currency").Default("'USD'");
  NURV_FIELD(b, Password, "password").NoJson();
  NURV_FIELD(b, Phone, "phone").Index("idx_users_phone");
  NURV_FIELD(b, SignUpMethod, "signUpMethod").Default("'email'");
  NURV_FIELD(b, Disabled, "disabled").Default("false");
  NURV_FIELD(b, MustChangePassword, "mustChangePassword").Default("false");
  NURV_FIELD(b, MfaEnabled, "mfaEnabled").Default("false");
  NURV_FIELD(b, MfaSecret, "mfaSecret").NoJson();
  NURV_FIELD(b, MfaBackupCodes, "mfaBackupCodes").NoJson();
  NURV_FIELD(b, MfaDevices, "mfaDevices").NoJson().Type("text");
  NURV_FIELD(b, CurrencyOverride, "currencyOverride").NoJson().Type("jsonb");
  NURV_FIELD(b, TokensValidAfter, "tokensValidAfter").NoJson();
  NURV_FIELD(b, MfaLastStep, "mfaLastStep").NoJson().Default("0");
  b.Index("idx_users_live_email", {"email"}, true, "deleted_at IS NULL");
}

void User::BeforeCreate() { Id = "user" + common::NewUid(); }

void AdminUser::Describe(common::RecordBuilder<AdminUser>& b) {
  NURV_FIELD(b, Id, "id");
  NURV_FIELD(b, Email, "email");
  NURV_FIELD(b, FullName, "fullName");
  NURV_FIELD(b, Disabled, "disabled");
  NURV_FIELD(b, CreatedAt, "createdAt");
  NURV_FIELD(b, Accounts, "accounts");
}

void AdminAccount::Describe(common::RecordBuilder<AdminAccount>& b) {
  NURV_FIELD(b, Id, "id");
  NURV_FIELD(b, Name, "name");
  NURV_FIELD(b, Type, "type");
  NURV_FIELD(b, UserEmail, "userEmail");
  NURV_FIELD(b, CreatedAt, "createdAt");
  NURV_FIELD(b, Source, "source");
  NURV_FIELD(b, Location, "location");
  NURV_FIELD(b, Currency, "currency");
  NURV_FIELD(b, Locked, "locked");
  NURV_FIELD(b, AutoSync, "autoSync");
  NURV_FIELD(b, LastSync, "lastSync").OmitEmpty();
  NURV_FIELD(b, LastSyncAt, "lastSyncAt").OmitEmpty();
}

void AdminTable::Describe(common::RecordBuilder<AdminTable>& b) {
  NURV_FIELD(b, Name, "name");
  NURV_FIELD(b, Rows, "rows");
  NURV_FIELD(b, Bytes, "bytes");
}

}  // namespace nurv::base
