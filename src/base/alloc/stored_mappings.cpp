#include "base/alloc/stored_mappings.h"

namespace nurv::base {

void ResourceMappingFilter::Describe(common::RecordBuilder<ResourceMappingFilter>& b) {
  NURV_FIELD(b, IsTagBill, "isTagBill");
  NURV_FIELD(b, Coverage, "coverage");
  NURV_FIELD(b, UnitId, "unitId");
}

void ResourceMapping::Describe(common::RecordBuilder<ResourceMapping>& b) {
  NURV_EMBED(b, Base);
  NURV_FIELD(b, Id, "id").PrimaryKey();
  NURV_FIELD(b, UserId, "userId").Index();
  NURV_FIELD(b, DomainId, "domainId").Index();
  NURV_FIELD(b, RulesetName, "rulesetName").Index();
  NURV_FIELD(b, RulesetId, "rulesetId").Index();
  NURV_FIELD(b, AccountId, "accountId").Index();
  NURV_FIELD(b, RbacAccessId, "rbacAccessId").Index();
  NURV_FIELD(b, Month, "month").Index();
  NURV_FIELD(b, Filters, "filters");
  b.Table("resource_mapping");
}

std::string ResourceMapping::GenId() const {
  return UserId + "::" + DomainId + "::" + RulesetId + "::" + AccountId + "::" + RbacAccessId + "::" + Month;
}

void ResourceMapping::BeforeCreate() {
  if (Id.empty()) Id = GenId();
}

void MonthlyMappingV2::Describe(common::RecordBuilder<MonthlyMappingV2>& b) {
  NURV_EMBED(b, Base);
  NURV_FIELD(b, Id, "id").PrimaryKey();
  NURV_FIELD(b, UserId, "userId").Index();
  NURV_FIELD(b, DomainId, "domainId").Index();
  NURV_FIELD(b, RulesetId, "rulesetId").Index();
  NURV_FIELD(b, Month, "month").Index();
  NURV_FIELD(b, Kind, "kind");
  NURV_FIELD(b, Locked, "locked");
  NURV_FIELD(b, Through, "through");
  NURV_FIELD(b, MonthlyMapping, "monthlyMapping").Type("jsonb");
  NURV_FIELD(b, Source, "source").NoJson().NoColumn();
  b.Table("monthly_mapping_v2");
}

std::string MonthlyMappingV2::GenId() const {
  return "mm-" + UserId + "-" + DomainId + "-" + RulesetId + "-" + Month;
}

void MonthlyMappingV2::BeforeCreate() {
  if (Id.empty()) Id = GenId();
}

}  // namespace nurv::base
