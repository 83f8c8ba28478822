// Rulesets and their monthly mappings: how the costs of a domain's accounts
// are allocated to its units, month by month. Plain values kept inside the
// domain record and in the monthly-mapping rows; each level owns its lists.
#pragma once

#include <string>
#include <vector>

#include "base/model/abill.h"
#include "base/model/includes.h"
#include "common/record.h"

namespace nurv::base {

// The share of one unit in a group or row.
struct UnitMapping {
  std::string UnitId;
  double Coverage = 0;
  static void Describe(common::RecordBuilder<UnitMapping>& b);
};

// The shares of one detail row of a bill group.
struct GroupRowMapping {
  ABillGroupRowDimList Dims;
  std::vector<UnitMapping> UnitMappingList;
  static void Describe(common::RecordBuilder<GroupRowMapping>& b);
};

// The shares of one bill group of an account.
struct GroupMapping {
  std::string GroupKey;
  std::string GroupKeyDesc;
  std::vector<UnitMapping> UnitMappingList;
  std::vector<GroupRowMapping> GroupRowMappingList;
  static void Describe(common::RecordBuilder<GroupMapping>& b);
};

// How one account (own, or shared through RbacAccessId) is allocated.
struct AccountMapping {
  std::string AccountId;
  std::string GroupBy;
  std::string RbacAccessId;
  std::string OwnerId;
  std::string OwnerEmail;
  std::string OwnerName;
  std::vector<GroupMapping> GroupMappingList;
  base::Includes Includes;
  bool IsResourceMapping = false;
  static void Describe(common::RecordBuilder<AccountMapping>& b);
};

// The identity of an account mapping.
struct AccountAccessKey {
  std::string AccountId;
  std::string RbacAccessId;
  static void Describe(common::RecordBuilder<AccountAccessKey>& b);
  auto operator<=>(const AccountAccessKey&) const = default;
};

struct MonthlyMapping {
  std::string Month;  // YYYY-MM, or a special month key
  std::vector<AccountMapping> AccountMappingList;
  static void Describe(common::RecordBuilder<MonthlyMapping>& b);
};

struct Ruleset {
  std::string Id;
  std::string Name;
  common::Time UpdateTime{};
  std::vector<MonthlyMapping> MonthlyMappingList;
  static void Describe(common::RecordBuilder<Ruleset>& b);
};

// A ruleset without its mappings.
struct RulesetExt {
  std::string Id;
  std::string Name;
  common::Time UpdateTime{};
  static void Describe(common::RecordBuilder<RulesetExt>& b);
};

}  // namespace nurv::base
