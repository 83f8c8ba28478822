#include "base/alloc/mapping_views.h"

#include <algorithm>
#include <set>

#include "common/round.h"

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

namespace {

bool Contains(const std::vector<std::string>& ids, std::string_view id) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

std::vector<UnitMappingExt> ListIn(const std::vector<UnitMappingExt>& list, const std::vector<std::string>& ids) {
  std::vector<UnitMappingExt> out;
  for (const auto& m : list) {
    if (Contains(ids, m.UnitId)) out.push_back(m);
  }
  return out;
}

// Appends the values of `from` to the dimension of the same key in `into`.
void MergeByKey(std::vector<Dimension>& into, const std::vector<Dimension>& from) {
  for (const auto& d : from) {
    auto it = std::find_if(into.begin(), into.end(), [&](const Dimension& x) { return x.Key == d.Key; });
    if (it == into.end()) {
      into.push_back(d);
    } else {
      it->Values.insert(it->Values.end(), d.Values.begin(), d.Values.end());
    }
  }
}

double SumCoverage(const std::vector<UnitMappingExt>& list) {
  double sum = 0;
  for (const auto& m : list) sum += m.Coverage;
  return sum;
}

void NameUnits(std::vector<UnitMappingExt>& list, const std::map<std::string, Unit>& units) {
  for (auto& m : list) {
    auto it = units.find(m.UnitId);
    if (it == units.end()) continue;
    m.UnitName = it->second.Name;
    m.Exist = true;
  }
}

}  // namespace

std::vector<UnitMappingExt> GroupRowMappingExt::ListUnitMappingExt(const std::vector<std::string>& unit_ids) const {
  return ListIn(UnitMappingList, unit_ids);
}

bool GroupRowMappingExt::HasUnitMapping(const std::vector<std::string>& unit_ids) const {
  return std::any_of(UnitMappingList.begin(), UnitMappingList.end(),
                     [&](const UnitMappingExt& m) { return Contains(unit_ids, m.UnitId); });
}

std::map<std::string, const GroupRowMappingExt*> GroupMappingExt::RowMappingByIdMap() const {
  std::map<std::string, const GroupRowMappingExt*> out;
  for (const auto& r : GroupRowMappingList) out[r.Id] = &r;
  return out;
}

std::vector<UnitMappingExt> GroupMappingExt::ListUnitMappingExt(const std::vector<std::string>& unit_ids) const {
  return ListIn(UnitMappingList, unit_ids);
}

bool GroupMappingExt::HasUnitId(std::string_view unit_id) const {
  std::vector<std::string> ids{std::string(unit_id)};
  if (!ListIn(UnitMappingList, ids).empty()) return true;
  return std::any_of(GroupRowMappingList.begin(), GroupRowMappingList.end(),
                     [&](const GroupRowMappingExt& r) { return r.HasUnitMapping(ids); });
}

std::vector<Dimension> GroupMappingExt::GetGroupRowDims(const std::vector<std::string>& unit_ids) const {
  std::vector<Dimension> out;
  for (const auto& r : GroupRowMappingList) {
    if (!r.HasUnitMapping(unit_ids)) continue;
    for (const auto& d : r.Dims) MergeByKey(out, {Dimension{d.GroupBy, {d.GroupKey.Key}}});
  }
  return out;
}

std::map<std::string, const GroupMappingExt*> AccountMappingExt::GroupMappingExtM() const {
  std::map<std::string, const GroupMappingExt*> out;
  for (const auto& g : GroupMappingList) out[g.GroupKey] = &g;
  return out;
}

std::pair<double, bool> AccountMappingExt::GetGroupAndUnitCoverage(std::string_view unit_id,
                                                                   std::string_view group_key) const {
  const auto* g = GetGroupMappingExt(group_key);
  if (!g) return {0, false};
  if (unit_id == kUncategorizedUnitId) return {1 - g->Coverage, true};
  return {g->Coverage, true};
}

bool AccountMappingExt::HasRowMapping() const {
  return std::any_of(GroupMappingList.begin(), GroupMappingList.end(),
                     [](const GroupMappingExt& g) { return g.IsRowMapping(); });
}

