// The built-in copies of the reference-data documents, compiled into the
// program (src/offer/builtin/<key>), and their date, the program's
// modification time.
#pragma once

#include <optional>
#include <span>
#include <string_view>
#include <utility>

#include "common/embedded.h"
#include "common/record.h"

namespace nurv::offer {

// Every built-in document as (key, bytes), in catalogue order.
std::span<const common::EmbeddedFile> BuiltinDocuments();

// The built-in copy of a key; none for a key without one.
std::optional<std::string_view> Builtin(std::string_view key);

// The modification time of the running executable, read once; zero
// (common::Time{}) when it cannot be read.
common::Time ExecutableTime();

}  // namespace nurv::offer
