#include "base/db/nurvdb_admin.h"

#include "error/nerr.h"

namespace nurv::base {

Result<std::vector<AdminUser>> AdminListUsers(NurvDB& db) {
  auto rows = db.GetDBRaw().Raw<AdminUser>(
      "SELECT u.id, COALESCE(u.email, '') AS email, COALESCE(u.full_name, '') AS full_name,"
      " COALESCE(u.disabled, false) AS disabled, u.created_at,"
      " (SELECT count(*) FROM accounts a WHERE a.user_id = u.id) AS accounts"
      " FROM users u WHERE u.deleted_at IS NULL ORDER BY u.created_at");
  if (!rows) return Fail(nerr::DbError(rows.error()));
  return rows;
}

Result<std::vector<AdminAccount>> AdminListAccounts(NurvDB& db) {
  // AutoSync is the boolean "enabled" of the schedule; anything else there
  // (missing, null, another type) reads as false rather than failing the list.
  auto rows = db.GetDBRaw().Raw<AdminAccount>(
      "SELECT a.id, COALESCE(a.name, '') AS name, COALESCE(a.type, '') AS type,"
      " COALESCE(u.email, '') AS user_email, a.created_at,"
      " COALESCE(a.source, '') AS source, COALESCE(a.location, '') AS location,"
      " COALESCE(a.currency, '') AS currency, COALESCE(a.locked, false) AS locked,"
      " CASE WHEN jsonb_typeof(a.cron_spec -> 'enabled') = 'boolean'"
      " THEN (a.cron_spec ->> 'enabled')::boolean ELSE false END AS auto_sync"
      " FROM accounts a LEFT JOIN users u ON u.id = a.user_id"
      " ORDER BY u.email ASC NULLS LAST, a.created_at ASC");
  if (!rows) return Fail(nerr::DbError(rows.error()));
  return rows;
}

Result<AdminDbStatsResult> AdminDbStats(NurvDB& db, int64_t table_limit) {
  AdminDbStatsResult out;
  auto size = db.GetDBRaw().Exec("SELECT pg_database_size(current_database())");
  if (!size) return Fail(nerr::DbError(size.error()));
  auto n = size->Int(0, 0);
  if (!n) return Fail(nerr::DbError(n.error()));
  out.Size = *n;

  // Rows: the larger of the planner's estimate and the live tuples (never
  // below 0), summed over the tables of a partition tree that hold rows; an
  // analysed partitioned parent carries the estimate of all its partitions
  // and would count them twice.
  auto tables = db.GetDBRaw().Raw<AdminTable>(
      "WITH t AS ("
      "  SELECT c.oid, c.relname FROM pg_class c JOIN pg_namespace ns ON ns.oid = c.relnamespace"
      "  WHERE ns.nspname = current_schema() AND c.relkind IN ('r', 'p') AND NOT c.relispartition)"
      " SELECT t.relname AS name,"
      "  (SELECT COALESCE(SUM(GREATEST(m.reltuples::bigint, COALESCE(s.n_live_tup, 0), 0)), 0)::bigint"
      "     FROM pg_partition_tree(t.oid) pt JOIN pg_class m ON m.oid = pt.relid"
      "     LEFT JOIN pg_stat_user_tables s ON s.relid = pt.relid WHERE pt.isleaf) AS rows,"
      "  (SELECT COALESCE(SUM(pg_total_relation_size(pt.relid)), 0)::bigint"
      "     FROM pg_partition_tree(t.oid) pt) AS bytes"
      " FROM t ORDER BY bytes DESC, name LIMIT ?",
      table_limit);
  if (!tables) return Fail(nerr::DbError(tables.error()));
  out.Tables = std::move(*tables);
  return out;
}

Status SetUserPassword(NurvDB& db, std::string_view user_id, std::string_view password_hash, bool must_change) {
  // Moving tokens_valid_after retires the refresh and e-mail tokens issued
  // so far: a password change ends other sessions, and a reset link works once.
  auto n = db.GetDBRaw().Exec(
      "UPDATE users SET password = ?, must_change_password = ?, tokens_valid_after = clock_timestamp(), "
      "updated_at = clock_timestamp() WHERE id = ? AND deleted_at IS NULL",
      std::string(password_hash), must_change, std::string(user_id));
  if (!n) return Fail(nerr::DbError(n.error()));
  return Ok();
}

Status SetUserDisabled(NurvDB& db, std::string_view user_id, bool disabled) {
  auto n = db.GetDBRaw().UpdateColumn<User>(Query().Eq("id", user_id), "disabled", disabled);
  if (!n) return Fail(nerr::DbError(n.error()));
  return Ok();
}

Status AdminDeleteUser(NurvDB& db, std::string_view user_id) {
  auto st = db.GetDBRaw().Transaction([&](Tx& tx) -> Status {
    auto freed = tx.Exec(
        "UPDATE users SET email = COALESCE(email, '') || '#deleted-' || id WHERE id = ? AND deleted_at IS NULL", user_id);
    if (!freed) return Fail(freed.error());
    auto gone = tx.Delete<User>(Query().Eq("id", user_id));
    if (!gone) return Fail(gone.error());
    return Ok();
  });
  if (!st) return Fail(nerr::DbError(st.error()));
  return Ok();
}

}  // namespace nurv::base
