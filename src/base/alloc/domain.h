// Domain: a user's organisation for cost allocation (table `domains`), with
// its units, rulesets and mount points each stored whole as one JSON column.
// Unit and MountPoint (unit_tree.h) are values inside those maps.
//
// Inserting a domain is an upsert on its id (the creation hook); the stores
// keep a row from changing owner (see the domain operations of NurvDB).
// A change of units, rulesets or mounts goes through EditDomain
// (base/db/nurvdb_alloc.h): it holds the row lock from read to write, so
// concurrent edits are all kept.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/alloc/ruleset.h"
#include "base/alloc/unit_tree.h"
#include "base/model/budget.h"
#include "common/record.h"

namespace nurv::base {

struct ReqMeta;
struct DomainDetail;

struct Domain {
  ModelBase Base;
  std::string Id;
  std::string Name;
  std::string Desc;
  std::string UserId;
  std::map<std::string, Unit> UnitsById;
  std::map<std::string, Ruleset> RulesetByName;
  std::map<std::string, Ruleset> RulesetById;
  std::map<std::string, MountPoint> MountPointsById;
  static void Describe(common::RecordBuilder<Domain>& b);

  static constexpr bool kUpsertOnInsert = true;
  // Fills an empty id and gives a domain without rulesets its default one.
  void BeforeCreate();

  // The root seen as a unit: the domain id, full name "/", the domain's desc.
  Unit RootUnit() const;

  // A non-empty id: that ruleset or none; an empty id: the latest updated.
  const Ruleset* GetRuleset(std::string_view id) const;
  Ruleset* GetRuleset(std::string_view id);
  // Of RulesetByName, the latest updated; none when there is none.
  const Ruleset* GetLatestRuleset() const;
  DomainDetail ToDetail() const;
  // The unit whose full name is "/" joined with `name` by path rules.
  std::optional<Unit> GetUnitByName(const ReqMeta& meta, std::string_view name) const;
  // Renames every unit below `old_name` to sit below `new_name`; the unit
  // itself is the caller's to rename.
  void UpdateUnitNameForChildren(std::string_view old_name, std::string_view new_name);
  // The mount point of a node id seen through a mount; none otherwise.
  std::optional<MountPoint> GetMountPoint(std::string_view mounted_id) const;

  // All lists ascend by full name (byte order).
  std::vector<Unit> ListUnitFull() const;   // with the root
  std::vector<Unit> ListUnitChild() const;  // without the root
  std::vector<Unit> ListUnitById(std::string_view unit_id) const;
  std::map<std::string, Unit> ListUnitAsMap() const;  // with the root under the domain id
  // Full name -> unit for the units whose name has that unit's name as a
  // plain text prefix, the unit itself excluded.
  std::map<std::string, Unit> ListUnitAsMapById(std::string_view unit_id) const;

  UnitTree GetUnitTree() const;
  std::optional<UnitTree> GetUnitTreeById(std::string_view unit_id) const;
  UnitTree GetUnitTreeRootOnly(std::string_view id) const;
  // The tree below a unit record by its direct children, recursively; the
  // order of children is not fixed.
  UnitTree GetUnitSubtree(const Unit& unit) const;
};

// The answer of the domain-detail request.
struct DomainUnits {
  std::vector<Unit> List;
  UnitTree Tree;
  static void Describe(common::RecordBuilder<DomainUnits>& b);
};

struct DomainDetail {
  std::string DomainId;
  std::string DomainName;
  std::string UserId;
  std::vector<RulesetExt> Ruleset;
  DomainUnits Unit;
  static void Describe(common::RecordBuilder<DomainDetail>& b);
};

// "rs" + user id + domain id + "default": the id and key of a domain's first ruleset.
std::string DefaultRulesetId(std::string_view user_id, std::string_view domain_id);

}  // namespace nurv::base
