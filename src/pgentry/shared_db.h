// Shared-database mode: several server processes in one PostgreSQL
// database, each in its own schema, serialising their start-up migrations
// with one advisory lock (key 20260927) held on a dedicated connection.
//
//   auto unlock = pgentry::LockMigration(app.Document());   // before entries start
//   if (!unlock) die(unlock.error());
//   … entries start, NewNurvDB, provider migrations …
//   (*unlock)();                                            // writes the mark, releases
//
// Outside the mode LockMigration touches no database and InitSharedDB only
// resets the main entry's pools to no open limit and 2 idle connections.
//
// Thread safety: start-up functions run on the start-up task; OwnerUserId
// may be called from any thread.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "error/error.h"
#include "pgentry/config.h"

namespace YAML {
class Node;
}

namespace nurv::platform {
class ConfigEntry;
}

namespace nurv::pgentry {

inline constexpr int64_t kMigrationLockKey = 20260927;

struct LockOptions {
  std::chrono::milliseconds poll{2000};      // wait between attempts
  std::chrono::milliseconds deadline{600000};  // from the first attempt
  std::chrono::seconds heartbeat{10};        // keep-alive on the lock's connection
};

// Takes the migration lock when the boot document (overrides applied) turns
// the mode on and has a `postgres` item; creates the schema named by the
// first database's search_path. Returns the unlock action (which first writes
// the migration mark). Errors are the start-up failures that end the process:
// "shared-db migration lock: …", "shared-db create schema: …".
Result<std::function<void()>> LockMigration(const YAML::Node& doc, LockOptions options = {});

// Reads sharedDb.enabled and sharedDb.ownerEmail; refuses the mode without
// an owner ("sharedDb.enabled requires sharedDb.ownerEmail"); outside the
// mode resets the pools of every PostgreSqlEntry.
Status InitSharedDB(const platform::ConfigEntry& config);
Status InitSharedDB(bool enabled, std::string owner_email);
void resetMainPools();

// Derives a provider's item from the main item (see the mode's rules).
void AdjustProviderPostgres(BootPostgresE& provider, const BootPostgresE& main);

// CREATE SCHEMA IF NOT EXISTS for the first element of a search_path
// parameter, in the database of a dbname parameter ("Nurv" by default).
Status EnsureSchema(std::string_view host, std::string_view port, std::string_view user, std::string_view password,
                    const std::vector<std::string>& params);

// Records this build's fingerprint in nurv_migration_mark, unless migrations
// were skipped, no fingerprint exists, NurvDB is not built, or a start-up
// migration failed (then the failure is logged and nothing is written, so
// the next start migrates again).
void markMigrated();

// The owner user's id, looked up by ownerEmail once found and cached; empty
// while there is no such user yet.
std::string OwnerUserId();

// Whether a failure to take the lock should end the wait at once.
bool IsPermanentLockError(const Error& err);

}  // namespace nurv::pgentry
