#include "api/util/route.h"

#include <gtest/gtest.h>
#include <yaml-cpp/yaml.h>

#include <nlohmann/json.hpp>
#include <stdexcept>

#include "api/util/demo_mode.h"
#include "api/util/frame_test_package.h"
#include "http/client.h"
#include "http/docs_tree.h"
#include "http/middleware.h"
#include "http/server.h"
#include "http/sse.h"
#include "error/nerr.h"
#include "platform/boot/config_entry.h"

namespace nurv::api::util {
namespace {

using frametest::Store;

// u1 is an ordinary user, u2 a disabled one.
class FakeUsers : public base::UserLookup {
 public:
  Result<base::User> GetUserById(std::string_view id) override {
    base::User u;
    u.Id = std::string(id);
    if (id == "u2") u.Disabled = true;
    return u;
  }
};

class FrameTest : public ::testing::Test {
 protected:
  void Start(bool demo, http::ServerOptions opts = {}) {
    auto config = std::make_shared<platform::ConfigEntry>("nurv", YAML::Load(demo ? "mode: {demo: true}" : "mode: {}"));
    RouteEnv env{config, std::make_shared<FakeUsers>()};
    http::JwtOptions jwt;
    jwt.verify = [](std::string_view token) -> Result<platform::VerifiedToken> {
      if (token == "good") return platform::VerifiedToken{"good", "{}", R"({"uid":"u1","typ":"access","exp":4102444800})"};
      if (token == "disabled") return platform::VerifiedToken{"disabled", "{}", R"({"uid":"u2","typ":"access","exp":4102444800})"};
      return Fail(Error::Plain("bad token"));
    };
    router_->Use(http::Jwt(std::move(jwt)));
    ClearRouteDocs();
    Routes routes(*router_, env, "frametest");
    frametest::RegisterHandlers(routes, store_);
    routes.POST<NoBody, OwnAnswerResp>(std::string(kChatMessagesPath), "Chat")
        .Guarded()
        .Stream()
        .Handle([this](Call& c, const NoBody&, OwnAnswerResp&) -> Status {
          ++chats_;
          http::SseWriter sse(c.http);
          (void)sse.Send("message", R"({"answer":"hi"})");
          return Ok();
        });
    routes.GET<NoBody, frametest::PutItemResp>("/v1/nurv/frame-test/panic", "Throws")
        .Handle([](Call&, const NoBody&, frametest::PutItemResp&) -> Status { throw std::runtime_error("boom"); });
    routes.GET<NoBody, frametest::PutItemResp>("/v1/nurv/frame-test/domain/:domainId", "Trimmed parameter")
        .Param(CodedParam("domainId", [] { return nerr::BadDomainId(); }, true))
        .Handle([](Call& c, const NoBody&, frametest::PutItemResp& resp) -> Status {
          frametest::Item item;
          item.Name = c.Param("domainId");
          resp.Data.Added = std::move(item);
          return Ok();
        });
    ASSERT_TRUE(router_->Check());
    opts.address = "127.0.0.1";
    opts.port = 0;
    server_ = std::make_unique<http::Server>(opts, router_);
    ASSERT_TRUE(server_->Start());
    base_ = "http://127.0.0.1:" + std::to_string(server_->Port());
  }
  void TearDown() override {
    if (server_) server_->Shutdown(std::chrono::seconds(5));
    ClearRouteDocs();
  }

  http::ClientResponse Send(std::string method, std::string path, std::string body = {},
                            std::string content_type = "application/json", std::string token = "good") {
    http::ClientRequest req;
    req.method = std::move(method);
    req.url = base_ + path;
    req.body = std::move(body);
    if (!content_type.empty()) req.headers.emplace_back("Content-Type", content_type);
    if (!token.empty()) req.headers.emplace_back("Authorization", "Bearer " + token);
    auto r = client_.Do(req);
    EXPECT_TRUE(r) << (r ? "" : r.error().Text());
    return r ? *r : http::ClientResponse{};
  }
  int Writes() {
    std::lock_guard lock(store_->mu);
    return store_->writes;
  }

