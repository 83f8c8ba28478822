#include "base/alloc/mapping_views.h"

namespace nurv::base {

void UnitMappingExt::Describe(common::RecordBuilder<UnitMappingExt>& b) {
  NURV_FIELD(b, UnitName, "unitName");
  NURV_FIELD(b, UnitId, "unitId");
  NURV_FIELD(b, Exist, "exist");
  NURV_FIELD(b, Coverage, "coverage");
}

namespace {
// The root's id and its descendants' ids.
std::unordered_set<std::string> SubtreeIds(const UnitTree& root) {
  auto ids = root.ListChildIdsAsMap();
  ids.insert(root.Id);
  return ids;
}
}  // namespace

std::vector<UnitMappingExt> ListUnitMappingByRoot(const std::vector<UnitMappingExt>& list, const UnitTree& root) {
  auto ids = SubtreeIds(root);
  std::vector<UnitMappingExt> out;
  for (const auto& m : list) {
    if (!ids.contains(m.UnitId)) continue;
    out.push_back(UnitMappingExt{m.UnitName, m.UnitId, true, m.Coverage});
  }
  return out;
}

UnitMappingExt GetUnitMappingExtAsMergeChild(const std::vector<UnitMappingExt>& list, const UnitTree& root) {
  UnitMappingExt out{root.FullName, root.Id, true, 0};
  for (const auto& m : ListUnitMappingByRoot(list, root)) out.Coverage += m.Coverage;
  return out;
}

void GroupRowMappingExt::Describe(common::RecordBuilder<GroupRowMappingExt>& b) {
  NURV_FIELD(b, Id, "id");
  NURV_FIELD(b, Dims, "dims");
  NURV_FIELD(b, Coverage, "coverage");
  NURV_FIELD(b, Exist, "exist");
  NURV_FIELD(b, UnitMappingList, "unitMappingList");
}

void GroupMappingExt::Describe(common::RecordBuilder<GroupMappingExt>& b) {
  NURV_FIELD(b, GroupKey, "groupKey");
  NURV_FIELD(b, GroupKeyDesc, "groupKeyDesc");
  NURV_FIELD(b, Coverage, "coverage");
  NURV_FIELD(b, Exist, "exist");
  NURV_FIELD(b, UnitMappingList, "unitMappingList");
  NURV_FIELD(b, GroupRowMappingList, "groupRowMappingList");
}

bool GroupMappingExt::IsRowMapping() const {
  for (const auto& r : GroupRowMappingList) {
    if (!r.UnitMappingList.empty()) return true;
  }
  return false;
}

std::unordered_map<std::string, const GroupRowMappingExt*> GroupMappingExt::GroupRowMappingM() const {
  std::unordered_map<std::string, const GroupRowMappingExt*> out;
  for (const auto& r : GroupRowMappingList) {
    auto [it, fresh] = out.emplace(ValueId(r.Dims), &r);
    if (fresh) continue;
    if (!it->second->UnitMappingList.empty() && r.UnitMappingList.empty()) continue;
    it->second = &r;
  }
  return out;
}

const GroupRowMappingExt* GroupMappingExt::GetGroupRowMappingExt(const ABillGroupRowDimList& dims) const {
  auto m = GroupRowMappingM();
  auto it = m.find(ValueId(dims));
  return it == m.end() ? nullptr : it->second;
}

void AccountMappingExt::Describe(common::RecordBuilder<AccountMappingExt>& b) {
  NURV_FIELD(b, AccountId, "accountId");
  NURV_FIELD(b, AccountName, "accountName");
  NURV_FIELD(b, AccountType, "accountType");
  NURV_FIELD(b, IsBillAvailable, "isBillAvailable");
  NURV_FIELD(b, Currency, "currency");
  NURV_FIELD(b, GroupBy, "groupBy");
  NURV_FIELD(b, Coverage, "coverage");
  NURV_FIELD(b, GroupMappingList, "groupMappingList");
  NURV_FIELD(b, RbacAccessId, "rbacAccessId");
  NURV_FIELD(b, OwnerId, "ownerId");
  NURV_FIELD(b, OwnerEmail, "ownerEmail");
  NURV_FIELD(b, OwnerName, "ownerName");
  NURV_FIELD(b, Includes, "includes");
  NURV_FIELD(b, IsResourceMapping, "isResourceMapping");
}

const GroupMappingExt* AccountMappingExt::GetGroupMappingExt(std::string_view group_key) const {
  for (const auto& g : GroupMappingList) {
    if (g.GroupKey == group_key) return &g;
  }
  return nullptr;
}

void MonthlyMappingExt::Describe(common::RecordBuilder<MonthlyMappingExt>& b) {
  NURV_FIELD(b, RulesetId, "rulesetId");
  NURV_FIELD(b, Month, "month");
  NURV_FIELD(b, Coverage, "coverage");
  NURV_FIELD(b, AccountMappingList, "accountMappingList");
}

const AccountMappingExt* MonthlyMappingExt::GetAccountMappingExt(std::string_view account_id,
                                                                 std::string_view access_id) const {
  for (const auto& a : AccountMappingList) {
    if (a.AccountId == account_id && a.RbacAccessId == access_id) return &a;
  }
  return nullptr;
}

}  // namespace nurv::base
