#include "api/util/api_docs.h"

#include <gtest/gtest.h>
#include <yaml-cpp/yaml.h>

#include <nlohmann/json.hpp>
#include "http/docs_tree.h"
#include "http/router.h"

namespace nurv::api::util {
namespace {

struct BillReq {
  std::string Month;
  int64_t Limit = 0;
  bool SkipRows = false;
  std::vector<std::string> Ids;
  std::string Internal;
  static void Describe(common::RecordBuilder<BillReq>& b) {
    NURV_FIELD(b, Month, "month");
    NURV_FIELD(b, Limit, "limit").String();
    NURV_FIELD(b, SkipRows, "skipRows");
    NURV_FIELD(b, Ids, "ids");
    NURV_FIELD(b, Internal, "internal").NoJson();
  }
};

struct BillResp {
  int64_t Code = 0;
  double Data = 0;
  nurv::Error Error;
  static void Describe(common::RecordBuilder<BillResp>& b) {
    NURV_FIELD(b, Code, "code");
    NURV_FIELD(b, Data, "data");
    NURV_FIELD(b, Error, "error");
  }
};

TEST(ApiDocs, TypeNamesAreUnqualified) {
  EXPECT_EQ(TypeName<BillReq>(), "BillReq");
  EXPECT_EQ(TypeName<int>(), "int");
}

TEST(ApiDocs, DescribesEveryRouteOfTheRouter) {
  ClearRouteDocs();
  http::Router router;
  auto noop = [](http::Context&) {};
  router.POST("/v1/nurv/prov/account/:accountId/bill", noop);
  router.GET("/v1/nurv/prov/account/:accountId/bill", noop);
  router.GET("/v1/nurv/login/status", noop);
  router.GET("/files/*path", noop);
  DocumentRoute("POST", "/v1/nurv/prov/account/:accountId/bill", Doc<BillReq, BillResp>("Account bill", "bill"));
  DocumentRoute("GET", "/v1/nurv/removed", DocAnswer<BillResp>("A route that no longer exists"));

  ApiDocs docs = BuildApiDocs(router, {"nurv", "v2.0.16", {"/v1/nurv/login"}});
  auto root = nlohmann::json::parse(docs.json);
  EXPECT_EQ(root["swagger"].get<std::string>(), "2.0");
  EXPECT_EQ(root["info"]["version"].get<std::string>(), "v2.0.16");
  const auto& paths = root["paths"];
  EXPECT_EQ(paths.size(), 3u);
  const auto& post = paths["/v1/nurv/prov/account/{accountId}/bill"]["post"];
  EXPECT_EQ(post["summary"].get<std::string>(), "Account bill");
  EXPECT_EQ(post["tags"][0].get<std::string>(), "bill");
  EXPECT_EQ(post["parameters"][0]["name"].get<std::string>(), "accountId");
  EXPECT_EQ(post["parameters"][0]["in"].get<std::string>(), "path");
  EXPECT_EQ(post["parameters"][1]["schema"]["$ref"].get<std::string>(), "#/definitions/BillReq");
  EXPECT_EQ(post["responses"]["200"]["schema"]["$ref"].get<std::string>(), "#/definitions/BillResp");
  EXPECT_TRUE(post.contains("security"));
  // Undescribed routes are listed all the same; public ones need no token.
  EXPECT_EQ(paths["/v1/nurv/prov/account/{accountId}/bill"]["get"]["summary"].get<std::string>(), "");
  EXPECT_FALSE(paths["/v1/nurv/login/status"]["get"].contains("security"));
  EXPECT_EQ(paths["/files/{path}"]["get"]["parameters"][0]["name"].get<std::string>(), "path");
  EXPECT_FALSE(paths.contains("/v1/nurv/removed"));

  const auto& req = root["definitions"]["BillReq"]["properties"];
  EXPECT_EQ(req["month"]["type"].get<std::string>(), "string");
  EXPECT_EQ(req["limit"]["type"].get<std::string>(), "string");  // written as a JSON string
  EXPECT_EQ(req["skipRows"]["type"].get<std::string>(), "boolean");
  EXPECT_EQ(req["ids"]["type"].get<std::string>(), "array");
  EXPECT_FALSE(req.contains("internal"));
  EXPECT_EQ(root["definitions"]["BillResp"]["properties"]["error"]["properties"]["message"]["type"].get<std::string>(),
            "string");

  // The YAML form holds the same document.
  YAML::Node yaml = YAML::Load(docs.yaml);
  EXPECT_EQ(yaml["swagger"].as<std::string>(), "2.0");
  EXPECT_EQ(yaml["paths"]["/v1/nurv/prov/account/{accountId}/bill"]["post"]["parameters"][1]["schema"]["$ref"]
                .as<std::string>(),
            "#/definitions/BillReq");
  EXPECT_EQ(yaml["paths"].size(), 3u);
  EXPECT_TRUE(yaml["definitions"]["BillReq"]["properties"]["skipRows"].IsMap());

  EXPECT_NE(docs.html.find("<td>POST</td><td><code>/v1/nurv/prov/account/:accountId/bill</code></td><td>Account "
                           "bill</td><td>token</td>"),
            std::string::npos)
      << docs.html;
  EXPECT_NE(docs.html.find("<td>GET</td><td><code>/v1/nurv/login/status</code></td><td></td><td>public</td>"),
            std::string::npos);

  http::DocsTree tree("nurv");
  PublishApiDocs(tree, docs);
  EXPECT_EQ(tree.List("docs", ".json"), std::vector<std::string>{"docs/swagger.json"});
  ASSERT_TRUE(tree.Get("docs/index.html"));
  ClearRouteDocs();
}

}  // namespace
}  // namespace nurv::api::util
