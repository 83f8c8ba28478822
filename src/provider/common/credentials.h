// The secret fields of a provider account's credential map in their three
// forms: plain inside an operation, stored (standard Base64 of what the key
// ring seals: the only form written to the database) and masked (the only
// form sent to clients). Other fields (the key's public half) stay as they
// are.
//
// Thread safety: as the key ring's; accounts are changed in place.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "error/error.h"

namespace nurv::base {
class KeyRing;
struct Account;
struct CredHealth;
}  // namespace nurv::base

namespace nurv::provider::common {

inline constexpr const char* kSecretMask = "**********";

class CredentialCodec {
 public:
  CredentialCodec(base::KeyRing& ring, std::vector<std::string> secret_fields)
      : ring_(ring), fields_(std::move(secret_fields)) {}
  // Plain -> stored; on failure the account is left as it was.
  Status EncryptSensitive(base::Account& account) const;
  // Stored -> plain; on failure the account is left as it was.
  Status DecryptSensitive(base::Account& account) const;
  // A plain copy for one operation; the stored account is not touched.
  Result<base::Account> Decrypted(const base::Account& account) const;
  // Every secret field masked (added when absent).
  void RemoveSensitive(base::Account& account) const;
  // "OK" when the stored secret decrypts and probe accepts the plain account;
  // "DECRYPT_ERROR" or "UNKNOWN_ERROR" with the error's text otherwise.
  base::CredHealth CheckCred(const base::Account& account,
                             const std::function<Status(const base::Account& plain)>& probe) const;

 private:
  base::KeyRing& ring_;
  std::vector<std::string> fields_;
};

}  // namespace nurv::provider::common
