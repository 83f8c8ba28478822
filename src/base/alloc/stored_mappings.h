// The stored mapping rows of a ruleset: resource mappings (table
// `resource_mapping`, one row per user, domain, ruleset, account, grant and
// month) and monthly mappings (table `monthly_mapping_v2`, one row per user,
// domain, ruleset and month key). Inserting either is an upsert on the id.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "base/alloc/ruleset.h"
#include "base/model/budget.h"
#include "base/model/dimension.h"
#include "common/record.h"

namespace nurv::base {

struct UnitTree;

// One resource's entry in a resource mapping.
struct ResourceMappingFilter {
  bool IsTagBill = false;
  double Coverage = 0;
  std::string UnitId;
  static void Describe(common::RecordBuilder<ResourceMappingFilter>& b);
};

struct ResourceMapping {
  ModelBase Base;
  std::string Id;
  std::string UserId;
  std::string DomainId;
  std::string RulesetName;
  std::string RulesetId;
  std::string AccountId;
  std::string RbacAccessId;
  std::string Month;
  std::map<std::string, ResourceMappingFilter> Filters;  // NRN text -> entry
  static void Describe(common::RecordBuilder<ResourceMapping>& b);

  static constexpr bool kUpsertOnInsert = true;
  // User, domain, ruleset, account, grant and month joined with "::".
  std::string GenId() const;
  void BeforeCreate();

  // Every field but the id and the times; the same filter entries.
  ResourceMapping Copy() const;
  // The subtree is the root and its descendants; mounted units are not in it.
  std::map<std::string, Dimension> ToNrnDimsByUnit(const UnitTree& root) const;  // unit id -> "nrn" dimension
  std::vector<std::string> ToNrnList(const UnitTree& root) const;
  std::unordered_set<std::string> ToNrnListAsMap(const UnitTree& root) const;
  std::vector<std::string> ToNrnListWithUnitId(std::string_view unit_id) const;
};

// Month kinds of monthly_mapping_v2.
inline constexpr std::string_view kMonthDefault = "default";
inline constexpr std::string_view kMonthLocked = "locked";
inline constexpr std::string_view kKindException = "exception";
inline constexpr std::string_view kKindLocked = "locked";
inline constexpr std::string_view kKindParked = "parked";

// The key under which a removed exception of the month waits: "2025-03~parked".
std::string ParkedMonth(std::string_view month);

struct MonthlyMappingV2 {
  ModelBase Base;
  std::string Id;
  std::string UserId;
  std::string DomainId;
  std::string RulesetId;
  std::string Month;
  std::optional<std::string> Kind;
  bool Locked = false;
  std::string Through;
  std::optional<base::MonthlyMapping> MonthlyMapping;
  std::string Source;  // the month key of the row that supplied the mapping; not stored
  static void Describe(common::RecordBuilder<MonthlyMappingV2>& b);

  static constexpr bool kUpsertOnInsert = true;
  // "mm-" + user, domain, ruleset and month joined with "-".
  std::string GenId() const;
  void BeforeCreate();
};

// One month with a row of its own, as the month list shows it.
struct AllocationMonth {
  std::string Month;
  bool Custom = false;  // the row is an exception
  bool Locked = false;
  static void Describe(common::RecordBuilder<AllocationMonth>& b);
};

}  // namespace nurv::base
