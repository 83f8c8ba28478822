#include "base/core/pointer.h"

#include <spdlog/spdlog.h>

#include "error/nerr.h"
#include "platform/boot/app.h"
#include "platform/boot/event.h"
#include "platform/boot/operation_summary.h"
#include "platform/metrics/metric.h"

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

const std::string& Domain() {
  static const std::string domain = platform::DeploymentDomain();
  return domain;
}

const std::string& Instance() {
  static const std::string instance = platform::InstanceName();
  return instance;
}

}  // namespace

Pointer::Pointer(const platform::ClickPayload& p, std::shared_ptr<platform::metrics::SummaryVec> summary)
    : start_(p.start),
      parent_(p.parent),
      operation_(p.operation),
      event_(p.event),
      logger_(p.logger),
      entry_name_(p.entry_name),
      entry_type_(p.entry_type),
      summary_(summary ? std::move(summary) : platform::RequestOperationSummary()) {}

Error Pointer::ObserveError(const Error& err) {
  err_ = err;
  if (event_ != nullptr) event_->IncCounter(operation_ + ".ERROR", 1);
  return nerr::Wrap(err);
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

void Pointer::Log(const Error& err, const std::source_location* where) {
  if (!logger_) return;
  spdlog::source_loc loc;
  if (where != nullptr) {
    loc = spdlog::source_loc{where->file_name(), static_cast<int>(where->line()), where->function_name()};
  }
  logger_->log(loc, spdlog::level::err, PointerErrorText(err));
}

void Pointer::PrintError(const Error& err) { Log(err, nullptr); }

void Pointer::PrintErrorAt(const Error& err, std::source_location where) { Log(err, &where); }

void Pointer::Release() {
  const auto elapsed = std::chrono::steady_clock::now() - start_;
  auto& series = summary_->WithLabelValues(
      {entry_name_, entry_type_, Domain(), Instance(), parent_, operation_, err_ ? "ERROR" : "OK"});
  if (event_ != nullptr) event_->EndTimer(operation_);
  series.Observe(static_cast<double>(std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed).count()));
}

std::unique_ptr<platform::Pointer> newPointer(const platform::ClickPayload& p) {
  return std::make_unique<Pointer>(p);
}

}  // namespace nurv::base