std::vector<Dimension> AccountMappingExt::GetGroupRowDims(const std::vector<std::string>& unit_ids) const {
  std::vector<Dimension> out;
  for (const auto& g : GroupMappingList) {
    if (g.Coverage <= 0) continue;
    MergeByKey(out, g.GetGroupRowDims(unit_ids));
    for (const auto& m : g.UnitMappingList) {
      if (Contains(unit_ids, m.UnitId)) MergeByKey(out, {Dimension{GroupBy, {g.GroupKey}}});
    }
  }
  for (auto& d : out) {
    std::set<std::string> distinct(d.Values.begin(), d.Values.end());
    d.Values.assign(distinct.begin(), distinct.end());
  }
  return out;
}

std::vector<Dimension> AccountMappingExt::GetGroupRowDimsCoverageLessThanOne(
    const std::vector<std::string>& unit_ids) const {
  std::vector<Dimension> out;
  for (const auto& g : GroupMappingList) {
    if (g.Coverage >= 1) continue;
    auto dims = g.GetGroupRowDims(unit_ids);
    out.insert(out.end(), dims.begin(), dims.end());
  }
  return out;
}

double AccountMappingExt::GetCoverageFromRBillSumGroupMapping(const ABillGroupRowDimList& dim_list,
                                                              const UnitTree& root) const {
  const GroupMappingExt* g = nullptr;
  if (common::AsciiLower(GroupBy) == "total") {
    if (GroupMappingList.size() != 1) return 0;
    g = &GroupMappingList.front();
  } else {
    const auto* dim = GetDim(dim_list, GroupBy);
    if (!dim) return 0;
    g = GetGroupMappingExt(dim->GroupKey.Key);
    if (!g) return 0;
  }
  if (g->Coverage <= 0) return 0;
  if (g->IsRowMapping()) {
    const auto* row = g->GetGroupRowMappingExt(dim_list);
    return row ? row->GetUnitMappingExtAsMergeChild(root).Coverage : 0;
  }
  return g->GetUnitMappingExtAsMergeChild(root).Coverage;
}

std::vector<std::string> MonthlyMappingExt::ListAccountIds() const {
  std::vector<std::string> out;
  for (const auto& a : AccountMappingList) out.push_back(a.AccountId);
  return out;
}

std::map<AccountAccessKey, std::string> MonthlyMappingExt::ListGroupsByAccountId() const {
  std::map<AccountAccessKey, std::string> out;
  for (const auto& a : AccountMappingList) out[AccountAccessKey{a.AccountId, a.RbacAccessId}] = a.GroupBy;
  return out;
}

void MonthlyMappingExt::Sort() {
  for (auto& a : AccountMappingList) {
    for (auto& g : a.GroupMappingList) {
      std::sort(g.UnitMappingList.begin(), g.UnitMappingList.end(), [](const auto& x, const auto& y) {
        return x.Coverage != y.Coverage ? x.Coverage > y.Coverage : x.UnitName < y.UnitName;
      });
    }
    std::sort(a.GroupMappingList.begin(), a.GroupMappingList.end(), [](const auto& x, const auto& y) {
      return x.Coverage != y.Coverage ? x.Coverage > y.Coverage : x.GroupKey < y.GroupKey;
    });
  }
  std::sort(AccountMappingList.begin(), AccountMappingList.end(), [](const auto& x, const auto& y) {
    return x.Coverage != y.Coverage ? x.Coverage > y.Coverage : x.AccountName < y.AccountName;
  });
}

UnitMappingExt ToExt(const UnitMapping& m) { return UnitMappingExt{"", m.UnitId, false, m.Coverage}; }

GroupRowMappingExt ToExt(const GroupRowMapping& m) {
  GroupRowMappingExt out;
  out.Dims = m.Dims;
  out.Id = GetId(out.Dims);
  for (const auto& u : m.UnitMappingList) out.UnitMappingList.push_back(ToExt(u));
  return out;
}

