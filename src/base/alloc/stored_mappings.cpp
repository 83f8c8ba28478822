#include "base/alloc/stored_mappings.h"

#include "base/alloc/unit_tree.h"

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

ResourceMapping ResourceMapping::Copy() const {
  ResourceMapping out = *this;
  out.Base = {};
  out.Id.clear();
  return out;
}

namespace {
std::unordered_set<std::string> SubtreeOf(const UnitTree& root) {
  auto ids = root.ListChildIdsAsMap();
  ids.insert(root.Id);
  return ids;
}
}  // namespace

std::map<std::string, Dimension> ResourceMapping::ToNrnDimsByUnit(const UnitTree& root) const {
  auto ids = SubtreeOf(root);
  std::map<std::string, Dimension> out;
  for (const auto& [nrn, f] : Filters) {
    if (!ids.contains(f.UnitId)) continue;
    auto& dim = out[f.UnitId];
    dim.Key = "nrn";
    dim.Values.push_back(nrn);
  }
  return out;
}

std::vector<std::string> ResourceMapping::ToNrnList(const UnitTree& root) const {
  auto ids = SubtreeOf(root);
  std::vector<std::string> out;
  for (const auto& [nrn, f] : Filters) {
    if (ids.contains(f.UnitId)) out.push_back(nrn);
  }
  return out;
}

std::unordered_set<std::string> ResourceMapping::ToNrnListAsMap(const UnitTree& root) const {
  auto list = ToNrnList(root);
  return {list.begin(), list.end()};
}

std::vector<std::string> ResourceMapping::ToNrnListWithUnitId(std::string_view unit_id) const {
  std::vector<std::string> out;
  for (const auto& [nrn, f] : Filters) {
    if (f.UnitId == unit_id) out.push_back(nrn);
  }
  return out;
}

std::string ParkedMonth(std::string_view month) { return std::string(month) + "~parked"; }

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

void AllocationMonth::Describe(common::RecordBuilder<AllocationMonth>& b) {
  NURV_FIELD(b, Month, "month");
  NURV_FIELD(b, Custom, "custom");
  NURV_FIELD(b, Locked, "locked");
}

}  // namespace nurv::base
