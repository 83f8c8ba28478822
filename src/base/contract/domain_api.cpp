#include "base/contract/domain_api.h"

namespace nurv::base {

void CreateDomainReq::Describe(common::RecordBuilder<CreateDomainReq>& b) {
  NURV_FIELD(b, Name, "name");
  NURV_FIELD(b, Desc, "desc");
}

void UpdateDomainReq::Describe(common::RecordBuilder<UpdateDomainReq>& b) {
  NURV_FIELD(b, Name, "name");
}

void UpdateUnitReq::Describe(common::RecordBuilder<UpdateUnitReq>& b) {
  NURV_FIELD(b, Id, "id");
  NURV_FIELD(b, Name, "name");
  NURV_FIELD(b, Desc, "desc");
}

void MountUnitReq::Describe(common::RecordBuilder<MountUnitReq>& b) {
  NURV_FIELD(b, DomainIdRemote, "domainIdRemote");
  NURV_FIELD(b, UnitIdRemote, "unitIdRemote");
  NURV_FIELD(b, RbacAccessId, "rbacAccessId");
  NURV_FIELD(b, RulesetIdRemote, "rulesetIdRemote");
  NURV_FIELD(b, DomainId, "domainId");
  NURV_FIELD(b, ParentId, "parentId");
  NURV_FIELD(b, NameOverride, "nameOverride");
}

void UnmountUnitReq::Describe(common::RecordBuilder<UnmountUnitReq>& b) {
  NURV_FIELD(b, Id, "id");
}

void UpdateMountUnitReq::Describe(common::RecordBuilder<UpdateMountUnitReq>& b) {
  NURV_FIELD(b, Id, "id");
  NURV_FIELD(b, NameOverride, "nameOverride");
}

void UpdateRulesetReq::Describe(common::RecordBuilder<UpdateRulesetReq>& b) {
  NURV_FIELD(b, Id, "id");
  NURV_FIELD(b, Name, "name");
}

void MountUnitData::Describe(common::RecordBuilder<MountUnitData>& b) {
  NURV_FIELD(b, Success, "success");
  NURV_FIELD(b, MountPointId, "mountPointId");
}

void GetRulesetMonthlyMappingData::Describe(common::RecordBuilder<GetRulesetMonthlyMappingData>& b) {
  NURV_FIELD(b, MonthlyMapping, "monthlyMapping");
}

void CopyRulesetMonthlyMappingData::Describe(common::RecordBuilder<CopyRulesetMonthlyMappingData>& b) {
  NURV_FIELD(b, Success, "success");
  NURV_FIELD(b, MonthlyMapping, "monthlyMapping");
}

}  // namespace nurv::base
