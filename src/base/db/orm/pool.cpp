#include "base/db/orm/pool.h"

#include <libpq-fe.h>

#include <algorithm>
#include <cctype>
#include <condition_variable>
#include <mutex>
#include <set>
#include <unordered_map>

#include <fmt/format.h>

#include "base/db/orm/deadline.h"
#include "base/db/orm/pool_internal.h"
#include "common/round.h"

namespace nurv::base {

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// The keywords libpq itself understands (host, port, sslmode, options, …).
const std::set<std::string>& LibpqKeywords() {
  static const std::set<std::string> keys = [] {
    std::set<std::string> out;
    PQconninfoOption* opts = PQconndefaults();
    if (opts != nullptr) {
      for (auto* o = opts; o->keyword != nullptr; ++o) out.insert(o->keyword);
      PQconninfoFree(opts);
    }
    return out;
  }();
  return keys;
}

// A value inside the libpq "options" setting: -c key=value, with blanks and
// backslashes escaped as libpq splits that setting at blanks.
std::string OptionsEscape(std::string_view v) {
  std::string out;
  for (char c : v) {
    if (IsSpace(c) || c == '\\') out += '\\';
    out += c;
  }
  return out;
}

}  // namespace

Result<std::vector<ConnParam>> ParseConnString(std::string_view s) {
  std::vector<ConnParam> out;
  size_t i = 0;
  while (true) {
    while (i < s.size() && IsSpace(s[i])) ++i;
    if (i >= s.size()) break;
    size_t kstart = i;
    while (i < s.size() && s[i] != '=' && !IsSpace(s[i])) ++i;
    std::string key(s.substr(kstart, i - kstart));
    while (i < s.size() && IsSpace(s[i])) ++i;
    if (i >= s.size() || s[i] != '=') {
      return Fail(Error::Plain("missing \"=\" after \"" + key + "\" in connection info string"));
    }
    ++i;
    while (i < s.size() && IsSpace(s[i])) ++i;
    std::string value;
    if (i < s.size() && s[i] == '\'') {
      ++i;
      bool closed = false;
      while (i < s.size()) {
        if (s[i] == '\\' && i + 1 < s.size()) {
          value += s[i + 1];
          i += 2;
          continue;
        }
        if (s[i] == '\'') {
          closed = true;
          ++i;
          break;
        }
        value += s[i++];
      }
      if (!closed) return Fail(Error::Plain("unterminated quoted string in connection info string"));
    } else {
      while (i < s.size() && !IsSpace(s[i])) {
        if (s[i] == '\\' && i + 1 < s.size()) {
          value += s[i + 1];
          i += 2;
          continue;
        }
        value += s[i++];
      }
    }
    out.push_back(ConnParam{std::move(key), std::move(value)});
  }
  return out;
}

std::string ConnPiece(std::string_view key, std::string_view value) {
  std::string out(key);
  out += "='";
  for (char c : value) {
    if (c == '\\' || c == '\'') out += '\\';
    out += c;
  }
  out += '\'';
  return out;
}

Result<SessionSettings> ParseSessionSettings(std::string_view conn) {
  auto params = ParseConnString(conn);
  if (!params) return Fail(params.error());
  const auto& known = LibpqKeywords();
  SessionSettings out;
  std::string options;
  std::string runtime;
  std::vector<ConnParam> client;
  for (auto& p : *params) {
    if (known.count(p.key) != 0) {
      if (p.key == "options") {
        options = p.value;
      } else {
        client.push_back(p);
      }
      continue;
    }
    std::string lower = common::AsciiLower(p.key);
    if (lower == "search_path") {
      out.search_path = p.value;
      continue;
    }
    std::string key = lower == "timezone" ? std::string("timezone") : p.key;
    if (!runtime.empty()) runtime += ' ';
    runtime += "-c " + OptionsEscape(key) + "=" + OptionsEscape(p.value);
  }
  if (!runtime.empty()) {
    if (!options.empty()) options += ' ';
    options += runtime;
  }
  if (!options.empty()) client.push_back(ConnParam{"options", options});
  for (const auto& p : client) {
    if (!out.conninfo.empty()) out.conninfo += ' ';
    out.conninfo += ConnPiece(p.key, p.value);
  }
  return out;
}

// ---- errors -----------------------------------------------------------------

namespace {
// "ERROR:  relation "x" does not exist\nLINE 1: …" -> first line, single blank.
std::string FirstLine(std::string_view msg) {
  auto nl = msg.find('\n');
  std::string line(msg.substr(0, nl));
  auto dbl = line.find(":  ");
  if (dbl != std::string::npos && dbl < 12) line.erase(dbl + 1, 1);
  while (!line.empty() && IsSpace(line.back())) line.pop_back();
  return line;
}
}  // namespace

