// The operation pointer: what the trace cursor of an HTTP request hands out
// for each timed operation a handler or manager opens. It times the
// operation, counts and converts its error, and logs an error with a short
// stack trace.
//
// The boot framework's request cursor keeps a creator of pointers
// (PointerCreator); the wiring record installs NewPointer as the default.
// The cursor's event record and the request-operation timing summary are
// reached through the two small interfaces below, so the framework's own
// implementations plug in without this file knowing them.
//
// Thread safety: a pointer belongs to the task that opened it; EventRecord
// and OperationSummary implementations must be safe for concurrent use.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <source_location>
#include <string>
#include <string_view>

#include "error/error.h"

namespace spdlog {
class logger;
}

namespace nurv::base {

// The event record of one request: named counters and named timers.
class EventRecord {
 public:
  virtual ~EventRecord() = default;
  virtual void AddCounter(std::string_view name, int64_t delta) = 0;
  virtual void StartTimer(std::string_view name) = 0;
  virtual void EndTimer(std::string_view name) = 0;
};

// The label values of one series of the request-operation timing summary.
struct OperationLabels {
  std::string EntryName;
  std::string EntryType;
  std::string Domain;
  std::string Instance;
  std::string Parent;
  std::string Operation;
  std::string Status;  // "OK" or "ERROR"
};

// One series of the timing summary (values in nanoseconds).
class SummaryObserver {
 public:
  virtual ~SummaryObserver() = default;
  virtual void Observe(double value) = 0;
};

// The request-operation timing summary, keyed by the label values.
class OperationSummary {
 public:
  virtual ~OperationSummary() = default;
  // The series of these labels; null when it cannot be used as an observer.
  virtual SummaryObserver* Series(const OperationLabels& labels) = 0;
};

// What a cursor click passes to the creator of a pointer.
struct PointerPayload {
  std::chrono::steady_clock::time_point Start;
  std::string Parent;     // the calling function
  std::string Operation;  // the operation's function
  std::shared_ptr<EventRecord> Event;        // may be null
  std::shared_ptr<spdlog::logger> Logger;    // may be null
  std::string EntryName;                     // the HTTP server entry's name
  std::string EntryType;                     // and type
  // Process-wide values of the boot framework the timing labels need.
  std::string Domain;
  std::string Instance;
  std::shared_ptr<OperationSummary> Summary;  // may be null: nothing is observed
};

// The interface of operation pointers (this one and those of background
// work), as a cursor hands them out.
class OperationPointer {
 public:
  virtual ~OperationPointer() = default;
  // Records err for the operation and returns it as a coded error: a coded
  // error unchanged, any other wrapped as code 1006. No error stays none.
  virtual std::optional<Error> ObserveError(const std::optional<Error>& err) = 0;
  // Logs err at error level with a short stack trace, attributed to `where`
  // (the caller); nothing for no error or without a logger.
  virtual void PrintError(const std::optional<Error>& err,
                          std::source_location where = std::source_location::current()) = 0;
  // Ends the operation: observes its elapsed time in the timing summary.
  virtual void Release() = 0;
};

using PointerCreator = std::function<std::unique_ptr<OperationPointer>(const PointerPayload&)>;

// The operation pointer of HTTP request cursors.
class Pointer final : public OperationPointer {
 public:
  explicit Pointer(const PointerPayload& p);

  std::optional<Error> ObserveError(const std::optional<Error>& err) override;
  void PrintError(const std::optional<Error>& err,
                  std::source_location where = std::source_location::current()) override;
  void Release() override;

  // The error observed so far.
  const std::optional<Error>& err() const { return err_; }

 private:
  std::chrono::steady_clock::time_point start_;
  std::string parent_;
  std::string operation_;
  std::optional<Error> err_;
  std::shared_ptr<EventRecord> event_;
  std::shared_ptr<spdlog::logger> logger_;
  std::string entry_name_;
  std::string entry_type_;
  std::string domain_;
  std::string instance_;
  std::shared_ptr<OperationSummary> summary_;
};

// The creator the wiring record installs.
std::unique_ptr<OperationPointer> NewPointer(const PointerPayload& p);

// The text PrintError logs: the error's text and, for a coded error, the
// frames of its stack from the innermost, without the shared module's frames
// and up to the first frame outside this program's sources.
std::string PointerErrorText(const Error& err);

}  // namespace nurv::base
