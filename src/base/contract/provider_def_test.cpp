#include "base/contract/provider_def.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace nurv::base {
namespace {

struct Want {
  int64_t index;
  std::string source;
  std::vector<std::string> locations;  // in document order
  std::string default_location;
  std::vector<std::string> groups;
  std::vector<std::string> required_creds;
  std::vector<std::string> ext;
};

const std::map<std::string, Want>& Table() {
  static const std::map<std::string, Want> t = {
      {"Azure", {0, "API", {"global", "china"}, "global",
                 {"total", "service", "region", "owner", "chargeType", "resourceGroup", "subscription", "tag", "vtag"},
                 {"tenantId", "appId", "password"}, {}}},
      {"AWS", {1, "API", {"global", "china"}, "china",
               {"total", "service", "region", "owner", "chargeType", "tag", "vtag"}, {"accessKey", "secretKey"},
               {"reportName"}}},
      {"GCP", {2, "API", {"global"}, "global", {"total", "service", "project", "org", "region", "owner", "tag", "vtag"},
               {"key", "serviceAccount", "projectId", "datasetName", "tableName"}, {}}},
      {"OracleCloud", {3, "API", {"global"}, "global",
                       {"total", "service", "compartment", "region", "owner", "chargeType", "tag", "vtag"},
                       {"user", "tenancy", "fingerprint", "region", "key"}, {}}},
      {"Linode", {4, "API", {"global"}, "global", {"total", "region", "chargeType", "vtag"}, {"token"}, {}}},
      {"AlibabaCloud", {5, "API", {"china", "global"}, "china",
                        {"total", "service", "costUnit", "region", "owner", "chargeType", "tag", "vtag"},
                        {"accessKey", "secretKey"}, {"enableK8s", "k8sProm", "k8sPromEndpoint", "k8sPromToken"}}},
      {"HuaweiCloud", {6, "API", {"china", "global"}, "china",
                       {"total", "service", "project", "region", "owner", "chargeType", "tag", "vtag"},
                       {"accessKey", "secretKey"}, {}}},
      {"TencentCloud", {7, "API", {"china", "global"}, "china",
                        {"total", "service", "project", "region", "owner", "operator", "chargeType", "tag", "vtag"},
                        {"accessKey", "secretKey"}, {}}},
      {"Volcengine", {8, "API", {"china", "global"}, "china",
                      {"total", "service", "project", "region", "owner", "chargeType", "tag", "vtag"},
                      {"accessKey", "secretKey"}, {}}},
      {"BaiduCloud", {9, "API", {"china"}, "china",
                      {"total", "service", "costUnit", "region", "owner", "chargeType", "tag", "vtag"},
                      {"accessKey", "secretKey"}, {}}},
      {"UCloud", {10, "API", {"china", "global"}, "china",
                  {"total", "service", "project", "region", "owner", "chargeType", "vtag"}, {"accessKey", "secretKey"}, {}}},
      {"Cloudflare", {11, "auto", {"global"}, "global", {"total", "service", "domain", "vtag"}, {"token"},
                      {"billingMode", "cloudflareAccountId", "authMode"}}},
      {"BaishanCloud", {12, "auto", {"china"}, "china", {"total", "service", "vtag"}, {"email", "pass"}, {"cdnPriceCNY"}}},
      {"Agora", {13, "auto", {"china"}, "china", {"total", "vtag"}, {"email", "pass"}, {}}},
      {"OpenAI", {14, "API", {"global"}, "global", {"total", "project", "lineItem", "apiKey", "vtag"}, {"adminKey"}, {}}},
      {"CustomCloud", {15, "Manual", {"china", "global"}, "china", {"total", "vtag"}, {}, {}}},
      {"NetEaseYunxin", {16, "auto", {"china"}, "china", {"total", "service", "app", "vtag"}, {"email", "pass"}, {}}},
      {"ECloudValley", {17, "manual", {"china"}, "china", {"total", "service", "owner", "vtag"},
                        {"email", "pass", "awsAccountId"}, {}}},
      {"Ksyun", {23, "API", {"china"}, "china",
                 {"total", "service", "project", "region", "owner", "chargeType", "tag", "vtag"},
                 {"accessKey", "secretKey"}, {}}},
  };
  return t;
}

TEST(ProviderDef, EveryShippedDocumentMatchesTheTable) {
  ASSERT_EQ(DefDocuments().size(), 19u);
  std::set<std::string> seen;
  for (const auto& file : DefDocuments()) {
    SCOPED_TRACE(std::string(file.path));
    auto def = MarshalDef(file.content);
    ASSERT_TRUE(def) << def.error().Text();
    auto it = Table().find(def->Name);
    ASSERT_NE(it, Table().end()) << def->Name;
    const Want& w = it->second;
    seen.insert(def->Name);
    EXPECT_EQ(def->Index, w.index);
    EXPECT_EQ(def->Source, w.source);
    EXPECT_EQ(def->Version, "v1");
    EXPECT_EQ(def->Groups, w.groups);
    EXPECT_EQ(def->ToSlim().SupportedCloudLocation, w.locations);
    int defaults = 0;
    for (const auto& l : def->Location) {
      if (l.Default) {
        ++defaults;
        EXPECT_EQ(l.Name, w.default_location);
      }
    }
    EXPECT_EQ(defaults, 1);
    std::vector<std::string> required, ext;
    for (const auto& c : def->CredField) {
      if (c.Required) required.push_back(c.Name);
      EXPECT_EQ(c.Type, "string");
    }
    for (const auto& e : def->Ext) ext.push_back(e.Name);
    EXPECT_EQ(required, w.required_creds);
    EXPECT_EQ(ext, w.ext);
    ASSERT_TRUE(def->BillApi.has_value());
    size_t want_apis = def->Name == "AlibabaCloud" ? 2 : 1;
    ASSERT_EQ(def->BillApi->size(), want_apis);
    for (size_t i = 0; i < want_apis; ++i) EXPECT_EQ((*def->BillApi)[i].Id, std::to_string(i + 1));
    // The YAML "credFields" comes out as JSON "credField".
    std::string json = common::ToJson(*def);
    EXPECT_EQ(json.find("\"credFields\""), std::string::npos);
    EXPECT_NE(json.find("\"credPermissions\":["), std::string::npos);
  }
  EXPECT_EQ(seen.size(), 19u);
  auto aws = MarshalDef(DefDocument("aws"));
  ASSERT_TRUE(aws);
  ASSERT_EQ(aws->CredPermissions.size(), 26u);
  EXPECT_EQ(aws->CredPermissions[0].Code, "iam:ListAttachedUserPolicies");
  EXPECT_EQ(aws->CredPermissions[25].Extra.at("usageWhen"), "bucketSettings");
  auto tencent = MarshalDef(DefDocument("tencent"));
  ASSERT_TRUE(tencent);
  ASSERT_EQ(tencent->CredPermissions.size(), 9u);
  EXPECT_EQ(tencent->CredPermissions[2].API.Name, "DescribeBillDetail");
  auto oracle = MarshalDef(DefDocument("oracle"));
  ASSERT_TRUE(oracle);
  ASSERT_EQ(oracle->CredPermissions.size(), 2u);
  EXPECT_NE(oracle->CredPermissions[0].Code.find("\nendorse group"), std::string::npos);  // a two-line policy
  // The console-driven and manual providers need no cloud permissions.
  for (const char* dir : {"custom", "cloudflare", "baishan", "agora", "yunxin", "ev"}) {
    auto d = MarshalDef(DefDocument(dir));
    ASSERT_TRUE(d);
    EXPECT_TRUE(d->CredPermissions.empty()) << dir;
  }
  EXPECT_FALSE(DefDocument("tencent").empty());
  EXPECT_TRUE(DefDocument("nope").empty());
}

TEST(ProviderDef, AbsentListsAndKeys) {
  auto def = MarshalDef(R"(
index: 3
name: Mini
descCN: "迷你"
descEN: Mini
source: API
version: v1
location:
  - name: china
    default: true
  - name: global
    default: false
credFields:
  - name: token
    required: true
    example: your-token
    type: string
    hint: ignored
)");
  ASSERT_TRUE(def) << def.error().Text();
  EXPECT_EQ(common::ToJson(*def),
            R"({"name":"Mini","index":3,"source":"API","version":"v1",)"
            R"("location":[{"name":"china","default":true},{"name":"global","default":false}],)"
            R"("credField":[{"name":"token","required":true,"example":"your-token","type":"string"}],)"
            R"("credPermissions":[],"billApi":null})");
  EXPECT_EQ(common::ToJson(def->ToSlim()), R"({"name":"Mini","supportedCloudLocation":["china","global"]})");
  Def empty;
  EXPECT_EQ(common::ToJson(empty.ToSlim()), R"({"name":"","supportedCloudLocation":[]})");
  def->Groups = {"total", "tag", "vtag"};
  EXPECT_TRUE(def->ContainsGroup("tag"));
  EXPECT_FALSE(def->ContainsGroup("Tag"));
  EXPECT_FALSE(MarshalDef("index: [oops"));
}

}  // namespace
}  // namespace nurv::base
