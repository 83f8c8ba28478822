#include "base/core/crypto.h"

#include <openssl/evp.h>
#include <spdlog/spdlog.h>

#include <atomic>
#include <memory>

#include "base/core/crypto_util.h"

namespace nurv::base {

namespace {

constexpr auto kReloadEvery = std::chrono::seconds(10);

struct CtxFree {
  void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};
using CtxPtr = std::unique_ptr<EVP_CIPHER_CTX, CtxFree>;

const EVP_CIPHER* GcmFor(size_t key_size) {
  switch (key_size) {
    case 16: return EVP_aes_128_gcm();
    case 24: return EVP_aes_192_gcm();
    case 32: return EVP_aes_256_gcm();
    default: return nullptr;
  }
}

const unsigned char* U(std::string_view s) { return reinterpret_cast<const unsigned char*>(s.data()); }
unsigned char* U(std::string& s) { return reinterpret_cast<unsigned char*>(s.data()); }

std::atomic<KeyRing*> g_crypto{nullptr};

}  // namespace

Result<AesGcm> AesGcm::New(std::string_view key) {
  if (GcmFor(key.size()) == nullptr) {
    return Fail(Error::Plain("crypto/aes: invalid key size " + std::to_string(key.size()) +
                             " (AES needs 16, 24 or 32 bytes)"));
  }
  return AesGcm(std::string(key));
}

AesGcm AesGcm::FromPassphrase(std::string_view passphrase) { return AesGcm(Sha256(passphrase)); }

Result<std::string> AesGcm::Encrypt(std::string_view plain) const {
  auto nonce = RandomBytes(kNonceSize);
  if (!nonce) return Fail(nonce.error());
  CtxPtr ctx(EVP_CIPHER_CTX_new());
  if (!ctx) return Fail(Error::Plain("aes-gcm: out of memory"));
  std::string out = *nonce;
  out.resize(kNonceSize + plain.size() + kTagSize);
  int len = 0;
  bool ok = EVP_EncryptInit_ex(ctx.get(), GcmFor(key_.size()), nullptr, nullptr, nullptr) == 1 &&
            EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, kNonceSize, nullptr) == 1 &&
            EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, U(key_), U(*nonce)) == 1;
  if (ok && !plain.empty()) {
    ok = EVP_EncryptUpdate(ctx.get(), U(out) + kNonceSize, &len, U(plain), static_cast<int>(plain.size())) == 1;
  }
  int tail = 0;
  ok = ok && EVP_EncryptFinal_ex(ctx.get(), U(out) + kNonceSize + len, &tail) == 1 &&
       EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTagSize, U(out) + kNonceSize + plain.size()) == 1;
  if (!ok) return Fail(Error::Plain("aes-gcm: encryption failed"));
  return out;
}

Result<std::string> AesGcm::Decrypt(std::string_view sealed) const {
  if (sealed.size() < kNonceSize + kTagSize) return Fail(Error::Plain("aes-gcm: ciphertext too short"));
  std::string_view nonce = sealed.substr(0, kNonceSize);
  std::string_view body = sealed.substr(kNonceSize, sealed.size() - kNonceSize - kTagSize);
  std::string tag(sealed.substr(sealed.size() - kTagSize));
  CtxPtr ctx(EVP_CIPHER_CTX_new());
  if (!ctx) return Fail(Error::Plain("aes-gcm: out of memory"));
  std::string out(body.size(), '\0');
  int len = 0;
  bool ok = EVP_DecryptInit_ex(ctx.get(), GcmFor(key_.size()), nullptr, nullptr, nullptr) == 1 &&
            EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, kNonceSize, nullptr) == 1 &&
            EVP_DecryptInit_ex(ctx.get(), nullptr, nullptr, U(key_), U(nonce)) == 1;
  if (ok && !body.empty()) {
    ok = EVP_DecryptUpdate(ctx.get(), U(out), &len, U(body), static_cast<int>(body.size())) == 1;
  }
  int tail = 0;
  ok = ok && EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTagSize, tag.data()) == 1 &&
       EVP_DecryptFinal_ex(ctx.get(), U(out) + len, &tail) == 1;
  if (!ok) return Fail(Error::Plain("cipher: message authentication failed"));
  return out;
}

Result<std::unique_ptr<KeyRing>> KeyRing::New(std::string_view crypto_token, Clock clock) {
  auto def = AesGcm::New(crypto_token);
  if (!def) {
    return Fail(Error::Plain("cryptoToken: " + def.error().Text()));
  }
  return std::unique_ptr<KeyRing>(new KeyRing(std::move(*def), OrSystemClock(std::move(clock))));
}

