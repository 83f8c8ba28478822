#include "base/core/jwt.h"

#include <spdlog/spdlog.h>

#include <atomic>
#include <cstdlib>

#include "base/core/crypto.h"
#include "base/core/crypto_util.h"
#include "common/json_writer.h"
#include "common/round.h"

namespace nurv::base {

namespace {

constexpr auto kReloadEvery = std::chrono::seconds(10);
constexpr auto kPrevGrace = std::chrono::hours(1);
constexpr size_t kMinSecret = 32;
constexpr std::string_view kHeader = R"({"alg":"HS256","typ":"JWT"})";

std::atomic<JwtSigner*> g_signer{nullptr};

struct Attempt {
  JwtFailure failure = JwtFailure::kNone;
  Error error;
};

Error Malformed(std::string_view why) { return Error::Plain("token is malformed: " + std::string(why)); }

// Reads an optional time claim; a claim of another type is malformed.
Result<std::optional<NumericDate>> TimeClaim(const common::JsonIn& claims, std::string_view key) {
  auto v = claims.Find(key);
  if (!v.valid() || v.IsNull()) return std::optional<NumericDate>();
  NumericDate d;
  if (auto st = common::Codec<NumericDate>::Read(v, d); !st) {
    return Fail(Malformed("invalid type for claim " + std::string(key)));
  }
  return std::optional<NumericDate>(d);
}

// One verification of `token` under one key.
Result<platform::VerifiedToken> VerifyWith(std::string_view token, std::string_view key, common::Time now,
                               JwtFailure& failure) {
  auto fail = [&](JwtFailure f, Error e) {
    failure = f;
    return Fail(std::move(e));
  };
  auto dot1 = token.find('.');
  auto dot2 = dot1 == std::string_view::npos ? dot1 : token.find('.', dot1 + 1);
  if (dot2 == std::string_view::npos || token.find('.', dot2 + 1) != std::string_view::npos) {
    return fail(JwtFailure::kMalformed, Malformed("token contains an invalid number of segments"));
  }
  std::string_view h64 = token.substr(0, dot1);
  std::string_view p64 = token.substr(dot1 + 1, dot2 - dot1 - 1);
  std::string_view s64 = token.substr(dot2 + 1);

  auto header_text = Base64Decode(h64, B64::kRawUrl);
  if (!header_text) return fail(JwtFailure::kMalformed, Malformed("could not base64 decode header"));
  auto header = common::JsonDoc::Parse(*header_text);
  if (!header || !header->root().IsObject()) {
    return fail(JwtFailure::kMalformed, Malformed("could not JSON decode header"));
  }
  auto claims_text = Base64Decode(p64, B64::kRawUrl);
  if (!claims_text) return fail(JwtFailure::kMalformed, Malformed("could not base64 decode claim"));
  auto claims = common::JsonDoc::Parse(*claims_text);
  if (!claims || !claims->root().IsObject()) {
    return fail(JwtFailure::kMalformed, Malformed("could not JSON decode claim"));
  }

  auto alg = header->root().Find("alg");
  if (!alg.valid() || !alg.IsString() || alg.GetString() != "HS256") {
    std::string shown = !alg.valid() ? "<nil>" : alg.IsString() ? alg.GetString() : alg.Dump();
    return fail(JwtFailure::kAlgorithm, Error::Plain("unexpected jwt signing algorithm=" + shown));
  }

  auto sig = Base64Decode(s64, B64::kRawUrl);
  if (!sig) return fail(JwtFailure::kMalformed, Malformed("could not base64 decode signature"));
  std::string signing_input(token.substr(0, dot2));
  if (!ConstantTimeEqual(*sig, HmacSha256(key, signing_input))) {
    return fail(JwtFailure::kSignature, Error::Plain("token signature is invalid: signature is invalid"));
  }

  // Time claims that are present, against now, without leeway.
  auto root = claims->root();
  auto now_s = std::chrono::floor<std::chrono::microseconds>(now);
  auto exp = TimeClaim(root, "exp");
  auto nbf = TimeClaim(root, "nbf");
  auto iat = TimeClaim(root, "iat");
  for (auto* r : {&exp, &nbf, &iat}) {
    if (!*r) return fail(JwtFailure::kMalformed, r->error());
  }
  if (*exp && !(now_s < (*exp)->Time)) {
    return fail(JwtFailure::kExpired, Error::Plain("token has invalid claims: token is expired"));
  }
  if (*nbf && now_s < (*nbf)->Time) {
    return fail(JwtFailure::kNotValidYet, Error::Plain("token has invalid claims: token is not valid yet"));
  }
  if (*iat && now_s < (*iat)->Time) {
    return fail(JwtFailure::kUsedBeforeIssued, Error::Plain("token has invalid claims: token used before issued"));
  }
  failure = JwtFailure::kNone;
  return platform::VerifiedToken{std::string(token), std::move(*header_text), std::move(*claims_text)};
}

}  // namespace

Result<std::string> NewJwtKey() {
  auto raw = RandomBytes(32);
  if (!raw) return Fail(raw.error());
  return Base64Encode(*raw, B64::kRawStd);
}

JwtSigner::JwtSigner(std::string name, Clock clock) : name_(std::move(name)), clock_(OrSystemClock(std::move(clock))) {}

Status JwtSigner::LoadJwtKey(SettingsStore* settings, KeyRing* ring) {
  const char* env = std::getenv(std::string(kJwtSecretEnv).c_str());
  std::string_view secret = common::TrimAsciiSpace(env ? env : "");
  if (!secret.empty()) {
    if (secret.size() < kMinSecret) {
      return Fail(Error::Plain(std::string(kJwtSecretEnv) + " needs at least " + std::to_string(kMinSecret) +
                               " characters"));
    }
    std::lock_guard g(lock_);
    fixed_ = true;
    keys_ = std::make_shared<const Keys>(Keys{std::string(secret), ""});
    db_ = settings;
    ring_ = ring;
    return Ok();
  }
  if (settings == nullptr || ring == nullptr) return Fail(Error::Plain("jwt key: no settings store"));

  auto key = NewJwtKey();
  if (!key) return Fail(Error::Plain("jwt key: " + key.error().Text()));
  auto wrapped = ring->Wrap(*key);
  if (!wrapped) return Fail(Error::Plain("jwt key: " + wrapped.error().Text()));
  // Of several processes starting together the first insert wins.
  if (auto inserted = settings->InitSetting(kJwtKeySetting, *wrapped); !inserted) {
    return Fail(inserted.error());
  }

  std::optional<Error> load_error;
  {
    std::lock_guard g(lock_);
    db_ = settings;
    ring_ = ring;
    loaded_ = {};
  }
  auto keys = ReadKeys(&load_error);
  if (load_error) return Fail(*load_error);
  if (keys->current.empty()) return Fail(Error::Plain("jwt key: not stored after initialisation"));
  return Ok();
}

std::shared_ptr<const JwtSigner::Keys> JwtSigner::ReadKeys(std::optional<Error>* load_error) const {
  SettingsStore* db = nullptr;
  KeyRing* ring = nullptr;
  common::Time now;
  {
    std::lock_guard g(lock_);
    if (fixed_ || db_ == nullptr) return keys_;
    now = clock_();
    if (now - loaded_ < kReloadEvery) return keys_;
    // This caller reads; the others go on with the cached keys meanwhile,
    // and a failed read is tried again after the same interval.
    loaded_ = now;
    db = db_;
    ring = ring_;
  }
  auto row = db->GetSetting(kJwtKeySetting);
  std::optional<Keys> fresh;
  if (row && !row->Value.empty()) {
    auto key = ring->Unwrap(row->Value, kJwtKeySetting);
    if (!key) {
      // Keep the cached keys; never sign with a key taken from ciphertext.
      spdlog::error("jwt signer: {}", key.error().Text());
      if (load_error) *load_error = key.error();
    } else {
      fresh.emplace(Keys{std::move(*key), ""});
      auto prev = db->GetSetting(kJwtKeyPrevSetting);
      if (prev && !prev->Value.empty() && now - prev->UpdatedAt < kPrevGrace) {
        auto prev_key = ring->Unwrap(prev->Value, kJwtKeyPrevSetting);
        if (prev_key) {
          fresh->prev = std::move(*prev_key);
        } else {
          spdlog::error("jwt signer: {}", prev_key.error().Text());
          if (load_error) *load_error = prev_key.error();
        }
      }
    }
  }
  std::lock_guard g(lock_);
  if (fresh) keys_ = std::make_shared<const Keys>(std::move(*fresh));
  return keys_;
}

Result<std::string> JwtSigner::SignJwt(const CustomClaims* claims) const {
  if (claims == nullptr) return Fail(Error::Plain("nil jwt claim"));
  auto keys = ReadKeys();
  if (keys->current.empty()) return Fail(Error::Plain("jwt key not loaded"));
  std::string input = Base64Encode(kHeader, B64::kRawUrl);
  input += '.';
  input += Base64Encode(common::ToJson(*claims), B64::kRawUrl);
  std::string sig = HmacSha256(keys->current, input);
  input += '.';
  input += Base64Encode(sig, B64::kRawUrl);
  return input;
}

Result<platform::VerifiedToken> JwtSigner::VerifyJwt(std::string_view token) const {
  return Verify(token, nullptr);
}

Result<platform::VerifiedToken> JwtSigner::Verify(std::string_view token, JwtFailure* failure) const {
  auto keys = ReadKeys();
  if (keys->current.empty()) {
    if (failure) *failure = JwtFailure::kMalformed;
    return Fail(Error::Plain("jwt key not loaded"));
  }
  auto now = clock_();
  JwtFailure last_failure = JwtFailure::kNone;
  std::optional<Error> last_error;
  for (const std::string* key : {&keys->current, &keys->prev}) {
    if (key->empty()) continue;
    auto r = VerifyWith(token, *key, now, last_failure);
    if (r) {
      if (failure) *failure = JwtFailure::kNone;
      return r;
    }
    last_error = r.error();
    // Only a signature mismatch may be a token of the previous key.
    if (last_failure != JwtFailure::kSignature) break;
  }
  if (failure) *failure = last_failure;
  return Fail(last_error ? *last_error : Error::Plain("invalid token"));
}

Status JwtSigner::RegenerateJwtKey() {
  SettingsStore* db = nullptr;
  KeyRing* ring = nullptr;
  {
    std::lock_guard g(lock_);
    if (fixed_) {
      return Fail(Error::Plain("the key is set by " + std::string(kJwtSecretEnv) + "; change it there"));
    }
    db = db_;
    ring = ring_;
  }
  if (db == nullptr || ring == nullptr) return Fail(Error::Plain("jwt key: not loaded"));
  auto key = NewJwtKey();
  if (!key) return Fail(Error::Plain("jwt key: " + key.error().Text()));
  auto wrapped = ring->Wrap(*key);
  if (!wrapped) return Fail(Error::Plain("regenerate the jwt key: " + wrapped.error().Text()));
  auto st = db->InTransaction([&](SettingsTx& tx) -> Status {
    auto old = tx.GetSetting(kJwtKeySetting);
    if (!old) return Fail(old.error());
    if (auto s = tx.SetSetting(kJwtKeyPrevSetting, old->Value); !s) return s;
    return tx.SetSetting(kJwtKeySetting, *wrapped);
  });
  if (!st) return Fail(Error::Plain("regenerate the jwt key: " + st.error().Text()));
  std::lock_guard g(lock_);
  loaded_ = {};
  return Ok();
}

std::pair<bool, common::Time> JwtSigner::JwtKeyStatus() {
  SettingsStore* db = nullptr;
  {
    std::lock_guard g(lock_);
    if (fixed_) return {true, common::Time{}};
    db = db_;
  }
  if (db == nullptr) return {false, common::Time{}};
  auto row = db->GetSetting(kJwtKeySetting);
  if (!row) return {false, common::Time{}};
  return {false, row->UpdatedAt};
}

std::string JwtSigner::String() const {
  std::string out;
  common::JsonWriter w(out);
  w.BeginObject();
  w.Key("name");
  w.String(name_);
  w.Key("algorithm");
  w.String("HS256");
  w.EndObject();
  return out;
}

JwtSigner* GlobalJwtSigner() { return g_signer.load(std::memory_order_acquire); }
void SetGlobalJwtSigner(JwtSigner* signer) { g_signer.store(signer, std::memory_order_release); }

}  // namespace nurv::base
