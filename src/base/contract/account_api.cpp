#include "base/contract/account_api.h"

namespace nurv::base {

void CreateAccountReq::Describe(common::RecordBuilder<CreateAccountReq>& b) {
  NURV_FIELD(b, Name, "name");
  NURV_FIELD(b, Type, "type");
  NURV_FIELD(b, Desc, "desc");
  NURV_FIELD(b, DefaultGroupBy, "defaultGroupBy");
  NURV_FIELD(b, Location, "location");
  NURV_FIELD(b, Credential, "credential");
  NURV_FIELD(b, Ext, "ext");
  NURV_FIELD(b, CronSpec, "cronSpec");
}

void UpdateAccountReq::Describe(common::RecordBuilder<UpdateAccountReq>& b) {
  NURV_FIELD(b, Name, "name");
  NURV_FIELD(b, Desc, "desc");
  NURV_FIELD(b, DefaultGroupBy, "defaultGroupBy");
  NURV_FIELD(b, Location, "location");
  NURV_FIELD(b, Credential, "credential");
  NURV_FIELD(b, Ext, "ext");
  NURV_FIELD(b, CronSpec, "cronSpec");
  NURV_FIELD(b, ResourceCronSpec, "resourceCronSpec");
}

void CheckAccountPermissionsReq::Describe(common::RecordBuilder<CheckAccountPermissionsReq>& b) {
  NURV_FIELD(b, AccountId, "accountId");
  NURV_FIELD(b, Type, "type");
  NURV_FIELD(b, Location, "location");
  NURV_FIELD(b, Credential, "credential");
}

void GetBillOverrideReq::Describe(common::RecordBuilder<GetBillOverrideReq>& b) {
  NURV_FIELD(b, Month, "month");
  NURV_FIELD(b, GroupBy, "groupBy");
  NURV_FIELD(b, Includes, "includes");
}

void SetBillOverrideReq::Describe(common::RecordBuilder<SetBillOverrideReq>& b) {
  NURV_FIELD(b, Timestamp, "timestamp");
  NURV_FIELD(b, GroupBy, "groupBy");
  NURV_FIELD(b, Overrides, "overrides");
}

void UpdateSkipBillDimsReq::Describe(common::RecordBuilder<UpdateSkipBillDimsReq>& b) {
  NURV_FIELD(b, Includes, "includes");
}

void UpdateBillApiReq::Describe(common::RecordBuilder<UpdateBillApiReq>& b) {
  NURV_FIELD(b, BillApi, "billApi");
}

void CreateAccountData::Describe(common::RecordBuilder<CreateAccountData>& b) {
  NURV_FIELD(b, Account, "account");
}

void ListAccountsData::Describe(common::RecordBuilder<ListAccountsData>& b) {
  NURV_FIELD(b, AccountList, "accountList");
}

void CheckAccountHealthData::Describe(common::RecordBuilder<CheckAccountHealthData>& b) {
  NURV_FIELD(b, Health, "health");
}

void CheckAccountPermissionsData::Describe(common::RecordBuilder<CheckAccountPermissionsData>& b) {
  NURV_FIELD(b, ValidationSupported, "validationSupported");
  NURV_FIELD(b, Permissions, "permissions");
  NURV_FIELD(b, PolicyList, "policyList");
}

void ListAccountPermissionsData::Describe(common::RecordBuilder<ListAccountPermissionsData>& b) {
  NURV_FIELD(b, Permissions, "permissions");
  NURV_FIELD(b, PolicyList, "policyList");
}

void LockAccountData::Describe(common::RecordBuilder<LockAccountData>& b) {
  NURV_FIELD(b, Locked, "locked");
}

void LockBillData::Describe(common::RecordBuilder<LockBillData>& b) {
  NURV_FIELD(b, Month, "month");
  NURV_FIELD(b, Locked, "locked");
}

void GetBillOverrideData::Describe(common::RecordBuilder<GetBillOverrideData>& b) {
  NURV_FIELD(b, Override, "override");
}

void GetSkipBillDimsData::Describe(common::RecordBuilder<GetSkipBillDimsData>& b) {
  NURV_FIELD(b, Includes, "includes");
}

void ListProvTypesData::Describe(common::RecordBuilder<ListProvTypesData>& b) {
  NURV_FIELD(b, DefList, "defList");
}

void ListProvGroupsData::Describe(common::RecordBuilder<ListProvGroupsData>& b) {
  NURV_FIELD(b, Groups, "groups");
}

}  // namespace nurv::base
