// File helpers of the reference-data module: atomic replacement of a file.
#pragma once

#include <string>
#include <string_view>

#include "error/error.h"

namespace nurv::offer::pkg {

// Writes `bytes` to a new, uniquely named temporary file in the folder of
// `path` (mode 0644), flushes it to disk and renames it over `path`, so a
// reader sees the old file or the new one and two writers never share a
// temporary file. The temporary file is removed on failure.
Status AtomicWriteFile(const std::string& path, std::string_view bytes);

}  // namespace nurv::offer::pkg
