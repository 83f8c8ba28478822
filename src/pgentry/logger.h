// Logger: the statement logger of the handles of one PostgreSQL entry, and
// the writer of the entry's own messages.
//
// One line per statement that failed (error), ran longer than the slow
// threshold (warn) or, at level info, every statement. Lines name the program
// line that issued the statement. Statement texts carry $n placeholders,
// never the bound values, so stored secrets never reach the log.
//
// Thread safety: immutable after construction; LogMode returns a new Logger.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/db/orm/trace.h"
#include "error/error.h"
#include "pgentry/config.h"

namespace spdlog {
class logger;
}

namespace nurv::platform {
class App;
}

namespace nurv::pgentry {

enum LogLevel : int64_t { kSilent = 1, kError = 2, kWarn = 3, kInfo = 4 };

// "info", "warn", "error", "silent" exactly; anything else is warn.
int64_t ParseLogLevel(std::string_view level);
// Paths made absolute against the working directory; "/…", "stdout" and
// "stderr" stay as they are.
std::vector<std::string> toAbsPath(const std::vector<std::string>& paths);
// A text cut to 200 characters, "..." appended when cut.
std::string CutTo200(std::string_view s);

class Logger : public base::StatementLogger {
 public:
  // Builds the logger of a `logger` block. The lines go to the logger entry
  // named by `entry` (or the default one) of the app, or to the process's
  // default logger without an app; a block with "json" encoding or output
  // paths gets a logger of its own (files rotate at 1024 MB, 3 kept).
  static Result<std::shared_ptr<Logger>> New(const LoggerConfig& config, const platform::App* app = nullptr);
  Logger(std::shared_ptr<spdlog::logger> delegate, std::chrono::nanoseconds slow, bool ignore_not_found,
         int64_t level);

  std::shared_ptr<Logger> LogMode(int64_t level) const;

  void Info(std::string_view msg) const;
  void Warn(std::string_view msg) const;
  void Error(std::string_view msg) const;
  void Trace(const base::StmtTrace& t) override;

  std::chrono::nanoseconds SlowThreshold() const { return slow_; }
  bool IgnoreRecordNotFoundError() const { return ignore_not_found_; }
  int64_t Level() const { return level_; }
  const std::shared_ptr<spdlog::logger>& delegate() const { return delegate_; }

 private:
  std::shared_ptr<spdlog::logger> delegate_;
  std::chrono::nanoseconds slow_;
  bool ignore_not_found_;
  int64_t level_;
};

}  // namespace nurv::pgentry
