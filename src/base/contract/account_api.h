// The bodies of the cloud-account routes and the two provider-type routes:
// creating, reading, updating and deleting accounts, credential and
// permission checks, account and bill-month locks, payment overrides,
// skipped dimensions and the bill-API variant. Requests are also readable as
// YAML under the same keys (common/record_yaml.h).
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/contract/api_envelope.h"
#include "base/contract/provider_def.h"
#include "base/contract/provider_results.h"
#include "base/model/abill.h"
#include "base/model/account.h"
#include "base/model/includes.h"
#include "base/model/payment_override.h"
#include "common/decimal.h"
#include "common/record.h"

namespace nurv::base {

struct CreateAccountReq {
  std::string Name;
  std::string Type;
  std::string Desc;
  std::string DefaultGroupBy;
  std::string Location;
  std::map<std::string, std::string> Credential;
  std::map<std::string, common::RawJson> Ext;
  base::AccountCronSpec CronSpec;
  static void Describe(common::RecordBuilder<CreateAccountReq>& b);
};

struct UpdateAccountReq {
  std::string Name;
  std::string Desc;
  std::string DefaultGroupBy;
  std::string Location;
  std::map<std::string, std::string> Credential;
  std::map<std::string, common::RawJson> Ext;
  std::optional<base::AccountCronSpec> CronSpec;
  std::optional<base::AccountCronSpec> ResourceCronSpec;
  static void Describe(common::RecordBuilder<UpdateAccountReq>& b);
};

struct CheckAccountPermissionsReq {
  std::string AccountId;
  std::string Type;
  std::string Location;
  std::map<std::string, std::string> Credential;
  static void Describe(common::RecordBuilder<CheckAccountPermissionsReq>& b);
};

struct GetBillOverrideReq {
  std::string Month;
  std::string GroupBy;
  base::Includes Includes;
  static void Describe(common::RecordBuilder<GetBillOverrideReq>& b);
};

struct SetBillOverrideReq {
  std::string Timestamp;
  std::string GroupBy;
  std::vector<base::AccountBillOverrideV2> Overrides;
  static void Describe(common::RecordBuilder<SetBillOverrideReq>& b);
};

struct UpdateSkipBillDimsReq {
  base::Includes Includes;
  static void Describe(common::RecordBuilder<UpdateSkipBillDimsReq>& b);
};

struct UpdateBillApiReq {
  std::string BillApi;
  static void Describe(common::RecordBuilder<UpdateBillApiReq>& b);
};

struct CreateAccountData {
  base::Account Account;
  static void Describe(common::RecordBuilder<CreateAccountData>& b);
};

struct ListAccountsData {
  std::vector<base::Account> AccountList;
  static void Describe(common::RecordBuilder<ListAccountsData>& b);
};

struct CheckAccountHealthData {
  base::CredHealth Health;
  static void Describe(common::RecordBuilder<CheckAccountHealthData>& b);
};

struct CheckAccountPermissionsData {
  bool ValidationSupported = false;
  std::vector<base::AccountPermission> Permissions;
  std::vector<base::AccountPolicy> PolicyList;
  static void Describe(common::RecordBuilder<CheckAccountPermissionsData>& b);
};

struct ListAccountPermissionsData {
  std::vector<base::AccountPermission> Permissions;
  std::vector<base::AccountPolicy> PolicyList;
  static void Describe(common::RecordBuilder<ListAccountPermissionsData>& b);
};

struct LockAccountData {
  bool Locked = false;
  static void Describe(common::RecordBuilder<LockAccountData>& b);
};

struct LockBillData {
  std::string Month;
  bool Locked = false;
  static void Describe(common::RecordBuilder<LockBillData>& b);
};

struct GetBillOverrideData {
  base::ABillOverride Override;
  static void Describe(common::RecordBuilder<GetBillOverrideData>& b);
};

struct GetSkipBillDimsData {
  base::Includes Includes;
  static void Describe(common::RecordBuilder<GetSkipBillDimsData>& b);
};

struct ListProvTypesData {
  std::vector<base::Def> DefList;
  static void Describe(common::RecordBuilder<ListProvTypesData>& b);
};

struct ListProvGroupsData {
  std::vector<std::string> Groups;
  static void Describe(common::RecordBuilder<ListProvGroupsData>& b);
};


using CreateAccountResp = Envelope<CreateAccountData>;
using GetAccountResp = CreateAccountResp;
using UpdateAccountResp = CreateAccountResp;
using ListAccountsResp = Envelope<ListAccountsData>;
using DeleteAccountResp = Envelope<SuccessJobData>;
using CheckAccountHealthResp = Envelope<CheckAccountHealthData>;
using CheckAccountPermissionsResp = Envelope<CheckAccountPermissionsData>;
using ListAccountPermissionsResp = Envelope<ListAccountPermissionsData>;
using LockAccountResp = Envelope<LockAccountData>;
using LockBillResp = Envelope<LockBillData>;
using UnlockBillResp = LockBillResp;
using GetBillOverrideResp = Envelope<GetBillOverrideData>;
using SetBillOverrideResp = Envelope<SuccessData>;
using UpdateSkipBillDimsResp = Envelope<SuccessData>;
using UpdateBillApiResp = Envelope<SuccessData>;
using GetSkipBillDimsResp = Envelope<GetSkipBillDimsData>;
using ListProvTypesResp = Envelope<ListProvTypesData>;
using ListProvGroupsResp = Envelope<ListProvGroupsData>;

}  // namespace nurv::base
