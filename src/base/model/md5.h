// MD5 digests for ids made from key fields (not for security).
//
// Thread safety: safe to call from any thread; each thread reuses its own
// digest context.
#pragma once

#include <string>
#include <string_view>

namespace nurv::base {

// The 32 lowercase hexadecimal digits of the MD5 digest of the bytes.
std::string Md5Hex(std::string_view bytes);
// Appends those 32 digits to `out`, for ids built in place ("dim-" + digest).
void AppendMd5Hex(std::string& out, std::string_view bytes);

}  // namespace nurv::base
