// AWS reference-data records: regions of the standard ("global") and China
// ("china") partitions, and the AWS dumper.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "common/record.h"
#include "offer/provider/dumper.h"
#include "offer/provider/region_list.h"

namespace nurv::offer::provider::aws {

struct Region {
  std::string Id;  // Location::RegionCode
  std::string RegionCode;
  std::string RegionName;
  std::string Location;
  static void Describe(common::RecordBuilder<Region>& b);
  Region Copy() const { return *this; }
};
using Regions = RegionList<Region>;

class Dumper : public Provider {
 public:
  // The copies of the SDK's endpoints document, tried in order.
  std::vector<std::string> endpoint_sources = {
      "https://cdn.jsdelivr.net/gh/boto/botocore@develop/botocore/data/endpoints.json",
      "https://raw.githubusercontent.com/boto/botocore/develop/botocore/data/endpoints.json"};

  Status DumpRegions(platform::Cursor& cursor) override;
  Status DumpServices(platform::Cursor&) override { return Ok(); }
  Status DumpSkus(platform::Cursor&) override { return Ok(); }
  void Init(std::shared_ptr<platform::ConfigEntry> config) override { config_ = std::move(config); }
  Result<StatusPair> ListStatus(platform::Cursor&, int) override { return EmptyStatus(); }
  std::string Name() const override { return "AWS"; }

  // The regions of the endpoints document: partition "aws" as "global",
  // "aws-cn" as "china", others skipped; by code within a partition.
  static Result<Regions> ParseEndpoints(std::string_view document);

 private:
  std::shared_ptr<platform::ConfigEntry> config_;
};

void RegisterDumper();

}  // namespace nurv::offer::provider::aws
