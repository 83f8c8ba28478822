// Huawei Cloud reference-data records: regions, the resource-management
// catalogue (Service), the tag-management catalogue (ServiceForTag), and the
// Huawei Cloud dumper.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "common/record.h"
#include "offer/provider/dumper.h"
#include "offer/provider/region_list.h"

namespace nurv::offer::provider::huawei {

struct Region {
  std::string Id;  // Location::RegionCode
  std::string RegionCode;
  std::string RegionName;
  std::string Location;  // always "china"
  static void Describe(common::RecordBuilder<Region>& b);
  Region Copy() const { return *this; }
};
using Regions = RegionList<Region>;

struct ResourceType {
  std::string Code;
  std::string Name;
  bool IsGlobal = false;
  static void Describe(common::RecordBuilder<ResourceType>& b);
  ResourceType Copy() const { return *this; }
};

struct Service {
  std::string Code;
  std::string Name;
  std::string Category;
  std::vector<ResourceType> ResourceTypes;
  static void Describe(common::RecordBuilder<Service>& b);
  Service Copy() const { return *this; }
};
using ServiceList = std::vector<Service>;

class ServiceByCode : public std::unordered_map<std::string, Service> {
 public:
  // A later service with the same code replaces the earlier.
  static ServiceByCode Index(ServiceList list);
  // "unknown" when the service is missing.
  std::string GetServiceName(std::string_view code) const;
  // "unknown" when the service or the type is missing.
  std::string GetResourceTypeName(std::string_view service_code, std::string_view resource_type) const;
};

struct ServiceForTag {
  std::string Code;  // keeps the cloud's letter case
  std::string Name;
  std::vector<ResourceType> ResourceTypes;
  static void Describe(common::RecordBuilder<ServiceForTag>& b);
  ServiceForTag Copy() const { return *this; }
};

class ServiceForTagList : public std::vector<ServiceForTag> {
 public:
  using std::vector<ServiceForTag>::vector;
  ServiceForTagList(std::vector<ServiceForTag> v) : std::vector<ServiceForTag>(std::move(v)) {}  // NOLINT
  // Every type of every service, services in list order.
  std::vector<ResourceType> AllResourceTypeList() const;
};

// Listings visit the services in no fixed order; within a service the types
// keep their order.
class ServiceForTagByCode : public std::unordered_map<std::string, ServiceForTag> {
 public:
  static ServiceForTagByCode Index(std::vector<ServiceForTag> list);
  // The first type with this code found; null when none.
  const ResourceType* GetResourceType(std::string_view resource_type) const;
  std::vector<ResourceType> AllResourceTypeList() const;
  std::vector<std::string> AllResourceTypeListAsString() const;
  std::vector<std::string> GlobalResourceTypeListAsString() const;
  // One "<code> :: <name> :: <true|false>" line per type.
  std::vector<std::string> AllTest() const;
};

class Dumper : public Provider {
 public:
  // The public price-calculator host whose menu lists the regions.
  std::string calculator_base = "https://portal.huaweicloud.com";

  Status DumpRegions(platform::Cursor& cursor) override;
  Status DumpServices(platform::Cursor& cursor) override;
  Status DumpSkus(platform::Cursor&) override { return Ok(); }
  Status DumpServicesForTag(platform::Cursor& cursor);
  void Init(std::shared_ptr<platform::ConfigEntry> config) override { config_ = std::move(config); }
  Result<StatusPair> ListStatus(platform::Cursor&, int) override { return EmptyStatus(); }
  std::string Name() const override { return "HuaweiCloud"; }

  // The regions of the calculator menu (keys of "regionRules", names from
  // "global"), by code.
  static Result<Regions> ParseMenu(std::string_view document);

 private:
  std::shared_ptr<platform::ConfigEntry> config_;
};

void RegisterDumper();

}  // namespace nurv::offer::provider::huawei
