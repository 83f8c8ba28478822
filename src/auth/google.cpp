#include "auth/google.h"

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/ecdsa.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>

#include <charconv>

#include "base/core/crypto_util.h"
#include "common/json_in.h"
#include "http/client.h"

namespace nurv::auth {

struct GoogleTokenValidator::Key {
  std::string alg;  // "RS256" or "ES256"
  EVP_PKEY* pkey = nullptr;
  ~Key() { EVP_PKEY_free(pkey); }
};

namespace {

Error Bad(std::string why) { return Error::Plain("google id token: " + why); }

std::string Str(const common::JsonIn& obj, std::string_view key) {
  if (!obj.valid() || !obj.IsObject()) return {};
  auto v = obj.Find(key);
  return v.valid() && v.IsString() ? v.GetString() : std::string();
}

Result<std::string> B64Url(std::string_view s) { return base::Base64Decode(s, base::B64::kRawUrl); }

EVP_PKEY* FromParams(const char* type, OSSL_PARAM_BLD* bld) {
  OSSL_PARAM* params = OSSL_PARAM_BLD_to_param(bld);
  EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_from_name(nullptr, type, nullptr);
  EVP_PKEY* pkey = nullptr;
  if (params && ctx && EVP_PKEY_fromdata_init(ctx) == 1) {
    if (EVP_PKEY_fromdata(ctx, &pkey, EVP_PKEY_PUBLIC_KEY, params) != 1) pkey = nullptr;
  }
  EVP_PKEY_CTX_free(ctx);
  OSSL_PARAM_free(params);
  return pkey;
}

EVP_PKEY* RsaKey(const std::string& n, const std::string& e) {
  BIGNUM* bn = BN_bin2bn(reinterpret_cast<const unsigned char*>(n.data()), int(n.size()), nullptr);
  BIGNUM* be = BN_bin2bn(reinterpret_cast<const unsigned char*>(e.data()), int(e.size()), nullptr);
  OSSL_PARAM_BLD* bld = OSSL_PARAM_BLD_new();
  EVP_PKEY* pkey = nullptr;
  if (bn && be && bld && OSSL_PARAM_BLD_push_BN(bld, OSSL_PKEY_PARAM_RSA_N, bn) == 1 &&
      OSSL_PARAM_BLD_push_BN(bld, OSSL_PKEY_PARAM_RSA_E, be) == 1) {
    pkey = FromParams("RSA", bld);
  }
  OSSL_PARAM_BLD_free(bld);
  BN_free(bn);
  BN_free(be);
  return pkey;
}

EVP_PKEY* EcKey(const std::string& x, const std::string& y) {
  if (x.size() != 32 || y.size() != 32) return nullptr;
  std::string point = "\x04" + x + y;
  OSSL_PARAM_BLD* bld = OSSL_PARAM_BLD_new();
  EVP_PKEY* pkey = nullptr;
  if (bld && OSSL_PARAM_BLD_push_utf8_string(bld, OSSL_PKEY_PARAM_GROUP_NAME, "prime256v1", 0) == 1 &&
      OSSL_PARAM_BLD_push_octet_string(bld, OSSL_PKEY_PARAM_PUB_KEY, point.data(), point.size()) == 1) {
    pkey = FromParams("EC", bld);
  }
  OSSL_PARAM_BLD_free(bld);
  return pkey;
}

// ES256 signatures are r || s; OpenSSL verifies the DER form.
std::string EcdsaDer(const std::string& raw) {
  if (raw.size() != 64) return {};
  ECDSA_SIG* sig = ECDSA_SIG_new();
  BIGNUM* r = BN_bin2bn(reinterpret_cast<const unsigned char*>(raw.data()), 32, nullptr);
  BIGNUM* s = BN_bin2bn(reinterpret_cast<const unsigned char*>(raw.data()) + 32, 32, nullptr);
  std::string out;
  if (sig && r && s && ECDSA_SIG_set0(sig, r, s) == 1) {
    r = s = nullptr;  // owned by sig
    unsigned char* der = nullptr;
    int len = i2d_ECDSA_SIG(sig, &der);
    if (len > 0) out.assign(reinterpret_cast<char*>(der), size_t(len));
    OPENSSL_free(der);
  }
  BN_free(r);
  BN_free(s);
  ECDSA_SIG_free(sig);
  return out;
}

bool VerifySignature(EVP_PKEY* key, std::string_view signed_part, const std::string& sig) {
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  bool ok = ctx && EVP_DigestVerifyInit(ctx, nullptr, EVP_sha256(), nullptr, key) == 1 &&
            EVP_DigestVerify(ctx, reinterpret_cast<const unsigned char*>(sig.data()), sig.size(),
                             reinterpret_cast<const unsigned char*>(signed_part.data()), signed_part.size()) == 1;
  EVP_MD_CTX_free(ctx);
  return ok;
}

std::chrono::seconds MaxAge(std::string_view cache_control) {
  auto at = cache_control.find("max-age=");
  if (at == std::string_view::npos) return std::chrono::seconds(0);
  int64_t v = 0;
  auto s = cache_control.substr(at + 8);
  std::from_chars(s.data(), s.data() + s.size(), v);
  // At most a day, so a rotated key set is seen again.
  return std::chrono::seconds(std::clamp<int64_t>(v, 0, 86400));
}

}  // namespace

GoogleTokenValidator::GoogleTokenValidator(Fetch fetch, Clock clock) : fetch_(std::move(fetch)), clock_(std::move(clock)) {
  if (!fetch_) {
    fetch_ = [](const std::string& url) -> Result<Fetched> {
      http::Client client;
      http::ClientRequest req;
      req.url = url;
      req.timeout = std::chrono::seconds(10);
      auto r = client.Do(req);
      if (!r) return Fail(r.error());
      if (r->status != 200) return Fail(Bad("key set answered " + std::to_string(r->status)));
      return Fetched{r->body, std::string(r->Header("Cache-Control"))};
    };
  }
  if (!clock_) clock_ = [] { return std::chrono::system_clock::now(); };
}

GoogleTokenValidator::~GoogleTokenValidator() = default;

Result<std::shared_ptr<GoogleTokenValidator::Key>> GoogleTokenValidator::KeyFor(const std::string& kid,
                                                                               const std::string& url) {
  {
    std::lock_guard lock(mu_);
    if (url_ == url && clock_() < expires_) {
      auto it = keys_.find(kid);
      if (it == keys_.end()) return Fail(Bad("unknown key id"));
      return it->second;
    }
  }
  auto fetched = fetch_(url);
  if (!fetched) return Fail(fetched.error());
  auto doc = common::JsonDoc::Parse(fetched->body);
  if (!doc) return Fail(Bad("key set is not JSON"));
  std::map<std::string, std::shared_ptr<Key>> keys;
  auto list = doc->root().IsObject() ? doc->root().Find("keys") : common::JsonIn();
  if (list.valid() && list.IsArray()) {
    for (size_t i = 0; i < list.size(); ++i) {
      auto k = list.at(i);
      std::string id = Str(k, "kid"), kty = Str(k, "kty");
      auto key = std::make_shared<Key>();
      if (kty == "RSA") {
        auto n = B64Url(Str(k, "n")), e = B64Url(Str(k, "e"));
        if (!n || !e) continue;
        key->alg = "RS256";
        key->pkey = RsaKey(*n, *e);
      } else if (kty == "EC" && Str(k, "crv") == "P-256") {
        auto x = B64Url(Str(k, "x")), y = B64Url(Str(k, "y"));
        if (!x || !y) continue;
        key->alg = "ES256";
        key->pkey = EcKey(*x, *y);
      }
      if (key->pkey && !id.empty()) keys[id] = key;
    }
  }
  std::lock_guard lock(mu_);
  url_ = url;
  keys_ = std::move(keys);
  expires_ = clock_() + MaxAge(fetched->cache_control);
  auto it = keys_.find(kid);
  if (it == keys_.end()) return Fail(Bad("unknown key id"));
  return it->second;
}

Result<GoogleClaims> GoogleTokenValidator::Validate(std::string_view token, std::string_view audience,
                                                    const std::string& jwks_url) {
  if (audience.empty()) return Fail(Bad("no client id is configured"));
  auto d1 = token.find('.');
  auto d2 = d1 == std::string_view::npos ? d1 : token.find('.', d1 + 1);
  if (d2 == std::string_view::npos || token.find('.', d2 + 1) != std::string_view::npos) return Fail(Bad("malformed"));
  auto header_text = B64Url(token.substr(0, d1));
  auto payload_text = B64Url(token.substr(d1 + 1, d2 - d1 - 1));
  auto sig = B64Url(token.substr(d2 + 1));
  if (!header_text || !payload_text || !sig) return Fail(Bad("malformed"));
  auto header = common::JsonDoc::Parse(*header_text);
  auto payload = common::JsonDoc::Parse(*payload_text);
  if (!header || !payload || !payload->root().IsObject()) return Fail(Bad("malformed"));
  std::string alg = Str(header->root(), "alg"), kid = Str(header->root(), "kid");
  if (alg != "RS256" && alg != "ES256") return Fail(Bad("algorithm " + alg + " is not accepted"));
  auto key = KeyFor(kid, jwks_url);
  if (!key) return Fail(key.error());
  if ((*key)->alg != alg) return Fail(Bad("the key does not fit the algorithm"));
  std::string signature = alg == "ES256" ? EcdsaDer(*sig) : *sig;
  if (signature.empty() || !VerifySignature((*key)->pkey, token.substr(0, d2), signature)) {
    return Fail(Bad("bad signature"));
  }
  auto root = payload->root();
  if (Str(root, "aud") != audience) return Fail(Bad("audience"));
  std::string iss = Str(root, "iss");
  if (iss != "accounts.google.com" && iss != "https://accounts.google.com") return Fail(Bad("issuer"));
  auto exp = root.Find("exp");
  if (!exp.valid() || !exp.IsNumber()) return Fail(Bad("no expiry"));
  auto now = std::chrono::duration_cast<std::chrono::seconds>(clock_().time_since_epoch()).count();
  if (exp.GetDouble() <= double(now)) return Fail(Bad("expired"));
  GoogleClaims c;
  c.Email = Str(root, "email");
  c.Name = Str(root, "name");
  auto v = root.Find("email_verified");
  c.EmailVerified = v.valid() && v.type() == common::JsonIn::Type::Bool && v.GetBool();
  return c;
}

}  // namespace nurv::auth
