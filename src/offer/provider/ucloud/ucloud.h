// UCloud reference-data records: regions with their zones and short
// aliases, and the UCloud dumper.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/record.h"
#include "offer/provider/dumper.h"
#include "offer/provider/region_list.h"

namespace nurv::offer::provider::ucloud {

struct Zone {
  std::string ZoneCode;
  std::string ZoneName;
  static void Describe(common::RecordBuilder<Zone>& b);
  Zone Copy() const { return *this; }
};

struct Region {
  std::string RegionCode;
  std::string RegionName;
  std::string RegionAlias;
  std::string ZonesRaw;  // not written; nothing fills it
  std::vector<Zone> Zones;
  std::string Location;  // always "china"
  static void Describe(common::RecordBuilder<Region>& b);
  Region Copy() const { return *this; }
};
using Regions = RegionList<Region>;

// The short alias of a region code; empty when it has none.
std::string_view RegionAlias(std::string_view region_code);

class Dumper : public Provider {
 public:
  Status DumpRegions(platform::Cursor& cursor) override;
  Status DumpServices(platform::Cursor&) override { return Ok(); }
  Status DumpSkus(platform::Cursor&) override { return Ok(); }
  void Init(std::shared_ptr<platform::ConfigEntry> config) override { config_ = std::move(config); }
  Result<StatusPair> ListStatus(platform::Cursor&, int) override { return EmptyStatus(); }
  std::string Name() const override { return "UCloud"; }

 private:
  std::shared_ptr<platform::ConfigEntry> config_;
};

void RegisterDumper();

}  // namespace nurv::offer::provider::ucloud
