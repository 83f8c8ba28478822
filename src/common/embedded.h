// A file compiled into the program by the nurv_embed CMake helper.
#pragma once

#include <string_view>

namespace nurv::common {

struct EmbeddedFile {
  std::string_view path;     // below src/, e.g. "provider/aws/def.yaml"
  std::string_view content;  // the file's bytes, unchanged
};

}  // namespace nurv::common
