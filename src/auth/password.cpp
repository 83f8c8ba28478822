#include "auth/password.h"

#include <crypt.h>
#include <openssl/crypto.h>

#include <memory>

#include "error/nerr.h"

namespace nurv::auth {

namespace {

bool Hashable(std::string_view password) {
  return password.size() <= kMaxPasswordBytes && password.find('\0') == std::string_view::npos;
}

// crypt_rn's answer, or empty on failure ("*" marks a failure too).
std::string Crypt(std::string_view password, const char* setting) {
  auto data = std::make_unique<crypt_data>();
  std::string pw(password);
  const char* out = crypt_rn(pw.c_str(), setting, data.get(), sizeof(crypt_data));
  std::string result = (out == nullptr || out[0] == '*') ? std::string() : std::string(out);
  OPENSSL_cleanse(data.get(), sizeof(crypt_data));
  OPENSSL_cleanse(pw.data(), pw.size());
  return result;
}

}  // namespace

Result<std::string> HashPassword(std::string_view password) {
  if (!Hashable(password)) return Fail(nerr::BadPassword());
  char salt[CRYPT_GENSALT_OUTPUT_SIZE];
  if (crypt_gensalt_rn("$2b$", 10, nullptr, 0, salt, sizeof salt) == nullptr) {
    return Fail(nerr::SysError(Error::Plain("bcrypt salt generation failed")));
  }
  std::string hash = Crypt(password, salt);
  if (hash.empty()) return Fail(nerr::BadPassword());
  return hash;
}

bool CheckPassword(std::string_view password, std::string_view hash) {
  if (!Hashable(password) || hash.empty()) return false;
  std::string setting(hash);
  std::string again = Crypt(password, setting.c_str());
  return !again.empty() && again.size() == hash.size() && CRYPTO_memcmp(again.data(), hash.data(), hash.size()) == 0;
}

Status PasswordRule(std::string_view password) {
  size_t points = 0;
  for (unsigned char c : password) {
    if ((c & 0xC0) != 0x80) ++points;
  }
  if (points < kMinPasswordCodePoints || !Hashable(password)) return Fail(nerr::BadPassword());
  return Ok();
}

}  // namespace nurv::auth
