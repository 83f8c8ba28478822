#include "http/server_entry.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "http/client.h"
#include "http/docs_tree.h"
#include "http/middleware.h"
#include "platform/boot/app.h"
#include "platform/boot/log_entries.h"
#include "platform/metrics/metric.h"
#include "platform/metrics/registry.h"

namespace nurv::http {
namespace {

class FakeSigner : public platform::Entry, public platform::TokenVerifier {
 public:
  std::string Name() const override { return "nurv"; }
  std::string Kind() const override { return "SignerJwtEntry"; }
  Status Bootstrap() override { return Ok(); }
  void Interrupt() override {}
  Result<platform::VerifiedToken> VerifyJwt(std::string_view token) const override {
    if (token != "good") return Fail(Error::Plain("bad signature"));
    return platform::VerifiedToken{std::string(token), "{}", R"({"uid":"u1","typ":"access","exp":1900000000})"};
  }
};

constexpr const char* kDoc = R"(
app: {name: nurv}
logger: [{name: logger, default: true, outputPaths: [stderr]}]
event: [{name: event, default: true, outputPaths: [stderr]}]
gin:
  - name: nurv
    port: 0
    enabled: true
    loggerEntry: logger
    eventEntry: event
    commonService: {enabled: true}
    prom: {enabled: true, path: /internal/v1/nurv/metrics}
    middleware:
      ignore: [/internal/v1/nurv/metrics, /internal/v1/nurv/ready, /internal/v1/nurv/alive, /internal/v1/nurv/info]
      prom: {enabled: false}
      logging: {enabled: true, eventEncoding: flatten}
      meta: {enabled: true}
      jwt:
        enabled: true
        signerEntry: nurv
        ignore: [/v1/nurv/login, /v1/nurv/admin/]
      cors: {enabled: true, allowOrigins: ["*"], exposeHeaders: [Content-Disposition]}
      gzip: {enabled: true}
)";

TEST(ServerEntry, BuiltFromTheBootDocument) {
  ::unsetenv("DOMAIN");
  platform::App app;
  ASSERT_TRUE(app.AddEntry(std::make_shared<FakeSigner>()));
  platform::RegisterStandardKinds(app);
  RegisterServerEntryKind(app);
  ASSERT_TRUE(app.LoadDocument(kDoc));
  auto entry = app.FindAs<ServerEntry>(std::string(ServerEntry::kKind), "nurv");
  ASSERT_NE(entry, nullptr);
  ASSERT_NE(entry->PromRegistry(), nullptr);
  EXPECT_EQ(entry->config().jwt_ignore.size(), 2u);

  namespace m = platform::metrics;
  auto requests = std::make_shared<m::CounterVec>(m::Opts{"t_requests_total", "R.", {"method", "route", "code"}});
  auto durations = std::make_shared<m::HistogramVec>(m::Opts{"t_duration_seconds", "D.", {"method", "route"}});
  ASSERT_TRUE(entry->PromRegistry()->Register(requests));
  ASSERT_TRUE(entry->PromRegistry()->Register(durations));
  entry->SetRequestMetrics(RequestMetrics(requests, durations));

  ASSERT_TRUE(app.Bootstrap());
  // Routes registered after the server listens are served.
  entry->router().GET("/v1/nurv/bill", [](Context& ctx) {
    ctx.WriteString(200, ctx.Token() ? ctx.Token()->claims_json : "none");
  });
  entry->router().GET("/v1/nurv/login", [](Context& ctx) { ctx.WriteString(200, "login"); });
  std::string base = "http://127.0.0.1:" + std::to_string(entry->Port());
  ASSERT_NE(entry->Port(), 0);

  Client client;
  // Start-up has not finished: API paths answer 503 with the envelope, never
  // a token refusal, whatever the token; the ready endpoint says not ready.
  auto starting = client.Get(base + std::string(kReadyPath));
  ASSERT_TRUE(starting);
  EXPECT_EQ(starting->status, 503);
  EXPECT_EQ(starting->body, R"({"ready":false})");
  for (const char* auth : {"", "Bearer good", "Bearer forged"}) {
    auto early = client.Get(base + "/v1/nurv/bill", {{"Authorization", auth}});
    ASSERT_TRUE(early);
    EXPECT_EQ(early->status, 503) << auth;
    EXPECT_EQ(early->body, R"({"code":1006,"data":null,"error":{"message":"Server is starting, please try again later"}})");
  }
  entry->SetReady(true);
  auto ready = client.Get(base + std::string(kReadyPath));
  ASSERT_TRUE(ready);
  EXPECT_EQ(ready->status, 200);
  auto info = client.Get(base + std::string(kInfoPath));
  ASSERT_TRUE(info);
  EXPECT_NE(info->body.find(R"("appName":"nurv","entryName":"nurv")"), std::string::npos) << info->body;

  auto refused = client.Get(base + "/v1/nurv/bill", {{"Origin", "https://x.example"}});
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->status, 401);
  EXPECT_EQ(refused->Header("Access-Control-Allow-Origin"), "*");
  EXPECT_EQ(refused->Header("X-Request-Id").size(), 32u);
  EXPECT_EQ(refused->body, R"({"code":2000,"data":null,"error":{"message":"Unauthorized, missing JWT token"}})");
  auto bad = client.Get(base + "/v1/nurv/bill", {{"Authorization", "Bearer forged"}});
  ASSERT_TRUE(bad);
  EXPECT_EQ(bad->status, 401);
  EXPECT_EQ(bad->body, R"({"code":2004,"data":null,"error":{"message":"Invalid JWT token"}})");