Status KeyRing::Attach(SettingsReader* settings) {
  std::lock_guard g(lock_);
  settings_ = settings;
  loaded_ = {};
  if (settings_ == nullptr) return Ok();
  loaded_ = clock_();
  current_.reset();
  prev_.reset();
  current_error_ = LoadCipher(kCryptoKeySetting, current_);
  auto prev_error = LoadCipher(kCryptoKeyPrevSetting, prev_);
  if (current_error_) return Fail(*current_error_);
  if (prev_error) return Fail(*prev_error);
  return Ok();
}

std::optional<Error> KeyRing::LoadCipher(std::string_view key, std::optional<AesGcm>& cipher) {
  auto row = settings_->GetSetting(key);
  // A failed read leaves the cipher out until the next read; opening falls
  // back to the other ciphers meanwhile.
  if (!row || row->Value.empty()) return std::nullopt;
  auto pass = Unwrap(row->Value, key);
  if (!pass) return pass.error();
  cipher = AesGcm::FromPassphrase(*pass);
  return std::nullopt;
}

KeyRing::Ciphers KeyRing::Keys() {
  std::lock_guard g(lock_);
  if (settings_ != nullptr) {
    auto now = clock_();
    if (now - loaded_ >= kReloadEvery) {
      loaded_ = now;
      current_.reset();
      prev_.reset();
      current_error_ = LoadCipher(kCryptoKeySetting, current_);
      if (current_error_) spdlog::error("key ring: {}", current_error_->Text());
      if (auto e = LoadCipher(kCryptoKeyPrevSetting, prev_)) spdlog::error("key ring: {}", e->Text());
    }
  }
  return Ciphers{current_, prev_, current_error_};
}

Result<std::string> KeyRing::Encrypt(std::string_view plain) {
  auto c = Keys();
  // Sealing under the default cipher here would write values that only this
  // (misconfigured) process can read.
  if (c.current_error) return Fail(*c.current_error);
  if (c.current) return c.current->Encrypt(plain);
  return default_.Encrypt(plain);
}

Result<std::string> KeyRing::Decrypt(std::string_view sealed) {
  auto c = Keys();
  const AesGcm* order[] = {c.current ? &*c.current : nullptr, c.prev ? &*c.prev : nullptr, &default_};
  for (const AesGcm* cipher : order) {
    if (cipher == nullptr) continue;
    if (auto plain = cipher->Decrypt(sealed)) return plain;
  }
  return Fail(Error::Plain("can't decrypt with the current, previous or default key"));
}

Result<std::string> KeyRing::Wrap(std::string_view plain) const {
  auto sealed = default_.Encrypt(plain);
  if (!sealed) return Fail(sealed.error());
  return Base64Encode(*sealed);
}

Result<std::string> KeyRing::Unwrap(std::string_view stored, std::string_view key) const {
  auto sealed = Base64Decode(stored);
  // Not the shape of a wrapped value (not padded standard base64, or too
  // short to hold a nonce and a tag): a legacy plain value.
  if (!sealed || sealed->size() < AesGcm::kNonceSize + AesGcm::kTagSize) return std::string(stored);
  auto plain = default_.Decrypt(*sealed);
  if (!plain) {
    return Fail(Error::Plain("the stored " + std::string(key) +
                             " does not decrypt with the configured cryptoToken; cryptoToken must be the "
                             "value this database was set up with"));
  }
  return *plain;
}

std::pair<std::string, bool> KeyRing::Reencrypt(const AesGcm& next, const std::string& stored) {
  auto sealed = Base64Decode(stored);
  if (!sealed || sealed->empty()) return {stored, false};
  auto plain = Decrypt(*sealed);
  if (!plain) return {stored, false};
  auto resealed = next.Encrypt(*plain);
  if (!resealed) return {stored, false};
  return {Base64Encode(*resealed), true};
}

void KeyRing::ForceReload() {
  std::lock_guard g(lock_);
  loaded_ = {};
}

std::string KeyRing::String() const {
  return R"({"name":"CryptoEntry","type":"CryptoEntry","description":"Symmetric crypto entry with AES"})";
}

KeyRing* GlobalCrypto() { return g_crypto.load(std::memory_order_acquire); }
void SetGlobalCrypto(KeyRing* ring) { g_crypto.store(ring, std::memory_order_release); }

}  // namespace nurv::base
