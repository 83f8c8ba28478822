#include <gtest/gtest.h>
#include <yaml-cpp/yaml.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "base/core/jwt.h"
#include "global/entries.h"
#include "http/client.h"
#include "http/server_entry.h"
#include "offer/offer_entry.h"
#include "pgentry/entry.h"
#include "platform/boot/app.h"
#include "platform/boot/config_entry.h"
#include "platform/boot/log_entries.h"
#include "server/boot_config.h"
#include "server/modes.h"
#include "server/routes.h"
#include "server/start.h"

namespace nurv::server {
namespace {

std::vector<std::string> Strings(const YAML::Node& list) {
  std::vector<std::string> out;
  for (const auto& n : list) out.push_back(n.as<std::string>());
  return out;
}

TEST(BootConfig, SectionsInDocumentOrder) {
  YAML::Node doc = YAML::Load(std::string(kBootConfig));
  std::vector<std::string> sections;
  for (auto it = doc.begin(); it != doc.end(); ++it) sections.push_back(it->first.as<std::string>());
  EXPECT_EQ(sections, (std::vector<std::string>{"app", "config", "logger", "event", "gin", "postgres", "offer", "ev",
                                                "baishan", "agora", "yunxin"}));
  EXPECT_EQ(doc["app"]["name"].as<std::string>(), "nurv");
  for (const char* p : {"ev", "baishan", "agora", "yunxin"}) EXPECT_FALSE(doc[p]["enabled"].as<bool>()) << p;

  YAML::Node logger = doc["logger"][0];
  EXPECT_EQ(logger["name"].as<std::string>(), "logger");
  EXPECT_EQ(logger["domain"].as<std::string>(), "*");
  EXPECT_TRUE(logger["default"].as<bool>());
  EXPECT_EQ(Strings(logger["outputPaths"]), std::vector<std::string>{"stdout"});
  YAML::Node event = doc["event"][0];
  EXPECT_EQ(event["encoding"].as<std::string>(), "flatten");
  EXPECT_EQ(Strings(event["outputPaths"]), std::vector<std::string>{"stdout"});

  YAML::Node offer = doc["offer"];
  EXPECT_EQ(offer["domain"].as<std::string>(), "*");
  EXPECT_TRUE(offer["enabled"].as<bool>());
  EXPECT_EQ(offer["source"].as<std::string>(), "public");
  EXPECT_FALSE(offer["disableRefresh"].as<bool>());
  EXPECT_TRUE(offer["ignoreServer"].as<bool>());
  EXPECT_EQ(offer["loggerEntry"].as<std::string>(), "logger");
  EXPECT_EQ(offer["eventEntry"].as<std::string>(), "event");
}

TEST(BootConfig, HttpServerSection) {
  YAML::Node gin = YAML::Load(std::string(kBootConfig))["gin"][0];
  EXPECT_EQ(gin["name"].as<std::string>(), "nurv");
  EXPECT_EQ(gin["port"].as<int>(), 8080);
  EXPECT_TRUE(gin["enabled"].as<bool>());
  EXPECT_TRUE(gin["commonService"]["enabled"].as<bool>());
  EXPECT_TRUE(gin["docs"]["enabled"].as<bool>());
  EXPECT_FALSE(gin["docs"]["debug"].as<bool>());
  EXPECT_EQ(gin["docs"]["path"].as<std::string>(), "/internal/v1/nurv/docs");
  EXPECT_EQ(gin["sw"]["path"].as<std::string>(), "/internal/v1/nurv/sw");
  EXPECT_EQ(gin["prom"]["path"].as<std::string>(), "/internal/v1/nurv/metrics");
  YAML::Node mw = gin["middleware"];
  EXPECT_EQ(Strings(mw["ignore"]),
            (std::vector<std::string>{"/internal/v1/nurv/metrics", "/internal/v1/nurv/docs", "/internal/v1/nurv/sw",
                                      std::string(http::kReadyPath), std::string(http::kAlivePath),
                                      std::string(http::kInfoPath)}));
  EXPECT_FALSE(mw["prom"]["enabled"].as<bool>());
  EXPECT_EQ(mw["logging"]["eventEncoding"].as<std::string>(), "flatten");
  EXPECT_TRUE(mw["meta"]["enabled"].as<bool>());
  EXPECT_EQ(mw["jwt"]["signerEntry"].as<std::string>(), "nurv");
  std::vector<std::string> exempt(std::begin(kJwtExemptPrefixes), std::end(kJwtExemptPrefixes));
  EXPECT_EQ(exempt.size(), 25u);
  EXPECT_EQ(Strings(mw["jwt"]["ignore"]), exempt);
  EXPECT_EQ(Strings(mw["cors"]["allowOrigins"]), std::vector<std::string>{"*"});
  EXPECT_EQ(Strings(mw["cors"]["exposeHeaders"]), std::vector<std::string>{"Content-Disposition"});
  EXPECT_TRUE(mw["gzip"]["enabled"].as<bool>());
}

TEST(BootConfig, PostgresAndConfiguration) {
  YAML::Node doc = YAML::Load(std::string(kBootConfig));
  YAML::Node pg = doc["postgres"][0];
  EXPECT_EQ(pg["name"].as<std::string>(), "nurv");
  EXPECT_EQ(pg["user"].as<std::string>(), "postgres");
  EXPECT_FALSE(pg["pass"].IsDefined());  // no password is built in
  EXPECT_EQ(pg["addr"].as<std::string>(), "localhost:5432");
  EXPECT_TRUE(pg["healthCheck"]["enabled"].as<bool>());
  EXPECT_EQ(pg["database"][0]["name"].as<std::string>(), "Nurv");
  EXPECT_EQ(pg["database"][0]["maxOpenConn"].as<int>(), 30);
  EXPECT_EQ(pg["database"][0]["maxIdleConn"].as<int>(), 30);
  EXPECT_EQ(pg["database"][1]["name"].as<std::string>(), "AsyncJobNurv");
  EXPECT_EQ(pg["database"][1]["maxOpenConn"].as<int>(), 3);
  EXPECT_TRUE(pg["database"][1]["autoCreate"].as<bool>());

  platform::ConfigEntry c("nurv", doc["config"][0]["content"]);
  struct Key {
    const char* key;
    const char* value;
  };
  for (const auto& k : std::initializer_list<Key>{{"domain", "cn"},
                                                  {"enterprise.enabled", "true"},
                                                  {"dify.enabled", "false"},
                                                  {"sharedDb.enabled", "false"},
                                                  {"cron.enabled", "true"},
                                                  {"cron.notification.webhook.type", "WeChatWork"},
                                                  {"mode.web", "false"},
                                                  {"mfa.issuer", "Tarnwick"},
                                                  {"serverless.provider", "alibaba"},
                                                  {"smtp.port", "2525"},
                                                  {"version", "v2.0.16"}}) {
    EXPECT_EQ(c.GetString(k.key), k.value) << k.key;
  }
  for (const char* absent : {"mode.cron", "jobs.opsWorkers", "jobs.syncWorkers", "cryptoToken", "remoteurl"}) {
    EXPECT_FALSE(c.Has(absent)) << absent;
  }
  for (const char* runner : {"huawei", "alibaba", "tencent", "aws"}) {
    EXPECT_TRUE(c.Has(std::string("serverless.") + runner + ".ak")) << runner;
  }
}

platform::ConfigEntry Config(const char* content) { return platform::ConfigEntry("nurv", YAML::Load(content)); }

TEST(Modes, TheTableAndTheRefusedCombinations) {
  struct Case {
    const char* content;
    Mode mode;
    const char* refused;  // "" when the combination is sound
  };
  const Case cases[] = {
      {"{}", Mode::kAllInOne, ""},
      {"{mode: {web: true}}", Mode::kWeb, ""},
      {"{mode: {demo: true}}", Mode::kDemo, ""},
      {"{mode: {demo: true, web: true}}", Mode::kDemo, ""},
      {"{mode: {worker: true}}", Mode::kWorker, ""},
      {"{mode: {worker: true, cron: true}}", Mode::kWorker, ""},
      {"{mode: {web: true, worker: true}}", Mode::kWeb, "mode.web cannot be combined with mode.worker"},
      {"{mode: {demo: true, cron: true}}", Mode::kDemo, "mode.demo cannot be combined with mode.cron"},
      {"{mode: {demo: true, web: true, worker: true, cron: true}}", Mode::kDemo,
       "mode.demo and mode.web cannot be combined with mode.worker and mode.cron"},
      {"{mode: {cron: true}}", Mode::kAllInOne, "mode.cron is set without mode.worker"},
  };
  for (const auto& c : cases) {
    auto config = Config(c.content);
    EXPECT_EQ(ChooseMode(config), c.mode) << c.content;
    auto st = CheckModeKeys(config);
    if (*c.refused) {
      ASSERT_FALSE(st) << c.content;
      EXPECT_NE(st.error().Text().find(c.refused), std::string::npos) << st.error().Text();
    } else {
      EXPECT_TRUE(st) << c.content;
    }
  }
  EXPECT_EQ(ReadyLine(Mode::kAllInOne, 8080), "Nurv is ready to accept connection at 8080 with allInOne mode");
  EXPECT_EQ(ReadyLine(Mode::kWeb, 8081), "Nurv is ready to accept connection at 8081 with web mode");
  EXPECT_EQ(ReadyLine(Mode::kDemo, 80), "Nurv is ready to accept connection at 80 with demo mode");
  EXPECT_EQ(ReadyLine(Mode::kWorker, 0), "Nurv is ready is with worker mode");
  EXPECT_TRUE(StartsBudgetEngine(Mode::kAllInOne));
  EXPECT_TRUE(StartsBudgetEngine(Mode::kWeb));
  EXPECT_FALSE(StartsBudgetEngine(Mode::kDemo));
  EXPECT_FALSE(StartsBudgetEngine(Mode::kWorker));
}

TEST(ProcessDefaults, TimeZone) {
  ::unsetenv("TZ");
  ApplyProcessDefaults();
  EXPECT_STREQ(std::getenv("TZ"), "Asia/Shanghai");
  ::setenv("TZ", "", 1);
  ApplyProcessDefaults();
  EXPECT_STREQ(std::getenv("TZ"), "Asia/Shanghai");
  ::setenv("TZ", "UTC", 1);
  ApplyProcessDefaults();
  EXPECT_STREQ(std::getenv("TZ"), "UTC");
}

// The built-in document read by the boot framework as the program reads it.
class BuiltInDocument : public ::testing::Test {
 protected:
  void SetUp() override {
    ::unsetenv("DOMAIN");
    ::setenv("NURV_BOOT_GIN_NURV_PORT", "0", 1);
    ASSERT_TRUE(app_.AddEntry(std::make_shared<base::JwtSigner>("nurv")));
    platform::RegisterStandardKinds(app_);
    app_.RegisterKind("postgres", pgentry::PostgresEntryFactory);
    offer::RegisterOfferEntryKind(app_);
    http::RegisterServerEntryKind(app_, "gin");
    ASSERT_TRUE(app_.LoadDocument(kBootConfig));
    ::unsetenv("NURV_BOOT_GIN_NURV_PORT");
    http_ = app_.FindAs<http::ServerEntry>(http::ServerEntry::kKind, "nurv");
    ASSERT_NE(http_, nullptr);
  }
  void TearDown() override {
    if (http_) http_->Interrupt();
  }

