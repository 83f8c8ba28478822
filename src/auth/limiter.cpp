#include "auth/limiter.h"

namespace nurv::auth {

WindowLimiter::WindowLimiter(size_t max, std::chrono::seconds window, Clock clock)
    : max_(max), window_(window), clock_(std::move(clock)) {}

std::chrono::steady_clock::time_point WindowLimiter::Now() const {
  return clock_ ? clock_() : std::chrono::steady_clock::now();
}

std::deque<std::chrono::steady_clock::time_point>& WindowLimiter::Fresh(const std::string& key,
                                                                        std::chrono::steady_clock::time_point now) {
  auto& q = events_[key];
  while (!q.empty() && q.front() + window_ <= now) q.pop_front();
  return q;
}

void WindowLimiter::SweepLocked(std::chrono::steady_clock::time_point now) {
  // Keeps memory bounded by the keys active within one window.
  if (events_.size() < 4096) return;
  for (auto it = events_.begin(); it != events_.end();) {
    auto& q = it->second;
    while (!q.empty() && q.front() + window_ <= now) q.pop_front();
    it = q.empty() ? events_.erase(it) : std::next(it);
  }
}

bool WindowLimiter::Allowed(std::string_view key) {
  std::lock_guard lock(mu_);
  auto now = Now();
  return Fresh(std::string(key), now).size() < max_;
}

void WindowLimiter::Record(std::string_view key) {
  std::lock_guard lock(mu_);
  auto now = Now();
  SweepLocked(now);
  Fresh(std::string(key), now).push_back(now);
}

bool WindowLimiter::Take(std::string_view key) {
  std::lock_guard lock(mu_);
  auto now = Now();
  SweepLocked(now);
  auto& q = Fresh(std::string(key), now);
  if (q.size() >= max_) return false;
  q.push_back(now);
  return true;
}

void WindowLimiter::Clear(std::string_view key) {
  std::lock_guard lock(mu_);
  if (auto it = events_.find(key); it != events_.end()) events_.erase(it);
}

}  // namespace nurv::auth
