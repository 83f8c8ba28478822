#include "base/contract/provider_def.h"

#include <algorithm>

#include "common/record_yaml.h"

namespace nurv::base {

void DefLocation::Describe(common::RecordBuilder<DefLocation>& b) {
  NURV_FIELD(b, Name, "name");
  NURV_FIELD(b, Default, "default");
}

void DefCredField::Describe(common::RecordBuilder<DefCredField>& b) {
  NURV_FIELD(b, Name, "name");
  NURV_FIELD(b, Required, "required");
  NURV_FIELD(b, Example, "example");
  NURV_FIELD(b, Type, "type");
}

void DefExt::Describe(common::RecordBuilder<DefExt>& b) {
  NURV_FIELD(b, Name, "name");
  NURV_FIELD(b, Description, "description");
  NURV_FIELD(b, Required, "required");
  NURV_FIELD(b, Example, "example");
  NURV_FIELD(b, Type, "type");
}

void DefBillApi::Describe(common::RecordBuilder<DefBillApi>& b) {
  NURV_FIELD(b, Id, "id");
  NURV_FIELD(b, Api, "api");
  NURV_FIELD(b, DescZH, "descZH");
  NURV_FIELD(b, LinkZH, "linkZH");
  NURV_FIELD(b, DescEN, "descEN");
  NURV_FIELD(b, LinkEN, "linkEN");
}

void DefSlim::Describe(common::RecordBuilder<DefSlim>& b) {
  NURV_FIELD(b, Name, "name");
  NURV_FIELD(b, SupportedCloudLocation, "supportedCloudLocation");
}

void Def::Describe(common::RecordBuilder<Def>& b) {
  NURV_FIELD(b, Name, "name");
  NURV_FIELD(b, Index, "index");
  NURV_FIELD(b, Source, "source");
  NURV_FIELD(b, Version, "version");
  NURV_FIELD(b, HomeUrl, "homeUrl").OmitEmpty();
  NURV_FIELD(b, DocsUrl, "docsUrl").OmitEmpty();
  NURV_FIELD(b, Groups, "groups").OmitEmpty();
  NURV_FIELD(b, Location, "location").OmitEmpty();
  NURV_FIELD(b, CredField, "credField").OmitEmpty().Yaml("credFields");
  NURV_FIELD(b, Ext, "ext").OmitEmpty();
  NURV_FIELD(b, CredPermissions, "credPermissions");
  NURV_FIELD(b, BillApi, "billApi");
}

bool Def::ContainsGroup(std::string_view group) const {
  return std::find(Groups.begin(), Groups.end(), group) != Groups.end();
}

DefSlim Def::ToSlim() const {
  DefSlim s;
  s.Name = Name;
  for (const auto& l : Location) s.SupportedCloudLocation.push_back(l.Name);
  return s;
}

Result<Def> MarshalDef(std::string_view document) {
  Def d;  // maps and lists start empty, so an absent credPermissions is written []
  if (auto st = common::ReadYaml(document, d); !st) return Fail(st.error());
  return d;
}

std::string_view DefDocument(std::string_view provider_dir) {
  for (const auto& f : DefDocuments()) {
    if (f.path == "provider/" + std::string(provider_dir) + "/def.yaml") return f.content;
  }
  return {};
}

}  // namespace nurv::base