  std::shared_ptr<http::Router> router_ = std::make_shared<http::Router>();
  std::unique_ptr<http::Server> server_;
  std::shared_ptr<Store> store_ = std::make_shared<Store>();
  std::atomic<int> chats_{0};
  std::string base_;
  http::Client client_;
};

constexpr std::string_view kItems = "/v1/nurv/frame-test/account/acc-1/items";

TEST_F(FrameTest, EnvelopeBytesOnSuccessAndRefusal) {
  Start(false);
  auto empty = Send("GET", std::string(kItems));
  EXPECT_EQ(empty.status, 200);
  EXPECT_EQ(empty.body, R"({"code":0,"data":{"accountId":"acc-1","items":[]},"error":{}})");

  auto put = Send("PUT", std::string(kItems),
                  R"({"name":"disk","kind":"standard","price":12.50,"notes":[{"text":"a"}],"counts":{"x":1},)"
                  R"("limit":3,"extra":{"k":[1,2]},"unknown":true})");
  EXPECT_EQ(put.status, 200);
  EXPECT_EQ(put.body,
            R"({"code":0,"data":{"item":{"name":"disk","kind":"standard","price":12.5,"notes":[{"text":"a"}],)"
            R"("counts":{"x":1},"limit":3,"extra":{"k":[1,2]}}},"error":{}})");

  auto listed = Send("GET", std::string(kItems) + "?kind=standard&pageSize=500");
  EXPECT_EQ(listed.body.find(R"("items":[{"name":"disk")"), 38u) << listed.body;

  // The frame's refusals: the user's state, then the route's own failure,
  // each in the envelope with HTTP 200.
  auto disabled = Send("GET", std::string(kItems), "", "", "disabled");
  EXPECT_EQ(disabled.status, 200);
  EXPECT_EQ(disabled.body,
            R"({"code":2014,"data":{"accountId":"","items":[]},"error":{"message":"This account is disabled; ask your admin"}})");
  auto blank = Send("GET", "/v1/nurv/frame-test/domain/%20%20");
  EXPECT_EQ(blank.body, R"({"code":4006,"data":{},"error":{"message":"Bad domain id"}})");
  auto trimmed = Send("GET", "/v1/nurv/frame-test/domain/%20d1%20");
  EXPECT_EQ(trimmed.body.find(R"({"code":0,"data":{"item":{"name":"d1")"), 0u) << trimmed.body;

  // A handler that throws answers 1006 with HTTP 200.
  auto panic = Send("GET", "/v1/nurv/frame-test/panic");
  EXPECT_EQ(panic.status, 200);
  EXPECT_EQ(panic.body, R"({"code":1006,"data":{},"error":{"message":"System error, please contact nurv-dev for help"}})");
}

TEST_F(FrameTest, BindingRefusesWith1000AndStoresNothing) {
  Start(false);
  struct Case {
    const char* name;
    std::string body;
    std::string type;
  };
  const Case cases[] = {
      {"missing required member", R"({"kind":"standard"})", "application/json"},
      {"empty required member", R"({"name":""})", "application/json"},
      {"null required member", R"({"name":null})", "application/json"},
      {"value not allowed", R"({"name":"disk","kind":"other"})", "application/json"},
      {"listed record misses a member", R"({"name":"disk","notes":[{"text":"a"},{}]})", "application/json"},
      {"wrong type", R"({"name":5})", "application/json"},
      {"malformed", R"({"name":)", "application/json"},
      {"empty body", "", "application/json"},
      {"form without the member", "kind=standard", "application/x-www-form-urlencoded"},
  };
  for (const auto& c : cases) {
    auto r = Send("PUT", std::string(kItems), c.body, c.type);
    EXPECT_EQ(r.status, 200) << c.name;
    EXPECT_EQ(r.body, R"({"code":1000,"data":{},"error":{"message":"Bad request"}})") << c.name;
  }
  EXPECT_EQ(Writes(), 0);
  // Form fields bind like JSON members when the request is not JSON.
  auto form = Send("PUT", std::string(kItems), "name=disk&kind=hierarchical&price=2.5&limit=4",
                   "application/x-www-form-urlencoded");
  EXPECT_EQ(form.body.find(R"({"code":0,"data":{"item":{"name":"disk","kind":"hierarchical","price":2.5)"), 0u)
      << form.body;
  EXPECT_EQ(Writes(), 1);
}

TEST_F(FrameTest, BodiesOverTheRouteLimitAreRefused) {
  Start(false);
  std::string big = R"({"name":")" + std::string(kDefaultMaxBody, 'x') + R"("})";
  auto r = Send("PUT", std::string(kItems), big);
  EXPECT_EQ(r.status, 413);
  EXPECT_EQ(Writes(), 0);
}

TEST_F(FrameTest, DemoModeRefusesChangesOnly) {
  Start(true);
  auto put = Send("PUT", std::string(kItems), R"({"name":"disk"})");
  EXPECT_EQ(put.status, 403);
  EXPECT_EQ(put.body, R"({"error":{"message":"Modifications not allowed in demo mode"}})");
  EXPECT_EQ(Writes(), 0);
  // Reads pass.
  auto get = Send("GET", std::string(kItems));
  EXPECT_EQ(get.status, 200);
  EXPECT_EQ(get.body, R"({"code":0,"data":{"accountId":"acc-1","items":[]},"error":{}})");
  // The chat path gets one "err" event and HTTP 200; its handler never runs.
  auto chat_root = Send("POST", std::string(kChatMessagesPath), "{}");
  EXPECT_EQ(chat_root.status, 200);
  EXPECT_EQ(chat_root.Header("Content-Type"), "text/event-stream");
  EXPECT_EQ(chat_root.Header("Cache-Control"), "no-cache");
  EXPECT_EQ(chat_root.body,
            "event:err\n"
            R"(data:{"answer":"Pelta is not available in Demo mode.","conversation_id":"","event":"message_end","id":"","message_id":""})"
            "\n\n");
  EXPECT_EQ(chats_.load(), 0);
}

TEST_F(FrameTest, GuardPassesEverythingOutsideDemoMode) {
  Start(false);
  auto put = Send("PUT", std::string(kItems), R"({"name":"disk"})");
  EXPECT_EQ(put.status, 200);
  EXPECT_EQ(Writes(), 1);
  auto chat = Send("POST", std::string(kChatMessagesPath), "{}");
  EXPECT_EQ(chat.body, "event:message\ndata:{\"answer\":\"hi\"}\n\n");
  EXPECT_EQ(chats_.load(), 1);
}

TEST_F(FrameTest, DownloadWritesTheFileOrAnEnvelopeWithoutData) {
  Start(false);
  (void)Send("PUT", std::string(kItems), R"({"name":"disk","kind":"standard"})");
  auto file = Send("GET", "/v1/nurv/frame-test/account/acc-1/items/download");
  EXPECT_EQ(file.status, 200);
  EXPECT_EQ(file.Header("Content-Type"), "text/csv");
  EXPECT_EQ(file.Header("Content-Disposition"), "attachment; filename=\"items.csv\"");
  EXPECT_EQ(file.body, "name,kind\ndisk,standard\n");
  auto refused = Send("GET", "/v1/nurv/frame-test/account/missing/items/download");
  EXPECT_EQ(refused.status, 200);
  EXPECT_EQ(refused.body, R"({"code":3003,"error":{"message":"Account does not exist"}})");
}

TEST_F(FrameTest, DescriptionCoversTheRegistration) {
  Start(false);
  ApiDocs docs = BuildApiDocs(*router_, {"nurv", "test", {}});
  http::DocsTree tree("nurv");
  PublishApiDocs(tree, docs);
  auto file = tree.Get("docs/swagger.json");
  ASSERT_TRUE(file);
  auto root = nlohmann::json::parse(file->content);
  const auto& paths = root["paths"];
  const auto& put = paths["/v1/nurv/frame-test/account/{accountId}/items"]["put"];
  EXPECT_EQ(put["tags"][0], "frametest");
  EXPECT_EQ(put["summary"], "Add an item to an account");
  EXPECT_EQ(put["description"], "Refused with HTTP 403 in demo mode.");
  EXPECT_EQ(put["parameters"][0]["name"], "accountId");
  EXPECT_EQ(put["parameters"][1]["schema"]["$ref"], "#/definitions/PutItemReq");
  const auto& get = paths["/v1/nurv/frame-test/account/{accountId}/items"]["get"];
  EXPECT_EQ(get["parameters"][1]["name"], "pageSize");
  EXPECT_EQ(get["parameters"][1]["in"], "query");
  EXPECT_EQ(get["parameters"][1]["type"], "integer");
  EXPECT_EQ(paths["/v1/nurv/frame-test/account/{accountId}/items/download"]["get"]["produces"][0],
            "application/octet-stream");
  EXPECT_EQ(paths["/v1/pelta/dify/chat-messages"]["post"]["produces"][0], "text/event-stream");

  const auto& defs = root["definitions"];
  const auto& req = defs["PutItemReq"];
  EXPECT_EQ(req["required"], nlohmann::json::array({"name"}));
  EXPECT_EQ(req["properties"]["kind"]["enum"], nlohmann::json::array({"standard", "hierarchical"}));
  EXPECT_EQ(req["properties"]["price"]["type"], "number");
  EXPECT_EQ(req["properties"]["price"]["format"], "decimal");
  EXPECT_EQ(req["properties"]["notes"]["type"], "array");
  EXPECT_EQ(req["properties"]["notes"]["items"]["$ref"], "#/definitions/ItemNote");
  EXPECT_EQ(req["properties"]["counts"]["additionalProperties"]["type"], "integer");
  EXPECT_EQ(req["properties"]["limit"]["x-nullable"], true);
  EXPECT_EQ(req["properties"]["extra"]["description"], "any JSON value");
  EXPECT_EQ(defs["ItemNote"]["required"], nlohmann::json::array({"text"}));
  EXPECT_EQ(defs["ListItemsResp"]["properties"]["data"]["$ref"], "#/definitions/ItemList");
  EXPECT_EQ(defs["ItemList"]["properties"]["items"]["items"]["$ref"], "#/definitions/Item");
  EXPECT_EQ(defs["PutItemData"]["properties"]["item"]["$ref"], "#/definitions/Item");
  EXPECT_EQ(defs["DownloadItemsResp"]["properties"].size(), 2u);
  EXPECT_EQ(defs["ListItemsResp"]["properties"]["error"]["properties"]["message"]["type"], "string");
}

TEST(DemoMode, RefusesExactlyTheChangingMethods) {
  auto on = std::make_shared<platform::ConfigEntry>("nurv", YAML::Load("mode: {demo: true}"));
  auto off = std::make_shared<platform::ConfigEntry>("nurv", YAML::Load("mode: {demo: false}"));
  struct Case {
    const char* method;
    bool demo;
    int status;
  };
  for (const auto& c : {Case{"POST", true, 403}, Case{"PUT", true, 403}, Case{"PATCH", true, 403},
                        Case{"DELETE", true, 403}, Case{"GET", true, 200}, Case{"HEAD", true, 200},
                        Case{"OPTIONS", true, 200}, Case{"post", true, 200}, Case{"POST", false, 200},
                        Case{"DELETE", false, 200}}) {
    http::Router router;
    bool ran = false;
    router.Handle(c.method, "/v1/nurv/x", {DemoMode(c.demo ? on : off)}, [&](http::Context& ctx) {
      ran = true;
      ctx.WriteString(200, "ok");
    });
    http::Context ctx(http::Context::Request{c.method, "/v1/nurv/x", "/v1/nurv/x", "", {}, "", ""});
    router.Serve(ctx);
    EXPECT_EQ(ctx.ResponseStatus(), c.status) << c.method << " " << c.demo;
    EXPECT_EQ(ran, c.status == 200) << c.method;
  }
}

TEST_F(FrameTest, DuplicateRoutesFailTheCheck) {
  http::Router router;
  Routes routes(router, RouteEnv{}, "dup");
  frametest::RegisterHandlers(routes, store_);
  EXPECT_TRUE(router.Check());
  frametest::RegisterHandlers(routes, store_);
  EXPECT_FALSE(router.Check());
  http::Router bad;
  Routes malformed(bad, RouteEnv{}, "bad");
  malformed.GET<NoBody, OwnAnswerResp>("/v1/:id/x/:id", "twice").Handle([](Call&, const NoBody&, OwnAnswerResp&) {
    return Ok();
  });
  EXPECT_FALSE(bad.Check());
}

}  // namespace
}  // namespace nurv::api::util
