#include "provider/common/credentials.h"

#include "base/contract/provider_results.h"
#include "base/core/crypto.h"
#include "base/core/crypto_util.h"
#include "base/model/account.h"

namespace nurv::provider::common {

Status CredentialCodec::EncryptSensitive(base::Account& account) const {
  auto next = account.Credentials;
  for (const auto& f : fields_) {
    auto it = next.find(f);
    if (it == next.end()) continue;
    auto sealed = ring_.Encrypt(it->second);
    if (!sealed) return Fail(sealed.error());
    it->second = base::Base64Encode(*sealed);
  }
  account.Credentials = std::move(next);
  return Ok();
}

Status CredentialCodec::DecryptSensitive(base::Account& account) const {
  auto next = account.Credentials;
  for (const auto& f : fields_) {
    auto it = next.find(f);
    if (it == next.end()) continue;
    auto bytes = base::Base64Decode(it->second);
    if (!bytes) return Fail(bytes.error());
    auto plain = ring_.Decrypt(*bytes);
    if (!plain) return Fail(plain.error());
    it->second = std::move(*plain);
  }
  account.Credentials = std::move(next);
  return Ok();
}

Result<base::Account> CredentialCodec::Decrypted(const base::Account& account) const {
  base::Account copy = account;
  if (auto st = DecryptSensitive(copy); !st) return Fail(st.error());
  return copy;
}

void CredentialCodec::RemoveSensitive(base::Account& account) const {
  for (const auto& f : fields_) account.Credentials[f] = kSecretMask;
}

base::CredHealth CredentialCodec::CheckCred(const base::Account& account,
                                            const std::function<Status(const base::Account& plain)>& probe) const {
  auto plain = Decrypted(account);
  if (!plain) return {"DECRYPT_ERROR", "DECRYPT_ERROR", plain.error().Text()};
  if (auto st = probe(*plain); !st) return {"UNKNOWN_ERROR", "UNKNOWN_ERROR", st.error().Text()};
  return {"OK", "OK", "OK"};
}

}  // namespace nurv::provider::common
