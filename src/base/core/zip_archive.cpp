#include "base/core/zip_archive.h"

#include <zip.h>

#include <cstdio>
#include <string>

namespace nurv::base {

namespace {
Error ZipError(std::string_view what, zip_error_t* err) {
  return Error::Plain(std::string(what) + ": " + zip_error_strerror(err));
}
}  // namespace

Result<std::string> CompressZip(std::string_view fileName, std::string_view in) {
  zip_error_t err;
  zip_error_init(&err);
  zip_source_t* out = zip_source_buffer_create(nullptr, 0, 0, &err);
  if (out == nullptr) {
    Error e = ZipError("zip buffer", &err);
    zip_error_fini(&err);
    return Fail(e);
  }
  // The archive closes its source; keep ours to read the result back.
  zip_source_keep(out);
  zip_t* za = zip_open_from_source(out, ZIP_TRUNCATE, &err);
  if (za == nullptr) {
    Error e = ZipError("zip open", &err);
    zip_source_free(out);
    zip_error_fini(&err);
    return Fail(e);
  }
  auto fail = [&](std::string_view what) {
    Error e = ZipError(what, zip_get_error(za));
    zip_discard(za);
    zip_source_free(out);
    zip_error_fini(&err);
    return Fail(e);
  };
  zip_source_t* data = zip_source_buffer(za, in.data(), in.size(), 0);
  if (data == nullptr) return fail("zip entry");
  std::string name(fileName);
  zip_int64_t index = zip_file_add(za, name.c_str(), data, ZIP_FL_ENC_UTF_8);
  if (index < 0) {
    zip_source_free(data);
    return fail("zip entry");
  }
  auto idx = static_cast<zip_uint64_t>(index);
  if (zip_set_file_compression(za, idx, ZIP_CM_DEFLATE, 0) != 0) return fail("zip compression");
  if (zip_file_set_dostime(za, idx, 0, 0x21, 0) != 0) return fail("zip time");
  if (zip_close(za) != 0) return fail("zip write");

  std::string bytes;
  if (zip_source_open(out) != 0) {
    Error e = ZipError("zip read", zip_source_error(out));
    zip_source_free(out);
    zip_error_fini(&err);
    return Fail(e);
  }
  char buf[1 << 14];
  zip_int64_t n = 0;
  while ((n = zip_source_read(out, buf, sizeof buf)) > 0) bytes.append(buf, static_cast<size_t>(n));
  zip_source_close(out);
  zip_source_free(out);
  zip_error_fini(&err);
  if (n < 0) return Fail(Error::Plain("zip read"));
  return bytes;
}

}  // namespace nurv::base
