// PostgresEntry: the PostgreSQL connections of one named group of databases
// (one item of the boot document's `postgres` list, or a provider adapter's
// own item).
//
// Bootstrap turns the item into connection strings (every value quoted),
// creates missing databases when asked, opens one pool per distinct
// connection string for the whole process (handles with identical strings
// share it; its limits are those of the first database that opened it),
// wraps each pool in a handle with the entry's statement logger and, where
// configured, the metrics plugin, and starts the health loop.
//
//   auto entries = pgentry::RegisterPostgresEntry(boot, &app);
//   auto e = pgentry::FindPostgresEntry("nurv");
//   if (auto st = e->Bootstrap(); !st) …;
//   base::Db main = *e->GetDB("Nurv");
//
// Thread safety: GetDB, IsHealthy and the registry functions may be called
// from any thread; Bootstrap and Interrupt belong to the start-up and
// shutdown task.
#pragma once

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "base/db/orm/db.h"
#include "error/error.h"
#include "pgentry/config.h"
#include "pgentry/logger.h"
#include "pgentry/prom.h"
#include "platform/boot/entry.h"

namespace YAML {
class Node;
}

namespace nurv::platform {
class App;
namespace metrics {
class Registry;
}
}  // namespace nurv::platform

namespace nurv::pgentry {

inline constexpr std::string_view kPostgresEntryType = "PostgreSqlEntry";

class PostgresEntry : public platform::Entry {
 public:
  // One database of the entry, as configured.
  struct Database {
    BootPostgresDb config;
    std::vector<std::string> params;  // never empty
    std::shared_ptr<Prom> prom;       // the metrics plugin, when enabled
    // The text after "dbname=" of the first such parameter, else the name.
    std::string PhysicalName() const;
  };

  PostgresEntry(const BootPostgresE& item, std::shared_ptr<Logger> logger);
  ~PostgresEntry() override;

  std::string Name() const override { return name_; }
  std::string Kind() const override { return std::string(kPostgresEntryType); }
  // Connects every database and starts the health loop. A failure is the
  // error "failed to connect to database at <user>@<addr>" (the cause is
  // logged; the password never appears).
  Status Bootstrap() override;
  // Stops the health loop and closes the pool under every handle.
  void Interrupt() override;

  std::string GetDescription() const { return description_; }
  // {"user":…,"addr":…}
  std::string String() const;
  const std::string& User() const { return user_; }
  const std::string& Addr() const { return addr_; }

  // The handle of a logical database; nullopt when not configured or not
  // connected yet.
  std::optional<base::Db> GetDB(std::string_view name) const;
  // Logical names in configured order.
  std::vector<std::string> DatabaseNames() const;
  // Pings every pool; false (with a warning) when one fails.
  bool IsHealthy();
  // Registers the statement metrics when a database enables the plugin.
  Status RegisterPromMetrics(platform::metrics::Registry& registry);
  // The pools under the entry's handles (shared ones included).
  std::vector<std::shared_ptr<base::Pool>> Pools() const;

  const Logger& logger() const { return *logger_; }

 private:
  Status Connect();
  void HealthLoop();

  std::string name_;
  std::string description_;
  std::string user_;
  std::string pass_;
  std::string addr_;
  std::shared_ptr<Logger> logger_;
  std::vector<Database> dbs_;
  bool health_enabled_ = false;
  std::chrono::milliseconds health_interval_{5000};

  mutable std::mutex mu_;
  std::map<std::string, base::Db, std::less<>> db_map_;
  std::condition_variable quit_cv_;
  bool quit_ = false;
  std::thread health_;
};

// Builds the entries of the enabled items that apply to the deployment domain
// (environment variable DOMAIN): per name the first item, replaced by a later
// one whose domain is neither empty nor "*". Entries go into this package's
// registry (replacing one of the same name) and, when app is given, into the
// app's registry.
Result<std::vector<std::shared_ptr<PostgresEntry>>> RegisterPostgresEntry(const BootPostgres& boot,
                                                                          platform::App* app = nullptr);
// The same from a whole boot document's text (its `postgres` list).
Result<std::vector<std::shared_ptr<PostgresEntry>>> RegisterPostgresEntryYAML(std::string_view document,
                                                                              platform::App* app = nullptr);
// The boot framework's factory of the `postgres` section:
//   app.RegisterKind("postgres", pgentry::PostgresEntryFactory);
Result<std::vector<std::shared_ptr<platform::Entry>>> PostgresEntryFactory(const YAML::Node& section,
                                                                           platform::App& app);

std::vector<std::shared_ptr<PostgresEntry>> PostgresEntries();
std::shared_ptr<PostgresEntry> FindPostgresEntry(std::string_view name);
// Logical names of every database of every entry (duplicates kept).
std::vector<std::string> DatabaseNames();

}  // namespace nurv::pgentry
