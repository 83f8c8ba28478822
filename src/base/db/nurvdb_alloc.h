// Storage of the allocation model: locked domain edits, the month rows of a
// ruleset's mappings (monthly_mapping_v2) with their month kinds, locks and
// parked exceptions, and the steps of the start-up migration.
//
// Month keys: "default" is the general rule; a month YYYY-MM may have a row
// of its own (an exception, a locked exception, or a locked copy of the
// general rule); a removed exception waits under "<month>~parked". Resource
// mappings follow the same keys: a locked month reads its own copies, every
// other month the "default" ones.
//
// Errors: unreadable months 1002; a locked month 1006 ("the month … is
// locked"); database failures 1003 with the failure as cause, the
// transaction rolled back.
//
// Thread safety: as NurvDB. EditDomain and EditMonthlyMapping lock their row,
// so concurrent edits of one domain or one month are serialised; the other
// writers read without locks and the later upsert stands.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/alloc/domain.h"
#include "base/alloc/stored_mappings.h"
#include "base/core/clock.h"
#include "base/db/nurv_db.h"
#include "error/error.h"

namespace nurv::base {

// ---- domains ----
// Reads the user's domain under a row lock, lets `edit` change it and writes
// it back, in one transaction; an edit error is returned unchanged and
// nothing is written. 4002 when the user has no such domain.
Status EditDomain(NurvDB& db, std::string_view user_id, std::string_view domain_id,
                  const std::function<Status(Domain&)>& edit);

// ---- month rows ----
// Code 1006, "the month <month> is locked".
Error MappingMonthLocked(std::string_view month);
// "default" and "locked" as they are, any readable date as YYYY-MM; 1002
// otherwise.
Result<std::string> MappingMonth(std::string_view ts);

struct MappingRows {
  std::optional<MonthlyMappingV2> own;  // the month's own row
  std::optional<MonthlyMappingV2> def;  // the "default" row
};
Result<MappingRows> mappingRows(Session& s, std::string_view user_id, std::string_view domain_id,
                                std::string_view ruleset_id, std::string_view month);
// A private copy of the row's mapping for the month; an empty one without.
MonthlyMapping mappingData(const std::optional<MonthlyMappingV2>& row, std::string_view month);

// The mapping that governs a month: its own row, else the general rule, else
// an empty mapping; never stored, Source names the row it came from.
Result<MonthlyMappingV2> GetMonthlyMapping(NurvDB& db, std::string_view user_id, std::string_view domain_id,
                                           std::string_view ruleset_id, std::string_view ts);

struct MappingTarget {
  std::string Month;  // the month key an edit writes to
  std::string Kind;   // that row's kind
};
// Where an edit for `ts` goes: the month's own row, else "default".
Result<MappingTarget> MappingWriteMonth(NurvDB& db, std::string_view user_id, std::string_view domain_id,
                                        std::string_view ruleset_id, std::string_view ts);

using MappingEdit = std::function<Status(MonthlyMapping&)>;
// Read-modify-write of one month key's row under a row lock. A missing row
// of kind "exception" is 1000 ("… follows the general rule now").
Status EditMonthlyMapping(NurvDB& db, std::string_view user_id, std::string_view domain_id,
                          std::string_view ruleset_id, std::string_view month, std::string_view kind,
                          const MappingEdit& edit);

Status AddMappingException(NurvDB& db, std::string_view user_id, std::string_view domain_id,
                           std::string_view ruleset_id, std::string_view ts);
Status RemoveMappingException(NurvDB& db, std::string_view user_id, std::string_view domain_id,
                              std::string_view ruleset_id, std::string_view ts);
// Locking a month after the current one (by `now`, in the process zone) is
// 1002; unlocking it changes nothing.
Status LockMonth(NurvDB& db, std::string_view user_id, std::string_view domain_id, std::string_view ruleset_id,
                 std::string_view ts, bool lock, const Clock& now = {});
// The months with rows of their own, ascending; never "default", "locked"
// or parked keys.
Result<std::vector<AllocationMonth>> ListMappingMonths(NurvDB& db, std::string_view user_id,
                                                       std::string_view domain_id, std::string_view ruleset_id);

// On the session given (so inside the caller's transaction); raw database
// errors, the caller wraps them.
Status CopyResourceMappings(Session& s, std::string_view user_id, std::string_view domain_id,
                            std::string_view ruleset_id, std::string_view from, std::string_view to);
Status deleteMappingMonth(Session& s, std::string_view user_id, std::string_view domain_id,
                          std::string_view ruleset_id, std::string_view month);
Status deleteResourceMonth(Session& s, std::string_view user_id, std::string_view domain_id,
                           std::string_view ruleset_id, std::string_view month);

// ---- start-up migration steps ----
// Keeps the latest updated ruleset of a domain and deletes the stored
// mappings of the others, in one transaction.
Status KeepOneRuleset(NurvDB& db, Domain& domain);
// Month rows of the earlier layout into a general rule plus exceptions; a
// converted ruleset is left alone.
Status MigrateMappingDefaults(NurvDB& db, std::string_view user_id, std::string_view domain_id,
                              std::string_view ruleset_id);
// The single lock row of the earlier layout into one locked row per month,
// for the months of the last 36 before `now` through the row's Through.
Status MigrateMappingLocks(NurvDB& db, std::string_view user_id, std::string_view domain_id,
                           std::string_view ruleset_id, const Clock& now = {});
// The months after `after` through `through` (YYYY-MM), at most 1200.
std::vector<std::string> monthsBetween(std::string_view after, std::string_view through);
// Equal apart from their months, by their JSON text.
bool sameMapping(const MonthlyMapping& a, const MonthlyMapping& b);

}  // namespace nurv::base
