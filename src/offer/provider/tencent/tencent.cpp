#include "offer/provider/tencent/tencent.h"

#include <fmt/format.h>

#include "error/nerr.h"
#include "offer/provider/fetch.h"
#include "platform/boot/cursor.h"

namespace nurv::offer::provider::tencent {

void Region::Describe(common::RecordBuilder<Region>& b) {
  NURV_FIELD(b, Id, "id");
  NURV_FIELD(b, RegionCode, "regionCode");
  NURV_FIELD(b, RegionName, "regionName");
  NURV_FIELD(b, RegionId, "regionId");
  NURV_FIELD(b, RegionArea, "regionArea");
  NURV_FIELD(b, Location, "location");
}

void Region::GenerateId() { Id = fmt::format("{}::{}::{}", RegionId, Location, RegionCode); }

namespace {

struct RawRegion {
  int64_t id = 0;
  std::string region;
  std::string name;
  std::string area;
  static void Describe(common::RecordBuilder<RawRegion>& b) {
    NURV_FIELD(b, id, "id");
    NURV_FIELD(b, region, "region");
    NURV_FIELD(b, name, "name");
    NURV_FIELD(b, area, "area");
  }
};

}  // namespace

Result<Regions> Dumper::ListRegions(std::string_view location) const {
  if (location != "china" && location != "global") {
    return Fail(nerr::Wrap(Error::Plain("unsupported location for TencentCloud")));
  }
  std::string url = (location == "china" ? china_console : global_console) + "/cgi/area?action=queryRegion";
  http::HeaderList headers;
  if (location == "global") headers.emplace_back("Cookie", "language=en");
  auto body = FetchDocument(SharedClient(), url, std::move(headers));
  if (!body) return Fail(nerr::Wrap(body.error()));
  auto raw = common::FromJson<std::vector<RawRegion>>(*body);
  if (!raw) return Fail(nerr::Wrap(raw.error()));
  Regions out;
  for (const auto& r : *raw) {
    Region region;
    region.RegionId = std::to_string(r.id);
    region.RegionCode = r.region;
    region.RegionName = r.name;
    region.RegionArea = r.area;
    region.Location = location;
    region.GenerateId();
    out.push_back(std::move(region));
  }
  return out;
}

Status Dumper::DumpRegions(platform::Cursor& cursor) {
  return DumpDocument(cursor, "Tencent", "regions", "regions/tencent_regions.json", [&]() -> Result<std::string> {
    Regions all;
    for (std::string_view location : {"china", "global"}) {
      auto regions = ListRegions(location);
      if (!regions) return Fail(regions.error());
      all.insert(all.end(), regions->begin(), regions->end());
    }
    return common::ToJson(all.list());
  });
}

void RegisterDumper() { Register(std::make_shared<Dumper>()); }

}  // namespace nurv::offer::provider::tencent
