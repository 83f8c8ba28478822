#include "offer/provider/aws/aws.h"

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include <algorithm>

#include "error/nerr.h"
#include "offer/provider/fetch.h"
#include "platform/boot/cursor.h"

namespace nurv::offer::provider::aws {

void Region::Describe(common::RecordBuilder<Region>& b) {
  NURV_FIELD(b, Id, "id");
  NURV_FIELD(b, RegionCode, "regionCode");
  NURV_FIELD(b, RegionName, "regionName");
  NURV_FIELD(b, Location, "location");
}

Result<Regions> Dumper::ParseEndpoints(std::string_view document) {
  auto doc = common::JsonDoc::Parse(document);
  if (!doc) return Fail(doc.error());
  common::JsonIn partitions = doc->root().IsObject() ? doc->root().Find("partitions") : common::JsonIn();
  if (!partitions.valid() || !partitions.IsArray()) return Fail(Error::Plain("endpoints document without partitions"));
  Regions out;
  for (size_t i = 0; i < partitions.size(); ++i) {
    common::JsonIn p = partitions.at(i);
    if (!p.IsObject()) continue;
    common::JsonIn name = p.Find("partition");
    std::string location;
    if (name.valid() && name.IsString() && name.GetString() == "aws") location = "global";
    if (name.valid() && name.IsString() && name.GetString() == "aws-cn") location = "china";
    common::JsonIn regions = p.Find("regions");
    if (location.empty() || !regions.valid() || !regions.IsObject()) continue;
    size_t first = out.size();
    regions.ForEachMember([&](std::string_view code, common::JsonIn r) {
      Region region;
      region.RegionCode = code;
      common::JsonIn desc = r.IsObject() ? r.Find("description") : common::JsonIn();
      if (desc.valid() && desc.IsString()) region.RegionName = desc.GetString();
      region.Location = location;
      region.Id = location + "::" + region.RegionCode;
      out.push_back(std::move(region));
      return true;
    });
    std::sort(out.begin() + static_cast<std::ptrdiff_t>(first), out.end(),
              [](const Region& a, const Region& b) { return a.RegionCode < b.RegionCode; });
  }
  return out;
}

Status Dumper::DumpRegions(platform::Cursor& cursor) {
  return DumpDocument(cursor, "AWS", "regions", "regions/aws_regions.json", [&]() -> Result<std::string> {
    Result<std::string> body = Fail(Error::Plain("no endpoints source"));
    for (const auto& src : endpoint_sources) {
      body = FetchDocument(SharedClient(), src);
      if (body) break;
      spdlog::warn("Failed to read AWS endpoints.json src={} error={}", src, body.error().Text());
    }
    if (!body) return Fail(nerr::Wrap(body.error()));
    auto regions = ParseEndpoints(*body);
    if (!regions) {
      spdlog::warn("Failed to unmarshal response body while syncing AWS regions error={}", regions.error().Text());
      return Fail(nerr::Wrap(regions.error()));
    }
    return common::ToJson(regions->list());
  });
}

void RegisterDumper() { Register(std::make_shared<Dumper>()); }

}  // namespace nurv::offer::provider::aws
