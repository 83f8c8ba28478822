#include "server/start.h"

#include <spdlog/spdlog.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>

#include "api/util/api_docs.h"
#include "base/contract/provider_registry.h"
#include "base/core/crypto.h"
#include "base/core/jwt.h"
#include "base/db/nurv_db.h"
#include "base/db/nurvdb_nodes.h"
#include "base/db/shared_db_state.h"
#include "budget/alert_engine.h"
#include "global/entries.h"
#include "http/docs_tree.h"
#include "http/server_entry.h"
#include "jobs/manager.h"
#include "nurvaction/manager.h"
#include "offer/offer_entry.h"
#include "pgentry/entry.h"
#include "pgentry/shared_db.h"
#include "platform/boot/app.h"
#include "platform/boot/config_entry.h"
#include "platform/boot/log_entries.h"
#include "server/boot_config.h"
#include "server/modes.h"
#include "server/providers.h"
#include "server/routes.h"

namespace nurv::server {

namespace {

// Ends the process before it serves: the message on standard error, the
// node row (when one was written) removed, status 1. Entries are not
// stopped one by one: the connections close with the process.
[[noreturn]] void Die(const std::string& message) {
  std::fflush(stdout);
  std::fprintf(stderr, "%s\n", message.c_str());
  std::fflush(stderr);
  base::LeaveNode();
  spdlog::shutdown();
  std::_Exit(1);
}

void Publish(const global::NurvEntries& e, const std::shared_ptr<http::DocsTree>& tree) {
  if (!e.HttpEntry || !tree) return;
  api::util::ApiDocsOptions options;
  options.title = "nurv";
  options.version = e.ConfigEntry->GetString("version");
  options.public_prefixes = e.HttpEntry->config().jwt_ignore;
  api::util::PublishApiDocs(*tree, api::util::BuildApiDocs(e.HttpEntry->router(), options));
}

}  // namespace

void ApplyProcessDefaults() {
  const char* tz = std::getenv("TZ");
  if (tz == nullptr || *tz == '\0') ::setenv("TZ", "Asia/Shanghai", 1);
  ::tzset();
}

int Run(int argc, char** argv) {
  ApplyProcessDefaults();
  RegisterProviders();

  platform::App app;
  auto signer = std::make_shared<base::JwtSigner>("nurv");
  if (auto st = app.AddEntry(signer); !st) Die(st.error().Text());
  base::SetGlobalJwtSigner(signer.get());
  auto docs = std::make_shared<http::DocsTree>("nurv");
  if (auto st = app.AddEntry(docs); !st) Die(st.error().Text());

  // Kinds in the order their entries start: the databases are connected
  // before the HTTP server listens, and it stops first.
  platform::RegisterStandardKinds(app);
  app.RegisterKind("postgres", pgentry::PostgresEntryFactory);
  offer::RegisterOfferEntryKind(app);
  http::RegisterServerEntryKind(app, "gin");
  if (auto st = app.Load(kBootConfig, argc, argv); !st) Die(st.error().Text());
  auto config = app.FindAs<platform::ConfigEntry>(platform::ConfigEntry::kKind, "nurv");
  if (config) {
    if (auto st = CheckModeKeys(*config); !st) Die(st.error().Text());
  }

  auto unlock = pgentry::LockMigration(app.Document());
  if (!unlock) Die(unlock.error().Text());

  if (auto st = app.Bootstrap(); !st) Die(st.error().Text());

  auto wired = global::InitGlobalEntries(app);
  if (!wired) Die(wired.error().Text());
  const global::NurvEntries& e = *wired;

  if (auto st = signer->LoadJwtKey(e.NurvDb.get(), e.CryptoEntry.get()); !st) Die(st.error().Text());

  base::InitProviders(app.Document(), e.NurvDb, e.OfferEntry, e.CryptoEntry.get());

  if (auto st = nurvaction::Manager(e.NurvDb).MigrateMappingDefaults(); !st) Die(st.error().Text());
  // A process whose schema is incomplete must not serve.
  if (auto failed = base::MigrationFailure()) Die("schema migration failed: " + *failed);

  (*unlock)();

  Mode mode = ChooseMode(*e.ConfigEntry);
  auto log = e.LoggerEntry->Logger();
  if (RegistersRoutes(mode) && !e.HttpEntry) Die("the HTTP server entry nurv is needed to serve routes");
  if (StartsBudgetEngine(mode)) e.BudgetAlertEngine->StartMonitoring(budget::kDefaultMonitoringInterval);
  if (RegistersRoutes(mode)) {
    RegisterRoutes(e, mode == Mode::kDemo);
    // A duplicate or malformed route is a programming error: never serve
    // with it.
    if (auto st = e.HttpEntry->router().Check(); !st) Die(st.error().Text());
    Publish(e, docs);
  }

  e.Jobs->Start();
  // Until now API paths were answered 503: no token was judged before the
  // keys were loaded, no request met a missing route.
  if (e.HttpEntry) e.HttpEntry->SetReady(true);
  log->info(ReadyLine(mode, e.HttpEntry ? e.HttpEntry->Port() : 0));

  app.AddShutdownHook("Stop Nurv", [&e] {
    base::LeaveNode();
    e.Jobs->Stop();
    e.BudgetAlertEngine->StopMonitoring();
  });

  int sig = platform::App::WaitForShutdownSignal();
  log->info("Nurv is stopping on signal {}", sig);
  app.Shutdown();
  log->flush();
  return 0;
}

}  // namespace nurv::server
