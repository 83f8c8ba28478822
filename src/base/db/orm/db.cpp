#include "base/db/orm/db.h"

#include <fmt/format.h>

#include "base/db/orm/db_internal.h"
#include "base/db/orm/pool_internal.h"

namespace nurv::base {

std::string_view StmtKindName(StmtKind k) {
  switch (k) {
    case StmtKind::kQuery:
      return "query";
    case StmtKind::kCreate:
      return "create";
    case StmtKind::kUpdate:
      return "update";
    case StmtKind::kDelete:
      return "delete";
    case StmtKind::kRaw:
      return "raw";
  }
  return "raw";
}

namespace {
constexpr std::string_view kNotFoundText = "record not found";
}

Error RecordNotFound() { return Error::Outcome(std::string(kNotFoundText)); }

bool IsRecordNotFound(const Error& err) {
  const Error* e = &err;
  while (e != nullptr) {
    if (!e->IsCoded() && e->Text() == kNotFoundText) return true;
    e = e->Cause().get();
  }
  return false;
}

std::string SqlState(const Error& err) {
  for (const Error* e = &err; e != nullptr; e = e->Cause().get()) {
    if (e->IsCoded()) continue;
    std::string text = e->Text();
    auto pos = text.rfind("(SQLSTATE ");
    if (pos != std::string::npos && text.size() >= pos + 16 && text[pos + 15] == ')') return text.substr(pos + 10, 5);
    return {};
  }
  return {};
}

// ---- IndexCache -------------------------------------------------------------------

bool IndexCache::Get(const std::string& key, std::set<std::string>& out) {
  std::lock_guard lk(mu_);
  auto it = tables_.find(key);
  if (it == tables_.end() || std::chrono::steady_clock::now() - it->second.loaded > kMaxAge) return false;
  out = it->second.names;
  return true;
}

void IndexCache::Set(const std::string& key, std::set<std::string> names) {
  std::lock_guard lk(mu_);
  tables_[key] = Entry{std::move(names), std::chrono::steady_clock::now()};
  ++loads_;
}

void IndexCache::Clear() {
  std::lock_guard lk(mu_);
  tables_.clear();
}

int64_t IndexCache::loads() const {
  std::lock_guard lk(mu_);
  return loads_;
}

// ---- CallSite ---------------------------------------------------------------------

namespace {
thread_local const CallSite* t_call_site = nullptr;
}

CallSite::CallSite(std::source_location where) : where_(where), prev_(t_call_site) {
  // The outermost operation names the program line; inner ones are ours.
  if (prev_ == nullptr) t_call_site = this;
}
CallSite::~CallSite() {
  if (t_call_site == this) t_call_site = prev_;
}
const std::source_location* CallSite::Current() { return t_call_site ? &t_call_site->where_ : nullptr; }

// ---- Session ------------------------------------------------------------------------

bool Session::DryRun() const { return core_->dry_run; }

Result<Rows> Session::Run(const Sql& sql, StmtKind kind, std::string_view table, std::source_location where) {
  return Run(sql, kind, table, where, false);
}

Result<Rows> Session::Run(const Sql& sql, StmtKind kind, std::string_view table, std::source_location where,
                          bool expect_row) {
  std::string text;
  int next = 1;
  size_t n = NumberPlaceholders(sql.text(), text, next);
  if (n != sql.args().size()) {
    return Fail(Error::Plain(fmt::format("statement has {} placeholders but {} values: {}", n, sql.args().size(), text)));
  }
  auto start = std::chrono::system_clock::now();
  auto t0 = std::chrono::steady_clock::now();
  Result<Rows> result = Rows();
  if (!core_->dry_run) {
    auto st = WithConn([&](Pool::Conn& c) -> Status {
      result = RunOn(c, text, sql.args());
      return Ok();
    });
    if (!st) result = Fail(st.error());
  }
  StmtTrace t;
  t.table = table;
  t.kind = kind;
  t.start = start;
  t.elapsed = std::chrono::steady_clock::now() - t0;
  t.sql = text;
  t.rows = result ? result->Affected() : -1;
  t.error = result ? nullptr : &result.error();
  Error not_found;
  if (result && expect_row && result->empty()) {
    not_found = RecordNotFound();
    t.error = &not_found;
  }
  t.not_found = t.error != nullptr && IsRecordNotFound(*t.error);
  t.where = CallSite::Current() ? *CallSite::Current() : where;
  Report(t);
  return result;
}

void Session::Report(const StmtTrace& t) {
  if (core_->logger) core_->logger->Trace(t);
  // The list is held for the walk: a concurrent Use replaces it and drops
  // the old one.
  const std::shared_ptr<const Core::PluginList> plugins = core_->plugins.Load();
  for (const auto& p : *plugins) p->Observe(t);
}

// ---- Db --------------------------------------------------------------------------------

Db::Db() : Session(std::make_shared<Core>()) {}

Result<Db> Db::Open(std::string_view conn_string, Options options) {
  auto pool = Pool::Open(conn_string);
  if (!pool) return Fail(pool.error());
  return Over(std::move(*pool), std::move(options));
}

Db Db::Over(std::shared_ptr<Pool> pool, Options options) {
  Db db;
  db.core_->pool = std::move(pool);
  db.core_->name = std::move(options.name);
  db.core_->dry_run = options.dry_run;
  db.core_->logger = std::move(options.logger);
  return db;
}

Status Db::Use(std::shared_ptr<DbPlugin> plugin) {
  std::lock_guard lk(core_->plugins_mu);
  auto list = std::make_shared<Core::PluginList>(*core_->plugins.Load());
  for (const auto& p : *list) {
    if (p->Name() == plugin->Name()) {
      return Fail(Error::Plain(fmt::format("plugin {} already registered", plugin->Name())));
    }
  }
  list->push_back(std::move(plugin));
  core_->plugins.Store(std::move(list));
  return Ok();
}

const std::shared_ptr<Pool>& Db::pool() const { return core_->pool; }
const std::string& Db::name() const { return core_->name; }

void Db::Close() {
  if (core_->pool) core_->pool->Close();
}

Status Db::WithConn(const std::function<Status(Pool::Conn&)>& fn) {
  if (!core_->pool) return Fail(Error::Plain("sql: database is closed"));
  auto c = core_->pool->Acquire();
  if (!c) return Fail(c.error());
  auto st = fn(**c);
  core_->pool->Release(*c, (*c)->broken);
  return st;
}

namespace {
// Runs fn inside BEGIN … COMMIT on conn (ROLLBACK when fn fails).
Status RunTransaction(const std::shared_ptr<Session::Core>& core, Pool::Conn* conn,
                      const std::function<Status(Tx&)>& fn) {
  if (core->dry_run) {
    Tx tx(core, conn, 1);
    return fn(tx);
  }
  if (auto r = RunOn(*conn, "BEGIN", {}); !r) return Fail(r.error());
  Tx tx(core, conn, 1);
  Status st;
  try {
    st = fn(tx);
  } catch (...) {
    (void)RunOn(*conn, "ROLLBACK", {});
    throw;
  }
  if (!st) {
    (void)RunOn(*conn, "ROLLBACK", {});
    return st;
  }
  if (auto r = RunOn(*conn, "COMMIT", {}); !r) return Fail(r.error());
  return Ok();
}
}  // namespace

Status Db::Transaction(const std::function<Status(Tx&)>& fn) {
  if (core_->dry_run) return RunTransaction(core_, nullptr, fn);
  if (!core_->pool) return Fail(Error::Plain("sql: database is closed"));
  auto c = core_->pool->Acquire();
  if (!c) return Fail(c.error());
  Status st;
  try {
    st = RunTransaction(core_, *c, fn);
  } catch (...) {
    core_->pool->Release(*c, true);
    throw;
  }
  core_->pool->Release(*c, (*c)->broken);
  return st;
}

Result<std::unique_ptr<ConnSession>> Db::Conn() {
  if (!core_->pool) return Fail(Error::Plain("sql: database is closed"));
  auto c = core_->pool->Acquire();
  if (!c) return Fail(c.error());
  return std::make_unique<ConnSession>(core_, *c);
}

// ---- Tx ----------------------------------------------------------------------------------

Tx::Tx(std::shared_ptr<Core> core, Pool::Conn* conn, int depth)
    : Session(std::move(core)), conn_(conn), depth_(depth) {}

Status Tx::WithConn(const std::function<Status(Pool::Conn&)>& fn) {
  if (conn_ == nullptr) return Fail(Error::Plain("sql: transaction has no connection"));
  return fn(*conn_);
}

Status Tx::Transaction(const std::function<Status(Tx&)>& fn) {
  Tx inner(core_, conn_, depth_ + 1);
  if (core_->dry_run) return fn(inner);
  std::string sp = fmt::format("nurv_sp_{}", depth_);
  if (auto r = RunOn(*conn_, "SAVEPOINT " + sp, {}); !r) return Fail(r.error());
  auto st = fn(inner);
  if (!st) {
    (void)RunOn(*conn_, "ROLLBACK TO SAVEPOINT " + sp, {});
    return st;
  }
  if (auto r = RunOn(*conn_, "RELEASE SAVEPOINT " + sp, {}); !r) return Fail(r.error());
  return Ok();
}

// ---- ConnSession ---------------------------------------------------------------------------

ConnSession::ConnSession(std::shared_ptr<Core> core, Pool::Conn* conn) : Session(std::move(core)), conn_(conn) {}

ConnSession::~ConnSession() {
  if (core_->pool) core_->pool->Release(conn_, conn_->broken);
}

void ConnSession::Discard() { conn_->broken = true; }

Status ConnSession::WithConn(const std::function<Status(Pool::Conn&)>& fn) { return fn(*conn_); }

Status ConnSession::Transaction(const std::function<Status(Tx&)>& fn) { return RunTransaction(core_, conn_, fn); }

}  // namespace nurv::base
