// Rulesets and their monthly mappings: how the costs of a domain's accounts
// are allocated to its units, month by month. Plain values kept inside the
// domain record and in the monthly-mapping rows; each level owns its lists.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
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

// Lists of the mapping levels. Copies are deep: every level owns its lists.
using UnitMappingList = std::vector<UnitMapping>;
bool HasCoverage(const UnitMappingList& list);
// The entries with a coverage above 0, in order.
UnitMappingList Trim(const UnitMappingList& list);
// An entry of that unit with a coverage above 0.
bool Has(const UnitMappingList& list, std::string_view unit_id);
std::vector<UnitMapping> ListUnitMapping(const UnitMappingList& list, std::string_view unit_id);

// The shares of one detail row of a bill group.
struct GroupRowMapping {
  ABillGroupRowDimList Dims;
  std::vector<UnitMapping> UnitMappingList;
  static void Describe(common::RecordBuilder<GroupRowMapping>& b);
  GroupRowMapping Copy() const { return *this; }
};

// The shares of one bill group of an account.
struct GroupMapping {
  std::string GroupKey;
  std::string GroupKeyDesc;
  std::vector<UnitMapping> UnitMappingList;
  std::vector<GroupRowMapping> GroupRowMappingList;
  static void Describe(common::RecordBuilder<GroupMapping>& b);

  GroupMapping Copy() const { return *this; }
  // Direct shares win: false when a direct unit has coverage, else whether
  // some row has a unit with coverage.
  bool IsRowMapping() const;
  // Drops the rows without unit mappings.
  void TrimRows();
  // Of the rows with the same value identity, the first with coverage, else
  // the last; none when no row matches.
  const GroupRowMapping* GetRowMapping(const ABillGroupRowDimList& dims) const;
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

  AccountMapping Copy() const;
  const GroupMapping* GetGroupMapping(std::string_view group_key) const;
};

using AccountMappingList = std::vector<AccountMapping>;
// The first account mapping of that account and grant (exact texts).
const AccountMapping* Get(const AccountMappingList& list, std::string_view account_id, std::string_view access_id);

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

  MonthlyMapping Copy() const;
  std::vector<std::string> ListAccountIds() const;
  std::map<std::string, std::string> ListGroupsByAccountId() const;
  const AccountMapping* GetAccountMapping(std::string_view account_id, std::string_view access_id) const;
  // Keeps the account mappings of those accounts; no ids change nothing.
  void RemoveAccountMappingIfMissing(const std::vector<std::string>& account_ids);
  // Normalises in place: one mapping per account (the first), resource
  // mappings without groups, units with coverage only, a group either direct
  // or by rows, no empty group or row.
  void Trim();
};

MonthlyMapping NewMonthlyMapping(std::string_view month);

struct Ruleset {
  std::string Id;
  std::string Name;
  common::Time UpdateTime{};
  std::vector<MonthlyMapping> MonthlyMappingList;
  static void Describe(common::RecordBuilder<Ruleset>& b);

  struct RulesetExt ToExt() const;
  const MonthlyMapping* GetMonthlyMapping(std::string_view month) const;
  std::vector<std::string> ListAccountIdsByMonth(std::string_view month) const;
  std::vector<std::string> ListAccountId() const;
  std::map<std::string, std::string> ListGroupsByAccountIdByMonth(std::string_view month) const;
  // Sorts the own list newest month first and copies its first entry.
  std::optional<MonthlyMapping> LatestMonthlyMappingAsCopy();
  void RemoveAccountMappingIfMissing(const std::vector<std::string>& account_ids);
  void TrimDims();
};

// A ruleset without its mappings.
struct RulesetExt {
  std::string Id;
  std::string Name;
  common::Time UpdateTime{};
  static void Describe(common::RecordBuilder<RulesetExt>& b);
};

}  // namespace nurv::base
