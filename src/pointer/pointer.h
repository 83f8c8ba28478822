// The operation pointer of cursors the system builds for background work (job
// and cron workers, budget and anomaly back-fills): like the request-path
// pointer (base::Pointer, whose stack text and timing it uses) it times an
// operation and counts its errors, but it logs only loggable errors, logs
// each error's stack once, and may be shared by the tasks of one operation.
//
// Thread safety: ObserveError and PrintError may run in several tasks of one
// operation at once; Release runs once, after them.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>

#include "base/core/pointer.h"
#include "error/error.h"
#include "platform/boot/cursor.h"

namespace nurv::pointer {

class Pointer final : public platform::Pointer {
 public:
  // Observes into `summary`, the operation timing summary unless another is
  // given (tests).
  explicit Pointer(const platform::ClickPayload& p,
                   std::shared_ptr<platform::metrics::SummaryVec> summary = nullptr);

  // Counts "<operation>.ERROR" (every error), records it, wraps a plain
  // error as 1006, and logs a loggable error with its stack unless it was
  // printed; the answer is marked printed once logged.
  Error ObserveError(const Error& err) override;
  // Without a logger, or for a coded error that is not loggable: nothing.
  // Otherwise counts it and logs it: a plain error by its text, a coded one
  // with its stack unless this pointer or an earlier one already did.
  void PrintError(const Error& err) override;
  // Observes the elapsed nanoseconds under "OK", or "ERROR" once an error
  // was observed.
  void Release() override;

 private:
  // Whether the error's stack still has to be written; marks it written.
  bool FirstPrint(const Error& err);
  void Log(const std::string& text);

  base::Pointer timing_;
  std::string operation_;
  platform::Event* event_;
  std::shared_ptr<spdlog::logger> logger_;
  std::mutex mu_;
  std::set<std::string> printed_;  // texts of coded errors logged with their stack
};

// The creator background cursors install.
std::unique_ptr<platform::Pointer> NewPointer(const platform::ClickPayload& p);

}  // namespace nurv::pointer
