// NurvDB: the single gateway to the main database "Nurv".
//
// Built once at start-up by NewNurvDB over the main entry's handle, which
// also brings the main tables up to date (five batches, in order, unless
// the handle is a dry run or this build already migrated a shared schema),
// and published as GlobalNurvDB. Afterwards it is stateless: every operation
// starts from the handle, which the PostgreSQL entry owns and closes.
//
// Conventions of every operation: values are bound parameters; a database
// failure comes back as nerr::DbError (code 1003, the database error as
// cause) unless the operation says it returns the error unchanged; how a
// missing row is reported is stated per operation.
//
// Thread safety: all operations may run on any number of threads at once.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/core/settings_access.h"
#include "base/db/orm/db.h"
#include "common/record.h"
#include "error/error.h"

namespace nurv::base {

// A named text value of the whole installation (table settings).
struct Setting {
  std::string Key;
  std::string Value;
  common::Time UpdatedAt{};  // set by the writer to now on every write
  static void Describe(common::RecordBuilder<Setting>& b);
};

class NurvDB : public SettingsStore {
 public:
  explicit NurvDB(Db db) : db_(std::move(db)) {}

  // The handle, for callers that compose their own statements.
  Db& GetDBRaw() { return db_; }

  // ---- settings ----
  // No row: an empty value and the zero time, no error.
  Result<StoredSetting> GetSetting(std::string_view key) override;
  // Upsert with UpdatedAt = now.
  Status SetSetting(std::string_view key, std::string_view value) override;
  // Insert-if-absent: true exactly when this call wrote the row, so among
  // processes starting together exactly one wins.
  Result<bool> InitSetting(std::string_view key, std::string_view value) override;
  Status InTransaction(const std::function<Status(SettingsTx&)>& fn) override;
  // EmailInDomains of the address and the stored signup_domains; a read
  // error is passed on (and the answer is false).
  Result<bool> SignupDomainAllowed(std::string_view email);

 private:
  Db db_;
};

// The main tables in migration order: five batches, each migrated with one
// call; foreign keys only point to tables of earlier batches.
std::vector<std::vector<const common::RecordDesc*>> MainTableBatches();

// Builds the gateway, migrates the main tables (see above) and sets
// GlobalNurvDB. Never fails: a failing batch is logged and recorded
// (RecordMigrationFailure, which keeps the shared-database mark from being
// written) and the later batches still run.
std::shared_ptr<NurvDB> NewNurvDB(Db db);
// The same over a given migration list (tests).
std::shared_ptr<NurvDB> NewNurvDB(Db db, const std::vector<std::vector<const common::RecordDesc*>>& batches);
// The NurvDB built last; null before NewNurvDB.
std::shared_ptr<NurvDB> GlobalNurvDB();

// The settings upsert inside the caller's transaction; the database's error
// is returned unchanged so that the transaction rolls back.
Status setSettingTx(Session& tx, std::string_view key, std::string_view value);

// Whether the address's domain (after the last "@", trimmed, lower case)
// equals or is a subdomain of one of the comma-separated domains of list;
// a blank list allows every address.
bool EmailInDomains(std::string_view email, std::string_view list);

}  // namespace nurv::base
