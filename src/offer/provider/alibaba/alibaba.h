// Alibaba Cloud reference-data records: regions of the China ("china") and
// international ("global") sites, the resource-type catalogue, and the
// Alibaba Cloud dumper with its status reader.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "common/record.h"
#include "offer/provider/dumper.h"
#include "offer/provider/region_list.h"

namespace nurv::offer::provider::alibaba {

struct Region {
  std::string Id;  // Location::RegionCode
  std::string RegionCode;
  std::string RegionName;  // blanks removed
  std::string Location;
  std::string ZoneCode;  // the status page's area
  std::string ZoneName;
  static void Describe(common::RecordBuilder<Region>& b);
  Region Copy() const { return *this; }
};
using Regions = RegionList<Region>;

struct ResourceType {
  std::string ServiceCode;
  std::string ServiceNameCN;
  std::string ServiceNameEN;
  std::string Code;
  std::string FullCode;  // ACS::ECS::Instance; the key
  std::string NameCN;
  std::string NameEN;
  static void Describe(common::RecordBuilder<ResourceType>& b);
  ResourceType Copy() const { return *this; }
};
using ResourceTypeList = std::vector<ResourceType>;
// By FullCode.
using ResourceTypeByCode = std::unordered_map<std::string, ResourceType>;

// The built-in region listings of the status service ("china": Chinese
// names, "global": English names); empty for another location.
std::string_view RegionListing(std::string_view location);
// The regions of one built-in listing, codes and names with blanks removed.
Result<Regions> ListRegions(std::string_view location);

// Reads the public service-status pages of both sites into two status
// records. Holds only the two service addresses.
class StatusManager {
 public:
  std::string china_base = "https://status.aliyun.com";
  std::string global_base = "https://status.alibabacloud.com";

  Result<StatusPair> ListStatus(platform::Cursor& cursor, int days_before) const;
  Result<pkg::CloudStatus> ListStatusHistory(platform::Cursor& cursor, int days_before,
                                             std::string_view location) const;

 private:
  Result<std::map<std::string, std::string>> ListServiceMap(std::string_view location,
                                                            const std::string& region_id) const;
  Result<std::string> ListStatusRaw(std::string_view location, const std::string& region_id,
                                    int days_before) const;
  Result<std::string> Get(std::string_view location, const std::string& url) const;
};

class Dumper : public Provider {
 public:
  Status DumpRegions(platform::Cursor& cursor) override;
  Status DumpServices(platform::Cursor& cursor) override;
  Status DumpSkus(platform::Cursor&) override { return Ok(); }
  void Init(std::shared_ptr<platform::ConfigEntry> config) override { config_ = std::move(config); }
  Result<StatusPair> ListStatus(platform::Cursor& cursor, int days_before) override {
    return status_manager.ListStatus(cursor, days_before);
  }
  std::string Name() const override { return "AlibabaCloud"; }

  StatusManager status_manager;

 private:
  std::shared_ptr<platform::ConfigEntry> config_;
};

void RegisterDumper();

}  // namespace nurv::offer::provider::alibaba