  platform::App app_;
  std::shared_ptr<http::ServerEntry> http_;
};

TEST_F(BuiltInDocument, BuildsEveryEntry) {
  EXPECT_NE(app_.Find(platform::ConfigEntry::kKind, "nurv"), nullptr);
  EXPECT_NE(app_.Find(platform::LoggerEntry::kKind, "logger"), nullptr);
  EXPECT_NE(app_.Find(platform::EventEntry::kKind, "event"), nullptr);
  EXPECT_NE(app_.Find(pgentry::kPostgresEntryType, "nurv"), nullptr);
  EXPECT_NE(app_.Find(offer::kOfferEntryKind, offer::kOfferEntryName), nullptr);
  EXPECT_EQ(http_->config().jwt_ignore.size(), 25u);
  EXPECT_TRUE(http_->config().docs);
  EXPECT_TRUE(http_->config().sw);
}

TEST_F(BuiltInDocument, ExemptPrefixesPassTheTokenCheck) {
  ASSERT_TRUE(http_->Bootstrap());
  http_->SetReady(true);
  std::string base = "http://127.0.0.1:" + std::to_string(http_->Port());
  http::Client client;
  struct Case {
    const char* path;
    int status;  // 404: passed the check, no route; 401: refused
  };
  for (const auto& c : {Case{"/v1/nurv/admin/login", 404}, Case{"/v1/nurv/admins", 401},
                        Case{"/v1/nurv/login", 404}, Case{"/v1/nurv/login/google", 404},
                        Case{"/.well-known/oauth-authorization-server", 404}, Case{"/V1/nurv/login", 401},
                        Case{"/v1/nurv/bill", 401}}) {
    auto r = client.Get(base + c.path);
    ASSERT_TRUE(r) << c.path;
    EXPECT_EQ(r->status, c.status) << c.path << " " << r->body;
  }
}

TEST_F(BuiltInDocument, RouteListRegistersNothingThatIsNotBuilt) {
  global::NurvEntries e;
  e.HttpEntry = http_;
  size_t before = http_->router().Routes().size();
  auto all = RegisterRoutes(e, false);
  EXPECT_EQ(all, (std::vector<std::string>{"auth", "user", "account", "bill", "job", "resource", "discount",
                                           "reseller", "exchange", "pelta", "dashboard", "budget", "status",
                                           "notification", "robotwebhook", "rbac", "export", "gateway", "admin",
                                           "mcp"}));
  auto demo = RegisterRoutes(e, true);
  EXPECT_EQ(demo.size(), 19u);
  EXPECT_EQ(std::find(demo.begin(), demo.end(), "robotwebhook"), demo.end());
  EXPECT_EQ(http_->router().Routes().size(), before);
  EXPECT_TRUE(RegisterRoutes(global::NurvEntries{}, false).empty());
}

}  // namespace
}  // namespace nurv::server
