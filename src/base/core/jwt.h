// JwtSigner: signs and verifies every token of the server with HS256.
//
// The key comes from the environment variable NURV_JWT_SECRET (at least 32
// bytes after trimming; fixed for the life of the process) or from the
// settings table: `jwt_key` holds the key in use, `jwt_key_prev` the one it
// replaced, both wrapped by the key ring's default cipher. One process
// generates the stored key at first start (insert-if-absent), every process
// re-reads it at most every 10 s, and after a regeneration tokens signed with
// the previous key keep verifying until the first re-read one hour after the
// change.
//
// The HMAC key is the bytes of the key text itself (for a stored key the 43
// characters of the unwrapped text, not the bytes they encode). Keys are never
// shown or logged.
//
// Token form: compact JWS, header {"alg":"HS256","typ":"JWT"}, payload the
// claims' JSON, segments in unpadded URL-safe base64, so any standard JWT
// library verifies them.
//
// Errors of the signer are plain errors; the token operations (token.h) make
// them coded.
//
// Thread safety: every method may be called from any thread; the keys are
// guarded by one mutex, held also while the settings are re-read.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/core/claims.h"
#include "base/core/clock.h"
#include "base/core/settings_access.h"
#include "error/error.h"
#include "platform/boot/entry.h"
#include "platform/boot/token_verifier.h"

namespace nurv::base {

class KeyRing;

inline constexpr std::string_view kJwtKeySetting = "jwt_key";
inline constexpr std::string_view kJwtKeyPrevSetting = "jwt_key_prev";
inline constexpr std::string_view kJwtSecretEnv = "NURV_JWT_SECRET";

// Why a verification failed; only a signature mismatch lets the next key be
// tried.
enum class JwtFailure { kNone, kMalformed, kAlgorithm, kSignature, kExpired, kNotValidYet, kUsedBeforeIssued };

// The boot framework finds the signer as the entry of kind "SignerJwtEntry"
// and verifies every request's bearer token with it (TokenVerifier).
class JwtSigner : public platform::Entry, public platform::TokenVerifier {
 public:
  static constexpr std::string_view kKind = "SignerJwtEntry";

  explicit JwtSigner(std::string name = "nurv", Clock clock = {});

  // Takes the key from NURV_JWT_SECRET, or from the settings (creating it at
  // first start). `ring` wraps and unwraps the stored keys and must outlive
  // the signer. A stored key that does not unwrap under cryptoToken fails.
  Status LoadJwtKey(SettingsStore* settings, KeyRing* ring);

  Result<std::string> SignJwt(const CustomClaims* claims) const;
  // Tries the current key, then (on a signature mismatch only) the previous
  // one; checks "exp", "nbf" and "iat" when present, without leeway.
  Result<platform::VerifiedToken> VerifyJwt(std::string_view token) const override;
  // The same; `failure` receives why verification failed.
  Result<platform::VerifiedToken> Verify(std::string_view token, JwtFailure* failure) const;

  Status RegenerateJwtKey();
  // (key from the environment, when the stored key last changed).
  std::pair<bool, common::Time> JwtKeyStatus();

  // The signer's clock (token generators stamp their times with it).
  common::Time Now() const { return clock_(); }

  // Contract of the boot framework's JWT signer entry.
  std::string Name() const override { return name_; }
  std::string Kind() const override { return std::string(kKind); }
  Status Bootstrap() override { return Ok(); }
  void Interrupt() override {}
  std::vector<unsigned char> PubKey() const { return {}; }
  std::vector<std::string> Algorithms() const { return {"HS256"}; }
  const std::string& GetName() const { return name_; }
  std::string GetType() const { return std::string(kKind); }
  std::string GetDescription() const { return "Nurv jwt signer (key in the settings table)"; }
  std::string String() const;

 private:
  struct Keys {
    std::string current;
    std::string prev;
  };
  // The keys in force, re-read from the store when due; `load_error`
  // receives an unwrap failure of this read. Never null.
  std::shared_ptr<const Keys> ReadKeys(std::optional<Error>* load_error = nullptr) const;

  const std::string name_;
  const Clock clock_;

  // The cache of stored keys changes under const verification.
  mutable std::mutex lock_;
  SettingsStore* db_ = nullptr;
  KeyRing* ring_ = nullptr;
  bool fixed_ = false;  // the key comes from the environment
  mutable std::shared_ptr<const Keys> keys_ = std::make_shared<const Keys>();
  mutable common::Time loaded_{};
};

// 32 bytes from the secure random source as unpadded standard base64 (43
// characters).
Result<std::string> NewJwtKey();

// The process-wide signer, set once at start-up; null before.
JwtSigner* GlobalJwtSigner();
void SetGlobalJwtSigner(JwtSigner* signer);

}  // namespace nurv::base
