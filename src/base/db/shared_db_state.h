// The process-wide state of shared-database mode that migrations consult:
// whether the mode is on, this build's fingerprint, whether this build has
// already migrated the schema (skipMigrate), and whether any start-up
// migration failed.
//
// Written during start-up only (the mode by InitSharedDB, the fingerprint and
// skipMigrate by NewNurvDB, failures by whoever migrates); read without locks
// afterwards, except the failure record, which is guarded.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/db/orm/db.h"
#include "common/record.h"
#include "error/error.h"

namespace nurv::base {

// One row per program build that completed a start-up in the schema.
struct MigrationMark {
  std::string Fingerprint;
  common::Time MigratedAt{};
  static void Describe(common::RecordBuilder<MigrationMark>& b);
};

// Mode flags from the configuration (sharedDb.enabled, sharedDb.ownerEmail).
void SetSharedDbMode(bool enabled, std::string owner_email);
bool SharedDbEnabled();
std::string SharedDbOwnerEmail();

// This build's fingerprint: lower-case hex SHA-256 of the running program
// file; empty when it cannot be read.
std::string ComputeFingerprint();
// Set by InitSkipMigrate; empty outside shared-database mode.
std::string BuildFingerprint();
// True when this build's fingerprint is already marked: every schema
// migration of the process is skipped (main tables, job queue, providers).
bool SkipMigrate();

// In shared-database mode on a handle that runs statements: computes the
// fingerprint and sets SkipMigrate when nurv_migration_mark holds it.
void InitSkipMigrate(Session& db);

// Start-up migrations report failures here (and go on); a failure keeps the
// migration mark from being written, so the next start migrates again.
void RecordMigrationFailure(std::string_view what, const Error& err);
// The failures so far, joined; nullopt when none.
std::optional<std::string> MigrationFailure();

// For tests: back to the state at program start.
void ResetSharedDbStateForTest();

}  // namespace nurv::base
