// The result records that only the provider contract produces: a
// credential's health, an account's balance and bill status, permission
// lists, server-list figures, monthly dimensions, discount types, tag
// summaries, metric names and the virtual-tag details and lists adapters
// answer. Plain values.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/contract/bill_response.h"
#include "base/alloc/vtag.h"
#include "base/model/abill.h"
#include "base/model/account.h"
#include "base/model/includes.h"
#include "common/decimal.h"
#include "common/record.h"

namespace nurv::base {

// A credential check: "UNSUPPORTED" in all three where the adapter has none.
struct CredHealth {
  std::string Code;
  std::string Message;
  std::string Data;
  static void Describe(common::RecordBuilder<CredHealth>& b);
};

struct ABillStatus {
  std::string AccountId;
  std::string AccountName;
  std::string AccountType;
  bool IsBillAvailable = false;
  std::string Currency;
  std::string RbacAccessId;
  std::string OwnerId;
  std::string OwnerEmail;
  std::string OwnerName;
  static void Describe(common::RecordBuilder<ABillStatus>& b);
};

struct AccountPermissionWrap {
  bool ValidationSupported = false;
  std::vector<base::AccountPermission> PermissionList;
  std::vector<base::AccountPolicy> PolicyList;
  static void Describe(common::RecordBuilder<AccountPermissionWrap>& b);
};

struct AccountServerListProps {
  int64_t ServerCountTotal = 0;
  int64_t ServerCountActive = 0;
  int64_t CpuCores = 0;
  common::Decimal MemGB;
  static void Describe(common::RecordBuilder<AccountServerListProps>& b);
};

// The metric ids behind each server-list figure.
struct AccountServerMetricsNames {
  std::string CpuUtil;
  std::string MemUtil;
  std::string DiskUtil;
  std::string NetOutKbps;
  std::string IopsUtil;
  static void Describe(common::RecordBuilder<AccountServerMetricsNames>& b);
};

struct AccountServerListStatV2 {
  base::ABill Bill;
  base::AccountServerListProps Props;
  base::AccountServerMetricsNames MetricsNames;
  static void Describe(common::RecordBuilder<AccountServerListStatV2>& b);
};

// Group keys of one month and group-by; RowsByKey (the dimension rows by group key) feeds the mapping views and is not on the wire.
struct GroupDimByMonth {
  std::string Month;
  std::string GroupBy;
  base::GroupKeyList GroupKeys;
  std::map<std::string, base::ABillGroupRowDimListSet> RowsByKey;  // internal
  static void Describe(common::RecordBuilder<GroupDimByMonth>& b);
};

struct DiscountType {
  std::string Type;
  std::string Version;
  std::string Desc;
  std::string DescCN;
  static void Describe(common::RecordBuilder<DiscountType>& b);
};

struct TagKeySummary {
  std::string Key;
  int64_t BindCount = 0;
  std::vector<std::string> Values;
  static void Describe(common::RecordBuilder<TagKeySummary>& b);
};

struct TagSupport {
  std::string Type;
  std::string Desc;
  static void Describe(common::RecordBuilder<TagSupport>& b);
};

// One permission that tag editing needs.
struct TagPermission {
  std::string Code;
  std::string Desc;
  bool Enabled = false;
  static void Describe(common::RecordBuilder<TagPermission>& b);
};

struct TagSummary {
  int64_t ResourceCount = 0;
  std::vector<std::string> Keys;
  base::TagSupport Support;
  std::vector<base::TagPermission> Permissions;
  static void Describe(common::RecordBuilder<TagSummary>& b);
};

// A virtual-tag key with its values.
struct VTags {
  std::string Key;
  std::string KeyId;
  std::vector<base::VTagValue> Values;
  static void Describe(common::RecordBuilder<VTags>& b);
};

// A virtual-tag mapping group as the API lists it.
struct VTagMappingGroupExt {
  common::Time UpdatedAt{};
  std::string UserId;
  std::string AccountId;
  std::string AccountName;
  std::string AccountType;
  std::string Key;
  std::string Value;
  std::string KeyId;
  std::string ValId;
  std::string GroupId;
  std::string GroupName;
  base::Includes Includes;
  std::vector<std::string> Nrns;
  bool OverrideExisting = false;
  std::string Status;
  std::string Error;
  int64_t Processed = 0;
  int64_t TotalCount = 0;
  static void Describe(common::RecordBuilder<VTagMappingGroupExt>& b);
};

struct VTagMappingGroupDetail {
  int64_t Assigned = 0;
  int64_t Total = 0;
  static void Describe(common::RecordBuilder<VTagMappingGroupDetail>& b);
};

struct VTagMappingAccountDetail {
  int64_t Assigned = 0;
  int64_t Total = 0;
  std::vector<base::VTagValue> ValueList;
  std::vector<base::VTagMappingGroupExt> GroupList;
  static void Describe(common::RecordBuilder<VTagMappingAccountDetail>& b);
};

// One resource (or dimension combination) with its virtual tags.
struct VTagResource {
  std::string AccountId;
  std::string AccountName;
  std::string AccountType;
  std::string Nrn;
  std::string ResourceId;
  std::string Alias;
  base::ABillGroupRowDimList DimList;
  std::string DimListId;
  std::vector<base::VTag> VTagList;
  std::vector<base::Tag> TagList;
  std::string LastMonth;
  double Amount = 0;
  static void Describe(common::RecordBuilder<VTagResource>& b);
};

struct VTagPickedUnit {
  std::string Id;
  base::ABillGroupRowDimList DimList;
  static void Describe(common::RecordBuilder<VTagPickedUnit>& b);
};

struct VTagCoverageMonth {
  std::string Month;
  double Total = 0;
  double Assigned = 0;
  static void Describe(common::RecordBuilder<VTagCoverageMonth>& b);
};

struct VTagCoverage {
  double Total = 0;
  double Assigned = 0;
  std::vector<base::VTagCoverageMonth> Months;
  static void Describe(common::RecordBuilder<VTagCoverage>& b);
};


using VTagsList = std::vector<VTags>;
using VTagResourceList = std::vector<VTagResource>;


}  // namespace nurv::base
