// Background creation of the resource-top indexes of a provider's
// resource-bill table.
//
// One table migrates at a time per process (a one-slot gate) and one process
// per table across processes (a session advisory lock per schema and table,
// not waited for). Everything runs on one dedicated connection outside any
// transaction, since CREATE INDEX CONCURRENTLY cannot run in one and the lock
// and settings belong to the connection. Existing indexes are checked against
// the wanted definition: a matching valid one is kept, one left invalid by an
// interrupted build is dropped and built again, and one with another
// definition stops the run for an operator to inspect.
//
// Thread safety: MigrateIndexes may run on any thread; StartIndexes starts a
// detached task and returns at once.
#pragma once

#include <chrono>
#include <functional>
#include <future>
#include <string>
#include <string_view>

#include "base/db/orm/db.h"
#include "error/error.h"
#include "rbill/config.h"

namespace nurv::rbill {

using Progress = std::function<void(const std::string&)>;

// How long one table's migration may take.
inline constexpr std::chrono::minutes kIndexDeadline{30};

// Checks, repairs and creates the indexes of cfg's table; statements stop at
// the deadline. progress may be empty.
Status MigrateIndexes(std::chrono::steady_clock::time_point deadline, base::Db& db, const Config& cfg,
                      const Progress& progress);

// Starts the migration of key's table in the background (behind the
// process's one-slot gate, with kIndexDeadline) and logs its progress and
// failure. Nothing happens for a dry-run handle or an unregistered key; the
// future is then ready at once.
std::shared_future<void> StartIndexes(base::Db db, std::string_view key);

}  // namespace nurv::rbill
