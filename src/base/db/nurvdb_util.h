// Small helpers shared by the NurvDB operation files: the 1003 wrapping of
// database failures and the plain not-found errors of single-row reads.
#pragma once

#include <optional>
#include <string>
#include <utility>

#include "error/error.h"
#include "error/nerr.h"

namespace nurv::base::dbutil {

// A database failure as 1003 with the failure as cause; success unchanged.
template <class T>
Result<T> Wrap(Result<T> r) {
  if (!r) return Fail(nerr::DbError(r.error()));
  return r;
}
inline Status Wrap(Status st) {
  if (!st) return Fail(nerr::DbError(st.error()));
  return st;
}
// The rows changed, as a Status.
inline Status WrapDone(const Result<int64_t>& r) {
  if (!r) return Fail(nerr::DbError(r.error()));
  return Ok();
}

// A single-row read: the row, the plain error `missing`, or 1003.
template <class T>
Result<T> OneOr(Result<std::optional<T>> r, const char* missing) {
  if (!r) return Fail(nerr::DbError(r.error()));
  if (!r->has_value()) return Fail(Error::Plain(missing));
  return std::move(**r);
}

}  // namespace nurv::base::dbutil
