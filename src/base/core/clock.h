// The clock of the key ring, the JWT signer and the token generators:
// replaceable so tests can step over the 10 s re-read and the 1 h grace of a
// previous key without waiting.
#pragma once

#include <chrono>
#include <functional>

#include "common/record.h"

namespace nurv::base {

using Clock = std::function<common::Time()>;

inline common::Time SystemNow() {
  return std::chrono::floor<std::chrono::microseconds>(std::chrono::system_clock::now());
}

inline Clock OrSystemClock(Clock c) { return c ? std::move(c) : Clock(&SystemNow); }

}  // namespace nurv::base
