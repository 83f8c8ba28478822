// The operation pointer of HTTP request cursors: for each timed operation a
// handler or manager opens on the request's trace cursor, it times the
// operation, counts and converts its error, and logs an error with a short
// stack trace.
//
// The wiring record installs newPointer as the request cursors' creator
// (platform::SetRequestPointerCreator); cursors of background work use the
// bill query services' pointer instead.
//
// Thread safety: a pointer belongs to the task that clicked it; the event
// record and the timing summary it reports to are safe for concurrent use.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <source_location>
#include <string>

#include "error/error.h"
#include "platform/boot/cursor.h"

namespace nurv::platform::metrics {
class SummaryVec;
}

namespace nurv::base {

class Pointer final : public platform::Pointer {
 public:
  // Observes into `summary`, the request-operation timing summary unless
  // another is given (tests).
  explicit Pointer(const platform::ClickPayload& p,
                   std::shared_ptr<platform::metrics::SummaryVec> summary = nullptr);

  // Records err and counts "<operation>.ERROR" on the event; returns a coded
  // error unchanged and wraps any other as code 1006.
  Error ObserveError(const Error& err) override;
  // Logs the error at error level with a short stack trace (PointerErrorText);
  // nothing without a logger. The cursor passes no call site, so the line
  // carries none; PrintErrorAt attributes it to `where`.
  void PrintError(const Error& err) override;
  void PrintErrorAt(const Error& err, std::source_location where = std::source_location::current());
  // Observes the elapsed nanoseconds in the summary series of entry name and
  // type, domain, instance, parent, operation and "OK"/"ERROR", after ending
  // the event's timer of the operation.
  void Release() override;

  const std::optional<Error>& err() const { return err_; }

 private:
  void Log(const Error& err, const std::source_location* where);

  std::chrono::steady_clock::time_point start_;
  std::string parent_;
  std::string operation_;
  std::optional<Error> err_;
  platform::Event* event_;
  std::shared_ptr<spdlog::logger> logger_;
  std::string entry_name_;
  std::string entry_type_;
  std::shared_ptr<platform::metrics::SummaryVec> summary_;
};

// The creator the wiring record installs.
std::unique_ptr<platform::Pointer> newPointer(const platform::ClickPayload& p);

// The text PrintError logs: the error's text and, for a coded error,
// "\nStackTrace:", the frames of its stack from the innermost (function, new
// line, tab, file:line each) and "\n". Frames of the shared module are left
// out and the walk stops at the first frame outside this program's sources.
std::string PointerErrorText(const Error& err);

}  // namespace nurv::base
