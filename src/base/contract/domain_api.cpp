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

void UpdateRulesetMonthlyMappingReq::Describe(common::RecordBuilder<UpdateRulesetMonthlyMappingReq>& b) {
  NURV_FIELD(b, Mappings, "mappings");
}

void DomainData::Describe(common::RecordBuilder<DomainData>& b) {
  NURV_FIELD(b, Domain, "domain");
}

void ListDomainData::Describe(common::RecordBuilder<ListDomainData>& b) {
  NURV_FIELD(b, DomainList, "domainList");
}

void GetDomainDetailData::Describe(common::RecordBuilder<GetDomainDetailData>& b) {
  NURV_FIELD(b, DomainDetail, "domainDetail");
}

void UnitData::Describe(common::RecordBuilder<UnitData>& b) {
  NURV_FIELD(b, Unit, "unit");
}

void UnitTreeData::Describe(common::RecordBuilder<UnitTreeData>& b) {
  NURV_FIELD(b, Tree, "tree");
  NURV_FIELD(b, List, "list");
}

void RulesetData::Describe(common::RecordBuilder<RulesetData>& b) {
  NURV_FIELD(b, Ruleset, "ruleset");
}

void ListRulesetData::Describe(common::RecordBuilder<ListRulesetData>& b) {
  NURV_FIELD(b, DomainId, "domainId");
  NURV_FIELD(b, DomainName, "domainName");
  NURV_FIELD(b, List, "list");
}

void UpdateRulesetMonthlyMappingData::Describe(common::RecordBuilder<UpdateRulesetMonthlyMappingData>& b) {
  NURV_FIELD(b, Success, "success");
  NURV_FIELD(b, Ruleset, "ruleset");
}

}  // namespace nurv::base
