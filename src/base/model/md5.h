// MD5 digests for ids made from key fields (not for security).
#pragma once

#include <string>
#include <string_view>

namespace nurv::base {

// The 32 lowercase hexadecimal digits of the MD5 digest of the bytes.
std::string Md5Hex(std::string_view bytes);

}  // namespace nurv::base
