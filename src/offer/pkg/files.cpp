#include "offer/pkg/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include <fmt/format.h>

namespace nurv::offer::pkg {
namespace {

Error SysFail(std::string_view what, const std::string& path, int err) {
  return Error::Plain(fmt::format("{} {}: {}", what, path, std::strerror(err)));
}

}  // namespace

Status AtomicWriteFile(const std::string& path, std::string_view bytes) {
  std::string tmp = path + ".XXXXXX";
  int fd = ::mkstemp(tmp.data());
  if (fd < 0) return Fail(SysFail("create", tmp, errno));
  auto fail = [&](std::string_view what, int err) {
    ::close(fd);
    ::unlink(tmp.c_str());
    return Fail(SysFail(what, tmp, err));
  };
  if (::fchmod(fd, 0644) != 0) return fail("chmod", errno);
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail("write", errno);
    }
    done += static_cast<size_t>(n);
  }
  if (::fsync(fd) != 0) return fail("flush", errno);
  if (::close(fd) != 0) {
    int err = errno;
    ::unlink(tmp.c_str());
    return Fail(SysFail("close", tmp, err));
  }
  if (::rename(tmp.c_str(), path.c_str()) != 0) {
    int err = errno;
    ::unlink(tmp.c_str());
    return Fail(SysFail("rename", path, err));
  }
  return Ok();
}

}  // namespace nurv::offer::pkg
