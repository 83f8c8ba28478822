// The user reads of the main database that every signed-in request needs,
// and the request context built over them.
//
// Both reads skip softly deleted users. A missing user is the coded error
// 2001 "User not found"; a database failure is 1003 with the database's error
// as cause.
//
// Thread safety: as NurvDB, any number of threads.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/core/core_records.h"
#include "base/core/req_meta.h"
#include "base/core/user.h"
#include "base/db/nurv_db.h"
#include "base/model/exchange.h"
#include "error/error.h"

namespace nurv::base {

Result<User> GetUserById(NurvDB& db, std::string_view id);
// The live user whose e-mail equals the address exactly.
Result<User> GetUserByEmail(NurvDB& db, std::string_view email);

// Inserts the user under a new id.
Status CreateUser(NurvDB& db, User& user);
Result<std::vector<User>> ListUsers(NurvDB& db);
Result<std::vector<User>> ListUsersFromIds(NurvDB& db, const std::vector<std::string>& ids);
// Live user id -> full name; ids without a live user are absent.
Result<std::map<std::string, std::string>> ListUserNamesFromIds(NurvDB& db, const std::vector<std::string>& ids);
// Whether a live user has this e-mail address.
Result<bool> IsUserExist(NurvDB& db, std::string_view email);
// Soft-deletes the user; true also when no live user matched.
Result<bool> DeleteUserById(NurvDB& db, std::string_view id);
// Sparse update of the live user; 2001 when no row changed.
Status UpdateUser(NurvDB& db, const User& user);
// Changes the user's rate overrides alone: the stored list is read with the
// user's row locked, `change` edits it, and the list is written back in the
// same transaction, so a concurrent change of the user (another override, a
// new password) is kept. 2001 when no live user has the id; a stored list
// that does not decode is 1006 and is left as it is; an error of `change`
// writes nothing.
Status UpdateUserCurrencyOverride(NurvDB& db, std::string_view user_id,
                                  const std::function<Status(std::vector<ExchangeOverride>&)>& change);

// Second factor. EnableMfa and DisableMfa answer 2001 when no live user
// matched; the two updates of codes and devices succeed silently then.
Status EnableMfa(NurvDB& db, std::string_view user_id, std::string_view sealed_secret,
                 std::string_view hashed_backup_codes);
Status DisableMfa(NurvDB& db, std::string_view user_id);
Status UpdateMfaBackupCodes(NurvDB& db, std::string_view user_id, std::string_view hashed_backup_codes);
Status UpdateMfaDevices(NurvDB& db, std::string_view user_id, std::string_view devices_json);

// Refresh tokens: the database assigns the id; a missing token id is 1003.
Status CreateRefreshToken(NurvDB& db, RefreshToken& token);
Result<RefreshToken> GetRefreshToken(NurvDB& db, std::string_view jwt_id);

// Live users: all, verified, and created today (local calendar day). The
// counts stop at the first failure, which is returned unwrapped with the
// counts made so far.
struct UserCounts {
  int64_t Total = 0;
  int64_t Verified = 0;
  int64_t Today = 0;
};
Status ListUserCountForAdmin(NurvDB& db, UserCounts& out);
// Live users created within the last hour; the error unwrapped.
Result<int64_t> ListUserCountForAdminNewUser(NurvDB& db);

// The request context's user lookup over the main database.
class NurvDbUsers : public UserLookup {
 public:
  explicit NurvDbUsers(NurvDB& db) : db_(db) {}
  Result<User> GetUserById(std::string_view id) override { return base::GetUserById(db_, id); }

 private:
  NurvDB& db_;
};

// FromHttpContext with the acting user loaded from the main database.
Result<ReqMeta> FromHttpContext(std::shared_ptr<HttpContext> ctx, bool parse_jwt, NurvDB& db);

}  // namespace nurv::base
