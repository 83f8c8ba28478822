// Mapping views: a month's allocation mapping as the bill services evaluate
// it (account, group, detail-row and unit levels with names and coverages),
// and the unit tree node the lookups walk.
//
// The lookups here are what unit usage needs: the account and group of a
// row, the row mapping of a dimension combination, and the share of a whole
// unit subtree. Views are built per request and read by one task.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "base/alloc/unit_tree.h"
#include "base/model/abill.h"
#include "base/model/includes.h"
#include "common/record.h"

namespace nurv::base {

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
};

}  // namespace nurv::base
