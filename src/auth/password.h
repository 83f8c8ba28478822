// Password hashes (bcrypt "$2b$", cost 10, through libxcrypt's reentrant
// calls) and the password rule every new password meets.
//
// bcrypt reads at most 72 bytes; rather than let a longer password match its
// own prefix, HashPassword refuses it and CheckPassword never matches it.
//
// Thread safety: stateless; each call has its own work area.
#pragma once

#include <string>
#include <string_view>

#include "error/error.h"

namespace nurv::auth {

inline constexpr size_t kMaxPasswordBytes = 72;
inline constexpr size_t kMinPasswordCodePoints = 8;

// 2003 "Bad password" for a password over 72 bytes or holding a NUL byte.
Result<std::string> HashPassword(std::string_view password);
// Whether the password matches the stored hash (compared in constant time).
bool CheckPassword(std::string_view password, std::string_view hash);
// 2003 unless the password has at least 8 code points and fits bcrypt.
Status PasswordRule(std::string_view password);

}  // namespace nurv::auth
