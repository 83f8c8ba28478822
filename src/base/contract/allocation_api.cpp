#include "base/contract/allocation_api.h"

namespace nurv::base {

void BindAllocationAccountReq::Describe(common::RecordBuilder<BindAllocationAccountReq>& b) {
  NURV_FIELD(b, AccountId, "accountId");
  NURV_FIELD(b, RbacAccessId, "rbacAccessId");
  NURV_FIELD(b, Month, "month");
  NURV_FIELD(b, Bind, "bind");
}

void SetAllocationModeReq::Describe(common::RecordBuilder<SetAllocationModeReq>& b) {
  NURV_FIELD(b, AccountId, "accountId");
  NURV_FIELD(b, RbacAccessId, "rbacAccessId");
  NURV_FIELD(b, Month, "month");
  NURV_FIELD(b, Mode, "mode");
  NURV_FIELD(b, Key, "key");
}

void ListAllocationCombosReq::Describe(common::RecordBuilder<ListAllocationCombosReq>& b) {
  NURV_FIELD(b, AccountId, "accountId");
  NURV_FIELD(b, RbacAccessId, "rbacAccessId");
  NURV_FIELD(b, Month, "month");
  NURV_FIELD(b, Search, "search");
  NURV_FIELD(b, SortBy, "sortBy");
  NURV_FIELD(b, SortDesc, "sortDesc");
  NURV_FIELD(b, WithAmounts, "withAmounts");
  NURV_FIELD(b, UnitId, "unitId");
  NURV_FIELD(b, Includes, "includes");
  NURV_FIELD(b, Scope, "scope");
}

void AllocationUnit::Describe(common::RecordBuilder<AllocationUnit>& b) {
  NURV_FIELD(b, UnitId, "unitId");
  NURV_FIELD(b, Coverage, "coverage");
}

void SetAllocationCombosReq::Describe(common::RecordBuilder<SetAllocationCombosReq>& b) {
  NURV_FIELD(b, AccountId, "accountId");
  NURV_FIELD(b, RbacAccessId, "rbacAccessId");
  NURV_FIELD(b, Month, "month");
  NURV_FIELD(b, DimListIds, "dimListIds");
  NURV_FIELD(b, Match, "match");
  NURV_FIELD(b, All, "all");
  NURV_FIELD(b, Filter, "filter");
  NURV_FIELD(b, Units, "units");
}

void AllocationMonthsReq::Describe(common::RecordBuilder<AllocationMonthsReq>& b) {
  NURV_FIELD(b, Month, "month");
  NURV_FIELD(b, Lock, "lock");
}

void AllocationAccount::Describe(common::RecordBuilder<AllocationAccount>& b) {
  NURV_FIELD(b, AccountId, "accountId");
  NURV_FIELD(b, RbacAccessId, "rbacAccessId");
  NURV_FIELD(b, Mode, "mode");
  NURV_FIELD(b, Key, "key");
  NURV_FIELD(b, Includes, "includes").OmitEmpty();
}

void AllocationProgress::Describe(common::RecordBuilder<AllocationProgress>& b) {
  NURV_FIELD(b, AccountId, "accountId");
  NURV_FIELD(b, RbacAccessId, "rbacAccessId");
  NURV_FIELD(b, Total, "total");
  NURV_FIELD(b, Assigned, "assigned");
  NURV_FIELD(b, Untagged, "untagged").OmitEmpty();
}

void AllocationCombo::Describe(common::RecordBuilder<AllocationCombo>& b) {
  NURV_FIELD(b, Amount, "amount");
  NURV_FIELD(b, DimList, "dimList");
  NURV_FIELD(b, DimListId, "dimListId");
  NURV_FIELD(b, LastMonth, "lastMonth");
  NURV_FIELD(b, UnitMappingList, "unitMappingList");
}

void AllocationMonth::Describe(common::RecordBuilder<AllocationMonth>& b) {
  NURV_FIELD(b, Month, "month");
  NURV_FIELD(b, Custom, "custom");
  NURV_FIELD(b, Locked, "locked");
}

void AllocationAccountCoverage::Describe(common::RecordBuilder<AllocationAccountCoverage>& b) {
  NURV_FIELD(b, AccountId, "accountId");
  NURV_FIELD(b, RbacAccessId, "rbacAccessId");
  NURV_FIELD(b, Mode, "mode");
  NURV_FIELD(b, Count, "count");
  NURV_FIELD(b, Unassigned, "unassigned");
  NURV_FIELD(b, Status, "status");
}

void AllocationCoverage::Describe(common::RecordBuilder<AllocationCoverage>& b) {
  NURV_FIELD(b, Month, "month");
  NURV_FIELD(b, Count, "count");
  NURV_FIELD(b, Unassigned, "unassigned");
  NURV_FIELD(b, Status, "status").OmitEmpty();
  NURV_FIELD(b, Accounts, "accounts").OmitEmpty();
}

void ListAllocationAccountsData::Describe(common::RecordBuilder<ListAllocationAccountsData>& b) {
  NURV_FIELD(b, List, "list");
}

void AllocationProgressData::Describe(common::RecordBuilder<AllocationProgressData>& b) {
  NURV_FIELD(b, Month, "month");
  NURV_FIELD(b, Currency, "currency");
  NURV_FIELD(b, List, "list");
  NURV_FIELD(b, Units, "units");
}

void ListAllocationCombosData::Describe(common::RecordBuilder<ListAllocationCombosData>& b) {
  NURV_FIELD(b, List, "list");
  NURV_FIELD(b, Total, "total");
  NURV_FIELD(b, Count, "count");
  NURV_FIELD(b, Unassigned, "unassigned");
  NURV_FIELD(b, UnitCounts, "unitCounts");
  NURV_FIELD(b, AmountMonth, "amountMonth");
  NURV_FIELD(b, Currency, "currency");
  NURV_FIELD(b, SameDims, "sameDims");
  NURV_FIELD(b, GroupBy, "groupBy");
  NURV_FIELD(b, GroupCounts, "groupCounts");
  NURV_FIELD(b, Source, "source");
  NURV_FIELD(b, Locked, "locked");
}

void AllocationMonthsData::Describe(common::RecordBuilder<AllocationMonthsData>& b) {
  NURV_FIELD(b, List, "list");
}

void AllocationCoverageData::Describe(common::RecordBuilder<AllocationCoverageData>& b) {
  NURV_FIELD(b, List, "list");
}

}  // namespace nurv::base
