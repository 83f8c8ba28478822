// Tencent Cloud reference-data records: regions of the China ("china") and
// international ("global") sites, and the Tencent Cloud dumper.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "common/record.h"
#include "offer/provider/dumper.h"
#include "offer/provider/region_list.h"

namespace nurv::offer::provider::tencent {

struct Region {
  std::string Id;  // RegionId::Location::RegionCode
  std::string RegionCode;
  std::string RegionName;
  std::string RegionId;  // decimal
  std::string RegionArea;
  std::string Location;
  static void Describe(common::RecordBuilder<Region>& b);
  Region Copy() const { return *this; }
  void GenerateId();
};

class Regions : public RegionList<Region> {
 public:
  using RegionList<Region>::RegionList;
  Regions(RegionList<Region> v) : RegionList<Region>(std::move(v)) {}  // NOLINT
  // The first region with this numeric id, and whether one was found.
  std::pair<const Region*, bool> ById(std::string_view id) const {
    const Region* r = First([&](const Region& x) { return x.RegionId == id; });
    return {r, r != nullptr};
  }
};

class Dumper : public Provider {
 public:
  std::string china_console = "https://console.cloud.tencent.com";
  std::string global_console = "https://console.tencentcloud.com";

  Status DumpRegions(platform::Cursor& cursor) override;
  Status DumpServices(platform::Cursor&) override { return Ok(); }
  Status DumpSkus(platform::Cursor&) override { return Ok(); }
  void Init(std::shared_ptr<platform::ConfigEntry> config) override { config_ = std::move(config); }
  Result<StatusPair> ListStatus(platform::Cursor&, int) override { return EmptyStatus(); }
  std::string Name() const override { return "TencentCloud"; }

  Result<Regions> ListRegions(std::string_view location) const;

 private:
  std::shared_ptr<platform::ConfigEntry> config_;
};

void RegisterDumper();

}  // namespace nurv::offer::provider::tencent
