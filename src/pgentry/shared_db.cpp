#include "pgentry/shared_db.h"

#include <fmt/format.h>
#include <spdlog/spdlog.h>
#include <yaml-cpp/yaml.h>

#include <cctype>
#include <condition_variable>
#include <iostream>
#include <mutex>
#include <thread>

#include "base/db/nurv_db.h"
#include "base/db/nurvdb_users.h"
#include "base/db/orm/db.h"
#include "base/db/shared_db_state.h"
#include "common/json_writer.h"
#include "common/round.h"
#include "pgentry/entry.h"
#include "pgentry/pg_util.h"
#include "platform/boot/config_entry.h"
#include "platform/boot/yaml_util.h"

namespace nurv::pgentry {

namespace {

// Go's duration text: 10m0s, 1m30s, 3s, 1.5s, 200ms.
std::string GoDuration(std::chrono::milliseconds d) {
  int64_t ms = d.count();
  if (ms < 1000) return fmt::format("{}ms", ms);
  int64_t h = ms / 3600000;
  int64_t m = ms / 60000 % 60;
  int64_t s = ms / 1000 % 60;
  int64_t frac = ms % 1000;
  std::string sec = std::to_string(s);
  if (frac != 0) {
    std::string f = fmt::format("{:03d}", frac);
    while (f.back() == '0') f.pop_back();
    sec += "." + f;
  }
  if (h > 0) return fmt::format("{}h{}m{}s", h, m, sec);
  if (m > 0) return fmt::format("{}m{}s", m, sec);
  return sec + "s";
}

void StartupLine(std::string_view line) {
  std::cout << line << std::endl;
}

bool ValidSchemaName(std::string_view s) {
  if (s.empty()) return false;
  auto head = static_cast<unsigned char>(s[0]);
  if (!(std::isalpha(head) || s[0] == '_')) return false;
  for (char c : s) {
    auto u = static_cast<unsigned char>(c);
    if (!(std::isalnum(u) || c == '_') || u >= 0x80) return false;
  }
  return true;
}

// The lock, its connection and its keep-alive, owned by the unlock action.
struct LockState {
  base::Db db;
  std::unique_ptr<base::ConnSession> conn;
  std::mutex mu;
  std::condition_variable cv;
  bool stop = false;
  std::thread keepalive;
  bool released = false;

