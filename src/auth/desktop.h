// Desktop sign-in grants: a signed-in client trades a PKCE challenge (S256,
// RFC 7636) for a one-time login code; the desktop application trades the
// code and its verifier for a session. Grants live 120 seconds in this
// process only, keyed by the SHA-256 digest of the code (the code itself is
// never kept), and every exchange attempt spends the code.
//
// Thread safety: one mutex guards the map; codes, digests and comparisons are
// made outside it.
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

#include "error/error.h"

namespace nurv::auth {

// 43 characters of A-Z, a-z, 0-9, "-" and "_".
bool ValidChallenge(std::string_view challenge);
// The code's length is 43 and the verifier's 43 to 128 without white space.
bool ValidExchange(std::string_view code, std::string_view verifier);
// Unpadded base64url of SHA-256 of the text.
std::string S256(std::string_view verifier);

class DesktopGrants {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  explicit DesktopGrants(Clock clock = {});

  static constexpr std::chrono::seconds kLifetime{120};

  // 32 random bytes, base64url without padding.
  static Result<std::string> desktopLoginCodeValue();
  Result<std::string> createDesktopGrant(std::string_view user_id, std::string_view challenge);
  struct Consumed {
    std::string user_id;
    bool ok = false;
  };
  Consumed consumeDesktopGrant(std::string_view code, std::string_view verifier);

  size_t Size();

 private:
  struct Grant {
    std::string userID;
    std::string challenge;
    std::chrono::steady_clock::time_point expires;
  };
  std::chrono::steady_clock::time_point Now() const;

  Clock clock_;
  std::mutex mu_;
  std::map<std::string, Grant> grants_;  // guarded by mu_
};

}  // namespace nurv::auth
