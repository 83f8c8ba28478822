#include "offer/builtin.h"

#include <sys/stat.h>

#include <filesystem>

namespace nurv::offer {

std::optional<std::string_view> Builtin(std::string_view key) {
  for (const auto& [k, bytes] : BuiltinDocuments()) {
    if (k == key) return bytes;
  }
  return std::nullopt;
}

common::Time ExecutableTime() {
  static const common::Time t = [] {
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    struct stat st {};
    if (ec || ::stat(exe.c_str(), &st) != 0) return common::Time{};
    return common::Time(std::chrono::seconds(st.st_mtim.tv_sec) +
                        std::chrono::microseconds(st.st_mtim.tv_nsec / 1000));
  }();
  return t;
}

}  // namespace nurv::offer
