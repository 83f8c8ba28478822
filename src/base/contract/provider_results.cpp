#include "base/contract/provider_results.h"

namespace nurv::base {

void CredHealth::Describe(common::RecordBuilder<CredHealth>& b) {
  NURV_FIELD(b, Code, "code");
  NURV_FIELD(b, Message, "message");
  NURV_FIELD(b, Data, "data");
}

void ABillStatus::Describe(common::RecordBuilder<ABillStatus>& b) {
  NURV_FIELD(b, AccountId, "accountId");
  NURV_FIELD(b, AccountName, "accountName");
  NURV_FIELD(b, AccountType, "accountType");
  NURV_FIELD(b, IsBillAvailable, "isBillAvailable");
  NURV_FIELD(b, Currency, "currency");
  NURV_FIELD(b, RbacAccessId, "rbacAccessId");
  NURV_FIELD(b, OwnerId, "ownerId");
  NURV_FIELD(b, OwnerEmail, "ownerEmail");
  NURV_FIELD(b, OwnerName, "ownerName");
}

void AccountPermissionWrap::Describe(common::RecordBuilder<AccountPermissionWrap>& b) {
  NURV_FIELD(b, ValidationSupported, "validationSupported");
  NURV_FIELD(b, PermissionList, "permissionList");
  NURV_FIELD(b, PolicyList, "policyList");
}

void AccountServerListProps::Describe(common::RecordBuilder<AccountServerListProps>& b) {
  NURV_FIELD(b, ServerCountTotal, "serverCountTotal");
  NURV_FIELD(b, ServerCountActive, "serverCountActive");
  NURV_FIELD(b, CpuCores, "cpuCores");
  NURV_FIELD(b, MemGB, "memGB");
}

void AccountServerMetricsNames::Describe(common::RecordBuilder<AccountServerMetricsNames>& b) {
  NURV_FIELD(b, CpuUtil, "cpuUtil");
  NURV_FIELD(b, MemUtil, "memUtil");
  NURV_FIELD(b, DiskUtil, "diskUtil");
  NURV_FIELD(b, NetOutKbps, "netOutKbps");
  NURV_FIELD(b, IopsUtil, "iopsUtil");
}

void AccountServerListStatV2::Describe(common::RecordBuilder<AccountServerListStatV2>& b) {
  NURV_FIELD(b, Bill, "bill");
  NURV_FIELD(b, Props, "props");
  NURV_FIELD(b, MetricsNames, "metricsNames");
}

void GroupDimByMonth::Describe(common::RecordBuilder<GroupDimByMonth>& b) {
  NURV_FIELD(b, Month, "month");
  NURV_FIELD(b, GroupBy, "groupBy");
  NURV_FIELD(b, GroupKeys, "groupKeys");
  NURV_FIELD(b, RowsByKey, "rowsByKey").NoJson();
}

void DiscountType::Describe(common::RecordBuilder<DiscountType>& b) {
  NURV_FIELD(b, Type, "type");
  NURV_FIELD(b, Version, "version");
  NURV_FIELD(b, Desc, "desc");
  NURV_FIELD(b, DescCN, "descCN");
}

void TagKeySummary::Describe(common::RecordBuilder<TagKeySummary>& b) {
  NURV_FIELD(b, Key, "key");
  NURV_FIELD(b, BindCount, "bindCount");
  NURV_FIELD(b, Values, "values");
}

void TagSupport::Describe(common::RecordBuilder<TagSupport>& b) {
  NURV_FIELD(b, Type, "type");
  NURV_FIELD(b, Desc, "desc");
}

void TagPermission::Describe(common::RecordBuilder<TagPermission>& b) {
  NURV_FIELD(b, Code, "code");
  NURV_FIELD(b, Desc, "desc");
  NURV_FIELD(b, Enabled, "enabled");
}

void TagSummary::Describe(common::RecordBuilder<TagSummary>& b) {
  NURV_FIELD(b, ResourceCount, "resourceCount");
  NURV_FIELD(b, Keys, "keys");
  NURV_FIELD(b, Support, "support");
  NURV_FIELD(b, Permissions, "permissions");
}

void VTags::Describe(common::RecordBuilder<VTags>& b) {
  NURV_FIELD(b, Key, "key");
  NURV_FIELD(b, KeyId, "keyId");
  NURV_FIELD(b, Values, "values");
}

void VTagMappingGroupExt::Describe(common::RecordBuilder<VTagMappingGroupExt>& b) {
  NURV_FIELD(b, UpdatedAt, "updatedAt");
  NURV_FIELD(b, UserId, "userId");
  NURV_FIELD(b, AccountId, "accountId");
  NURV_FIELD(b, AccountName, "accountName");
  NURV_FIELD(b, AccountType, "accountType");
  NURV_FIELD(b, Key, "key");
  NURV_FIELD(b, Value, "value");
  NURV_FIELD(b, KeyId, "keyId");
  NURV_FIELD(b, ValId, "valId");
  NURV_FIELD(b, GroupId, "groupId");
  NURV_FIELD(b, GroupName, "groupName");
  NURV_FIELD(b, Includes, "includes");
  NURV_FIELD(b, Nrns, "nrns");
  NURV_FIELD(b, OverrideExisting, "overrideExisting");
  NURV_FIELD(b, Status, "status");
  NURV_FIELD(b, Error, "error");
  NURV_FIELD(b, Processed, "processed");
  NURV_FIELD(b, TotalCount, "totalCount");
}

void VTagMappingGroupDetail::Describe(common::RecordBuilder<VTagMappingGroupDetail>& b) {
  NURV_FIELD(b, Assigned, "assigned");
  NURV_FIELD(b, Total, "total");
}

void VTagMappingAccountDetail::Describe(common::RecordBuilder<VTagMappingAccountDetail>& b) {
  NURV_FIELD(b, Assigned, "assigned");
  NURV_FIELD(b, Total, "total");
  NURV_FIELD(b, ValueList, "valueList");
  NURV_FIELD(b, GroupList, "groupList");
}

void VTagResource::Describe(common::RecordBuilder<VTagResource>& b) {
  NURV_FIELD(b, AccountId, "accountId");
  NURV_FIELD(b, AccountName, "accountName");
  NURV_FIELD(b, AccountType, "accountType");
  NURV_FIELD(b, Nrn, "nrn");
  NURV_FIELD(b, ResourceId, "resourceId");
  NURV_FIELD(b, Alias, "alias");
  NURV_FIELD(b, DimList, "dimList");
  NURV_FIELD(b, DimListId, "dimListId");
  NURV_FIELD(b, VTagList, "vTagList");
  NURV_FIELD(b, TagList, "tagList");
  NURV_FIELD(b, LastMonth, "lastMonth").OmitEmpty();
  NURV_FIELD(b, Amount, "amount").OmitEmpty();
}

void VTagPickedUnit::Describe(common::RecordBuilder<VTagPickedUnit>& b) {
  NURV_FIELD(b, Id, "id");
  NURV_FIELD(b, DimList, "dimList");
}

void VTagCoverageMonth::Describe(common::RecordBuilder<VTagCoverageMonth>& b) {
  NURV_FIELD(b, Month, "month");
  NURV_FIELD(b, Total, "total");
  NURV_FIELD(b, Assigned, "assigned");
}

void VTagCoverage::Describe(common::RecordBuilder<VTagCoverage>& b) {
  NURV_FIELD(b, Total, "total");
  NURV_FIELD(b, Assigned, "assigned");
  NURV_FIELD(b, Months, "months").OmitEmpty();
}


}  // namespace nurv::base
