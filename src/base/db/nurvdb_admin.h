// The administrator console's operations on the main database: the user and
// account lists, database statistics, a user's password and disabled flag,
// and deleting a user.
//
// Every database failure comes back as 1003 with the database's error as
// cause; none is retried. Updates of an unknown or deleted user change
// nothing and are no error.
//
// Thread safety: as NurvDB, any number of threads.
#pragma once

#include <string_view>
#include <vector>

#include "base/core/user.h"
#include "base/db/nurv_db.h"
#include "error/error.h"

namespace nurv::base {

// Users that are not deleted, oldest first, with their number of accounts.
Result<std::vector<AdminUser>> AdminListUsers(NurvDB& db);
// Every cloud account with its owner's e-mail (also a deleted owner's),
// ordered by that e-mail (accounts without an owner last), then creation.
Result<std::vector<AdminAccount>> AdminListAccounts(NurvDB& db);

struct AdminDbStatsResult {
  int64_t Size = 0;                // bytes of the current database
  std::vector<AdminTable> Tables;  // largest first, at most the limit
};
// Tables of the current schema; a partitioned table counts its whole
// partition tree and its partitions are not listed.
Result<AdminDbStatsResult> AdminDbStats(NurvDB& db, int64_t table_limit);

// Also retires the user's refresh and e-mail tokens issued before (tokens_valid_after).
Status SetUserPassword(NurvDB& db, std::string_view user_id, std::string_view password_hash, bool must_change);
Status SetUserDisabled(NurvDB& db, std::string_view user_id, bool disabled);
// Frees the e-mail (old address + "#deleted-" + id) and soft-deletes the
// user, in one transaction. Nothing else of the user is removed.
Status AdminDeleteUser(NurvDB& db, std::string_view user_id);

}  // namespace nurv::base
