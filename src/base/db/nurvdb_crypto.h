// Changing the key ring's passphrase: every stored secret the ring can open
// is re-sealed under the new passphrase in one transaction (credential values
// of `accounts`, `secret_key` of `bill_exports`, the system mail password),
// then the old stored passphrase becomes `crypto_key_prev` and the new one,
// wrapped with the default cipher, `crypto_key`.
//
// All or nothing: a failing step rolls everything back and the ring keeps its
// ciphers. Values no cipher opens are left as they are and not counted.
//
// Thread safety: as NurvDB. Other processes follow within 10 s; what they
// seal under the old passphrase meanwhile stays readable as the previous one.
#pragma once

#include <string_view>

#include "base/core/crypto.h"
#include "base/db/nurv_db.h"
#include "error/error.h"

namespace nurv::base {

// The number of values re-sealed. Errors read "change the key: ...".
Result<int64_t> ChangeCryptoKey(NurvDB& db, KeyRing& ring, std::string_view passphrase);

}  // namespace nurv::base
