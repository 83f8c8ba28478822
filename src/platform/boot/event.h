// Event: the trace record of one request or job: named counters and timers,
// the errors met, key/value pairs and the outcome, written as one line by the
// event entry when the request ends.
//
// Thread safety: every method may be called from any thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "error/error.h"

namespace nurv::platform {

class Event {
 public:
  explicit Event(std::string operation);

  const std::string& Operation() const { return operation_; }

  void IncCounter(std::string_view name, int64_t delta = 1);
  int64_t Counter(std::string_view name) const;
  // Timers accumulate: each End adds the time since the last Start of the
  // same name.
  void StartTimer(std::string_view name);
  void EndTimer(std::string_view name);
  void AddError(const Error& err);
  size_t ErrorCount() const;
  void AddPair(std::string_view key, std::string_view value);
  void SetStatus(std::string status);
  void SetRemoteAddr(std::string addr);
  // Fixes the end time; later calls keep the first.
  void Finish();

  // "event op=... status=... elapsed_ms=... remote=... k=v ... counters={a:1}
  // timers={t:2/3.100ms} errors=[...]": one line, texts with spaces quoted.
  std::string Flatten() const;

 private:
  using Clock = std::chrono::steady_clock;
  struct Timer {
    Clock::time_point started{};
    Clock::duration total{};
    int64_t count = 0;
  };
  const std::string operation_;
  const Clock::time_point start_;
  mutable std::mutex mu_;
  Clock::time_point end_{};
  std::string status_;
  std::string remote_;
  std::map<std::string, int64_t, std::less<>> counters_;
  std::map<std::string, Timer, std::less<>> timers_;
  std::vector<std::pair<std::string, std::string>> pairs_;
  std::vector<std::string> errors_;
};

}  // namespace nurv::platform
