// The stored form of a credential field: the key ring's ciphertext as
// standard Base64.
#pragma once

#include <string>

#include "base/core/crypto.h"

namespace nurv::base {

// Seals a non-empty value in place; on failure the value is unchanged.
Status SealField(std::string& value, KeyRing* ring);
// Opens a value in the stored form in place; a value not in that form (or that
// no key opens) stays as it stands.
void OpenFieldLenient(std::string& value, KeyRing* ring);

}  // namespace nurv::base