  void StopKeepalive() {
    {
      std::lock_guard lk(mu);
      stop = true;
    }
    cv.notify_all();
    if (keepalive.joinable()) keepalive.join();
  }
  ~LockState() { StopKeepalive(); }
};

// The server drops a connection idle for 60 s, which frees the lock of a
// process that hangs; the keep-alive keeps a live process's connection busy.
void HoldLock(LockState& s, std::chrono::seconds heartbeat) {
  if (auto r = s.conn->Exec("SET idle_session_timeout = '60s'"); !r) return;
  s.keepalive = std::thread([&s, heartbeat] {
    std::unique_lock lk(s.mu);
    while (!s.cv.wait_for(lk, heartbeat, [&] { return s.stop; })) {
      lk.unlock();
      (void)s.conn->Exec("SELECT 1");
      lk.lock();
    }
  });
}

}  // namespace

bool IsPermanentLockError(const Error& err) {
  static const char* kCodes[] = {"22023", "28000", "28P01", "3D000", "42501"};
  std::string state = base::SqlState(err);
  for (const char* c : kCodes) {
    if (state == c) return true;
  }
  std::string text = common::AsciiLower(err.Text());
  if (text.find("unsupported startup parameter") != std::string::npos ||
      text.find("sasl authentication failed") != std::string::npos ||
      text.find("password authentication failed") != std::string::npos) {
    return true;
  }
  // Refusals while connecting carry no SQLSTATE here; recognise the server's
  // fatal texts of the same conditions (missing database or role, refused
  // privilege or parameter).
  if (text.find("fatal") != std::string::npos &&
      (text.find("does not exist") != std::string::npos || text.find("permission denied") != std::string::npos ||
       text.find("invalid value for parameter") != std::string::npos ||
       text.find("unrecognized configuration parameter") != std::string::npos)) {
    return true;
  }
  return false;
}

Status EnsureSchema(std::string_view host, std::string_view port, std::string_view user, std::string_view password,
                    const std::vector<std::string>& params) {
  std::string schema;
  std::string database = "Nurv";
  std::vector<std::string> others;
  for (const auto& p : params) {
    if (p.starts_with("search_path=")) {
      std::string v = p.substr(12);
      auto comma = v.find(',');
      schema = common::TrimAsciiSpace(std::string_view(v).substr(0, comma));
    } else if (p.starts_with("dbname=")) {
      database = p.substr(7);
    } else {
      others.push_back(p);
    }
  }
  if (schema.empty()) return Ok();
  if (!ValidSchemaName(schema)) {
    return Fail(Error::Plain("invalid schema name " + common::JsonQuote(schema)));
  }
  std::vector<std::string> pieces = {ConnPiece("host", host), ConnPiece("port", port), ConnPiece("user", user),
                                     ConnPiece("password", password), ConnPiece("dbname", database)};
  pieces.insert(pieces.end(), others.begin(), others.end());
  auto db = base::Db::Open(common::Join(pieces, " "), base::DbOptions{"schema", false, nullptr});
  if (!db) return Fail(db.error());
  base::Sql create("CREATE SCHEMA IF NOT EXISTS ");
  create.ConfiguredIdent(schema);
  auto r = db->Exec(create);
  db->Close();
  if (!r) return Fail(r.error());
  return Ok();
}

namespace {

// Outside shared-database mode a lock that cannot be had (no "postgres"
// database, no right to connect to it) is no reason to refuse to start: the
// process migrates without it, as a single process would, and the entries
// report a connection that really fails.
Result<std::function<void()>> WithoutLock(const Error& why) {
  spdlog::warn("migration lock not taken, migrating without it: {}", why.Text());
  return std::function<void()>([] {});
}

}  // namespace

Result<std::function<void()>> LockMigration(const YAML::Node& doc, LockOptions options) {
  auto noop = std::function<void()>([] {});
  bool enabled = false;
  YAML::Node configs = platform::Child(doc, "config");
  if (configs.IsDefined() && configs.IsSequence()) {
    for (const auto& item : configs) {
      if (platform::LenientString(platform::Child(item, "name")) == "nurv") {
        enabled = platform::LenientBool(platform::At(item, "content.sharedDb.enabled"));
      }
    }
  }
  // Outside the mode the lock still serialises the start-ups of processes
  // that share one server: creating the databases and migrating them at
  // once makes all but one fail on the catalogue's unique keys.
  const bool shared = enabled;
  auto boot = ParseBootPostgres(platform::Child(doc, "postgres"));
  if (!boot && !shared) return WithoutLock(boot.error());
  if (!boot) return Fail(Error::Plain("shared-db migration lock: " + boot.error().Text()));
  if (boot->Postgres.empty()) return noop;
  const auto& main = boot->Postgres.front();

  auto server = ServerOf(main.Addr);
  if (!server && !shared) return WithoutLock(server.error());
  if (!server) return Fail(Error::Plain("shared-db migration lock: " + server.error().Text()));
  const std::string& host = server->host;
  const std::string& port = server->port;
  std::string lock_db = "postgres";
  std::vector<std::string> params = {"sslmode=disable"};
  if (!main.Database.empty() && !main.Database.front().Params.empty()) {
    params.clear();
    for (const auto& p : main.Database.front().Params) {
      // Advisory locks live in one database. In the mode every process names
      // the shared one; outside it the main database may not exist yet, so
      // the lock is taken where the databases are created from.
      if (p.starts_with("dbname=")) {
        if (shared) lock_db = p.substr(7);
      } else if (!p.starts_with("search_path=")) {
        params.push_back(p);
      }
    }
  }
  std::string user = main.User.empty() ? "postgres" : main.User;
  std::vector<std::string> pieces = {ConnPiece("host", host), ConnPiece("port", port), ConnPiece("user", user),
                                     ConnPiece("password", main.Pass), ConnPiece("dbname", lock_db)};
  pieces.insert(pieces.end(), params.begin(), params.end());

  auto pool = base::Pool::Open(common::Join(pieces, " "), /*ping=*/false);
  if (!pool) {
    if (!shared) return WithoutLock(pool.error());
    return Fail(Error::Plain("shared-db migration lock: open: " + pool.error().Text()));
  }
  (*pool)->SetMaxIdleConns(0);
  auto state = std::make_shared<LockState>();
  state->db = base::Db::Over(*pool, base::DbOptions{"migration-lock", false, nullptr});

  auto deadline = std::chrono::steady_clock::now() + options.deadline;
  if (shared) StartupLine("PELTA_STARTUP waiting-lock");
  while (true) {
    std::optional<Error> last;
    auto conn = state->db.Conn();
    if (!conn) {
      last = conn.error();
    } else {
      auto r = (*conn)->Exec("SELECT pg_try_advisory_lock(?)", kMigrationLockKey);
      if (r && r->size() == 1 && r->Text(0, 0) == "t") {
        state->conn = std::move(*conn);
        HoldLock(*state, options.heartbeat);
        if (shared && !main.Database.empty()) {
          StartupLine("PELTA_STARTUP initializing");
          if (auto st = EnsureSchema(host, port, user, main.Pass, main.Database.front().Params); !st) {
            return Fail(Error::Plain("shared-db create schema: " + st.error().Text()));
          }
        }
        return std::function<void()>([state] {
          if (state->released) return;
          state->released = true;
          markMigrated();
          state->StopKeepalive();
          (void)state->conn->Exec("SELECT pg_advisory_unlock(?)", kMigrationLockKey);
          (void)state->conn->Exec("RESET idle_session_timeout");
          state->conn.reset();
          state->db.Close();
        });
      }
      if (!r) last = r.error();
      conn->reset();
    }
    // Outside the mode only a lock held by another process is waited for.
    if (last && !shared) {
      state->db.Close();
      return WithoutLock(*last);
    }
    if (last && IsPermanentLockError(*last)) {
      StartupLine("PELTA_STARTUP_ERROR permanent");
      return Fail(Error::Plain("shared-db migration lock: " + last->Text()));
    }
    if (std::chrono::steady_clock::now() > deadline) {
      return Fail(Error::Plain(fmt::format("shared-db migration lock: not acquired in {} (last error: {})",
                                           GoDuration(options.deadline), last ? last->Text() : "<nil>")));
    }
    std::this_thread::sleep_for(options.poll);
  }
}

void resetMainPools() {
  for (const auto& e : PostgresEntries()) {
    for (const auto& p : e->Pools()) {
      p->SetMaxOpenConns(0);
      p->SetMaxIdleConns(2);
    }
  }
}

Status InitSharedDB(bool enabled, std::string owner_email) {
  if (enabled && owner_email.empty()) return Fail(Error::Plain("sharedDb.enabled requires sharedDb.ownerEmail"));
  base::SetSharedDbMode(enabled, std::move(owner_email));
  if (!enabled) resetMainPools();
  return Ok();
}

Status InitSharedDB(const platform::ConfigEntry& config) {
  return InitSharedDB(config.GetBool("sharedDb.enabled"), config.GetString("sharedDb.ownerEmail"));
}

void AdjustProviderPostgres(BootPostgresE& provider, const BootPostgresE& main) {
  bool shared = base::SharedDbEnabled();
  for (auto& db : provider.Database) {
    if (!shared) {
      db.MaxOpenConn = 0;
      db.MaxIdleConn = 0;
      continue;
    }
    if (main.Database.empty()) continue;
    db.Params = main.Database.front().Params;
    for (const auto& p : db.Params) {
      if (p.starts_with("dbname=")) db.AutoCreate = false;
    }
  }
}

void markMigrated() {
  if (base::SkipMigrate()) return;
  std::string fp = base::BuildFingerprint();
  auto nurv = base::GlobalNurvDB();
  if (fp.empty() || !nurv) return;
  if (auto failure = base::MigrationFailure()) {
    spdlog::error(
        "start-up migrations failed, so this build is not marked as migrated and the next start migrates "
        "again: {}",
        *failure);
    return;
  }
  auto& db = nurv->GetDBRaw();
  if (auto st = db.Migrate<base::MigrationMark>(); !st) return;
  base::MigrationMark mark{fp, std::chrono::time_point_cast<std::chrono::microseconds>(
                                   std::chrono::system_clock::now())};
  (void)db.Upsert(mark);
}

std::string OwnerUserId() {
  static std::mutex mu;
  static std::string owner_id;
  std::lock_guard lk(mu);
  if (!owner_id.empty()) return owner_id;
  std::string email = base::SharedDbOwnerEmail();
  auto nurv = base::GlobalNurvDB();
  if (email.empty() || !nurv) return {};
  // A failed look-up (no such user yet) is tried again on the next call.
  if (auto user = base::GetUserByEmail(*nurv, email)) owner_id = user->Id;
  return owner_id;
}

}  // namespace nurv::pgentry
