// Walking the detail rows of a group with their dimensions fetched ahead.
//
// A row's dimension records lie apart from the row on the heap, so a pass
// over many rows that reads them (ids, matching) waits on memory for each
// row unless the next rows' dimensions are fetched while the current one is
// worked on. Internal to the bill model.
#pragma once

#include <cstddef>

#include "base/model/abill.h"

namespace nurv::base::internal {

inline void PrefetchDims(const ABillGroupRowDimList& dims) {
  const char* p = reinterpret_cast<const char*>(dims.data());
  const size_t bytes = dims.size() * sizeof(ABillGroupRowDim);
  for (size_t at = 0; at < bytes; at += 64) __builtin_prefetch(p + at);
}

// The text of the dimension values that is not stored inline.
inline void PrefetchDimTexts(const ABillGroupRowDimList& dims) {
  for (const auto& d : dims) {
    __builtin_prefetch(d.GroupBy.data());
    __builtin_prefetch(d.GroupKey.Key.data());
    __builtin_prefetch(d.GroupKey.Desc.data());
  }
}

// Calls f(row) for every row in order: the records two rows ahead and the
// texts one row ahead are asked for first.
template <class Rows, class F>
void ForEachRowFetchingAhead(Rows& rows, F&& f) {
  const size_t n = rows.size();
  for (size_t i = 0; i < n; ++i) {
    if (i + 2 < n) PrefetchDims(rows[i + 2].Dims);
    if (i + 1 < n) PrefetchDimTexts(rows[i + 1].Dims);
    f(rows[i]);
  }
}

}  // namespace nurv::base::internal
