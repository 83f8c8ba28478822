// What a database handle tells its observers about each statement it ran:
// the statement logger (one per handle) and plugins (the metrics plugin).
//
// Observers are called on the thread that ran the statement, after it ended;
// they must be safe for concurrent calls and must not run statements on the
// same handle.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <source_location>
#include <string>
#include <string_view>

#include "error/error.h"

namespace nurv::base {

// The kind of a statement, as the metrics label it.
enum class StmtKind { kQuery, kCreate, kUpdate, kDelete, kRaw };
std::string_view StmtKindName(StmtKind k);  // "query", "create", "update", "delete", "raw"

struct StmtTrace {
  std::string_view table;  // empty for statements written by hand
  StmtKind kind = StmtKind::kRaw;
  std::chrono::system_clock::time_point start;
  std::chrono::nanoseconds elapsed{0};
  // Statement text with $n placeholders; values are never part of it, so
  // logged statements cannot leak stored secrets.
  std::string_view sql;
  int64_t rows = -1;                 // affected or returned rows; -1 when unknown
  const Error* error = nullptr;      // the failure, or null
  bool not_found = false;            // error is the record-not-found error
  std::source_location where;        // the program line that issued it
};

class StatementLogger {
 public:
  virtual ~StatementLogger() = default;
  virtual void Trace(const StmtTrace& t) = 0;
};

class DbPlugin {
 public:
  virtual ~DbPlugin() = default;
  // A handle carries at most one plugin of a name.
  virtual std::string_view Name() const = 0;
  virtual void Observe(const StmtTrace& t) = 0;
};

// The error of a read of the first row that found none ("record not found").
Error RecordNotFound();
// Whether err is that error, or a coded error whose cause is.
bool IsRecordNotFound(const Error& err);

// The SQLSTATE of a database error (its text ends with "(SQLSTATE xxxxx)"),
// looking through causes; empty when there is none.
std::string SqlState(const Error& err);

}  // namespace nurv::base
