#include "base/delivery/secret.h"

#include "base/core/crypto_util.h"
#include "base/core/smtp.h"

namespace nurv::base {

Status SealField(std::string& value, KeyRing* ring) {
  if (value.empty()) return Ok();
  auto sealed = EncryptSecret(value, ring);
  if (!sealed) return Fail(sealed.error());
  value = std::move(*sealed);
  return Ok();
}

void OpenFieldLenient(std::string& value, KeyRing* ring) {
  if (value.empty() || ring == nullptr) return;
  auto bytes = Base64Decode(value);
  if (!bytes) return;
  auto plain = ring->Decrypt(*bytes);
  if (plain) value = std::move(*plain);
}

}  // namespace nurv::base
