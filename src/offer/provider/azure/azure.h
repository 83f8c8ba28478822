// Azure reference-data records: regions with their availability zones, the
// VM-size catalogue (SkuVMs), and the Azure dumper.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "common/record.h"
#include "offer/provider/dumper.h"
#include "offer/provider/region_list.h"

namespace nurv::offer::provider::azure {

struct AZ {
  std::string Code;  // logical zone number, "1"
  std::string Name;  // physical zone, "eastus-az2"
  static void Describe(common::RecordBuilder<AZ>& b);
  AZ Copy() const { return *this; }
};

struct Region {
  std::string RegionCode;
  std::string RegionName;
  std::string Location;  // always "global"
  std::string Country;
  std::string Physical;
  std::vector<AZ> AzList;
  static void Describe(common::RecordBuilder<Region>& b);
  Region Copy() const { return *this; }
  const AZ* GetAzByCode(std::string_view code) const;
  const AZ* GetAzByName(std::string_view name) const;
};
using Regions = RegionList<Region>;

struct SkuVM {
  std::string Name;
  std::string Tier;
  std::string Size;
  std::string Family;
  int64_t VCpus = 0;
  double MemGB = 0;
  std::string RegionCode;
  std::vector<std::string> RegionCodeList;  // only while dumping; not written
  static void Describe(common::RecordBuilder<SkuVM>& b);
};

// Region code -> size name -> size. Handed out shared and read-only.
class SkuVMs : public std::unordered_map<std::string, std::unordered_map<std::string, SkuVM>> {
 public:
  // Null when the region or the size is missing (exact keys).
  const SkuVM* GetSku(std::string_view region_code, std::string_view name) const;
};

// The document form: one object of region codes, each an object of size
// names. Decoding builds the two-level map directly from the parse.
Result<SkuVMs> DecodeSkuVMs(std::string_view document);
// Compact JSON with the keys of both levels in ascending byte order.
std::string EncodeSkuVMs(const SkuVMs& skus);

class Dumper : public Provider {
 public:
  Status DumpRegions(platform::Cursor& cursor) override;
  Status DumpServices(platform::Cursor&) override { return Ok(); }
  Status DumpSkus(platform::Cursor& cursor) override;
  void Init(std::shared_ptr<platform::ConfigEntry> config) override { config_ = std::move(config); }
  Result<StatusPair> ListStatus(platform::Cursor&, int) override { return EmptyStatus(); }
  std::string Name() const override { return "Azure"; }

 private:
  std::shared_ptr<platform::ConfigEntry> config_;
};

void RegisterDumper();

}  // namespace nurv::offer::provider::azure
