// WindowLimiter: counts events per key over a sliding window, for the
// attempt limits of sign-in (failed passwords, failed second-factor codes)
// and of mail sending. Counts live in this process only.
//
// Thread safety: every method may be called from any thread (one mutex).
#pragma once

#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

namespace nurv::auth {

class WindowLimiter {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  WindowLimiter(size_t max, std::chrono::seconds window, Clock clock = {});

  // Whether fewer than `max` events of the key fall in the window.
  bool Allowed(std::string_view key);
  void Record(std::string_view key);
  // Records the event when allowed; false (nothing recorded) otherwise.
  bool Take(std::string_view key);
  void Clear(std::string_view key);

 private:
  std::chrono::steady_clock::time_point Now() const;
  // Drops events that left the window; the key's list (may be empty).
  std::deque<std::chrono::steady_clock::time_point>& Fresh(const std::string& key,
                                                           std::chrono::steady_clock::time_point now);
  void SweepLocked(std::chrono::steady_clock::time_point now);

  const size_t max_;
  const std::chrono::seconds window_;
  Clock clock_;
  std::mutex mu_;
  std::map<std::string, std::deque<std::chrono::steady_clock::time_point>, std::less<>> events_;  // guarded by mu_
};

}  // namespace nurv::auth
