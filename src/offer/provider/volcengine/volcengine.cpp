#include "offer/provider/volcengine/volcengine.h"

#include "common/round.h"

namespace nurv::offer::provider::volcengine {

void Region::Describe(common::RecordBuilder<Region>& b) {
  NURV_FIELD(b, RegionId, "regionId");
  NURV_FIELD(b, RegionCode, "regionCode");
  NURV_FIELD(b, RegionName, "regionName");
  NURV_FIELD(b, Location, "location");
}

void ResourceType::Describe(common::RecordBuilder<ResourceType>& b) {
  NURV_FIELD(b, ServiceCode, "serviceCode");
  NURV_FIELD(b, ServiceName, "serviceName");
  NURV_FIELD(b, ResourceTypeCode, "resourceTypeCode");
  NURV_FIELD(b, ResourceTypeName, "resourceTypeName");
}

const ResourceType* ResourceTypeList::GetServiceByCode(std::string_view service_code,
                                                       std::string_view resource_type_code) const {
  std::string s = common::AsciiLower(service_code);
  std::string r = common::AsciiLower(resource_type_code);
  for (const auto& t : *this) {
    if (common::AsciiLower(t.ServiceCode) == s && common::AsciiLower(t.ResourceTypeCode) == r) return &t;
  }
  return nullptr;
}

void RegisterDumper() { Register(std::make_shared<Dumper>()); }

}  // namespace nurv::offer::provider::volcengine
