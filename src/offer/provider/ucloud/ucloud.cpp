#include "offer/provider/ucloud/ucloud.h"

#include <array>
#include <utility>

#include "offer/provider/fetch.h"

namespace nurv::offer::provider::ucloud {

void Zone::Describe(common::RecordBuilder<Zone>& b) {
  NURV_FIELD(b, ZoneCode, "zoneCode");
  NURV_FIELD(b, ZoneName, "zoneName");
}

void Region::Describe(common::RecordBuilder<Region>& b) {
  NURV_FIELD(b, RegionCode, "regionCode");
  NURV_FIELD(b, RegionName, "regionName");
  NURV_FIELD(b, RegionAlias, "regionAlias");
  NURV_FIELD(b, ZonesRaw, "zonesRaw").NoJson();
  NURV_FIELD(b, Zones, "zones");
  NURV_FIELD(b, Location, "location");
}

std::string_view RegionAlias(std::string_view region_code) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 6> kAliases{{
      {"cn-bj2", "北京二"},
      {"cn-sh1", "上海一"},
      {"cn-sh2", "上海二"},
      {"cn-gd", "广东"},
      {"hk", "亚太"},
      {"cn-wlcb", "乌兰察布"},
  }};
  for (const auto& [code, alias] : kAliases) {
    if (code == region_code) return alias;
  }
  return {};
}

Status Dumper::DumpRegions(platform::Cursor&) {
  return Fail(NeedsCloudClient("Dumping the UCloud regions (account service)"));
}

void RegisterDumper() { Register(std::make_shared<Dumper>()); }

}  // namespace nurv::offer::provider::ucloud
