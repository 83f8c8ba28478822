#include "auth/totp.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <array>

#include "auth/password.h"
#include "common/json_writer.h"
#include "error/nerr.h"

namespace nurv::auth {

namespace {

constexpr std::string_view kB32 = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";

// Percent-escapes all but the unreserved characters; `keep` lists more to keep.
std::string Escape(std::string_view s, std::string_view keep) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : s) {
    if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~' || keep.find(char(c)) != std::string_view::npos) {
      out += char(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

}  // namespace

void MfaDevice::Describe(common::RecordBuilder<MfaDevice>& b) {
  NURV_FIELD(b, Id, "id");
  NURV_FIELD(b, Name, "name");
  NURV_FIELD(b, CreatedAt, "createdAt");
}

std::string Base32Encode(std::string_view bytes) {
  std::string out;
  uint32_t buf = 0;
  int bits = 0;
  for (unsigned char c : bytes) {
    buf = (buf << 8) | c;
    bits += 8;
    while (bits >= 5) {
      out += kB32[(buf >> (bits - 5)) & 31];
      bits -= 5;
    }
  }
  if (bits > 0) out += kB32[(buf << (5 - bits)) & 31];
  return out;
}

std::optional<std::string> Base32Decode(std::string_view text) {
  std::string out;
  uint32_t buf = 0;
  int bits = 0;
  for (char c : text) {
    auto pos = kB32.find(c);
    if (pos == std::string_view::npos) return std::nullopt;
    buf = (buf << 5) | uint32_t(pos);
    bits += 5;
    if (bits >= 8) {
      out += char((buf >> (bits - 8)) & 0xFF);
      bits -= 8;
    }
  }
  return out;
}

std::string TotpCode(std::string_view key, int64_t step) {
  std::array<unsigned char, 8> msg{};
  for (int i = 7; i >= 0; --i) {
    msg[size_t(i)] = static_cast<unsigned char>(step & 0xFF);
    step >>= 8;
  }
  unsigned char mac[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  HMAC(EVP_sha1(), key.data(), int(key.size()), msg.data(), msg.size(), mac, &len);
  int off = mac[len - 1] & 0x0F;
  uint32_t bin = (uint32_t(mac[off] & 0x7F) << 24) | (uint32_t(mac[off + 1]) << 16) | (uint32_t(mac[off + 2]) << 8) |
                 uint32_t(mac[off + 3]);
  std::string code = std::to_string(bin % 1000000);
  return std::string(6 - code.size(), '0') + code;
}

std::optional<int64_t> MatchTotp(std::string_view base32_secret, std::string_view code, int64_t unix_seconds) {
  auto key = Base32Decode(base32_secret);
  if (!key || key->empty() || code.size() != 6) return std::nullopt;
  int64_t now = unix_seconds / kTotpStepSeconds;
  std::optional<int64_t> found;
  for (int64_t step = now - 1; step <= now + 1; ++step) {
    std::string want = TotpCode(*key, step);
    if (CRYPTO_memcmp(want.data(), code.data(), 6) == 0 && !found) found = step;
  }
  return found;
}

Result<std::string> GenerateRandomCode(size_t length) {
  std::string out;
  out.reserve(length);
  // Rejection sampling keeps every character uniform over 36.
  while (out.size() < length) {
    unsigned char b[32];
    if (RAND_bytes(b, sizeof b) != 1) {
      return Fail(Error::Plain("failed to generate random code: the random source failed"));
    }
    for (unsigned char c : b) {
      if (c < 252 && out.size() < length) out += kCodeAlphabet[c % 36];
    }
  }
  return out;
}

std::string KeyUri(std::string_view account, std::string_view issuer, std::string_view secret) {
  std::string label = std::string(issuer) + ":" + std::string(account);
  return "otpauth://totp/" + Escape(label, ":@") + "?algorithm=SHA1&digits=6&issuer=" + Escape(issuer, "") +
         "&period=30&secret=" + Escape(secret, "");
}

std::string DeviceKeyUri(std::string_view account, std::string_view issuer, std::string_view secret) {
  return "otpauth://totp/" + Escape(issuer, "") + ":" + Escape(account, "@") + "?secret=" + Escape(secret, "") +
         "&issuer=" + Escape(issuer, "");
}

Result<TotpKey> GenerateTOTPSecret(std::string_view account, std::string_view issuer) {
  unsigned char raw[20];
  if (RAND_bytes(raw, sizeof raw) != 1) return Fail(nerr::SysError(Error::Plain("the random source failed")));
  TotpKey k;
  k.Secret = Base32Encode(std::string_view(reinterpret_cast<const char*>(raw), sizeof raw));
  OPENSSL_cleanse(raw, sizeof raw);
  k.Uri = KeyUri(account, issuer, k.Secret);
  return k;
}

Result<std::vector<std::string>> GenerateBackupCodes() {
  std::vector<std::string> codes;
  for (int i = 0; i < kBackupCodeCount; ++i) {
    auto c = GenerateRandomCode(kBackupCodeLength);
    if (!c) return Fail(nerr::SysError(c.error()));
    codes.push_back(std::move(*c));
  }
  return codes;
}

Result<std::string> HashBackupCodes(const std::vector<std::string>& codes) {
  std::vector<std::string> hashes;
  for (const auto& c : codes) {
    auto h = HashPassword(c);
    if (!h) return Fail(h.error());
    hashes.push_back(std::move(*h));
  }
  return common::ToJson(hashes);
}

Result<BackupMatch> ValidateBackupCode(std::string_view stored_json, std::string_view code) {
  auto hashes = common::FromJson<std::vector<std::string>>(stored_json.empty() ? "[]" : stored_json);
  if (!hashes) return Fail(nerr::SysError(hashes.error()));
  BackupMatch m;
  for (size_t i = 0; i < hashes->size(); ++i) {
    if (CheckPassword(code, (*hashes)[i])) {
      hashes->erase(hashes->begin() + std::ptrdiff_t(i));
      m.matched = true;
      break;
    }
  }
  m.remaining = common::ToJson(*hashes);
  return m;
}

std::vector<MfaDevice> ParseMfaDevices(std::string_view json) {
  if (json.empty()) return {};
  auto list = common::FromJson<std::vector<MfaDevice>>(json);
  return list ? std::move(*list) : std::vector<MfaDevice>{};
}

std::string DevicesJson(const std::vector<MfaDevice>& devices) { return common::ToJson(devices); }

Result<std::string> AddMfaDevice(std::string_view json, std::string_view name, std::string_view created_at) {
  auto list = ParseMfaDevices(json);
  auto id = GenerateRandomCode(kDeviceIdLength);
  if (!id) return Fail(nerr::SysError(id.error()));
  list.push_back(MfaDevice{*id, name.empty() ? "Authenticator" : std::string(name), std::string(created_at)});
  return DevicesJson(list);
}

namespace {
Result<std::vector<MfaDevice>> StrictDevices(std::string_view json) {
  if (json.empty()) return std::vector<MfaDevice>{};
  auto list = common::FromJson<std::vector<MfaDevice>>(json);
  if (!list) return Fail(nerr::SysError(list.error()));
  return std::move(*list);
}
}  // namespace

Result<std::string> RemoveMfaDevice(std::string_view json, std::string_view id) {
  auto list = StrictDevices(json);
  if (!list) return Fail(list.error());
  for (auto it = list->begin(); it != list->end(); ++it) {
    if (it->Id == id) {
      list->erase(it);
      break;
    }
  }
  return DevicesJson(*list);
}

Result<std::string> RenameMfaDevice(std::string_view json, std::string_view id, std::string_view name) {
  auto list = StrictDevices(json);
  if (!list) return Fail(list.error());
  for (auto& d : *list) {
    if (d.Id == id) {
      d.Name = std::string(name);
      break;
    }
  }
  return DevicesJson(*list);
}

}  // namespace nurv::auth
