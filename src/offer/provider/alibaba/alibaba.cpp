#include "offer/provider/alibaba/alibaba.h"

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include "common/round.h"
#include "error/nerr.h"
#include "offer/provider/fetch.h"

namespace nurv::offer::provider::alibaba {

void Region::Describe(common::RecordBuilder<Region>& b) {
  NURV_FIELD(b, Id, "id");
  NURV_FIELD(b, RegionCode, "regionCode");
  NURV_FIELD(b, RegionName, "regionName");
  NURV_FIELD(b, Location, "location");
  NURV_FIELD(b, ZoneCode, "zoneCode");
  NURV_FIELD(b, ZoneName, "zoneName");
}

void ResourceType::Describe(common::RecordBuilder<ResourceType>& b) {
  NURV_FIELD(b, ServiceCode, "serviceCode");
  NURV_FIELD(b, ServiceNameCN, "serviceNameCN");
  NURV_FIELD(b, ServiceNameEN, "serviceNameEN");
  NURV_FIELD(b, Code, "code");
  NURV_FIELD(b, FullCode, "fullCode");
  NURV_FIELD(b, NameCN, "nameCN");
  NURV_FIELD(b, NameEN, "nameEN");
}

namespace {

struct RawRegion {
  std::string regionId;
  std::string regionName;
  static void Describe(common::RecordBuilder<RawRegion>& b) {
    NURV_FIELD(b, regionId, "regionId");
    NURV_FIELD(b, regionName, "regionName");
  }
};
struct RawZone {
  std::string zoneId;
  std::string zoneName;
  static void Describe(common::RecordBuilder<RawZone>& b) {
    NURV_FIELD(b, zoneId, "zoneId");
    NURV_FIELD(b, zoneName, "zoneName");
  }
};
struct RawArea {
  RawZone zone;
  std::vector<RawRegion> regionList;
  static void Describe(common::RecordBuilder<RawArea>& b) {
    NURV_FIELD(b, zone, "zone");
    NURV_FIELD(b, regionList, "regionList");
  }
};
struct RawListing {
  std::vector<RawArea> data;
  static void Describe(common::RecordBuilder<RawListing>& b) { NURV_FIELD(b, data, "data"); }
};

}  // namespace

Result<Regions> ListRegions(std::string_view location) {
  if (location != "china" && location != "global") {
    return Fail(nerr::Wrap(Error::Plain("unsupported location for AlibabaCloud")));
  }
  auto listing = common::FromJson<RawListing>(RegionListing(location));
  if (!listing) {
    spdlog::warn("Failed to unmarshal response body while read regions of AlibabaCloud error={}",
                 listing.error().Text());
    return Fail(nerr::Wrap(listing.error()));
  }
  Regions out;
  for (const auto& area : listing->data) {
    for (const auto& r : area.regionList) {
      Region region;
      region.RegionCode = common::RemoveSpace(r.regionId);
      region.RegionName = common::RemoveSpace(r.regionName);
      region.Location = location;
      region.ZoneCode = area.zone.zoneId;
      region.ZoneName = area.zone.zoneName;
      region.Id = region.Location + "::" + region.RegionCode;
      out.push_back(std::move(region));
    }
  }
  return out;
}

Status Dumper::DumpRegions(platform::Cursor& cursor) {
  return DumpDocument(cursor, "Alibaba", "regions", "regions/alibaba_regions.json", []() -> Result<std::string> {
    Regions all;
    for (std::string_view location : {"china", "global"}) {
      auto regions = ListRegions(location);
      if (!regions) return Fail(regions.error());
      all.insert(all.end(), regions->begin(), regions->end());
    }
    return common::ToJson(all.list());
  });
}

Status Dumper::DumpServices(platform::Cursor&) {
  return Fail(NeedsCloudClient("Dumping the Alibaba Cloud resource types (Resource Center)"));
}

void RegisterDumper() { Register(std::make_shared<Dumper>()); }

}  // namespace nurv::offer::provider::alibaba
