// A one-entry zip archive held in memory, for bill exports and caches.
#pragma once

#include <string>
#include <string_view>

#include "error/error.h"

namespace nurv::base {

// An archive with one entry named fileName holding `in`, deflated, with no
// modification time of its own (the format's earliest, 1980-01-01 00:00), so
// the same input gives the same bytes. Thread-safe.
Result<std::string> CompressZip(std::string_view fileName, std::string_view in);

}  // namespace nurv::base
