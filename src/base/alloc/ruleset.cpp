#include "base/alloc/ruleset.h"

#include <algorithm>
#include <set>
#include <unordered_set>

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

bool HasCoverage(const UnitMappingList& list) {
  return std::any_of(list.begin(), list.end(), [](const UnitMapping& m) { return m.Coverage > 0; });
}

UnitMappingList Trim(const UnitMappingList& list) {
  UnitMappingList out;
  for (const auto& m : list) {
    if (m.Coverage > 0) out.push_back(m);
  }
  return out;
}

bool Has(const UnitMappingList& list, std::string_view unit_id) {
  return std::any_of(list.begin(), list.end(),
                     [&](const UnitMapping& m) { return m.UnitId == unit_id && m.Coverage > 0; });
}

std::vector<UnitMapping> ListUnitMapping(const UnitMappingList& list, std::string_view unit_id) {
  std::vector<UnitMapping> out;
  for (const auto& m : list) {
    if (m.UnitId == unit_id) out.push_back(m);
  }
  return out;
}

bool GroupMapping::IsRowMapping() const {
  if (HasCoverage(UnitMappingList)) return false;
  return std::any_of(GroupRowMappingList.begin(), GroupRowMappingList.end(),
                     [](const GroupRowMapping& r) { return HasCoverage(r.UnitMappingList); });
}

void GroupMapping::TrimRows() {
  std::erase_if(GroupRowMappingList, [](const GroupRowMapping& r) { return r.UnitMappingList.empty(); });
}

const GroupRowMapping* GroupMapping::GetRowMapping(const ABillGroupRowDimList& dims) const {
  std::string want = ValueId(dims);
  const GroupRowMapping* last = nullptr;
  for (const auto& r : GroupRowMappingList) {
    if (ValueId(r.Dims) != want) continue;
    if (HasCoverage(r.UnitMappingList)) return &r;
    last = &r;
  }
  return last;
}

AccountMapping AccountMapping::Copy() const {
  AccountMapping out = *this;
  out.Includes = Includes.Copy();
  return out;
}

const GroupMapping* AccountMapping::GetGroupMapping(std::string_view group_key) const {
  for (const auto& g : GroupMappingList) {
    if (g.GroupKey == group_key) return &g;
  }
  return nullptr;
}

const AccountMapping* Get(const AccountMappingList& list, std::string_view account_id, std::string_view access_id) {
  for (const auto& a : list) {
    if (a.AccountId == account_id && a.RbacAccessId == access_id) return &a;
  }
  return nullptr;
}

MonthlyMapping NewMonthlyMapping(std::string_view month) {
  MonthlyMapping m;
  m.Month = month;
  return m;
}

MonthlyMapping MonthlyMapping::Copy() const {
  MonthlyMapping out;
  out.Month = Month;
  for (const auto& a : AccountMappingList) out.AccountMappingList.push_back(a.Copy());
  return out;
}

std::vector<std::string> MonthlyMapping::ListAccountIds() const {
  std::vector<std::string> out;
  for (const auto& a : AccountMappingList) out.push_back(a.AccountId);
  return out;
}

std::map<std::string, std::string> MonthlyMapping::ListGroupsByAccountId() const {
  std::map<std::string, std::string> out;
  for (const auto& a : AccountMappingList) out[a.AccountId] = a.GroupBy;
  return out;
}

const AccountMapping* MonthlyMapping::GetAccountMapping(std::string_view account_id,
                                                        std::string_view access_id) const {
  return Get(AccountMappingList, account_id, access_id);
}

void MonthlyMapping::RemoveAccountMappingIfMissing(const std::vector<std::string>& account_ids) {
  if (account_ids.empty()) return;
  std::unordered_set<std::string> keep(account_ids.begin(), account_ids.end());
  std::erase_if(AccountMappingList, [&](const AccountMapping& a) { return !keep.contains(a.AccountId); });
}

void MonthlyMapping::Trim() {
  std::unordered_set<std::string> seen;
  std::vector<AccountMapping> kept;
  for (auto& a : AccountMappingList) {
    if (!seen.insert(a.AccountId).second) continue;
    if (a.IsResourceMapping) {
      a.GroupMappingList.clear();
      kept.push_back(std::move(a));
      continue;
    }
    std::vector<GroupMapping> groups;
    for (auto& g : a.GroupMappingList) {
      g.UnitMappingList = base::Trim(g.UnitMappingList);
      if (!g.UnitMappingList.empty()) {
        g.GroupRowMappingList.clear();
        groups.push_back(std::move(g));
        continue;
      }
      std::vector<GroupRowMapping> rows;
      for (auto& r : g.GroupRowMappingList) {
        r.UnitMappingList = base::Trim(r.UnitMappingList);
        if (!r.UnitMappingList.empty()) rows.push_back(std::move(r));
      }
      if (rows.empty()) continue;
      g.GroupRowMappingList = std::move(rows);
      groups.push_back(std::move(g));
    }
    a.GroupMappingList = std::move(groups);
    kept.push_back(std::move(a));
  }
  AccountMappingList = std::move(kept);
}

RulesetExt Ruleset::ToExt() const { return RulesetExt{Id, Name, UpdateTime}; }

const MonthlyMapping* Ruleset::GetMonthlyMapping(std::string_view month) const {
  for (const auto& m : MonthlyMappingList) {
    if (m.Month == month) return &m;
  }
  return nullptr;
}

std::vector<std::string> Ruleset::ListAccountIdsByMonth(std::string_view month) const {
  const auto* m = GetMonthlyMapping(month);
  return m ? m->ListAccountIds() : std::vector<std::string>{};
}

std::vector<std::string> Ruleset::ListAccountId() const {
  std::set<std::string> ids;
  for (const auto& m : MonthlyMappingList) {
    for (const auto& a : m.AccountMappingList) ids.insert(a.AccountId);
  }
  return {ids.begin(), ids.end()};
}

std::map<std::string, std::string> Ruleset::ListGroupsByAccountIdByMonth(std::string_view month) const {
  const auto* m = GetMonthlyMapping(month);
  return m ? m->ListGroupsByAccountId() : std::map<std::string, std::string>{};
}

std::optional<MonthlyMapping> Ruleset::LatestMonthlyMappingAsCopy() {
  if (MonthlyMappingList.empty()) return std::nullopt;
  std::sort(MonthlyMappingList.begin(), MonthlyMappingList.end(),
            [](const MonthlyMapping& a, const MonthlyMapping& b) { return a.Month > b.Month; });
  return MonthlyMappingList.front().Copy();
}

void Ruleset::RemoveAccountMappingIfMissing(const std::vector<std::string>& account_ids) {
  for (auto& m : MonthlyMappingList) m.RemoveAccountMappingIfMissing(account_ids);
}

void Ruleset::TrimDims() {
  for (auto& m : MonthlyMappingList) {
    for (auto& a : m.AccountMappingList) {
      for (auto& g : a.GroupMappingList) g.TrimRows();
    }
  }
}

}  // namespace nurv::base
