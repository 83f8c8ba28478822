#include "pointer/pointer.h"

#include <spdlog/spdlog.h>

#include "error/nerr.h"
#include "platform/boot/event.h"

namespace nurv::pointer {

Pointer::Pointer(const platform::ClickPayload& p, std::shared_ptr<platform::metrics::SummaryVec> summary)
    : timing_(p, std::move(summary)), operation_(p.operation), event_(p.event), logger_(p.logger) {}

bool Pointer::FirstPrint(const Error& err) {
  if (err.Printed()) return false;
  std::lock_guard lock(mu_);
  return printed_.insert(err.Text()).second;
}

void Pointer::Log(const std::string& text) {
  // The call site is the caller of the operation's code, which the cursor
  // does not pass; the line carries none.
  logger_->log(spdlog::source_loc{}, spdlog::level::err, text);
}

Error Pointer::ObserveError(const Error& err) {
  Error coded;
  {
    std::lock_guard lock(mu_);
    // The request-path pointer records, counts and wraps.
    coded = timing_.ObserveError(err);
  }
  if (!logger_ || !coded.Loggable() || !FirstPrint(coded)) return coded;
  Log(base::PointerErrorText(coded));
  return coded.AsPrinted();
}

void Pointer::PrintError(const Error& err) {
  if (!logger_) return;
  if (err.IsCoded() && !err.Loggable()) return;
  if (event_ != nullptr) event_->IncCounter(operation_ + ".ERROR", 1);
  if (!err.IsCoded()) {
    Log(err.Text());
    return;
  }
  if (FirstPrint(err)) Log(base::PointerErrorText(err));
}

void Pointer::Release() { timing_.Release(); }

std::unique_ptr<platform::Pointer> NewPointer(const platform::ClickPayload& p) {
  return std::make_unique<Pointer>(p);
}

}  // namespace nurv::pointer
