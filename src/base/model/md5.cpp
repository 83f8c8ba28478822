#include "base/model/md5.h"

#include <openssl/evp.h>

#include <memory>

namespace nurv::base {

namespace {

// The digest implementation is fetched once: an implicit fetch on every call
// costs more than hashing a short text.
const EVP_MD* Md5() {
  static const EVP_MD* md = EVP_MD_fetch(nullptr, "MD5", nullptr);
  return md;
}

struct CtxFree {
  void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};

constexpr unsigned kDigestLen = 16;

void Digest(std::string_view bytes, unsigned char (&digest)[EVP_MAX_MD_SIZE]) {
  thread_local std::unique_ptr<EVP_MD_CTX, CtxFree> ctx(EVP_MD_CTX_new());
  unsigned int len = 0;
  const EVP_MD* md = Md5();
  // MD5 cannot fail short of memory exhaustion; fall back to the one-shot
  // form should the context be unusable.
  if (md == nullptr || !ctx || EVP_DigestInit_ex2(ctx.get(), md, nullptr) != 1 ||
      EVP_DigestUpdate(ctx.get(), bytes.data(), bytes.size()) != 1 ||
      EVP_DigestFinal_ex(ctx.get(), digest, &len) != 1) {
    EVP_Digest(bytes.data(), bytes.size(), digest, &len, EVP_md5(), nullptr);
  }
}

}  // namespace

void AppendMd5Hex(std::string& out, std::string_view bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  Digest(bytes, digest);
  static constexpr char kHex[] = "0123456789abcdef";
  char hex[2 * kDigestLen];
  for (unsigned i = 0; i < kDigestLen; ++i) {
    hex[2 * i] = kHex[digest[i] >> 4];
    hex[2 * i + 1] = kHex[digest[i] & 0xf];
  }
  out.append(hex, sizeof hex);
}

std::string Md5Hex(std::string_view bytes) {
  std::string out;
  out.reserve(2 * kDigestLen);
  AppendMd5Hex(out, bytes);
  return out;
}

}  // namespace nurv::base
