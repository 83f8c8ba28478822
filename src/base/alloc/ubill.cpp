#include "base/alloc/ubill.h"

#include <algorithm>

namespace nurv::base {

void UBillByAccountGroupRow::Describe(common::RecordBuilder<UBillByAccountGroupRow>& b) {
  NURV_FIELD(b, UnitId, "unitId");
  NURV_FIELD(b, UnitName, "unitName");
  NURV_FIELD(b, Coverage, "coverage");
  NURV_FIELD(b, Dims, "dims");
  NURV_EMBED(b, Bill);
}

void UBillByAccountGroup::Describe(common::RecordBuilder<UBillByAccountGroup>& b) {
  NURV_FIELD(b, GroupKey, "groupKey");
  NURV_FIELD(b, Rows, "rows");
  NURV_EMBED(b, Bill);
  NURV_FIELD(b, UnitId, "unitId");
  NURV_FIELD(b, UnitName, "unitName");
  NURV_FIELD(b, Coverage, "coverage");
  NURV_FIELD(b, ResourceCount, "resourceCount");
}

void UBillByAccount::Describe(common::RecordBuilder<UBillByAccount>& b) {
  NURV_FIELD(b, AccountId, "accountId");
  NURV_FIELD(b, AccountName, "accountName");
  NURV_FIELD(b, AccountType, "accountType");
  NURV_FIELD(b, GroupBy, "groupBy");
  NURV_FIELD(b, RbacAccessId, "rbacAccessId");
  NURV_FIELD(b, OwnerId, "ownerId");
  NURV_FIELD(b, OwnerEmail, "ownerEmail");
  NURV_FIELD(b, OwnerName, "ownerName");
  NURV_FIELD(b, MountPoint, "mountPoint").OmitEmpty();
  NURV_FIELD(b, IsResourceMapping, "isResourceMapping");
  NURV_EMBED(b, Bill);
  NURV_FIELD(b, Groups, "groups");
}

void UBillByAccount::SkipZero() {
  constexpr int kPlaces = 6;
  std::vector<UBillByAccountGroup> kept;
  kept.reserve(Groups.size());
  for (auto& g : Groups) {
    std::erase_if(g.Rows, [](const UBillByAccountGroupRow& r) { return r.Bill.IsZeroAtPrecision(kPlaces); });
    if (!g.Bill.IsZeroAtPrecision(kPlaces)) kept.push_back(std::move(g));
  }
  Groups = std::move(kept);
}

void UBillChild::Describe(common::RecordBuilder<UBillChild>& b) {
  NURV_FIELD(b, Id, "id");
  NURV_FIELD(b, ShortName, "shortName");
  NURV_FIELD(b, FullName, "fullName");
  NURV_FIELD(b, RulesetName, "rulesetName");
  NURV_FIELD(b, RulesetId, "rulesetId");
  NURV_EMBED(b, Bill);
  NURV_FIELD(b, MountPoint, "mountPoint").OmitEmpty();
  NURV_FIELD(b, BillByCurrency, "billByCurrency");
  NURV_FIELD(b, BillByAccount, "billByAccount");
}

void UBill::Describe(common::RecordBuilder<UBill>& b) {
  NURV_FIELD(b, Id, "id");
  NURV_FIELD(b, ShortName, "shortName");
  NURV_FIELD(b, FullName, "fullName");
  NURV_FIELD(b, RulesetName, "rulesetName");
  NURV_FIELD(b, RulesetId, "rulesetId");
  NURV_FIELD(b, MountPoint, "mountPoint");
  NURV_EMBED(b, Bill);
  NURV_FIELD(b, RateList, "rateList");
  NURV_FIELD(b, BillByCurrency, "billByCurrency");
  NURV_FIELD(b, BillByAccount, "billByAccount");
  NURV_FIELD(b, Children, "children");
}

void UBill::SkipZero() {
  for (auto& share : BillByAccount) share.SkipZero();
}

void SortByTimestampDesc(UBillList& list) {
  std::stable_sort(list.begin(), list.end(),
                   [](const UBillRef& a, const UBillRef& b) { return a->Bill.Timestamp > b->Bill.Timestamp; });
}

}  // namespace nurv::base
