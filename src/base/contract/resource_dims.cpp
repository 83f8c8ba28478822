#include "base/contract/resource_dims.h"

#include <algorithm>

#include "error/nerr.h"

namespace nurv::base {

void ServiceDim::Describe(common::RecordBuilder<ServiceDim>& b) {
  NURV_FIELD(b, ServiceCode, "serviceCode");
  NURV_FIELD(b, ServiceName, "serviceName");
  NURV_FIELD(b, ResourceTypeCode, "resourceTypeCode");
  NURV_FIELD(b, ResourceTypeName, "resourceTypeName");
}

void RegionDim::Describe(common::RecordBuilder<RegionDim>& b) {
  NURV_FIELD(b, Code, "code");
  NURV_FIELD(b, Name, "name");
}

void ResourceDims::Describe(common::RecordBuilder<ResourceDims>& b) {
  NURV_FIELD(b, ServiceList, "serviceList");
  NURV_FIELD(b, RegionList, "regionList");
  NURV_FIELD(b, ProjectType, "projectType");
  NURV_FIELD(b, ProjectList, "projectList");
  NURV_FIELD(b, TagKeys, "tagKeys");
}

namespace {
template <class M>
auto Lookup(const M& m, std::string_view key) -> std::optional<typename M::mapped_type> {
  auto it = m.find(key);
  if (it == m.end()) return std::nullopt;
  return it->second;
}
}  // namespace

void ResourceDims::AddTagKey(std::string_view key) {
  if (!key.empty()) tag_keys_.emplace(std::string(key), true);
}

void ResourceDims::AddService(const ServiceDim* s) {
  if (s != nullptr) services_.emplace(s->ServiceCode + "-" + s->ResourceTypeCode, *s);
}

std::optional<ServiceDim> ResourceDims::GetService(std::string_view key) const { return Lookup(services_, key); }

void ResourceDims::AddRegion(const RegionDim* r) {
  if (r != nullptr) regions_.emplace(r->Code, *r);
}

std::optional<RegionDim> ResourceDims::GetRegion(std::string_view code) const { return Lookup(regions_, code); }

void ResourceDims::AddProject(const ProjectDim* p) {
  if (p != nullptr) projects_.emplace(p->Code, *p);
}

std::optional<ProjectDim> ResourceDims::GetProject(std::string_view code) const { return Lookup(projects_, code); }

void ResourceDims::Finish() {
  for (const auto& [k, _] : tag_keys_) TagKeys.push_back(k);
  for (const auto& [_, s] : services_) ServiceList.push_back(s);
  for (const auto& [_, r] : regions_) RegionList.push_back(r);
  for (const auto& [_, p] : projects_) ProjectList.push_back(p);
  std::sort(TagKeys.begin(), TagKeys.end());
  std::sort(ServiceList.begin(), ServiceList.end(),
            [](const ServiceDim& a, const ServiceDim& b) { return a.ServiceCode < b.ServiceCode; });
  auto by_code = [](const RegionDim& a, const RegionDim& b) { return a.Code < b.Code; };
  std::sort(RegionList.begin(), RegionList.end(), by_code);
  std::sort(ProjectList.begin(), ProjectList.end(), by_code);
}

void EditResourceReqElement::Describe(common::RecordBuilder<EditResourceReqElement>& b) {
  NURV_FIELD(b, AccountId, "accountId");
  NURV_FIELD(b, XRN, "xrn");
  NURV_FIELD(b, ResourceId, "resourceId");
  NURV_FIELD(b, ServiceCode, "serviceCode");
  NURV_FIELD(b, ResourceTypeCode, "resourceTypeCode");
  NURV_FIELD(b, RegionCode, "regionCode");
}

std::vector<EditResourceReqElement> TagResourceReqPaginator::Next() {
  std::vector<EditResourceReqElement> page;
  auto size = static_cast<int64_t>(ElementList.size());
  if (Offset >= size || Limit < 1) return page;
  int64_t end = std::min(size, Offset + Limit);
  page.assign(ElementList.begin() + Offset, ElementList.begin() + end);
  Offset = end;
  return page;
}

void EditTagReq::Describe(common::RecordBuilder<EditTagReq>& b) {
  NURV_FIELD(b, ResourceList, "resourceList");
  NURV_FIELD(b, TagKeysToDelete, "tagKeysToDelete");
  NURV_FIELD(b, Tags, "tags");
}

const EditResourceReqElement* EditTagReq::GetElementFromXRN(std::string_view xrn) const {
  for (const auto& e : ResourceList) {
    if (e.XRN == xrn) return &e;
  }
  return nullptr;
}

std::map<std::string, std::string> EditTagReq::TagToMap() const {
  std::map<std::string, std::string> m;
  for (const auto& t : Tags) m[t.Key] = t.Value;
  return m;
}

std::string EditTagReq::TagToJsonMap() const { return common::ToJson(TagToMap()); }

namespace {
Status CheckPageSize(int64_t limit) {
  if (limit < 1 || limit > 100) {
    return Fail(nerr::BadRequest(Error::Plain("tag page size must be 1 to 100")));
  }
  return Ok();
}
}  // namespace

Result<TagResourceReqPaginator> EditTagReq::Paginator(int64_t limit) const {
  if (auto st = CheckPageSize(limit); !st) return Fail(st.error());
  return TagResourceReqPaginator{ResourceList, "", limit, 0};
}

Result<std::vector<TagResourceReqPaginator>> EditTagReq::PaginatorGroupByRegion(int64_t limit) const {
  if (auto st = CheckPageSize(limit); !st) return Fail(st.error());
  std::vector<TagResourceReqPaginator> out;
  for (const auto& e : ResourceList) {
    auto it = std::find_if(out.begin(), out.end(), [&](const auto& p) { return p.RegionCode == e.RegionCode; });
    if (it == out.end()) {
      out.push_back(TagResourceReqPaginator{{}, e.RegionCode, limit, 0});
      it = out.end() - 1;
    }
    it->ElementList.push_back(e);
  }
  return out;
}

void TagEditOutcome::Describe(common::RecordBuilder<TagEditOutcome>& b) {
  NURV_FIELD(b, Success, "success");
  NURV_FIELD(b, Errors, "errors");
}

void EditTagResourceState::Describe(common::RecordBuilder<EditTagResourceState>& b) {
  NURV_FIELD(b, AccountId, "accountId");
  NURV_FIELD(b, XRN, "xrn");
  NURV_FIELD(b, ResourceId, "resourceId");
  NURV_FIELD(b, ServiceCode, "serviceCode");
  NURV_FIELD(b, RegionCode, "regionCode");
  NURV_FIELD(b, ResourceTypeCode, "resourceTypeCode");
  NURV_FIELD(b, Tagging, "tagging");
  NURV_FIELD(b, Untagging, "untagging");
}

EditTagResourceStateMap::EditTagResourceStateMap(std::string_view account_id, const EditTagReq& req) {
  for (const auto& e : req.ResourceList) {
    auto s = std::make_shared<EditTagResourceState>();
    s->AccountId = account_id;
    s->XRN = e.XRN;
    s->ResourceId = e.ResourceId;
    s->ServiceCode = e.ServiceCode;
    s->ResourceTypeCode = e.ResourceTypeCode;
    s->RegionCode = e.RegionCode;
    by_xrn_[e.XRN] = s;
    list_.push_back(std::move(s));
  }
}

void EditTagResourceStateMap::AddErrorAll(const std::optional<Error>& err) {
  AddErrorAllTagging(err);
  AddErrorAllUntagging(err);
}

void EditTagResourceStateMap::AddErrorAllTagging(const std::optional<Error>& err) {
  if (!err) return;
  for (auto& [_, s] : by_xrn_) s->Tagging.Errors.push_back(err->Text());
}

void EditTagResourceStateMap::AddErrorAllUntagging(const std::optional<Error>& err) {
  if (!err) return;
  for (auto& [_, s] : by_xrn_) s->Untagging.Errors.push_back(err->Text());
}

void EditTagResourceStateMap::AddError(bool tagging, bool success, const std::optional<Error>& err,
                                       const std::vector<std::string>& xrns) {
  if (!err) return;
  for (const auto& x : xrns) {
    auto it = by_xrn_.find(x);
    if (it == by_xrn_.end()) continue;
    auto& o = tagging ? it->second->Tagging : it->second->Untagging;
    o.Success = success;
    o.Errors.push_back(err->Text());
  }
}

void EditTagResourceStateMap::AddTaggingError(bool success, const std::optional<Error>& err,
                                              const std::vector<std::string>& xrns) {
  AddError(true, success, err, xrns);
}

void EditTagResourceStateMap::AddUntaggingError(bool success, const std::optional<Error>& err,
                                                const std::vector<std::string>& xrns) {
  AddError(false, success, err, xrns);
}

void EditTagResourceStateMap::SetAll(bool tagging, bool success) {
  for (auto& [_, s] : by_xrn_) (tagging ? s->Tagging : s->Untagging).Success = success;
}

void EditTagResourceStateMap::Set(bool tagging, bool success, const std::vector<std::string>& xrns) {
  for (const auto& x : xrns) {
    if (auto* s = Get(x)) (tagging ? s->Tagging : s->Untagging).Success = success;
  }
}

EditTagResourceState* EditTagResourceStateMap::Get(std::string_view xrn) {
  auto it = by_xrn_.find(xrn);
  return it == by_xrn_.end() ? nullptr : it->second.get();
}

EditTagResourceStateList EditTagResourceStateMap::ToList() const {
  EditTagResourceStateList out;
  for (const auto& s : list_) out.push_back(*s);
  return out;
}

void ResourceWithoutTag::Describe(common::RecordBuilder<ResourceWithoutTag>& b) {
  NURV_FIELD(b, ResourceId, "resourceId");
  NURV_FIELD(b, ServiceCode, "serviceCode");
  NURV_FIELD(b, ServiceName, "serviceName");
  NURV_FIELD(b, RegionCode, "regionCode");
  NURV_FIELD(b, RegionName, "regionName");
  NURV_FIELD(b, ChargeType, "chargeType");
  NURV_FIELD(b, OwnerId, "ownerId");
  NURV_FIELD(b, OwnerName, "ownerName");
  NURV_FIELD(b, Extra1, "extra1");
  NURV_FIELD(b, Extra2, "extra2");
  NURV_FIELD(b, Extra3, "extra3");
  NURV_FIELD(b, Extra4, "extra4");
  NURV_FIELD(b, Extra5, "extra5");
}

namespace {
// A cell that a spreadsheet would read as a formula (cloud texts are not
// ours to trust) starts with "'" so that it stays text.
void CsvField(std::string& out, std::string_view v, bool guard_formula = false) {
  const bool formula = guard_formula && !v.empty() && std::string_view("=+-@\t\r").find(v.front()) != std::string_view::npos;
  if (v.find_first_of(",\"\r\n") == std::string_view::npos) {
    if (formula) out.push_back('\'');
    out.append(v);
    return;
  }
  out.push_back('"');
  if (formula) out.push_back('\'');
  for (char c : v) {
    if (c == '"') out.push_back('"');
    out.push_back(c);
  }
  out.push_back('"');
}
}  // namespace

std::string ResourceWithoutTagCsv(const std::vector<ResourceWithoutTag>& rows) {
  const auto& d = common::DescOf<ResourceWithoutTag>();
  std::string out;
  for (size_t i = 0; i < d.fields.size(); ++i) {
    if (i > 0) out.push_back(',');
    CsvField(out, d.fields[i].json_key);
  }
  out.push_back('\n');
  for (const auto& r : rows) {
    for (size_t i = 0; i < d.fields.size(); ++i) {
      if (i > 0) out.push_back(',');
      CsvField(out, *static_cast<const std::string*>(d.fields[i].Get(&r)), true);
    }
    out.push_back('\n');
  }
  return out;
}

void ResourcePage::Describe(common::RecordBuilder<ResourcePage>& b) {
  NURV_FIELD(b, Resources, "resources");
  NURV_FIELD(b, Total, "total");
  NURV_FIELD(b, NextToken, "nextToken");
}

}  // namespace nurv::base
