#include "base/alloc/ruleset.h"

namespace nurv::base {

void UnitMapping::Describe(common::RecordBuilder<UnitMapping>& b) {
  NURV_FIELD(b, UnitId, "unitId");
  NURV_FIELD(b, Coverage, "coverage");
}

void GroupRowMapping::Describe(common::RecordBuilder<GroupRowMapping>& b) {
  NURV_FIELD(b, Dims, "dims");
  NURV_FIELD(b, UnitMappingList, "unitMappingList");
}

void GroupMapping::Describe(common::RecordBuilder<GroupMapping>& b) {
  NURV_FIELD(b, GroupKey, "groupKey");
  NURV_FIELD(b, GroupKeyDesc, "groupKeyDesc");
  NURV_FIELD(b, UnitMappingList, "unitMappingList");
  NURV_FIELD(b, GroupRowMappingList, "groupRowMappingList");
}

void AccountMapping::Describe(common::RecordBuilder<AccountMapping>& b) {
  NURV_FIELD(b, AccountId, "accountId");
  NURV_FIELD(b, GroupBy, "groupBy");
  NURV_FIELD(b, RbacAccessId, "rbacAccessId");
  NURV_FIELD(b, OwnerId, "ownerId");
  NURV_FIELD(b, OwnerEmail, "ownerEmail");
  NURV_FIELD(b, OwnerName, "ownerName");
  NURV_FIELD(b, GroupMappingList, "groupMappingList");
  NURV_FIELD(b, Includes, "includes");
  NURV_FIELD(b, IsResourceMapping, "isResourceMapping");
}

void AccountAccessKey::Describe(common::RecordBuilder<AccountAccessKey>& b) {
  NURV_FIELD(b, AccountId, "accountId");
  NURV_FIELD(b, RbacAccessId, "rbacAccessId");
}

void MonthlyMapping::Describe(common::RecordBuilder<MonthlyMapping>& b) {
  NURV_FIELD(b, Month, "month");
  NURV_FIELD(b, AccountMappingList, "accountMappingList");
}

void Ruleset::Describe(common::RecordBuilder<Ruleset>& b) {
  NURV_FIELD(b, Id, "id");
  NURV_FIELD(b, Name, "name");
  NURV_FIELD(b, UpdateTime, "updateTime");
  NURV_FIELD(b, MonthlyMappingList, "monthlyMappingList");
}

void RulesetExt::Describe(common::RecordBuilder<RulesetExt>& b) {
  NURV_FIELD(b, Id, "id");
  NURV_FIELD(b, Name, "name");
  NURV_FIELD(b, UpdateTime, "updateTime");
}

}  // namespace nurv::base
