#include "base/alloc/domain.h"

#include <chrono>

#include "common/uid.h"

namespace nurv::base {

void Unit::Describe(common::RecordBuilder<Unit>& b) {
  NURV_FIELD(b, Id, "id");
  NURV_FIELD(b, Name, "name");
  NURV_FIELD(b, Desc, "desc");
}

void MountPoint::Describe(common::RecordBuilder<MountPoint>& b) {
  NURV_FIELD(b, Id, "id");
  NURV_FIELD(b, DomainIdRemote, "domainIdRemote");
  NURV_FIELD(b, DomainNameRemote, "domainNameRemote");
  NURV_FIELD(b, UnitIdRemote, "unitIdRemote");
  NURV_FIELD(b, UnitNameRemote, "unitNameRemote");
  NURV_FIELD(b, UserIdRemote, "userIdRemote");
  NURV_FIELD(b, RbacAccessId, "rbacAccessId");
  NURV_FIELD(b, RulesetIdRemote, "rulesetIdRemote");
  NURV_FIELD(b, RulesetNameRemote, "rulesetNameRemote");
  NURV_FIELD(b, DomainId, "domainId");
  NURV_FIELD(b, DomainName, "domainName");
  NURV_FIELD(b, ParentId, "parentId");
  NURV_FIELD(b, ParentName, "parentName");
  NURV_FIELD(b, NameOverride, "nameOverride");
  NURV_FIELD(b, Broken, "broken");
}

void Domain::Describe(common::RecordBuilder<Domain>& b) {
  NURV_EMBED(b, Base);
  NURV_FIELD(b, Id, "id").PrimaryKey();
  NURV_FIELD(b, Name, "name").Index();
  NURV_FIELD(b, Desc, "desc");
  NURV_FIELD(b, UserId, "userId").NoJson().Index();
  NURV_FIELD(b, UnitsById, "unitsById").NoJson();
  NURV_FIELD(b, RulesetByName, "rulesetByName").NoJson();
  NURV_FIELD(b, RulesetById, "rulesetById").NoJson();
  NURV_FIELD(b, MountPointsById, "mountPointsById").NoJson();
  b.Table("domains");
}

std::string DefaultRulesetId(std::string_view user_id, std::string_view domain_id) {
  std::string id = "rs";
  id += user_id;
  id += domain_id;
  id += "default";
  return id;
}

void Domain::BeforeCreate() {
  if (Id.empty()) Id = "domain" + common::NewUid();
  if (RulesetById.empty()) {
    Ruleset rs;
    rs.Id = DefaultRulesetId(UserId, Id);
    rs.Name = "default";
    rs.UpdateTime = std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now());
    RulesetById.emplace(rs.Id, std::move(rs));
  }
}

}  // namespace nurv::base