Error PqError(const std::exception& e) {
  if (const auto* se = dynamic_cast<const pqxx::sql_error*>(&e)) {
    std::string_view msg = se->what();
    std::string text = FirstLine(msg);
    // A COPY failure names its input line; keep it, callers map it to a row.
    auto ctx = msg.find("CONTEXT:  COPY ");
    if (ctx != std::string_view::npos) {
      text += " [" + FirstLine(msg.substr(ctx + 10)) + "]";
    }
    if (!se->sqlstate().empty()) text += " (SQLSTATE " + se->sqlstate() + ")";
    return Error::Plain(std::move(text));
  }
  return Error::Plain(FirstLine(e.what()));
}

// ---- running statements ---------------------------------------------------------

Result<Rows> RunOn(Pool::Conn& c, const std::string& sql, const std::vector<common::SqlValue>& args) {
  try {
    pqxx::nontransaction tx(*c.pq);
    auto impl = std::make_shared<Rows::Impl>();
    if (args.empty()) {
      impl->r = tx.exec(sql);
    } else {
      std::vector<const char*> p;
      p.reserve(args.size());
      for (const auto& a : args) p.push_back(a.null ? nullptr : a.text.c_str());
      impl->r = tx.exec_params(sql, pqxx::prepare::make_dynamic_params(p));
    }
    impl->affected = impl->r.columns() > 0 ? static_cast<int64_t>(impl->r.size())
                                           : static_cast<int64_t>(impl->r.affected_rows());
    return Rows(std::move(impl));
  } catch (const pqxx::broken_connection& e) {
    c.broken = true;
    return Fail(PqError(e));
  } catch (const std::exception& e) {
    if (!c.pq->is_open()) c.broken = true;
    return Fail(PqError(e));
  }
}

Status CopyOn(Pool::Conn& c, const std::string& quoted_table, const std::vector<std::string>& quoted_columns,
              const std::function<bool(std::string& buf)>& produce) {
  try {
    pqxx::nontransaction tx(*c.pq);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    // The table writer is the one COPY interface of this library version that
    // takes ready-made lines; names and lines are escaped by the caller.
    pqxx::tablewriter w(tx, quoted_table, quoted_columns.begin(), quoted_columns.end());
#pragma GCC diagnostic pop
    std::string buf;
    buf.reserve(1 << 17);
    bool more = true;
    try {
      while (more) {
        buf.clear();
        more = produce(buf);
        if (!buf.empty()) w.write_raw_line(buf);
      }
    } catch (...) {
      // Ending the writer normally would commit the rows sent so far; cut the
      // connection instead so the server drops the whole COPY.
      c.broken = true;
      c.pq->disconnect();
      throw;
    }
    w.complete();
    return Ok();
  } catch (const pqxx::broken_connection& e) {
    c.broken = true;
    return Fail(PqError(e));
  } catch (const std::exception& e) {
    if (!c.pq->is_open()) c.broken = true;
    return Fail(PqError(e));
  }
}

// ---- Rows -----------------------------------------------------------------------

size_t Rows::size() const { return impl_ ? impl_->r.size() : 0; }
int Rows::Columns() const { return impl_ ? static_cast<int>(impl_->r.columns()) : 0; }
std::string_view Rows::ColumnName(int col) const {
  return impl_->r.column_name(static_cast<pqxx::row::size_type>(col));
}
int Rows::ColumnIndex(std::string_view name) const {
  for (int i = 0; i < Columns(); ++i) {
    if (ColumnName(i) == name) return i;
  }
  return -1;
}
bool Rows::IsNull(size_t row, int col) const {
  return impl_->r[static_cast<pqxx::result::size_type>(row)][static_cast<pqxx::row::size_type>(col)].is_null();
}
std::string_view Rows::Text(size_t row, int col) const {
  auto f = impl_->r[static_cast<pqxx::result::size_type>(row)][static_cast<pqxx::row::size_type>(col)];
  return std::string_view(f.c_str(), f.size());
}
Result<int64_t> Rows::Int(size_t row, int col) const {
  if (IsNull(row, col)) return 0;
  int64_t v = 0;
  if (auto st = common::ParseSqlInt(Text(row, col), v); !st) return Fail(st.error());
  return v;
}
int64_t Rows::Affected() const { return impl_ ? impl_->affected : 0; }

// ---- Pool -----------------------------------------------------------------------

