#include "rbill/index_migration.h"

#include <mutex>
#include <thread>

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include "base/db/orm/trace.h"

namespace nurv::rbill {

namespace {

using Clock = std::chrono::steady_clock;

Result<ResourceIndexState> ReadResourceIndex(base::Session& s, std::string_view schema, std::string_view name,
                                             std::string_view table) {
  std::string rel = base::QuoteIdentPart(schema) + "." + base::QuoteIdentPart(table);
  auto rows = s.Exec(
      "SELECT i.indisvalid, i.indisready, am.amname, "
      "(SELECT COALESCE(json_agg(pg_get_indexdef(i.indexrelid, k, true) ORDER BY k), '[]'::json)::text "
      "FROM generate_series(1, i.indnatts) k), "
      "i.indoption::text, COALESCE(pg_get_expr(i.indpred, i.indrelid, true), ''), i.indnkeyatts "
      "FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
      "JOIN pg_index i ON i.indexrelid = c.oid JOIN pg_am am ON am.oid = c.relam "
      "WHERE n.nspname = ? AND c.relname = ? AND i.indrelid = to_regclass(?)",
      std::string(schema), std::string(name), rel);
  if (!rows) return Fail(rows.error());
  ResourceIndexState st;
  if (rows->empty()) return st;
  st.Found = true;
  st.Valid = rows->Text(0, 0) == "t";
  st.Ready = rows->Text(0, 1) == "t";
  st.Method = std::string(rows->Text(0, 2));
  st.Columns = std::string(rows->Text(0, 3));
  st.Options = std::string(rows->Text(0, 4));
  st.Predicate = std::string(rows->Text(0, 5));
  auto n = rows->Int(0, 6);
  if (!n) return Fail(n.error());
  st.NKeys = static_cast<int>(*n);
  return st;
}

// The statement limit that keeps a build inside the deadline; at least 1 ms.
std::string LimitText(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return std::to_string(std::max<int64_t>(left, 1));
}

// Steps 8 to 10, once the lock is held and the settings are set.
Status BuildIndexes(base::Session& s, std::string_view schema, const Config& cfg, const Progress& progress) {
  auto say = [&](const std::string& text) {
    if (progress) progress(text);
  };
  base::Sql create_table("CREATE TABLE IF NOT EXISTS ");
  create_table.ConfiguredIdent(schema).Add(".nurv_resource_index_migrations")
      .Add(" (version text PRIMARY KEY, applied_at timestamptz NOT NULL)");
  if (auto r = s.Exec(create_table); !r) return Fail(r.error());

  for (const auto& spec : ResourceTopIndexSpecs(cfg)) {
    auto state = ReadResourceIndex(s, schema, spec.Name, cfg.Table);
    if (!state) return Fail(state.error());
    if (state->Found) {
      if (!MatchesResourceIndex(*state, spec)) {
        return Fail(Error::Plain(fmt::format("index {} has an unexpected definition; inspect before replacing",
                                             spec.Name)));
      }
      if (state->Valid && state->Ready) continue;
      say("repairing invalid index " + spec.Name);
      base::Sql drop("DROP INDEX CONCURRENTLY ");
      drop.ConfiguredIdent(schema).Add(".").ConfiguredIdent(spec.Name);
      if (auto r = s.Exec(drop); !r) return Fail(r.error());
    }
    say("creating " + spec.Name);
    if (auto r = s.Exec(CreateIndexStatement(spec, schema, cfg.Table)); !r) {
      return Fail(Error::Plain(fmt::format("create {}: {}", spec.Name, r.error().Text()),
                               std::make_shared<const Error>(r.error())));
    }
    auto after = ReadResourceIndex(s, schema, spec.Name, cfg.Table);
    if (!after) return Fail(after.error());
    if (!after->Found || !after->Valid || !after->Ready || !MatchesResourceIndex(*after, spec)) {
      return Fail(Error::Plain(fmt::format("index {} verification failed", spec.Name)));
    }
  }
  base::Sql mark("INSERT INTO ");
  mark.ConfiguredIdent(schema).Add(".nurv_resource_index_migrations")
      .Add(" (version,applied_at) VALUES (").BindValue(std::string(cfg.Table) + ":resource-top-v1")
      .Add(",now()) ON CONFLICT(version) DO NOTHING");
  if (auto r = s.Exec(mark); !r) return Fail(r.error());
  return Ok();
}

// Steps 6 to 10 with the settings put back on every way out. The restore and
// the unlock run under a 5-second limit of their own; a connection whose
// settings or lock could not be put back is closed, never pooled again.
Status WithSettings(base::ConnSession& s, Clock::time_point deadline, std::string_view schema, const Config& cfg,
                    const Progress& progress, const std::string& lock_name) {
  auto unlock = [&]() {
    return s.Exec("SELECT pg_advisory_unlock(hashtextextended(?,0))", lock_name);
  };
  auto lock_t = s.Exec("SHOW lock_timeout");
  auto stmt_t = lock_t ? s.Exec("SHOW statement_timeout") : lock_t;
  if (!lock_t || !stmt_t) {
    if (!unlock()) s.Discard();
    return Fail(!lock_t ? lock_t.error() : stmt_t.error());
  }
  std::string saved_lock(lock_t->Text(0, 0)), saved_stmt(stmt_t->Text(0, 0));

  // Without the caller's context to cancel a running build, the deadline
  // becomes the statement limit: a build still running then is cancelled by
  // the server, as the deadline asks.
  Status st;
  if (auto r = s.Exec("SELECT set_config('lock_timeout','5s',false),set_config('statement_timeout',?,false)",
                      LimitText(deadline));
      !r) {
    st = Fail(r.error());
  } else {
    st = BuildIndexes(s, schema, cfg, progress);
  }

  bool clean = static_cast<bool>(
      s.Exec("SELECT set_config('lock_timeout',?,false),set_config('statement_timeout','5s',false)", saved_lock));
  clean = clean && static_cast<bool>(unlock());
  clean = clean && static_cast<bool>(s.Exec("SELECT set_config('statement_timeout',?,false)", saved_stmt));
  if (!clean) s.Discard();
  return st;
}

}  // namespace

Status MigrateIndexes(Clock::time_point deadline, base::Db& db, const Config& cfg, const Progress& progress) {
  const Config* reg = FindConfig(cfg.Key);
  if (reg == nullptr || !(*reg == cfg)) return Fail(Error::Plain("unregistered resource index configuration"));
  if (db.DryRun()) return Ok();

  auto conn = db.Conn();
  if (!conn) return Fail(conn.error());
  base::ConnSession& s = **conn;

  auto found = s.Exec(
      "SELECT ns.nspname FROM pg_class t JOIN pg_namespace ns ON ns.oid=t.relnamespace WHERE t.oid=to_regclass(?)",
      std::string(cfg.Table));
  if (!found || found->empty()) {
    Error cause = found ? base::RecordNotFound() : found.error();
    return Fail(Error::Plain("resource index table lookup: " + cause.Text(), std::make_shared<const Error>(cause)));
  }
  std::string schema(found->Text(0, 0));

  std::string lock_name = "nurv:" + schema + ":" + std::string(cfg.Table) + ":rbill-index-migrations";
  auto locked = s.Exec("SELECT pg_try_advisory_lock(hashtextextended(?,0))", lock_name);
  if (!locked) return Fail(locked.error());
  if (locked->Text(0, 0) != "t") {
    return Fail(Error::Plain("resource index migration already running for schema " + schema));
  }
  return WithSettings(s, deadline, schema, cfg, progress, lock_name);
}

namespace {
std::mutex& IndexGate() {
  static std::mutex gate;
  return gate;
}
}  // namespace

std::shared_future<void> StartIndexes(base::Db db, std::string_view key) {
  const Config* cfg = FindConfig(key);
  if (db.DryRun() || cfg == nullptr) {
    std::promise<void> done;
    done.set_value();
    return done.get_future().share();
  }
  std::packaged_task<void()> task([db, cfg, key = std::string(key)]() mutable {
    std::lock_guard gate(IndexGate());
    auto progress = [&key](const std::string& text) { spdlog::info("{} resource indexes: {}", key, text); };
    if (auto st = MigrateIndexes(Clock::now() + kIndexDeadline, db, *cfg, progress); !st) {
      spdlog::error("{} resource index migration: {}", key, st.error().Text());
    }
  });
  auto fut = task.get_future().share();
  std::thread(std::move(task)).detach();
  return fut;
}

}  // namespace nurv::rbill
