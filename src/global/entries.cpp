#include "global/entries.h"

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include "async/sync.h"
#include "base/core/crypto.h"
#include "base/core/jwt.h"
#include "base/core/pointer.h"
#include "base/db/nurv_db.h"
#include "base/db/nurvdb_nodes.h"
#include "base/db/orm/db.h"
#include "budget/alert_engine.h"
#include "cron/worker.h"
#include "global/metrics.h"
#include "http/server_entry.h"
#include "jobs/manager.h"
#include "offer/offer_entry.h"
#include "pgentry/entry.h"
#include "pgentry/prom.h"
#include "pgentry/shared_db.h"
#include "platform/boot/app.h"
#include "platform/boot/config_entry.h"
#include "platform/boot/cursor.h"
#include "platform/boot/log_entries.h"
#include "platform/boot/operation_summary.h"
#include "platform/metrics/registry.h"
#include "serverless/manager.h"

namespace nurv::global {

namespace {

constexpr std::string_view kEntryName = "nurv";

Error Stop(std::string text) { return Error::Plain(std::move(text)); }

// Legacy asynchronous jobs that an earlier process left unfinished end as
// cancelled; a database without their table is left alone and a failure
// changes nothing for the start-up.
void CancelLegacyJobs(base::Db& db) {
  auto exists = db.Exec("SELECT to_regclass('rk_async_job') IS NOT NULL");
  if (!exists || exists->empty() || exists->Text(0, 0) != "t") return;
  auto done = db.Exec(
      "UPDATE rk_async_job SET state = 'canceled', updated_at = now() WHERE state IN ('created', 'running')");
  if (!done) spdlog::warn("legacy asynchronous jobs were not cancelled: {}", done.error().Text());
}

}  // namespace

jobs::Config JobOptions(const platform::ConfigEntry& config) {
  jobs::Config c;
  c.Work = !config.GetBool("mode.web") && !config.GetBool("mode.cron") && !config.GetBool("mode.demo");
  c.NoSync = config.GetBool("serverless.enabled");
  c.OnlySync = false;
  int64_t ops = config.GetInt("jobs.opsWorkers");
  int64_t sync = config.GetInt("jobs.syncWorkers");
  c.OpsWorkers = ops < 1 ? 2 : static_cast<int>(std::min<int64_t>(ops, 1 << 16));
  c.SyncWorkers = sync < 1 ? 2 : static_cast<int>(std::min<int64_t>(sync, 1 << 16));
  return c;
}

bool ServesRoutes(const platform::ConfigEntry& config) {
  return !config.GetBool("mode.cron") && !config.GetBool("mode.worker");
}

Result<NurvEntries> InitGlobalEntries(platform::App& app) {
  NurvEntries e;

  e.LoggerEntry = platform::DefaultLoggerEntry(app);
  e.EventEntry = platform::DefaultEventEntry(app);

  e.ConfigEntry = app.FindAs<platform::ConfigEntry>(platform::ConfigEntry::kKind, kEntryName);
  if (!e.ConfigEntry) return Fail(Stop("ConfigEntry is nil"));
  const platform::ConfigEntry& config = *e.ConfigEntry;

  if (auto st = pgentry::InitSharedDB(config); !st) return Fail(st.error());

  if (ServesRoutes(config)) {
    e.HttpEntry = app.FindAs<http::ServerEntry>(http::ServerEntry::kKind, kEntryName);
    if (!e.HttpEntry) return Fail(Stop(fmt::format("HTTP server entry {} ({}) is nil", kEntryName, http::ServerEntry::kKind)));
    if (const auto& registry = e.HttpEntry->PromRegistry()) {
      (void)registry->Register(platform::RequestOperationSummary());
      // The statement figures of databases that enable the metrics plugin.
      (void)pgentry::RegisterDbStatementMetrics(*registry);
      e.HttpEntry->SetRequestMetrics(HTTPMetrics({}));
    }
  }

  platform::SetRequestPointerCreator(base::newPointer);

  e.SignerJwtEntry = app.FindAs<base::JwtSigner>(base::JwtSigner::kKind, kEntryName);
  if (!e.SignerJwtEntry) return Fail(Stop("SignerJwtEntry is nil"));

  auto ring = base::KeyRing::New(config.GetString("cryptoToken"));
  if (!ring) return Fail(ring.error());
  e.CryptoEntry = std::shared_ptr<base::KeyRing>(std::move(*ring));
  base::SetGlobalCrypto(e.CryptoEntry.get());

  e.PgEntry = app.FindAs<pgentry::PostgresEntry>(pgentry::kPostgresEntryType, kEntryName);
  if (!e.PgEntry) return Fail(Stop("Nurv Postgres entry is nil"));
  auto main = e.PgEntry->GetDB("Nurv");
  if (!main) return Fail(Stop("Nurv DB is nil"));
  e.NurvDbHandle = std::make_shared<base::Db>(*main);
  auto async = e.PgEntry->GetDB("AsyncJobNurv");
  if (!async) return Fail(Stop("AsyncJobNurv DB is nil"));
  e.AsyncDbHandle = std::make_shared<base::Db>(*async);
  CancelLegacyJobs(*e.AsyncDbHandle);

  e.OfferEntry = app.FindAs<offer::OfferEntry>(offer::kOfferEntryKind, offer::kOfferEntryName);
  if (!e.OfferEntry) return Fail(Stop("OfferEntry is nil"));

  e.NurvDb = base::NewNurvDB(*e.NurvDbHandle);
  // The stored passphrases are read from now on; one that cryptoToken does
  // not open stops the start-up rather than leaving secrets unreadable.
  if (auto st = e.CryptoEntry->Attach(e.NurvDb.get()); !st) return Fail(st.error());

  e.Serverless = serverless::NewManager(config);

  base::StartNodeBeat(e.NurvDb, &config, e.HttpEntry ? e.HttpEntry->Port() : 0);

  if (e.HttpEntry && e.HttpEntry->PromRegistry()) {
    if (auto st = RegisterMetrics(*e.HttpEntry->PromRegistry(), e.NurvDb, config); !st) return Fail(st.error());
  }

  e.BudgetAlertEngine = budget::NewBudgetAlertEngine(e.NurvDb, e.ConfigEntry, e.LoggerEntry, e.OfferEntry);

  auto engine = jobs::New(e.NurvDbHandle, e.NurvDb, JobOptions(config));
  if (!engine) return Fail(engine.error());
  e.Jobs = std::move(*engine);
  async::Register(*e.Jobs);

  e.CronWorker = cron::NewWorker(cron::Worker::Deps{e.LoggerEntry, e.ConfigEntry, e.NurvDb, e.AsyncDbHandle,
                                                    e.Serverless, e.OfferEntry, e.Jobs});
  return e;
}

}  // namespace nurv::global