  auto ok = client.Get(base + "/v1/nurv/bill", {{"Authorization", "Bearer good"}, {"X-Request-Id", "req-1"}});
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->status, 200);
  EXPECT_EQ(ok->body, R"({"uid":"u1","typ":"access","exp":1900000000})");
  EXPECT_EQ(ok->Header("X-Request-Id"), "req-1");

  auto login = client.Get(base + "/v1/nurv/login");
  ASSERT_TRUE(login);
  EXPECT_EQ(login->body, "login");
  // Exempt and ignored paths are matched on whole segments: these run the
  // whole chain and need a token.
  for (const char* path : {"/v1/nurv/loginXYZ", "/internal/v1/nurv/aliveXYZ"}) {
    auto r = client.Get(base + path);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 401) << path;
    EXPECT_EQ(r->body, R"({"code":2000,"data":null,"error":{"message":"Unauthorized, missing JWT token"}})");
  }

  auto metrics = client.Get(base + "/internal/v1/nurv/metrics");
  ASSERT_TRUE(metrics);
  EXPECT_EQ(metrics->status, 200);
  EXPECT_NE(metrics->body.find(R"(t_requests_total{method="GET",route="/v1/nurv/bill",code="401"} 2)"), std::string::npos)
      << metrics->body;
  EXPECT_NE(metrics->body.find(R"(t_requests_total{method="GET",route="/v1/nurv/bill",code="200"} 1)"), std::string::npos);
  EXPECT_EQ(metrics->body.find("/internal/v1/nurv/ready"), std::string::npos);  // ignored paths are not counted
  EXPECT_NE(metrics->body.find("http_request_log_lines_dropped_total 0"), std::string::npos) << metrics->body;
  EXPECT_EQ(metrics->Header("X-Request-Id"), "");

  app.Shutdown();
  EXPECT_FALSE(client.Get(base + std::string(kReadyPath)));
}

TEST(ServerEntry, MissingSignerOrBadItems) {
  ::unsetenv("DOMAIN");
  {
    platform::App app;
    RegisterServerEntryKind(app);
    auto st = app.LoadDocument("gin: [{name: nurv, middleware: {jwt: {enabled: true, signerEntry: nurv}}}]");
    ASSERT_FALSE(st);
    EXPECT_EQ(st.error().Text(), "HTTP server nurv: the JWT signer entry \"nurv\" is not registered");
  }
  for (const char* doc : {"gin: [{port: 1}]", "gin: [{name: a, port: 70000}]", "gin: [{name: a, port: x}]",
                          "gin: [{name: a, prom: {enabled: true, path: metrics}}]", "gin: {name: a}"}) {
    platform::App app;
    RegisterServerEntryKind(app);
    EXPECT_FALSE(app.LoadDocument(doc)) << doc;
  }
  {
    // A disabled server is not built at all (the domain filter leaves it out).
    platform::App app;
    RegisterServerEntryKind(app);
    ASSERT_TRUE(app.LoadDocument("gin: [{name: a, enabled: false}]"));
    EXPECT_EQ(app.Find(std::string(ServerEntry::kKind), "a"), nullptr);
  }
}

}  // namespace
}  // namespace nurv::http

namespace nurv::http {
namespace {

TEST(ServerEntry, ServesTheDocsTree) {
  ::unsetenv("DOMAIN");
  platform::App app;
  auto tree = std::make_shared<DocsTree>("nurv");
  ASSERT_TRUE(app.AddEntry(tree));
  RegisterServerEntryKind(app);
  ASSERT_TRUE(app.LoadDocument(R"(
gin:
  - name: nurv
    port: 0
    docs: {enabled: true, debug: false, path: /internal/v1/nurv/docs}
    sw: {enabled: true, path: /internal/v1/nurv/sw}
)"));
  ASSERT_TRUE(app.Bootstrap());
  auto entry = app.FindAs<ServerEntry>(std::string(ServerEntry::kKind), "nurv");
  std::string base = "http://127.0.0.1:" + std::to_string(entry->Port());
  Client client;

  // Nothing generated yet.
  auto page = client.Get(base + "/internal/v1/nurv/docs");
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 404);

  tree->Put("docs/index.html", "<html>routes</html>", "text/html; charset=utf-8");
  tree->Put("docs/swagger.json", R"({"swagger":"2.0"})", "application/json");
  tree->Put("docs/swagger.yaml", "swagger: \"2.0\"", "application/yaml");
  tree->Put("docs/api/notes.json", "{}", "application/json");

  page = client.Get(base + "/internal/v1/nurv/docs");
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);
  EXPECT_EQ(page->body, "<html>routes</html>");

  auto index = client.Get(base + "/internal/v1/nurv/sw");
  ASSERT_TRUE(index);
  EXPECT_EQ(index->status, 200);
  EXPECT_NE(index->body.find(R"(<a href="/internal/v1/nurv/sw/swagger.json">swagger.json</a>)"), std::string::npos)
      << index->body;
  EXPECT_EQ(index->body.find("swagger.yaml"), std::string::npos);  // only the JSON descriptions are listed
  EXPECT_EQ(index->body.find("notes.json"), std::string::npos);     // nor nested files

  auto json = client.Get(base + "/internal/v1/nurv/sw/swagger.json");
  ASSERT_TRUE(json);
  EXPECT_EQ(json->status, 200);
  EXPECT_EQ(json->body, R"({"swagger":"2.0"})");
  EXPECT_EQ(json->Header("Content-Type"), "application/json");
  for (const char* path : {"/internal/v1/nurv/sw/missing.json", "/internal/v1/nurv/sw/api/notes.json",
                           "/internal/v1/nurv/sw/../docs/swagger.json"}) {
    auto r = client.Get(base + path);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 404) << path;
  }
  app.Shutdown();
}

}  // namespace
}  // namespace nurv::http
