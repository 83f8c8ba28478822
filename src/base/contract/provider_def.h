// Provider definitions: what a provider is, as its adapter's YAML document
// says: registry name, order in lists, how bills arrive, account locations,
// credential and extra fields, group-by dimensions and the permissions its
// credentials need. The provider-type route answers them as JSON, so the
// user interface builds its account forms from them.
//
// The nineteen documents are compiled into the program (src/provider/<x>/
// def.yaml); DefDocuments lists them. A Def is immutable once parsed and safe
// to share between threads.
#pragma once

#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/model/account.h"
#include "common/embedded.h"
#include "common/record.h"
#include "error/error.h"

namespace nurv::base {

struct DefLocation {
  std::string Name;  // "china" or "global"
  bool Default = false;
  static void Describe(common::RecordBuilder<DefLocation>& b);
};

struct DefCredField {
  std::string Name;  // key in the account's credentials
  bool Required = false;
  std::string Example;
  std::string Type;
  static void Describe(common::RecordBuilder<DefCredField>& b);
};

struct DefExt {
  std::string Name;  // key in the account's ext
  std::string Description;
  bool Required = false;
  std::string Example;
  std::string Type;  // "string", "float", "bool" or "object"
  static void Describe(common::RecordBuilder<DefExt>& b);
};

struct DefBillApi {
  std::string Id;  // what the account's billApi holds: "1", "2", …
  std::string Api;
  std::string DescZH;
  std::string LinkZH;
  std::string DescEN;
  std::string LinkEN;
  static void Describe(common::RecordBuilder<DefBillApi>& b);
};

struct DefSlim {
  std::string Name;
  std::vector<std::string> SupportedCloudLocation;
  static void Describe(common::RecordBuilder<DefSlim>& b);
};

struct Def {
  std::string Name;  // the registry key and every account's type
  int64_t Index = 0;
  std::string Source;  // "API", "auto", "Manual" or "manual"
  std::string Version;
  std::map<std::string, std::string> HomeUrl;
  std::map<std::string, std::string> DocsUrl;
  std::vector<std::string> Groups;
  std::vector<DefLocation> Location;
  std::vector<DefCredField> CredField;  // "credFields" in YAML
  std::vector<DefExt> Ext;
  std::vector<AccountPermission> CredPermissions;
  std::optional<std::vector<DefBillApi>> BillApi;  // null when the document has none
  static void Describe(common::RecordBuilder<Def>& b);

  // Exact, case-sensitive membership of Groups.
  bool ContainsGroup(std::string_view group) const;
  DefSlim ToSlim() const;
};

// Parses one definition document. A document that does not parse is a build
// defect; callers at program load stop on the error.
Result<Def> MarshalDef(std::string_view document);

// The shipped definition documents, one per adapter, ordered by directory
// name ("provider/agora/def.yaml", …).
std::span<const common::EmbeddedFile> DefDocuments();
// The document of one adapter directory ("tencent"), empty when there is none.
std::string_view DefDocument(std::string_view provider_dir);

}  // namespace nurv::base
