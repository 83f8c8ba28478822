#include "pgentry/entry.h"

#include <fmt/format.h>

#include "common/json_writer.h"
#include "common/round.h"
#include "pgentry/pg_util.h"
#include "platform/boot/app.h"

namespace nurv::pgentry {

namespace {

// One pool per distinct connection string (password included; memory only)
// for the whole process. Pools are never removed.
std::mutex g_shared_pools_lock;
std::map<std::string, std::shared_ptr<base::Pool>>& SharedPools() {
  static std::map<std::string, std::shared_ptr<base::Pool>> pools;
  return pools;
}

std::mutex g_registry_mu;
std::vector<std::shared_ptr<PostgresEntry>>& Registry() {
  static std::vector<std::shared_ptr<PostgresEntry>> entries;
  return entries;
}

}  // namespace

Result<HostPort> SplitAddr(std::string_view addr) {
  auto first = addr.find(':');
  if (first == std::string_view::npos || addr.find(':', first + 1) != std::string_view::npos) {
    return Fail(Error::Plain("invalid address, should be format of localhost:9920"));
  }
  return HostPort{std::string(addr.substr(0, first)), std::string(addr.substr(first + 1))};
}

std::string PostgresEntry::Database::PhysicalName() const {
  for (const auto& p : params) {
    if (p.starts_with("dbname=")) return p.substr(7);
  }
  return config.Name;
}

PostgresEntry::PostgresEntry(const BootPostgresE& item, std::shared_ptr<Logger> logger)
    : name_(item.Name),
      user_(item.User.empty() ? "postgres" : item.User),
      pass_(item.Pass),
      addr_(item.Addr.empty() ? kDefaultAddr : item.Addr),
      logger_(std::move(logger)) {
  description_ = item.Description.empty()
                     ? fmt::format("{} entry with name of {}, addr:{}, user:{}", kPostgresEntryType, name_, addr_, user_)
                     : item.Description;
  if (item.HealthCheckEnabled) {
    health_enabled_ = true;
    health_interval_ = std::chrono::milliseconds(item.HealthCheckIntervalMs < 1 ? 5000 : item.HealthCheckIntervalMs);
  }
  for (const auto& d : item.Database) {
    if (d.Name.empty()) continue;
    Database db;
    db.config = d;
    db.params = d.Params.empty() ? std::vector<std::string>{"sslmode=disable", "TimeZone=Asia/Shanghai"} : d.Params;
    if (d.PromEnabled) {
      // The address label is the setting as written: empty when absent.
      db.prom = std::make_shared<Prom>(PromConfig{true, item.Addr, d.Name, "postgresql"});
    }
    dbs_.push_back(std::move(db));
  }
}

PostgresEntry::~PostgresEntry() {
  {
    std::lock_guard lk(mu_);
    quit_ = true;
  }
  quit_cv_.notify_all();
  if (health_.joinable()) health_.join();
}

std::string PostgresEntry::String() const {
  std::string out;
  common::JsonWriter w(out);
  w.BeginObject();
  w.Key("user");
  w.String(user_);
  w.Key("addr");
  w.String(addr_);
  w.EndObject();
  return out;
}

Status PostgresEntry::Bootstrap() {
  logger_->Info(fmt::format("Bootstrap postgresEntry entryName={} entryType={}", name_, kPostgresEntryType));
  if (auto st = Connect(); !st) {
    logger_->Error(fmt::format("Failed to connect to database entryName={} entryType={} error={}", name_,
                               kPostgresEntryType, st.error().Text()));
    return Fail(Error::Plain(fmt::format("failed to connect to database at {}@{}", user_, addr_)));
  }
  if (health_enabled_ && !health_.joinable()) health_ = std::thread([this] { HealthLoop(); });
  return Ok();
}

Status PostgresEntry::Connect() {
  auto hp = SplitAddr(addr_);
  if (!hp) return Fail(hp.error());
  std::vector<std::string> base_pieces = {ConnPiece("host", hp->host), ConnPiece("port", hp->port),
                                          ConnPiece("user", user_)};
  if (!pass_.empty()) base_pieces.push_back(ConnPiece("password", pass_));

  for (const auto& db : dbs_) {
    std::string physical = db.PhysicalName();
    std::vector<std::string> pieces = base_pieces;
    for (const auto& p : db.params) {
      if (!p.starts_with("dbname=")) pieces.push_back(p);
    }
    base::DbOptions opts{db.config.Name, db.config.DryRun, logger_};

    if (!db.config.DryRun && db.config.AutoCreate) {
      logger_->Info(fmt::format("Creating database [{}] if not exists", physical));
      auto admin_pieces = pieces;
      admin_pieces.push_back("dbname=postgres");
      auto admin = base::Db::Open(common::Join(admin_pieces, " "), opts);
      if (!admin) return Fail(admin.error());
      auto found = admin->Exec("SELECT 1 FROM pg_database WHERE datname = ?", physical);
      if (!found) {
        admin->Close();
        return Fail(found.error());
      }
      if (found->empty()) {
        logger_->Info(fmt::format("Database:{} not found, create with owner:{}, encoding:UTF8", physical, user_));
        base::Sql create("CREATE DATABASE ");
        create.ConfiguredIdent(physical).Add(" OWNER ").ConfiguredIdent(user_).Add(" ENCODING 'UTF8'");
        auto created = admin->Exec(create);
        // Another process may have created it in the meantime: 42P04 when it
        // was there first, 23505 when both inserted into the catalogue at once.
        if (!created && base::SqlState(created.error()) != "42P04" && base::SqlState(created.error()) != "23505") {
          admin->Close();
          return Fail(created.error());
        }
      }
      admin->Close();
      logger_->Info(fmt::format("Creating database [{}] successs", physical));
    }

    logger_->Info(fmt::format("Connecting to database [{}]", db.config.Name));
    pieces.push_back(ConnPiece("dbname", physical));
    std::string conn = common::Join(pieces, " ");
    base::Db handle;
    {
      std::lock_guard lk(g_shared_pools_lock);
      auto& pools = SharedPools();
      auto it = pools.find(conn);
      if (it != pools.end()) {
        handle = base::Db::Over(it->second, opts);
      } else {
        auto opened = base::Db::Open(conn, opts);
        if (!opened) return Fail(opened.error());
        handle = *opened;
        handle.pool()->SetMaxOpenConns(
            static_cast<int>(db.config.MaxOpenConn > 0 ? db.config.MaxOpenConn : kDefaultMaxOpenConn));
        if (db.config.MaxIdleConn > 0) handle.pool()->SetMaxIdleConns(static_cast<int>(db.config.MaxIdleConn));
        pools.emplace(conn, handle.pool());
      }
    }
    if (db.prom) {
      if (auto st = handle.Use(db.prom); !st) return st;
    }
    {
      std::lock_guard lk(mu_);
      db_map_.insert_or_assign(db.config.Name, handle);
    }
    logger_->Info(fmt::format("Connecting to database [{}] success", db.config.Name));
  }
  return Ok();
}

void PostgresEntry::Interrupt() {
  {
    std::lock_guard lk(mu_);
    quit_ = true;
  }
  quit_cv_.notify_all();
  if (health_.joinable()) health_.join();
  std::map<std::string, base::Db, std::less<>> dbs;
  {
    std::lock_guard lk(mu_);
    dbs = db_map_;
  }
  for (auto& [name, db] : dbs) db.Close();
  logger_->Info(fmt::format("Interrupt PostgresEntry entryName={} entryType={}", name_, kPostgresEntryType));
}

std::optional<base::Db> PostgresEntry::GetDB(std::string_view name) const {
  std::lock_guard lk(mu_);
  auto it = db_map_.find(name);
  if (it == db_map_.end()) return std::nullopt;
  return it->second;
}

std::vector<std::string> PostgresEntry::DatabaseNames() const {
  std::vector<std::string> out;
  for (const auto& d : dbs_) out.push_back(d.config.Name);
  return out;
}

bool PostgresEntry::IsHealthy() {
  std::map<std::string, base::Db, std::less<>> dbs;
  {
    std::lock_guard lk(mu_);
    dbs = db_map_;
  }
  for (auto& [name, db] : dbs) {
    if (!db.pool()) {
      logger_->Warn("failed get DB db=postgres");
      return false;
    }
    if (auto st = db.pool()->Ping(); !st) {
      logger_->Warn(fmt::format("failed to ping DB db=postgres error={}", st.error().Text()));
      return false;
    }
  }
  return true;
}

void PostgresEntry::HealthLoop() {
  std::unique_lock lk(mu_);
  while (!quit_) {
    if (quit_cv_.wait_for(lk, health_interval_, [this] { return quit_; })) break;
    lk.unlock();
    IsHealthy();
    lk.lock();
  }
}

Status PostgresEntry::RegisterPromMetrics(platform::metrics::Registry& registry) {
  for (const auto& d : dbs_) {
    if (d.prom) return RegisterDbStatementMetrics(registry);
  }
  return Ok();
}

std::vector<std::shared_ptr<base::Pool>> PostgresEntry::Pools() const {
  std::vector<std::shared_ptr<base::Pool>> out;
  std::lock_guard lk(mu_);
  for (const auto& [name, db] : db_map_) {
    if (db.pool()) out.push_back(db.pool());
  }
  return out;
}

// ---- registration ----------------------------------------------------------------

namespace {
// Loggers are built from the logger entries of `loggers`; entries are added
// to `add_to` when given.
Result<std::vector<std::shared_ptr<PostgresEntry>>> Register(const BootPostgres& boot,
                                                             const platform::App* loggers,
                                                             platform::App* add_to) {
  std::string domain = platform::DeploymentDomain();
  std::vector<const BootPostgresE*> selected;
  for (const auto& item : boot.Postgres) {
    if (!item.Enabled || item.Name.empty()) continue;
    bool wildcard = item.Domain.empty() || item.Domain == "*";
    if (!wildcard && item.Domain != domain) continue;
    auto it = std::find_if(selected.begin(), selected.end(), [&](const auto* s) { return s->Name == item.Name; });
    if (it == selected.end()) {
      selected.push_back(&item);
    } else if (!wildcard) {
      *it = &item;
    }
  }
  std::vector<std::shared_ptr<PostgresEntry>> out;
  for (const auto* item : selected) {
    auto logger = Logger::New(item->Logger, loggers);
    if (!logger) return Fail(logger.error());
    auto entry = std::make_shared<PostgresEntry>(*item, *logger);
    {
      std::lock_guard lk(g_registry_mu);
      auto& reg = Registry();
      std::erase_if(reg, [&](const auto& e) { return e->Name() == entry->Name(); });
      reg.push_back(entry);
    }
    if (add_to != nullptr) {
      if (auto st = add_to->AddEntry(entry); !st) return Fail(st.error());
    }
    out.push_back(std::move(entry));
  }
  return out;
}
}  // namespace

Result<std::vector<std::shared_ptr<PostgresEntry>>> RegisterPostgresEntry(const BootPostgres& boot,
                                                                          platform::App* app) {
  return Register(boot, app, app);
}

Result<std::vector<std::shared_ptr<PostgresEntry>>> RegisterPostgresEntryYAML(std::string_view document,
                                                                              platform::App* app) {
  auto boot = ParseBootPostgresDocument(document);
  if (!boot) return Fail(boot.error());
  return Register(*boot, app, app);
}

Result<std::vector<std::shared_ptr<platform::Entry>>> PostgresEntryFactory(const YAML::Node& section,
                                                                           platform::App& app) {
  auto boot = ParseBootPostgres(section);
  if (!boot) return Fail(boot.error());
  // The app adds the entries the factory returns.
  auto entries = Register(*boot, &app, nullptr);
  if (!entries) return Fail(entries.error());
  return std::vector<std::shared_ptr<platform::Entry>>(entries->begin(), entries->end());
}

std::vector<std::shared_ptr<PostgresEntry>> PostgresEntries() {
  std::lock_guard lk(g_registry_mu);
  return Registry();
}

std::shared_ptr<PostgresEntry> FindPostgresEntry(std::string_view name) {
  std::lock_guard lk(g_registry_mu);
  for (const auto& e : Registry()) {
    if (e->Name() == name) return e;
  }
  return nullptr;
}

std::vector<std::string> DatabaseNames() {
  std::vector<std::string> out;
  for (const auto& e : PostgresEntries()) {
    auto names = e->DatabaseNames();
    out.insert(out.end(), names.begin(), names.end());
  }
  return out;
}

}  // namespace nurv::pgentry
