// Pool: a pool of PostgreSQL connections over one connection string.
//
// The connection string is libpq's key/value form. Pieces that are not libpq
// settings are run-time parameters of the session: they are sent at start-up,
// except search_path, which is set on every new connection right after it
// connects (so a pool over "search_path=tenant_a" always works in tenant_a).
//
// Limits follow the usual pool rules: no open-connection limit and 2 idle
// connections until told otherwise; a limit of 0 or less means no open limit,
// or no idle connection kept. A caller that finds every allowed connection
// busy waits for one, but never for ever: at most the acquire time-out (60 s
// unless set), and never past the deadline of the request it works for
// (base/db/orm/deadline.h), which also becomes the statement_timeout of the
// connection it gets.
//
// Thread safety: all operations may be called from any thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "error/error.h"

namespace nurv::base {

struct ConnParam {
  std::string key;
  std::string value;
};

// Splits a key/value connection string by libpq's rules (values may be
// single-quoted, with backslash escapes inside quotes and out).
Result<std::vector<ConnParam>> ParseConnString(std::string_view conn);
// key='value', with backslashes doubled and single quotes escaped: safe for
// any value, passwords included.
std::string ConnPiece(std::string_view key, std::string_view value);

// What a connection string means to the client.
struct SessionSettings {
  std::string conninfo;     // libpq settings plus start-up parameters (as options)
  std::string search_path;  // set after connecting; empty for none
};
// Reads a connection string: search_path is taken out and remembered;
// TimeZone (any case) is sent as the parameter "timezone".
Result<SessionSettings> ParseSessionSettings(std::string_view conn);

struct PoolStats {
  int max_open = 0;
  int open = 0;
  int in_use = 0;
  int idle = 0;
  int64_t wait_count = 0;
  std::chrono::nanoseconds wait_duration{0};
  int64_t max_idle_closed = 0;
};

class Pool {
 public:
  // Opens the pool; with ping, also one connection to check the server (kept
  // idle). Without ping only the connection string is checked.
  static Result<std::shared_ptr<Pool>> Open(std::string_view conn_string, bool ping = true);
  ~Pool();
  Pool(const Pool&) = delete;
  Pool& operator=(const Pool&) = delete;

  static constexpr std::chrono::milliseconds kDefaultAcquireTimeout{60'000};

  void SetMaxOpenConns(int n);
  // How long Acquire waits for a free connection at most.
  void SetAcquireTimeout(std::chrono::milliseconds d);
  void SetMaxIdleConns(int n);
  int MaxOpenConns() const;
  int MaxIdleConns() const;

  // Runs "SELECT 1" on a connection of the pool.
  Status Ping();
  // Closes idle connections now and busy ones when they come back; later
  // requests for a connection fail.
  void Close();
  bool IsClosed() const;
  PoolStats Stats() const;

  // The connection string as given (holds the password: never log it).
  const std::string& conn_string() const;

  struct Conn;  // one connection (pool_internal.h)
  struct State;
  // Takes a connection, waiting while the open limit is reached (see above).
  Result<Conn*> Acquire();
  // Gives it back; a broken one is closed instead of kept.
  void Release(Conn* c, bool broken);

 private:
  Pool();
  Result<Conn*> Take();
  std::unique_ptr<State> s_;
};

}  // namespace nurv::base
