#include "base/core/pointer.h"

#include <spdlog/spdlog.h>

#include "error/nerr.h"

namespace nurv::base {

namespace {

// The root of this program's sources ("…/src/"), from this file's own path.
std::string_view SourceRoot() {
  static const std::string root = [] {
    std::string_view self = __FILE__;
    constexpr std::string_view kTail = "base/core/pointer.cpp";
    if (self.ends_with(kTail)) self.remove_suffix(kTail.size());
    return std::string(self);
  }();
  return root;
}

}  // namespace

Pointer::Pointer(const PointerPayload& p)
    : start_(p.Start),
      parent_(p.Parent),
      operation_(p.Operation),
      event_(p.Event),
      logger_(p.Logger),
      entry_name_(p.EntryName),
      entry_type_(p.EntryType),
      domain_(p.Domain),
      instance_(p.Instance),
      summary_(p.Summary) {}

std::optional<Error> Pointer::ObserveError(const std::optional<Error>& err) {
  if (!err) return std::nullopt;
  err_ = *err;
  if (event_) event_->AddCounter(operation_ + ".ERROR", 1);
  return nerr::Wrap(*err);
}

std::string PointerErrorText(const Error& err) {
  std::string text = err.Text();
  if (!err.IsCoded() || !err.HasStack()) return text;
  const std::string_view root = SourceRoot();
  const std::string common_dir = std::string(root) + "common/";
  StackTrace kept;
  for (const Frame& f : err.StackTrace().frames) {
    const std::string file = f.File();
    // Frames of the shared module say nothing about where the error arose.
    if (file.starts_with(common_dir)) continue;
    // Frames of libraries and the runtime end the useful part.
    if (!file.starts_with(root)) break;
    kept.frames.push_back(f);
  }
  return text + "\nStackTrace:" + kept.PlusV() + "\n";
}

void Pointer::PrintError(const std::optional<Error>& err, std::source_location where) {
  if (!err || !logger_) return;
  std::string text = PointerErrorText(*err);
  logger_->log(spdlog::source_loc{where.file_name(), static_cast<int>(where.line()), where.function_name()},
               spdlog::level::err, text);
}

void Pointer::Release() {
  const auto elapsed = std::chrono::steady_clock::now() - start_;
  if (!summary_) return;
  OperationLabels labels{entry_name_, entry_type_, domain_, instance_, parent_, operation_,
                         err_ ? "ERROR" : "OK"};
  SummaryObserver* series = summary_->Series(labels);
  if (series == nullptr) return;
  if (event_) event_->EndTimer(operation_);
  series->Observe(static_cast<double>(std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed).count()));
}

std::unique_ptr<OperationPointer> NewPointer(const PointerPayload& p) { return std::make_unique<Pointer>(p); }

}  // namespace nurv::base
