// KeyRing: encrypts every secret the server keeps at rest (secret fields of
// cloud-account credentials, bill-export secret keys, the system mail
// password).
//
// Cipher: AES-GCM, 12-byte random nonce, 16-byte tag, no additional data.
// Sealed layout: nonce || encrypted bytes || tag. Users of the ring store the
// sealed bytes as standard base64 text (with padding).
//
// The ring holds up to three ciphers:
//   - the default cipher, keyed with the raw bytes of the configuration value
//     `cryptoToken` (16, 24 or 32 bytes; there is no built-in key);
//   - current and previous ciphers, keyed with SHA-256 of the passphrases in
//     the settings `crypto_key` and `crypto_key_prev`, which are stored
//     wrapped by the default cipher. They are re-read at most every 10 s so
//     all processes of a deployment follow a key change.
// New values are sealed with the current cipher when there is one, else with
// the default cipher; opening tries current, previous, then default.
//
// A stored passphrase that has the shape of a wrapped value but does not
// authenticate under the default cipher means `cryptoToken` is not the one
// the database was set up with. It is never used as a key: Attach reports it
// (start-up stops), and later reads leave that cipher out and refuse to seal
// until it is fixed. A value that is not shaped like a wrapped value is a
// legacy plain passphrase and is used as it is.
//
// Thread safety: all methods may be called from any thread.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "base/core/clock.h"
#include "base/core/settings_access.h"
#include "common/record.h"
#include "error/error.h"
#include "platform/boot/entry.h"

namespace nurv::base {

// Settings keys of the ring.
inline constexpr std::string_view kCryptoKeySetting = "crypto_key";
inline constexpr std::string_view kCryptoKeyPrevSetting = "crypto_key_prev";
inline constexpr std::string_view kCryptoLastChangeSetting = "crypto_last_change";

class AesGcm {
 public:
  static constexpr size_t kNonceSize = 12;
  static constexpr size_t kTagSize = 16;

  // key: 16, 24 or 32 bytes.
  static Result<AesGcm> New(std::string_view key);
  // AES-256 keyed with the SHA-256 digest of the passphrase's bytes.
  static AesGcm FromPassphrase(std::string_view passphrase);

  Result<std::string> Encrypt(std::string_view plain) const;
  Result<std::string> Decrypt(std::string_view sealed) const;

 private:
  explicit AesGcm(std::string key) : key_(std::move(key)) {}
  std::string key_;
};

// Presented to the boot framework as the entry "CryptoEntry".
class KeyRing : public platform::Entry {
 public:
  // Fails with the key-size error when crypto_token is not 16, 24 or 32 bytes.
  // The clock defaults to the system clock.
  static Result<std::unique_ptr<KeyRing>> New(std::string_view crypto_token, Clock clock = {});

  // Starts reading the stored passphrases from settings (once the main
  // database exists) and reads them at once. A stored passphrase that does
  // not unwrap under the default cipher is returned as an error naming
  // cryptoToken; start-up stops on it. Read failures are not errors here.
  Status Attach(SettingsReader* settings);

  Result<std::string> Encrypt(std::string_view plain);
  Result<std::string> Decrypt(std::string_view sealed);

  // Standard base64 of the value sealed with the default cipher: the stored
  // form of crypto_key, jwt_key and their previous values.
  Result<std::string> Wrap(std::string_view plain) const;
  // The inverse of Wrap; a legacy plain value comes back as it is. `key`
  // names the setting in the error.
  Result<std::string> Unwrap(std::string_view stored, std::string_view key) const;

  // One stored text re-sealed under `next`: base64-decode, open with the
  // ring, seal with next, base64-encode. Texts that are not ciphertexts of
  // the ring (plain credential fields, empty texts) come back unchanged with
  // false.
  std::pair<std::string, bool> Reencrypt(const AesGcm& next, const std::string& stored);

  // Makes the next use re-read the stored passphrases.
  void ForceReload();

  // Entry identity towards the boot framework.
  std::string Name() const override { return "CryptoEntry"; }
  std::string Kind() const override { return "CryptoEntry"; }
  Status Bootstrap() override { return Ok(); }
  void Interrupt() override {}
  std::string GetName() const { return "CryptoEntry"; }
  std::string GetType() const { return "CryptoEntry"; }
  std::string GetDescription() const { return "Symmetric crypto entry with AES"; }
  std::string String() const;

 private:
  KeyRing(AesGcm def, Clock clock) : default_(std::move(def)), clock_(std::move(clock)) {}

  struct Ciphers {
    std::optional<AesGcm> current;
    std::optional<AesGcm> prev;
    std::optional<Error> current_error;  // set when crypto_key did not unwrap
  };
  // Re-reads the settings when due; returns copies of the ciphers.
  Ciphers Keys();
  // Reads one passphrase setting into `cipher` (under lock_).
  std::optional<Error> LoadCipher(std::string_view key, std::optional<AesGcm>& cipher);

  const AesGcm default_;
  const Clock clock_;

  std::mutex lock_;
  SettingsReader* settings_ = nullptr;
  std::optional<AesGcm> current_;
  std::optional<AesGcm> prev_;
  std::optional<Error> current_error_;
  common::Time loaded_{};
};

// The process-wide key ring, set once by the wiring at start-up; null before.
KeyRing* GlobalCrypto();
void SetGlobalCrypto(KeyRing* ring);

}  // namespace nurv::base
