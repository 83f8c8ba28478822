#include "base/core/crypto_util.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/params.h>
#include <openssl/core_names.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

#include <array>
#include <memory>

namespace nurv::base {

namespace {

constexpr std::string_view kStdAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::string_view kUrlAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

using Table = std::array<int8_t, 256>;

Table MakeTable(std::string_view alphabet) {
  Table t;
  t.fill(-1);
  for (size_t i = 0; i < alphabet.size(); ++i) t[static_cast<unsigned char>(alphabet[i])] = static_cast<int8_t>(i);
  return t;
}

const Table& DecodeTable(B64 form) {
  static const Table std_table = MakeTable(kStdAlphabet);
  static const Table url_table = MakeTable(kUrlAlphabet);
  return form == B64::kRawUrl ? url_table : std_table;
}

Error BadBase64(size_t at) { return Error::Plain("illegal base64 data at input byte " + std::to_string(at)); }

}  // namespace

std::string Base64Encode(std::string_view bytes, B64 form) {
  std::string_view alphabet = form == B64::kRawUrl ? kUrlAlphabet : kStdAlphabet;
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  size_t i = 0;
  auto at = [&](size_t k) { return static_cast<unsigned char>(bytes[k]); };
  for (; i + 3 <= bytes.size(); i += 3) {
    uint32_t v = (at(i) << 16) | (at(i + 1) << 8) | at(i + 2);
    out += alphabet[(v >> 18) & 63];
    out += alphabet[(v >> 12) & 63];
    out += alphabet[(v >> 6) & 63];
    out += alphabet[v & 63];
  }
  size_t rest = bytes.size() - i;
  if (rest == 1) {
    uint32_t v = at(i) << 16;
    out += alphabet[(v >> 18) & 63];
    out += alphabet[(v >> 12) & 63];
    if (form == B64::kStd) out += "==";
  } else if (rest == 2) {
    uint32_t v = (at(i) << 16) | (at(i + 1) << 8);
    out += alphabet[(v >> 18) & 63];
    out += alphabet[(v >> 12) & 63];
    out += alphabet[(v >> 6) & 63];
    if (form == B64::kStd) out += '=';
  }
  return out;
}

Result<std::string> Base64Decode(std::string_view text, B64 form) {
  const Table& table = DecodeTable(form);
  size_t data_len = text.size();
  if (form == B64::kStd) {
    if (text.size() % 4 != 0) return Fail(BadBase64(text.size() / 4 * 4));
    if (data_len > 0 && text[data_len - 1] == '=') --data_len;
    if (data_len > 0 && text[data_len - 1] == '=') --data_len;
  } else if (text.size() % 4 == 1) {
    return Fail(BadBase64(text.size() - 1));
  }
  std::string out;
  out.reserve(data_len * 3 / 4);
  uint32_t acc = 0;
  int bits = 0;
  for (size_t i = 0; i < data_len; ++i) {
    int8_t v = table[static_cast<unsigned char>(text[i])];
    if (v < 0) return Fail(BadBase64(i));
    acc = (acc << 6) | static_cast<uint32_t>(v);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out += static_cast<char>((acc >> bits) & 0xff);
    }
  }
  // Leftover bits must be zero, as in a canonical encoding.
  if (bits > 0 && (acc & ((1u << bits) - 1)) != 0) return Fail(BadBase64(data_len - 1));
  if (form == B64::kStd && data_len % 4 == 1) return Fail(BadBase64(data_len));
  return out;
}

std::string HexLower(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (unsigned char c : bytes) {
    out += kDigits[c >> 4];
    out += kDigits[c & 15];
  }
  return out;
}

namespace {

// The algorithms are fetched once, and each thread keeps its contexts: an
// implicit fetch on every call costs more than hashing a token. The HMAC
// context keeps the key it was last set up with, so the JWT key of every
// request is not prepared again.
const EVP_MD* Sha256Md() {
  static const EVP_MD* md = EVP_MD_fetch(nullptr, "SHA256", nullptr);
  return md;
}

EVP_MAC* HmacAlgorithm() {
  static EVP_MAC* mac = EVP_MAC_fetch(nullptr, "HMAC", nullptr);
  return mac;
}

struct MdCtxFree {
  void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};

struct HmacState {
  EVP_MAC_CTX* ctx = nullptr;
  std::string key;  // the key ctx holds; empty: none yet
  ~HmacState() {
    EVP_MAC_CTX_free(ctx);
    OPENSSL_cleanse(key.data(), key.size());
  }
};

bool HmacWithState(std::string_view key, std::string_view message, std::string& out) {
  thread_local HmacState st;
  if (key.empty() || HmacAlgorithm() == nullptr) return false;
  if (st.ctx == nullptr && (st.ctx = EVP_MAC_CTX_new(HmacAlgorithm())) == nullptr) return false;
  int ok;
  if (st.key != key) {
    char digest[] = "SHA256";
    OSSL_PARAM params[] = {OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digest, 0),
                           OSSL_PARAM_construct_end()};
    OPENSSL_cleanse(st.key.data(), st.key.size());
    st.key.clear();
    ok = EVP_MAC_init(st.ctx, reinterpret_cast<const unsigned char*>(key.data()), key.size(), params);
    if (ok == 1) st.key.assign(key);
  } else {
    ok = EVP_MAC_init(st.ctx, nullptr, 0, nullptr);  // the same key again
  }
  size_t len = 0;
  if (ok != 1 || EVP_MAC_update(st.ctx, reinterpret_cast<const unsigned char*>(message.data()), message.size()) != 1 ||
      EVP_MAC_final(st.ctx, reinterpret_cast<unsigned char*>(out.data()), &len, out.size()) != 1) {
    st.key.clear();
    return false;
  }
  out.resize(len);
  return true;
}

}  // namespace

std::string Sha256(std::string_view bytes) {
  thread_local std::unique_ptr<EVP_MD_CTX, MdCtxFree> ctx(EVP_MD_CTX_new());
  std::string out(SHA256_DIGEST_LENGTH, '\0');
  auto* digest = reinterpret_cast<unsigned char*>(out.data());
  unsigned int len = 0;
  if (Sha256Md() == nullptr || !ctx || EVP_DigestInit_ex2(ctx.get(), Sha256Md(), nullptr) != 1 ||
      EVP_DigestUpdate(ctx.get(), bytes.data(), bytes.size()) != 1 || EVP_DigestFinal_ex(ctx.get(), digest, &len) != 1) {
    SHA256(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), digest);
  }
  return out;
}

std::string HmacSha256(std::string_view key, std::string_view message) {
  std::string out(EVP_MAX_MD_SIZE, '\0');
  if (HmacWithState(key, message, out)) return out;
  // An empty key, or a context that failed: the one-shot form.
  out.assign(EVP_MAX_MD_SIZE, '\0');
  unsigned int len = 0;
  HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
       reinterpret_cast<const unsigned char*>(message.data()), message.size(),
       reinterpret_cast<unsigned char*>(out.data()), &len);
  out.resize(len);
  return out;
}

Result<std::string> RandomBytes(size_t n) {
  std::string out(n, '\0');
  if (n > 0 && RAND_bytes(reinterpret_cast<unsigned char*>(out.data()), static_cast<int>(n)) != 1) {
    return Fail(Error::Plain("secure random source failed"));
  }
  return out;
}

bool ConstantTimeEqual(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  return CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace nurv::base
