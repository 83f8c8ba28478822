// NurvEntries: the process-wide wiring record of nurv-server. It holds every
// long-lived service; InitGlobalEntries builds it once, right after the boot
// framework has started the entries of the boot document, and it lives until
// the process ends. The API packages take the services they need from it.
//
// InitGlobalEntries finds the boot document's entries by kind and name and
// refuses to go on when one is missing, in this order of checks (the first
// missing piece is the one reported, and nothing after it is built):
//   "ConfigEntry is nil"; the shared-database mode without an owner; the HTTP
//   server entry (route-serving modes only); "SignerJwtEntry is nil"; the
//   cipher's key-size error of `cryptoToken`; "Nurv Postgres entry is nil";
//   "Nurv DB is nil"; "AsyncJobNurv DB is nil"; "OfferEntry is nil"; a
//   stored key-ring passphrase that `cryptoToken` does not open; a metrics
//   registration error; a job-engine error.
// It also installs the request cursors' operation pointer, sets
// GlobalCrypto, starts the node heartbeat (after every check), registers the
// metrics and adds the request-metrics middleware (route-serving modes with
// a metrics endpoint), and cancels legacy asynchronous jobs left unfinished.
//
// Thread safety: built on the start-up task before anything is served; read
// without locks afterwards.
#pragma once

#include <memory>

#include "error/error.h"

namespace nurv::platform {
class App;
class ConfigEntry;
class EventEntry;
class LoggerEntry;
}  // namespace nurv::platform
namespace nurv::http {
class ServerEntry;
}
namespace nurv::base {
class Db;
class JwtSigner;
class KeyRing;
class NurvDB;
}  // namespace nurv::base
namespace nurv::pgentry {
class PostgresEntry;
}
namespace nurv::offer {
class OfferEntry;
}
namespace nurv::cron {
class Worker;
}
namespace nurv::serverless {
class Manager;
}
namespace nurv::budget {
class BudgetAlertEngine;
}
namespace nurv::jobs {
class Manager;
struct Config;
}  // namespace nurv::jobs

namespace nurv::global {

struct NurvEntries {
  std::shared_ptr<http::ServerEntry> HttpEntry;  // null in worker and cron modes
  std::shared_ptr<platform::LoggerEntry> LoggerEntry;
  std::shared_ptr<platform::EventEntry> EventEntry;
  std::shared_ptr<platform::ConfigEntry> ConfigEntry;
  std::shared_ptr<base::JwtSigner> SignerJwtEntry;
  std::shared_ptr<base::KeyRing> CryptoEntry;
  std::shared_ptr<pgentry::PostgresEntry> PgEntry;
  std::shared_ptr<base::NurvDB> NurvDb;
  std::shared_ptr<base::Db> NurvDbHandle;   // database "Nurv"
  std::shared_ptr<base::Db> AsyncDbHandle;  // database "AsyncJobNurv"
  std::shared_ptr<offer::OfferEntry> OfferEntry;
  std::shared_ptr<cron::Worker> CronWorker;
  std::shared_ptr<serverless::Manager> Serverless;
  std::shared_ptr<budget::BudgetAlertEngine> BudgetAlertEngine;
  std::shared_ptr<jobs::Manager> Jobs;
};

// See above. The error is the start-up failure to report before the process
// ends.
Result<NurvEntries> InitGlobalEntries(platform::App& app);

// The job engine's options from the configuration: Work unless mode.web,
// mode.cron or mode.demo; NoSync = serverless.enabled; OnlySync false;
// jobs.opsWorkers and jobs.syncWorkers, 2 when below 1.
jobs::Config JobOptions(const platform::ConfigEntry& config);

// Whether the mode keys leave the HTTP server entry to be looked up (neither
// mode.cron nor mode.worker).
bool ServesRoutes(const platform::ConfigEntry& config);

}  // namespace nurv::global
