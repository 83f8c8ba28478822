// GoogleTokenValidator: checks a Google ID token. Only RS256 and ES256
// signatures count, by the key its "kid" names in the published key set
// (fetched from the configured address and kept for the answer's max-age);
// "aud" must be the expected client id, "iss" "accounts.google.com" or
// "https://accounts.google.com", and "exp" in the future.
//
// Thread safety: any number of threads; the cached keys are behind a mutex
// (a fetch happens outside it).
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "error/error.h"

namespace nurv::auth {

inline constexpr std::string_view kGoogleJwksUrl = "https://www.googleapis.com/oauth2/v3/certs";

struct GoogleClaims {
  std::string Email;        // empty unless a string
  bool EmailVerified = false;  // true only for the JSON value true
  std::string Name;         // empty unless a string
};

class GoogleTokenValidator {
 public:
  struct Fetched {
    std::string body;
    std::string cache_control;
  };
  using Fetch = std::function<Result<Fetched>(const std::string& url)>;
  using Clock = std::function<std::chrono::system_clock::time_point()>;

  // `fetch` defaults to an HTTPS GET; `clock` to the system clock.
  explicit GoogleTokenValidator(Fetch fetch = {}, Clock clock = {});
  ~GoogleTokenValidator();

  // Plain errors on any failure (the caller answers them as 1006).
  Result<GoogleClaims> Validate(std::string_view token, std::string_view audience, const std::string& jwks_url);

 private:
  struct Key;
  Result<std::shared_ptr<Key>> KeyFor(const std::string& kid, const std::string& url);

  Fetch fetch_;
  Clock clock_;
  std::mutex mu_;
  std::string url_;                                   // guarded by mu_
  std::map<std::string, std::shared_ptr<Key>> keys_;  // guarded by mu_
  std::chrono::system_clock::time_point expires_{};   // guarded by mu_
};

}  // namespace nurv::auth