struct Pool::State {
  std::string conn_string;
  SessionSettings settings;
  mutable std::mutex mu;
  std::condition_variable cv;
  std::vector<std::unique_ptr<Conn>> idle;
  std::unordered_map<Conn*, std::unique_ptr<Conn>> busy;
  int open = 0;
  int max_open = 0;
  int max_idle = 2;
  std::chrono::milliseconds acquire_timeout{Pool::kDefaultAcquireTimeout};
  bool closed = false;
  int64_t wait_count = 0;
  std::chrono::nanoseconds wait_duration{0};
  int64_t max_idle_closed = 0;

  // Under mu: caps the idle limit at the open limit and moves the idle
  // connections over it to `drop`, to be closed outside the lock.
  void TrimIdle(std::vector<std::unique_ptr<Conn>>& drop) {
    if (max_open > 0 && max_idle > max_open) max_idle = max_open;
    while (static_cast<int>(idle.size()) > max_idle) {
      drop.push_back(std::move(idle.back()));
      idle.pop_back();
      --open;
      ++max_idle_closed;
    }
  }
};

Pool::Pool() : s_(std::make_unique<State>()) {}
Pool::~Pool() { Close(); }

namespace {
Result<std::unique_ptr<Pool::Conn>> Connect(const SessionSettings& settings) {
  auto c = std::make_unique<Pool::Conn>();
  try {
    c->pq = std::make_unique<pqxx::connection>(settings.conninfo);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    // A silent reconnect would lose the session's search_path; the pool
    // replaces dead connections itself.
    c->pq->inhibit_reactivation(true);
#pragma GCC diagnostic pop
  } catch (const std::exception& e) {
    return Fail(PqError(e));
  }
  if (!settings.search_path.empty()) {
    auto r = RunOn(*c, "SELECT set_config('search_path', $1, false)", {common::SqlValue{settings.search_path, false}});
    if (!r) return Fail(r.error());
  }
  return c;
}

// An idle connection whose server side went away (restart, idle timeout)
// is noticed here rather than by the caller's statement.
bool StillAlive(Pool::Conn& c) {
  try {
    c.pq->get_notifs();
    return c.pq->is_open();
  } catch (...) {
    return false;
  }
}
}  // namespace

Result<std::shared_ptr<Pool>> Pool::Open(std::string_view conn_string, bool ping) {
  auto settings = ParseSessionSettings(conn_string);
  if (!settings) return Fail(settings.error());
  std::shared_ptr<Pool> p(new Pool());
  p->s_->conn_string = std::string(conn_string);
  p->s_->settings = std::move(*settings);
  if (!ping) return p;
  if (auto st = p->Ping(); !st) {
    p->Close();
    return Fail(st.error());
  }
  return p;
}

void Pool::SetMaxOpenConns(int n) {
  std::vector<std::unique_ptr<Conn>> drop;
  {
    std::lock_guard lk(s_->mu);
    s_->max_open = n > 0 ? n : 0;
    s_->TrimIdle(drop);
  }
  s_->cv.notify_all();
}

void Pool::SetMaxIdleConns(int n) {
  std::vector<std::unique_ptr<Conn>> drop;
  {
    std::lock_guard lk(s_->mu);
    s_->max_idle = n > 0 ? n : 0;
    s_->TrimIdle(drop);
  }
}

int Pool::MaxOpenConns() const {
  std::lock_guard lk(s_->mu);
  return s_->max_open;
}
int Pool::MaxIdleConns() const {
  std::lock_guard lk(s_->mu);
  return s_->max_idle;
}

namespace {

// The statement_timeout of a connection handed to a request: the time left
// to its deadline. A connection whose limit is already within a small margin
// of that keeps it, so requests in a row on one connection cost no extra
// round trip; one handed to work without a deadline gets the session's own
// limit back.
Status ApplyDeadline(Pool::Conn& c) {
  const StatementDeadline* d = StatementDeadline::Current();
  if (d == nullptr) {
    if (c.limit_ms == 0) return Ok();
    auto r = RunOn(c, "RESET statement_timeout", {});
    if (!r) return Fail(r.error());
    c.limit_ms = 0;
    return Ok();
  }
  if (auto st = d->Check(); !st) return st;
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(d->deadline() - std::chrono::steady_clock::now());
  int64_t want = std::max<int64_t>(left.count(), 1);
  // Far-off deadlines (none set) leave the session's limit alone.
  if (want > std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::hours(24 * 365)).count()) return Ok();
  int64_t margin = std::max<int64_t>(250, want / 20);
  if (c.limit_ms > 0 && c.limit_ms <= want + margin && c.limit_ms >= want - margin) return Ok();
  // Session-wide (not transaction-local): the limit stays with the pooled
  // connection and is compared above on its next hand-out.
  auto r = RunOn(c, "SELECT set_config('statement_timeout', $1, false)",
                 {common::SqlValue{std::to_string(want), false}});
  if (!r) return Fail(r.error());
  c.limit_ms = want;
  return Ok();
}

}  // namespace

