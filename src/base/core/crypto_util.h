// Small byte-level helpers shared by the key ring, the JWT signer and the
// personal MCP tokens: strict base64 in the standard and URL-safe alphabets,
// lowercase hex, SHA-256, HMAC-SHA256 and the operating system's secure
// random source (OpenSSL underneath).
//
// Bytes are carried in std::string. All functions are thread-safe.
#pragma once

#include <string>
#include <string_view>

#include "error/error.h"

namespace nurv::base {

enum class B64 {
  kStd,     // A-Z a-z 0-9 + /, padded with '='
  kRawStd,  // A-Z a-z 0-9 + /, no padding
  kRawUrl,  // A-Z a-z 0-9 - _, no padding
};

std::string Base64Encode(std::string_view bytes, B64 form = B64::kStd);
// Strict: characters outside the alphabet, wrong padding (or any padding in
// the raw form) and non-zero trailing bits are errors.
Result<std::string> Base64Decode(std::string_view text, B64 form = B64::kStd);

std::string HexLower(std::string_view bytes);

// The 32-byte digest.
std::string Sha256(std::string_view bytes);
std::string HmacSha256(std::string_view key, std::string_view message);

// n bytes from the operating system's secure random source.
Result<std::string> RandomBytes(size_t n);

// Compares in time independent of where the inputs differ.
bool ConstantTimeEqual(std::string_view a, std::string_view b);

}  // namespace nurv::base
