// Domain: a user's organisation for cost allocation (table `domains`), with
// its units, rulesets and mount points each stored whole as one JSON column.
// Unit and MountPoint are values inside those maps.
//
// Inserting a domain is an upsert on its id (the creation hook); the stores
// keep a row from changing owner (see the domain operations of NurvDB).
#pragma once

#include <map>
#include <string>

#include "base/alloc/ruleset.h"
#include "base/model/budget.h"
#include "common/record.h"

namespace nurv::base {

struct Unit {
  std::string Id;    // "unit" + unique id
  std::string Name;  // the full name: "/"-separated path beginning with "/"
  std::string Desc;
  static void Describe(common::RecordBuilder<Unit>& b);
};

// A unit (or whole domain) of another user's domain mounted into this one.
struct MountPoint {
  std::string Id;  // "mount-" remote domain id "-" remote unit id "-" grant id
  std::string DomainIdRemote;
  std::string DomainNameRemote;
  std::string UnitIdRemote;
  std::string UnitNameRemote;
  std::string UserIdRemote;
  std::string RbacAccessId;
  std::string RulesetIdRemote;
  std::string RulesetNameRemote;
  std::string DomainId;
  std::string DomainName;
  std::string ParentId;
  std::string ParentName;
  std::string NameOverride;
  bool Broken = false;
  static void Describe(common::RecordBuilder<MountPoint>& b);
};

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
};

// "rs" + user id + domain id + "default": the id and key of a domain's first ruleset.
std::string DefaultRulesetId(std::string_view user_id, std::string_view domain_id);

}  // namespace nurv::base