void Pool::SetAcquireTimeout(std::chrono::milliseconds d) {
  std::lock_guard lk(s_->mu);
  s_->acquire_timeout = d;
}

Result<Pool::Conn*> Pool::Acquire() {
  auto c = Take();
  if (!c) return c;
  if (auto st = ApplyDeadline(**c); !st) {
    Release(*c, (*c)->broken);
    return Fail(st.error());
  }
  return c;
}

Result<Pool::Conn*> Pool::Take() {
  const StatementDeadline* d = StatementDeadline::Current();
  if (d) {
    if (auto st = d->Check(); !st) return Fail(st.error());
  }
  std::unique_lock lk(s_->mu);
  bool waited = false;
  auto wait_start = std::chrono::steady_clock::now();
  // Never wait for ever: at most the acquire time-out, and never past the
  // request's deadline.
  auto give_up = wait_start + s_->acquire_timeout;
  if (d && d->deadline() < give_up) give_up = d->deadline();
  while (true) {
    if (s_->closed) return Fail(Error::Plain("sql: database is closed"));
    while (!s_->idle.empty()) {
      auto c = std::move(s_->idle.back());
      s_->idle.pop_back();
      if (!StillAlive(*c)) {
        --s_->open;
        continue;
      }
      Conn* raw = c.get();
      s_->busy.emplace(raw, std::move(c));
      if (waited) s_->wait_duration += std::chrono::steady_clock::now() - wait_start;
      return raw;
    }
    if (s_->max_open <= 0 || s_->open < s_->max_open) {
      ++s_->open;
      lk.unlock();
      auto c = Connect(s_->settings);
      lk.lock();
      if (!c) {
        --s_->open;
        s_->cv.notify_one();
        return Fail(c.error());
      }
      Conn* raw = c->get();
      s_->busy.emplace(raw, std::move(*c));
      if (waited) s_->wait_duration += std::chrono::steady_clock::now() - wait_start;
      return raw;
    }
    if (!waited) {
      waited = true;
      ++s_->wait_count;
    }
    if (s_->cv.wait_until(lk, give_up) == std::cv_status::timeout && std::chrono::steady_clock::now() >= give_up) {
      s_->wait_duration += std::chrono::steady_clock::now() - wait_start;
      if (d && d->deadline() <= give_up) return Fail(Error::Plain(std::string(kDeadlineExceeded)));
      return Fail(Error::Plain(fmt::format("sql: no connection became free within {} ms (all {} in use)",
                                           s_->acquire_timeout.count(), s_->max_open)));
    }
    if (d && d->Cancelled()) return Fail(Error::Plain(std::string(kRequestCancelled)));
  }
}

void Pool::Release(Conn* c, bool broken) {
  std::unique_ptr<Conn> drop;
  {
    std::lock_guard lk(s_->mu);
    auto it = s_->busy.find(c);
    if (it == s_->busy.end()) return;
    auto owned = std::move(it->second);
    s_->busy.erase(it);
    if (broken || owned->broken || s_->closed || static_cast<int>(s_->idle.size()) >= s_->max_idle) {
      if (!broken && !owned->broken && !s_->closed) ++s_->max_idle_closed;
      --s_->open;
      drop = std::move(owned);
    } else {
      s_->idle.push_back(std::move(owned));
    }
  }
  s_->cv.notify_one();
}

Status Pool::Ping() {
  auto c = Acquire();
  if (!c) return Fail(c.error());
  auto r = RunOn(**c, "SELECT 1", {});
  Release(*c, !r);
  if (!r) return Fail(r.error());
  return Ok();
}

void Pool::Close() {
  std::vector<std::unique_ptr<Conn>> drop;
  {
    std::lock_guard lk(s_->mu);
    if (s_->closed) return;
    s_->closed = true;
    s_->open -= static_cast<int>(s_->idle.size());
    drop = std::move(s_->idle);
    s_->idle.clear();
  }
  s_->cv.notify_all();
}

bool Pool::IsClosed() const {
  std::lock_guard lk(s_->mu);
  return s_->closed;
}

PoolStats Pool::Stats() const {
  std::lock_guard lk(s_->mu);
  PoolStats st;
  st.max_open = s_->max_open;
  st.open = s_->open;
  st.idle = static_cast<int>(s_->idle.size());
  st.in_use = static_cast<int>(s_->busy.size());
  st.wait_count = s_->wait_count;
  st.wait_duration = s_->wait_duration;
  st.max_idle_closed = s_->max_idle_closed;
  return st;
}

const std::string& Pool::conn_string() const { return s_->conn_string; }

}  // namespace nurv::base
