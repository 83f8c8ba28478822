#include "global/entries.h"

#include <gtest/gtest.h>
#include <yaml-cpp/yaml.h>

#include <cstdlib>

#include "base/core/jwt.h"
#include "http/server_entry.h"
#include "jobs/manager.h"
#include "offer/offer_entry.h"
#include "pgentry/entry.h"
#include "platform/boot/app.h"
#include "platform/boot/config_entry.h"
#include "platform/boot/log_entries.h"

namespace nurv::global {
namespace {

platform::ConfigEntry Config(const char* content) { return platform::ConfigEntry("nurv", YAML::Load(content)); }

TEST(JobOptions, FromTheModeAndWorkerKeys) {
  struct Case {
    const char* content;
    bool work, no_sync;
    int ops, sync;
  };
  const Case cases[] = {
      {"{}", true, false, 2, 2},
      {"{mode: {web: true}}", false, false, 2, 2},
      {"{mode: {demo: true}}", false, false, 2, 2},
      {"{mode: {worker: true}}", true, false, 2, 2},
      {"{mode: {worker: true, cron: true}}", false, false, 2, 2},
      {"{jobs: {opsWorkers: 0}}", true, false, 2, 2},
      {"{jobs: {opsWorkers: -3}}", true, false, 2, 2},
      {"{jobs: {opsWorkers: 5, syncWorkers: 7}}", true, false, 5, 7},
      {"{serverless: {enabled: true}}", true, true, 2, 2},
  };
  for (const auto& c : cases) {
    jobs::Config o = JobOptions(Config(c.content));
    EXPECT_EQ(o.Work, c.work) << c.content;
    EXPECT_EQ(o.NoSync, c.no_sync) << c.content;
    EXPECT_FALSE(o.OnlySync) << c.content;
    EXPECT_EQ(o.OpsWorkers, c.ops) << c.content;
    EXPECT_EQ(o.SyncWorkers, c.sync) << c.content;
  }
}

TEST(JobOptions, RouteServingModes) {
  EXPECT_TRUE(ServesRoutes(Config("{}")));
  EXPECT_TRUE(ServesRoutes(Config("{mode: {web: true, demo: true}}")));
  EXPECT_FALSE(ServesRoutes(Config("{mode: {worker: true}}")));
  EXPECT_FALSE(ServesRoutes(Config("{mode: {cron: true}}")));
}

// The wiring stops at the first missing piece, in the order of its checks.
TEST(InitGlobalEntries, ReportsTheFirstMissingPiece) {
  ::unsetenv("DOMAIN");
  struct Case {
    const char* name;
    const char* doc;
    bool signer;
    const char* error;
  };
  const Case cases[] = {
      {"no configuration", "app: {name: nurv}", true, "ConfigEntry is nil"},
      {"shared database without owner", "config: [{name: nurv, content: {sharedDb: {enabled: true}}}]", true,
       "sharedDb.enabled requires sharedDb.ownerEmail"},
      {"no HTTP server in a route-serving mode", "config: [{name: nurv, content: {}}]", true,
       "HTTP server entry nurv (HttpServerEntry) is nil"},
      {"no signer", "config: [{name: nurv, content: {mode: {worker: true}}}]", false, "SignerJwtEntry is nil"},
      {"a cryptoToken of 10 bytes", "config: [{name: nurv, content: {mode: {worker: true}, cryptoToken: abcdefghij}}]",
       true, "cryptoToken: crypto/aes: invalid key size 10"},
      {"no PostgreSQL entry",
       "config: [{name: nurv, content: {mode: {worker: true}, cryptoToken: 0123456789abcdef}}]", true,
       "Nurv Postgres entry is nil"},
      {"a PostgreSQL entry without the main database",
       "config: [{name: nurv, content: {mode: {worker: true}, cryptoToken: 0123456789abcdef}}]\n"
       "postgres: [{name: nurv, enabled: true, database: [{name: Other}]}]",
       true, "Nurv DB is nil"},
  };
  for (const auto& c : cases) {
    platform::App app;
    if (c.signer) {
      ASSERT_TRUE(app.AddEntry(std::make_shared<base::JwtSigner>("nurv")));
    }
    platform::RegisterStandardKinds(app);
    app.RegisterKind("postgres", pgentry::PostgresEntryFactory);
    offer::RegisterOfferEntryKind(app);
    http::RegisterServerEntryKind(app);
    ASSERT_TRUE(app.LoadDocument(c.doc)) << c.name;
    auto entries = InitGlobalEntries(app);
    ASSERT_FALSE(entries) << c.name;
    EXPECT_NE(entries.error().Text().find(c.error), std::string::npos) << c.name << ": " << entries.error().Text();
  }
}

}  // namespace
}  // namespace nurv::global
