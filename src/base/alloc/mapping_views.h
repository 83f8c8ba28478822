// Mapping views: a month's allocation mapping as the bill services evaluate
// it (account, group, detail-row and unit levels with names and coverages),
// and the unit tree node the lookups walk.
//
// The lookups here are what unit usage needs: the account and group of a
// row, the row mapping of a dimension combination, and the share of a whole
// unit subtree. Views are built per request and read by one task.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "base/alloc/ruleset.h"
#include "base/alloc/unit_tree.h"
#include "base/model/abill.h"
#include "base/model/dimension.h"
#include "base/model/includes.h"
#include "common/record.h"

namespace nurv::base {

// The unit id under which unit bills show what no unit receives.
inline constexpr std::string_view kUncategorizedUnitId = "nurv-uncategorized";

struct UnitMappingExt {
  std::string UnitName;
  std::string UnitId;
  bool Exist = false;
  double Coverage = 0;
  static void Describe(common::RecordBuilder<UnitMappingExt>& b);
};

// The unit mappings of `list` whose unit is `root` or a descendant, copied
// with Exist set.
std::vector<UnitMappingExt> ListUnitMappingByRoot(const std::vector<UnitMappingExt>& list, const UnitTree& root);
// One mapping for the whole subtree: the root's id and full name and the sum
// of the coverages of its and its descendants' mappings.
UnitMappingExt GetUnitMappingExtAsMergeChild(const std::vector<UnitMappingExt>& list, const UnitTree& root);

struct GroupRowMappingExt {
  std::string Id;
  ABillGroupRowDimList Dims;
  double Coverage = 0;
  bool Exist = false;
  std::vector<UnitMappingExt> UnitMappingList;
  static void Describe(common::RecordBuilder<GroupRowMappingExt>& b);

  std::vector<UnitMappingExt> ListUnitMappingExt(const std::vector<std::string>& unit_ids) const;
  bool HasUnitMapping(const std::vector<std::string>& unit_ids) const;

  std::vector<UnitMappingExt> ListUnitMappingByRoot(const UnitTree& root) const {
    return base::ListUnitMappingByRoot(UnitMappingList, root);
  }
  UnitMappingExt GetUnitMappingExtAsMergeChild(const UnitTree& root) const {
    return base::GetUnitMappingExtAsMergeChild(UnitMappingList, root);
  }
};

struct GroupMappingExt {
  std::string GroupKey;
  std::string GroupKeyDesc;
  double Coverage = 0;
  bool Exist = false;
  std::vector<UnitMappingExt> UnitMappingList;
  std::vector<GroupRowMappingExt> GroupRowMappingList;
  static void Describe(common::RecordBuilder<GroupMappingExt>& b);

  // Some row has at least one unit mapping.
  bool IsRowMapping() const;
  // Value identity of a row's dims to the row; the last row with unit
  // mappings wins, a row without holds the place only when none has any.
  std::unordered_map<std::string, const GroupRowMappingExt*> GroupRowMappingM() const;
  const GroupRowMappingExt* GetGroupRowMappingExt(const ABillGroupRowDimList& dims) const;
  std::map<std::string, const GroupRowMappingExt*> RowMappingByIdMap() const;
  std::vector<UnitMappingExt> ListUnitMappingExt(const std::vector<std::string>& unit_ids) const;
  bool HasUnitId(std::string_view unit_id) const;
  // Per dimension, the keys of the rows that give one of the units a share
  // (repeats kept, dimensions in no fixed order).
  std::vector<Dimension> GetGroupRowDims(const std::vector<std::string>& unit_ids) const;
  std::vector<UnitMappingExt> ListUnitMappingByRoot(const UnitTree& root) const {
    return base::ListUnitMappingByRoot(UnitMappingList, root);
  }
  UnitMappingExt GetUnitMappingExtAsMergeChild(const UnitTree& root) const {
    return base::GetUnitMappingExtAsMergeChild(UnitMappingList, root);
  }
};

struct AccountMappingExt {
  std::string AccountId;
  std::string AccountName;
  std::string AccountType;
  bool IsBillAvailable = false;
  std::string Currency;
  std::string GroupBy;
  double Coverage = 0;
  std::vector<GroupMappingExt> GroupMappingList;
  std::string RbacAccessId;
  std::string OwnerId;
  std::string OwnerEmail;
  std::string OwnerName;
  base::Includes Includes;
  bool IsResourceMapping = false;
  static void Describe(common::RecordBuilder<AccountMappingExt>& b);

  const GroupMappingExt* GetGroupMappingExt(std::string_view group_key) const;
  std::map<std::string, const GroupMappingExt*> GroupMappingExtM() const;
  // The group's coverage, or for kUncategorizedUnitId what it leaves; (0,
  // false) when no group has the key.
  std::pair<double, bool> GetGroupAndUnitCoverage(std::string_view unit_id, std::string_view group_key) const;
  bool HasRowMapping() const;
  // The filter selecting the bill rows the units get a share of: groups with
  // coverage only, merged by dimension, values distinct.
  std::vector<Dimension> GetGroupRowDims(const std::vector<std::string>& unit_ids) const;
  // The row filters of the groups not wholly covered, concatenated.
  std::vector<Dimension> GetGroupRowDimsCoverageLessThanOne(const std::vector<std::string>& unit_ids) const;
  // The share of a unit subtree in one resource-bill row, given by the row's
  // dimension list (the summary row's DimList).
  double GetCoverageFromRBillSumGroupMapping(const ABillGroupRowDimList& dim_list, const UnitTree& root) const;
};

struct MonthlyMappingExt {
  std::string RulesetId;
  std::string Month;
  double Coverage = 0;
  std::vector<AccountMappingExt> AccountMappingList;
  static void Describe(common::RecordBuilder<MonthlyMappingExt>& b);

  // The first account view of that account and access grant (an empty id
  // matches only an empty one).
  const AccountMappingExt* GetAccountMappingExt(std::string_view account_id, std::string_view access_id) const;
  std::vector<std::string> ListAccountIds() const;
  std::map<AccountAccessKey, std::string> ListGroupsByAccountId() const;
  // Units, groups and accounts by coverage descending, then by name or key.
  void Sort();
};

// The stored levels as views without names, bill presence or coverage.
UnitMappingExt ToExt(const UnitMapping& m);
GroupRowMappingExt ToExt(const GroupRowMapping& m);
GroupMappingExt ToExt(const GroupMapping& m);
AccountMappingExt ToExt(const AccountMapping& m);

// What an account's bill holds in the month: its groups and their rows.
struct AccountBillGroups {
  std::map<std::string, GroupKey> Keys;                      // group key -> key and description
  std::map<std::string, ABillGroupRowDimListSet> RowsByKey;  // group key -> row dimension lists
};

// Marks what of the account view the bill holds, names the domain's units
// and appends the bill's groups and rows the mapping lacks. Without bill
// groups (none known) nothing exists.
void ApplyBillGroups(AccountMappingExt& account, const AccountBillGroups* bill,
                     const std::map<std::string, Unit>& units);
// Row, group, account and month coverages (means rounded to 4 places).
void ComputeCoverage(MonthlyMappingExt& view);

}  // namespace nurv::base
