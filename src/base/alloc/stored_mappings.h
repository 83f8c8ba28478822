// The stored mapping rows of a ruleset: resource mappings (table
// `resource_mapping`, one row per user, domain, ruleset, account, grant and
// month) and monthly mappings (table `monthly_mapping_v2`, one row per user,
// domain, ruleset and month key). Inserting either is an upsert on the id.
#pragma once

#include <map>
#include <string>

#include "base/alloc/ruleset.h"
#include "base/model/budget.h"
#include "common/record.h"

namespace nurv::base {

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
};

// Month kinds of monthly_mapping_v2.
inline constexpr std::string_view kMonthDefault = "default";
inline constexpr std::string_view kMonthLocked = "locked";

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

}  // namespace nurv::base
