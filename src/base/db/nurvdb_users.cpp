#include "base/db/nurvdb_users.h"

#include "base/db/nurvdb_util.h"
#include "common/zoned_time.h"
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

Status CreateUser(NurvDB& db, User& user) { return dbutil::Wrap(db.GetDBRaw().Create(user)); }

Result<std::vector<User>> ListUsers(NurvDB& db) { return dbutil::Wrap(db.GetDBRaw().Find<User>()); }

Result<std::vector<User>> ListUsersFromIds(NurvDB& db, const std::vector<std::string>& ids) {
  return dbutil::Wrap(db.GetDBRaw().Find<User>(Query().In("id", ids)));
}

Result<std::map<std::string, std::string>> ListUserNamesFromIds(NurvDB& db, const std::vector<std::string>& ids) {
  auto rows = dbutil::Wrap(db.GetDBRaw().Find<User>(Query().Select({"full_name", "id"}).In("id", ids)));
  if (!rows) return Fail(rows.error());
  std::map<std::string, std::string> out;
  for (auto& u : *rows) out[u.Id] = std::move(u.FullName);
  return out;
}

Result<bool> IsUserExist(NurvDB& db, std::string_view email) {
  auto n = dbutil::Wrap(db.GetDBRaw().Count<User>(Query().Eq("email", email)));
  if (!n) return Fail(n.error());
  return *n > 0;
}

Result<bool> DeleteUserById(NurvDB& db, std::string_view id) {
  auto n = db.GetDBRaw().Delete<User>(Query().Eq("id", id));
  if (!n) return Fail(nerr::DbError(n.error()));
  return true;
}

namespace {
// A write that must find its live user.
Status MustChangeUser(const Result<int64_t>& n) {
  if (!n) return Fail(nerr::DbError(n.error()));
  if (*n == 0) return Fail(nerr::BadUser());
  return Ok();
}

Result<int64_t> SetUserColumns(Session& s, std::string_view user_id,
                               const std::vector<std::pair<std::string, SqlValue>>& columns) {
  return s.UpdateColumns<User>(Query().Eq("id", user_id), columns);
}
Result<int64_t> SetUserColumns(NurvDB& db, std::string_view user_id,
                               const std::vector<std::pair<std::string, SqlValue>>& columns) {
  return SetUserColumns(db.GetDBRaw(), user_id, columns);
}
}  // namespace

Status UpdateUser(NurvDB& db, const User& user) { return MustChangeUser(db.GetDBRaw().Updates(user)); }

Status UpdateUserCurrencyOverride(NurvDB& db, std::string_view user_id,
                                  const std::function<Status(std::vector<ExchangeOverride>&)>& change) {
  return db.GetDBRaw().Transaction([&](Tx& tx) -> Status {
    auto row = tx.Find<User>(Query().Select({"id", "currency_override"}).Eq("id", user_id).Limit(1).Lock());
    if (!row) return Fail(nerr::DbError(row.error()));
    if (row->empty()) return Fail(nerr::BadUser());
    auto list = row->front().CurrencyOverrides<ExchangeOverride>();
    if (!list) return Fail(nerr::SysError(list.error()));
    if (auto st = change(*list); !st) return st;
    return MustChangeUser(SetUserColumns(tx, user_id, {{"currency_override", Arg(common::ToJson(*list))}}));
  });
}

Status EnableMfa(NurvDB& db, std::string_view user_id, std::string_view sealed_secret,
                 std::string_view hashed_backup_codes) {
  return MustChangeUser(SetUserColumns(
      db, user_id, {{"mfa_enabled", Arg(true)}, {"mfa_secret", Arg(sealed_secret)}, {"mfa_backup_codes", Arg(hashed_backup_codes)}}));
}

Status DisableMfa(NurvDB& db, std::string_view user_id) {
  return MustChangeUser(SetUserColumns(db, user_id,
                                       {{"mfa_enabled", Arg(false)},
                                        {"mfa_secret", Arg("")},
                                        {"mfa_backup_codes", Arg("")},
                                        {"mfa_devices", Arg("")}}));
}

Status UpdateMfaBackupCodes(NurvDB& db, std::string_view user_id, std::string_view hashed_backup_codes) {
  return dbutil::WrapDone(SetUserColumns(db, user_id, {{"mfa_backup_codes", Arg(hashed_backup_codes)}}));
}

Status UpdateMfaDevices(NurvDB& db, std::string_view user_id, std::string_view devices_json) {
  return dbutil::WrapDone(SetUserColumns(db, user_id, {{"mfa_devices", Arg(devices_json)}}));
}

Status CreateRefreshToken(NurvDB& db, RefreshToken& token) { return dbutil::Wrap(db.GetDBRaw().Create(token)); }

Result<RefreshToken> GetRefreshToken(NurvDB& db, std::string_view jwt_id) {
  return dbutil::Wrap(db.GetDBRaw().First<RefreshToken>(Query().Eq("jwt_id", jwt_id)));
}

Status ListUserCountForAdmin(NurvDB& db, UserCounts& out) {
  out = UserCounts{};
  auto& h = db.GetDBRaw();
  auto total = h.Count<User>();
  if (!total) return Fail(total.error());
  out.Total = *total;
  auto verified = h.Count<User>(Query().Eq("is_email_verified", true));
  if (!verified) return Fail(verified.error());
  out.Verified = *verified;
  // Today is the local calendar day of this process.
  auto now = common::ZonedTime::Now().Local();
  auto day = now.Calendar();
  auto start = common::ZonedTime::Date(day.year, day.month, day.day, 0, 0, 0, 0, common::TimeZone::Local());
  auto end = common::ZonedTime::Date(day.year, day.month, day.day + 1, 0, 0, 0, 0, common::TimeZone::Local());
  auto today = h.Count<User>(Query().Where(R"("created_at" > ? AND "created_at" < ?)", start.ToTime(), end.ToTime()));
  if (!today) return Fail(today.error());
  out.Today = *today;
  return Ok();
}

Result<int64_t> ListUserCountForAdminNewUser(NurvDB& db) {
  auto now = common::ZonedTime::Now();
  return db.GetDBRaw().Count<User>(Query().Where(R"("created_at" < ? AND "created_at" > ?)", now.ToTime(),
                                                 now.AddSeconds(-3600).ToTime()));
}

Result<ReqMeta> FromHttpContext(std::shared_ptr<HttpContext> ctx, bool parse_jwt, NurvDB& db) {
  NurvDbUsers users(db);
  return FromHttpContext(std::move(ctx), parse_jwt, users);
}

}  // namespace nurv::base
