// Volcengine reference-data records: regions and the resource-type list,
// and the Volcengine dumper (which has no sources and dumps nothing).
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/record.h"
#include "offer/provider/dumper.h"
#include "offer/provider/region_list.h"

namespace nurv::offer::provider::volcengine {

struct Region {
  std::string RegionId;  // R000305
  std::string RegionCode;
  std::string RegionName;
  std::string Location;  // always "china"
  static void Describe(common::RecordBuilder<Region>& b);
  Region Copy() const { return *this; }
};

class Regions : public RegionList<Region> {
 public:
  using RegionList<Region>::RegionList;
  Regions(RegionList<Region> v) : RegionList<Region>(std::move(v)) {}  // NOLINT
  const Region* ById(std::string_view id) const {
    return First([&](const Region& r) { return r.RegionId == id; });
  }
};

struct ResourceType {
  std::string ServiceCode;
  std::string ServiceName;
  std::string ResourceTypeCode;
  std::string ResourceTypeName;
  static void Describe(common::RecordBuilder<ResourceType>& b);
  ResourceType Copy() const { return *this; }
};

class ResourceTypeList : public std::vector<ResourceType> {
 public:
  using std::vector<ResourceType>::vector;
  ResourceTypeList(std::vector<ResourceType> v) : std::vector<ResourceType>(std::move(v)) {}  // NOLINT
  // Both codes compared without regard to ASCII case; the first match.
  const ResourceType* GetServiceByCode(std::string_view service_code, std::string_view resource_type_code) const;
};

class Dumper : public Provider {
 public:
  Status DumpRegions(platform::Cursor&) override { return Ok(); }
  Status DumpServices(platform::Cursor&) override { return Ok(); }
  Status DumpSkus(platform::Cursor&) override { return Ok(); }
  Status DumpServicesForTag(platform::Cursor&) { return Ok(); }
  void Init(std::shared_ptr<platform::ConfigEntry> config) override { config_ = std::move(config); }
  Result<StatusPair> ListStatus(platform::Cursor&, int) override { return EmptyStatus(); }
  std::string Name() const override { return "Volcengine"; }

 private:
  std::shared_ptr<platform::ConfigEntry> config_;
};

void RegisterDumper();

}  // namespace nurv::offer::provider::volcengine