GroupMappingExt ToExt(const GroupMapping& m) {
  GroupMappingExt out;
  out.GroupKey = m.GroupKey;
  out.GroupKeyDesc = m.GroupKeyDesc;
  for (const auto& u : m.UnitMappingList) out.UnitMappingList.push_back(ToExt(u));
  for (const auto& r : m.GroupRowMappingList) out.GroupRowMappingList.push_back(ToExt(r));
  return out;
}

AccountMappingExt ToExt(const AccountMapping& m) {
  AccountMappingExt out;
  out.AccountId = m.AccountId;
  out.GroupBy = m.GroupBy;
  out.RbacAccessId = m.RbacAccessId;
  out.OwnerId = m.OwnerId;
  out.OwnerEmail = m.OwnerEmail;
  out.OwnerName = m.OwnerName;
  out.IsResourceMapping = m.IsResourceMapping;
  out.Includes = m.Includes.Copy();
  for (const auto& g : m.GroupMappingList) out.GroupMappingList.push_back(ToExt(g));
  return out;
}

void ApplyBillGroups(AccountMappingExt& account, const AccountBillGroups* bill,
                     const std::map<std::string, Unit>& units) {
  account.IsBillAvailable = bill && !bill->Keys.empty();
  std::set<std::string> mapped;
  for (auto& g : account.GroupMappingList) {
    mapped.insert(g.GroupKey);
    g.Exist = bill && bill->Keys.contains(g.GroupKey);
    NameUnits(g.UnitMappingList, units);
    auto rows = bill ? bill->RowsByKey.find(g.GroupKey) : std::map<std::string, ABillGroupRowDimListSet>::const_iterator{};
    if (!bill || rows == bill->RowsByKey.end()) continue;
    std::map<std::string, const ABillGroupRowDimList*> by_value;
    for (const auto& dims : rows->second) by_value[ValueId(dims)] = &dims;
    std::set<std::string> covered;
    for (auto& r : g.GroupRowMappingList) {
      if (r.Dims.empty()) continue;
      r.Exist = true;
      NameUnits(r.UnitMappingList, units);
      covered.insert(ValueId(r.Dims));
    }
    for (const auto& [value_id, dims] : by_value) {
      if (covered.contains(value_id)) continue;
      GroupRowMappingExt row;
      row.Dims = *dims;
      row.Id = GetId(row.Dims);
      row.Exist = true;
      g.GroupRowMappingList.push_back(std::move(row));
    }
  }
  if (!bill) return;
  for (const auto& [key, group_key] : bill->Keys) {
    if (mapped.contains(key)) continue;
    GroupMappingExt g;
    g.GroupKey = key;
    g.GroupKeyDesc = group_key.Desc;
    g.Exist = true;
    account.GroupMappingList.push_back(std::move(g));
  }
}

void ComputeCoverage(MonthlyMappingExt& view) {
  double month_sum = 0;
  int64_t month_count = 0;
  for (auto& a : view.AccountMappingList) {
    double sum = 0;
    int64_t count = 0;
    for (auto& g : a.GroupMappingList) {
      g.Coverage = 0;
      if (!g.Exist) continue;
      if (g.IsRowMapping()) {
        double rows_sum = 0;
        int64_t rows = 0;
        for (auto& r : g.GroupRowMappingList) {
          if (!r.Exist) continue;
          r.Coverage = SumCoverage(r.UnitMappingList);
          rows_sum += r.Coverage;
          ++rows;
        }
        if (rows == 0) continue;
        g.Coverage = common::RoundFloat64(rows_sum / static_cast<double>(rows), 4);
        sum += rows_sum;
        count += rows;
        continue;
      }
      g.Coverage = SumCoverage(g.UnitMappingList);
      sum += g.Coverage;
      ++count;
    }
    a.Coverage = count ? common::RoundFloat64(sum / static_cast<double>(count), 4) : 0;
    month_sum += sum;
    month_count += count;
  }
  view.Coverage = month_count ? common::RoundFloat64(month_sum / static_cast<double>(month_count), 4) : 0;
}

}  // namespace nurv::base
