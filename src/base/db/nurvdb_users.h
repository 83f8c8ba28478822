// The user reads of the main database that every signed-in request needs,
// and the request context built over them.
//
// Both reads skip softly deleted users. A missing user is the coded error
// 2001 "User not found"; a database failure is 1003 with the database's error
// as cause.
//
// Thread safety: as NurvDB, any number of threads.
#pragma once

#include <memory>
#include <string_view>

#include "base/core/req_meta.h"
#include "base/core/user.h"
#include "base/db/nurv_db.h"
#include "error/error.h"

namespace nurv::base {

Result<User> GetUserById(NurvDB& db, std::string_view id);
// The live user whose e-mail equals the address exactly.
Result<User> GetUserByEmail(NurvDB& db, std::string_view email);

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
