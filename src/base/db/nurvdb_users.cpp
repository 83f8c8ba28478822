#include "base/db/nurvdb_users.h"

#include "error/nerr.h"

namespace nurv::base {

namespace {

Result<User> OneUser(NurvDB& db, const Column& column, std::string_view value) {
  auto row = db.GetDBRaw().Take<User>(Query().Eq(column, value));
  if (!row) return Fail(nerr::DbError(row.error()));
  if (!row->has_value()) return Fail(nerr::BadUser());
  return std::move(**row);
}

}  // namespace

Result<User> GetUserById(NurvDB& db, std::string_view id) { return OneUser(db, "id", id); }

Result<User> GetUserByEmail(NurvDB& db, std::string_view email) { return OneUser(db, "email", email); }

Result<ReqMeta> FromHttpContext(std::shared_ptr<HttpContext> ctx, bool parse_jwt, NurvDB& db) {
  NurvDbUsers users(db);
  return FromHttpContext(std::move(ctx), parse_jwt, users);
}

}  // namespace nurv::base
