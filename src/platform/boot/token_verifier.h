// TokenVerifier: what the HTTP server's token check asks of the JWT signer
// entry. The signer entry (kind "SignerJwtEntry") implements it next to Entry;
// the HTTP server finds it by name when it is built.
//
// Thread safety: VerifyJwt may be called from any number of threads at once.
#pragma once

#include <string>
#include <string_view>

#include "error/error.h"

namespace nurv::platform {

// A token whose signature and times were checked.
struct VerifiedToken {
  std::string raw;          // the token text as received
  std::string header_json;  // the decoded header object
  std::string claims_json;  // the decoded claims object
};

class TokenVerifier {
 public:
  virtual ~TokenVerifier() = default;
  // The verified token, or the reason it was refused.
  virtual Result<VerifiedToken> VerifyJwt(std::string_view token) const = 0;
};

}  // namespace nurv::platform
