// Counts how many callers are inside a section at once and keeps the peak.
#pragma once

#include <atomic>
#include <chrono>
#include <thread>

namespace nurv::bill::testing {

struct PeakGauge {
  std::atomic<int> running{0};
  std::atomic<int> peak{0};
  // Enters, stays `hold`, leaves.
  void Hold(std::chrono::milliseconds hold) {
    const int now = ++running;
    int seen = peak.load();
    while (now > seen && !peak.compare_exchange_weak(seen, now)) {
    }
    std::this_thread::sleep_for(hold);
    --running;
  }
};

}  // namespace nurv::bill::testing
