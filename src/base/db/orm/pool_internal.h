// Package-private: the connection type behind Pool, and running statements
// on one connection. Only .cpp files of this package include it.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <pqxx/pqxx>
#include <pqxx/tablewriter>

#include "base/db/orm/pool.h"
#include "base/db/orm/rows.h"
#include "common/record.h"

namespace nurv::base {

struct Pool::Conn {
  std::unique_ptr<pqxx::connection> pq;
  bool broken = false;  // set when a statement found the connection dead
  int64_t limit_ms = 0;  // the statement_timeout this pool set; 0: the session's own
};

struct Rows::Impl {
  pqxx::result r;
  int64_t affected = 0;
};

// Runs one statement with $n placeholders on c. Statement and connection
// failures become plain errors "ERROR: <message> (SQLSTATE xxxxx)"; a dead
// connection is marked broken.
Result<Rows> RunOn(Pool::Conn& c, const std::string& sql, const std::vector<common::SqlValue>& args);

// COPY <table> (<columns>) FROM STDIN on c, both already quoted: produce()
// appends whole lines of COPY text (each ending in '\n') to its buffer and
// returns false once it has nothing more.
Status CopyOn(Pool::Conn& c, const std::string& quoted_table, const std::vector<std::string>& quoted_columns,
              const std::function<bool(std::string& buf)>& produce);

// The plain error for a caught library exception.
Error PqError(const std::exception& e);

}  // namespace nurv::base
