// Page sizes from requests, capped so that no request can ask for an
// unbounded page.
#pragma once

#include <cstdint>

namespace nurv::api::util {

// Page size used when a route's own rule gives none.
inline constexpr int64_t kMaxPageSize = 1000;

// Below 1: `fallback`; above `max`: `max`.
constexpr int64_t CapPageSize(int64_t requested, int64_t fallback, int64_t max = kMaxPageSize) {
  if (requested < 1) return fallback;
  return requested > max ? max : requested;
}

// Page numbers start at 1; below 1 means the first page.
constexpr int64_t FirstPageAtLeast(int64_t page) { return page < 1 ? 1 : page; }

}  // namespace nurv::api::util
