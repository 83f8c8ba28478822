#include "offer/provider/huawei/huawei.h"

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include <algorithm>

#include "error/nerr.h"
#include "offer/provider/fetch.h"

namespace nurv::offer::provider::huawei {

void Region::Describe(common::RecordBuilder<Region>& b) {
  NURV_FIELD(b, Id, "id");
  NURV_FIELD(b, RegionCode, "regionCode");
  NURV_FIELD(b, RegionName, "regionName");
  NURV_FIELD(b, Location, "location");
}

void ResourceType::Describe(common::RecordBuilder<ResourceType>& b) {
  NURV_FIELD(b, Code, "code");
  NURV_FIELD(b, Name, "name");
  NURV_FIELD(b, IsGlobal, "isGlobal");
}

void Service::Describe(common::RecordBuilder<Service>& b) {
  NURV_FIELD(b, Code, "code");
  NURV_FIELD(b, Name, "name");
  NURV_FIELD(b, Category, "category");
  NURV_FIELD(b, ResourceTypes, "resourceTypes");
}

void ServiceForTag::Describe(common::RecordBuilder<ServiceForTag>& b) {
  NURV_FIELD(b, Code, "code");
  NURV_FIELD(b, Name, "name");
  NURV_FIELD(b, ResourceTypes, "resourceTypes");
}

ServiceByCode ServiceByCode::Index(ServiceList list) {
  ServiceByCode out;
  for (auto& s : list) {
    std::string code = s.Code;
    out.insert_or_assign(std::move(code), std::move(s));
  }
  return out;
}

std::string ServiceByCode::GetServiceName(std::string_view code) const {
  auto it = find(std::string(code));
  return it == end() ? "unknown" : it->second.Name;
}

std::string ServiceByCode::GetResourceTypeName(std::string_view service_code, std::string_view resource_type) const {
  auto it = find(std::string(service_code));
  if (it == end()) return "unknown";
  for (const auto& t : it->second.ResourceTypes) {
    if (t.Code == resource_type) return t.Name;
  }
  return "unknown";
}

std::vector<ResourceType> ServiceForTagList::AllResourceTypeList() const {
  std::vector<ResourceType> out;
  for (const auto& s : *this) out.insert(out.end(), s.ResourceTypes.begin(), s.ResourceTypes.end());
  return out;
}

ServiceForTagByCode ServiceForTagByCode::Index(std::vector<ServiceForTag> list) {
  ServiceForTagByCode out;
  for (auto& s : list) {
    std::string code = s.Code;
    out.insert_or_assign(std::move(code), std::move(s));
  }
  return out;
}

const ResourceType* ServiceForTagByCode::GetResourceType(std::string_view resource_type) const {
  for (const auto& [_, s] : *this) {
    for (const auto& t : s.ResourceTypes) {
      if (t.Code == resource_type) return &t;
    }
  }
  return nullptr;
}

std::vector<ResourceType> ServiceForTagByCode::AllResourceTypeList() const {
  std::vector<ResourceType> out;
  for (const auto& [_, s] : *this) out.insert(out.end(), s.ResourceTypes.begin(), s.ResourceTypes.end());
  return out;
}

std::vector<std::string> ServiceForTagByCode::AllResourceTypeListAsString() const {
  std::vector<std::string> out;
  for (const auto& t : AllResourceTypeList()) out.push_back(t.Code);
  return out;
}

std::vector<std::string> ServiceForTagByCode::GlobalResourceTypeListAsString() const {
  std::vector<std::string> out;
  for (const auto& t : AllResourceTypeList()) {
    if (t.IsGlobal) out.push_back(t.Code);
  }
  return out;
}

std::vector<std::string> ServiceForTagByCode::AllTest() const {
  std::vector<std::string> out;
  for (const auto& t : AllResourceTypeList()) {
    out.push_back(fmt::format("{} :: {} :: {}", t.Code, t.Name, t.IsGlobal ? "true" : "false"));
  }
  return out;
}

Result<Regions> Dumper::ParseMenu(std::string_view document) {
  auto doc = common::JsonDoc::Parse(document);
  if (!doc) return Fail(doc.error());
  if (!doc->root().IsObject()) return Fail(Error::Plain("calculator menu is not an object"));
  common::JsonIn rules = doc->root().Find("regionRules");
  common::JsonIn names = doc->root().Find("global");
  Regions out;
  if (rules.valid() && rules.IsObject()) {
    rules.ForEachMember([&](std::string_view code, common::JsonIn) {
      Region r;
      r.RegionCode = code;
      common::JsonIn name = names.valid() && names.IsObject() ? names.Find(code) : common::JsonIn();
      if (name.valid() && name.IsString()) r.RegionName = name.GetString();
      r.Location = "china";
      r.Id = r.Location + "::" + r.RegionCode;
      out.push_back(std::move(r));
      return true;
    });
  }
  std::sort(out.begin(), out.end(), [](const Region& a, const Region& b) { return a.RegionCode < b.RegionCode; });
  return out;
}

Status Dumper::DumpRegions(platform::Cursor& cursor) {
  return DumpDocument(cursor, "Huawei", "regions", "regions/huawei_regions.json", [&]() -> Result<std::string> {
    std::string url = calculator_base +
                      "/api/calculator/rest/cbc/portalcalculatornodeservice/v4/api/menuInfo?sign=common&language=zh-cn";
    auto body = FetchDocument(SharedClient(), url);
    if (!body) {
      spdlog::warn("Failed to read from remote github source while syncing Huawei Cloud regions error={}",
                   body.error().Text());
      return Fail(nerr::Wrap(body.error()));
    }
    auto regions = ParseMenu(*body);
    if (!regions) {
      spdlog::warn("Failed to unmarshal response body while syncing Huawei Cloud regions error={}",
                   regions.error().Text());
      return Fail(nerr::Wrap(regions.error()));
    }
    return common::ToJson(regions->list());
  });
}

Status Dumper::DumpServices(platform::Cursor&) {
  return Fail(NeedsCloudClient("Dumping the Huawei Cloud services (resource management)"));
}

Status Dumper::DumpServicesForTag(platform::Cursor&) {
  return Fail(NeedsCloudClient("Dumping the Huawei Cloud taggable services (tag management)"));
}

void RegisterDumper() { Register(std::make_shared<Dumper>()); }

}  // namespace nurv::offer::provider::huawei
