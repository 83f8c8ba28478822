#include "platform/boot/event.h"

#include <fmt/format.h>

namespace nurv::platform {

Event::Event(std::string operation) : operation_(std::move(operation)), start_(Clock::now()) {}

void Event::IncCounter(std::string_view name, int64_t delta) {
  std::lock_guard lock(mu_);
  auto it = counters_.find(name);
  if (it == counters_.end()) it = counters_.emplace(std::string(name), 0).first;
  it->second += delta;
}

int64_t Event::Counter(std::string_view name) const {
  std::lock_guard lock(mu_);
  auto it = counters_.find(name);
  return it == counters_.end() ? 0 : it->second;
}

void Event::StartTimer(std::string_view name) {
  std::lock_guard lock(mu_);
  auto it = timers_.find(name);
  if (it == timers_.end()) it = timers_.emplace(std::string(name), Timer{}).first;
  it->second.started = Clock::now();
}

void Event::EndTimer(std::string_view name) {
  auto now = Clock::now();
  std::lock_guard lock(mu_);
  auto it = timers_.find(name);
  if (it == timers_.end() || it->second.started == Clock::time_point{}) return;
  it->second.total += now - it->second.started;
  it->second.started = {};
  ++it->second.count;
}

void Event::AddError(const Error& err) {
  std::lock_guard lock(mu_);
  errors_.push_back(err.Text());
}

size_t Event::ErrorCount() const {
  std::lock_guard lock(mu_);
  return errors_.size();
}

void Event::AddPair(std::string_view key, std::string_view value) {
  std::lock_guard lock(mu_);
  pairs_.emplace_back(std::string(key), std::string(value));
}

void Event::SetStatus(std::string status) {
  std::lock_guard lock(mu_);
  status_ = std::move(status);
}

void Event::SetRemoteAddr(std::string addr) {
  std::lock_guard lock(mu_);
  remote_ = std::move(addr);
}

void Event::Finish() {
  std::lock_guard lock(mu_);
  if (end_ == Clock::time_point{}) end_ = Clock::now();
}

static void AppendValue(std::string& out, std::string_view v) {
  bool plain = !v.empty() && v.find_first_of(" \"=\n\t") == std::string_view::npos;
  if (plain) {
    out += v;
  } else {
    out += fmt::format("{:?}", v);
  }
}

std::string Event::Flatten() const {
  std::lock_guard lock(mu_);
  auto end = end_ == Clock::time_point{} ? Clock::now() : end_;
  std::string out = "event op=";
  AppendValue(out, operation_);
  if (!status_.empty()) {
    out += " status=";
    AppendValue(out, status_);
  }
  out += fmt::format(" elapsed_ms={:.3f}", std::chrono::duration<double, std::milli>(end - start_).count());
  if (!remote_.empty()) {
    out += " remote=";
    AppendValue(out, remote_);
  }
  for (const auto& [k, v] : pairs_) {
    out.push_back(' ');
    out += k;
    out.push_back('=');
    AppendValue(out, v);
  }
  if (!counters_.empty()) {
    out += " counters={";
    bool first = true;
    for (const auto& [k, v] : counters_) {
      if (!first) out.push_back(',');
      first = false;
      out += fmt::format("{}:{}", k, v);
    }
    out.push_back('}');
  }
  if (!timers_.empty()) {
    out += " timers={";
    bool first = true;
    for (const auto& [k, t] : timers_) {
      if (!first) out.push_back(',');
      first = false;
      out += fmt::format("{}:{}/{:.3f}ms", k, t.count, std::chrono::duration<double, std::milli>(t.total).count());
    }
    out.push_back('}');
  }
  if (!errors_.empty()) {
    out += " errors=[";
    for (size_t i = 0; i < errors_.size(); ++i) {
      if (i) out.push_back(',');
      out += fmt::format("{:?}", errors_[i]);
    }
    out.push_back(']');
  }
  return out;
}

}  // namespace nurv::platform
