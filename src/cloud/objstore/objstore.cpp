#include "cloud/objstore/objstore.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/sha.h>
#include <pugixml.hpp>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <ctime>
#include <mutex>

#include "http/client.h"

namespace nurv::cloud::objstore {

namespace {

std::mutex g_mu;
std::string g_override;  // guarded by g_mu

std::string Hmac(const EVP_MD* md, std::string_view key, std::string_view data) {
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  HMAC(md, key.data(), static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(data.data()), data.size(),
       out, &len);
  return std::string(reinterpret_cast<char*>(out), len);
}

std::string Digest(const EVP_MD* md, std::string_view data) {
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  EVP_Digest(data.data(), data.size(), out, &len, md, nullptr);
  return std::string(reinterpret_cast<char*>(out), len);
}

std::tm Utc(SysTime t) {
  std::time_t tt = std::chrono::system_clock::to_time_t(t);
  std::tm tm{};
  gmtime_r(&tt, &tm);
  return tm;
}

std::string Format(SysTime t, const char* fmt) {
  std::tm tm = Utc(t);
  char buf[64];
  std::strftime(buf, sizeof buf, fmt, &tm);
  return buf;
}

bool Lowercase(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

// "Code: Message" of a store's error body (XML or JSON); empty when none.
std::string ErrorDetail(std::string_view body) {
  pugi::xml_document doc;
  if (doc.load_buffer(body.data(), body.size())) {
    auto err = doc.child("Error");
    if (err) return std::string(err.child_value("Code")) + ": " + err.child_value("Message");
  }
  auto j = nlohmann::json::parse(body, nullptr, false);
  if (j.is_object()) {
    for (auto [c, m] : {std::pair{"Code", "Message"}, std::pair{"code", "message"}}) {
      if (j.contains(c) || j.contains(m)) {
        return j.value(c, std::string()) + ": " + j.value(m, std::string());
      }
    }
  }
  return {};
}

}  // namespace

std::string Endpoint::ObjectPath(std::string_view bucket, std::string_view key) const {
  std::string path = path_style ? "/" + UriEncode(bucket) : "";
  return path + "/" + UriEncode(key, true);
}

std::string Endpoint::BucketPath(std::string_view bucket) const {
  return path_style ? "/" + UriEncode(bucket) + "/" : "/";
}

std::string Endpoint::Url(std::string_view path, std::string_view query) const {
  std::string url = scheme + "://" + host + std::string(path);
  if (!query.empty()) url += "?" + std::string(query);
  return url;
}

Endpoint MakeEndpoint(std::string public_host, bool path_style) {
  std::string base;
  {
    std::lock_guard lock(g_mu);
    base = g_override;
  }
  Endpoint e;
  if (base.empty()) {
    e.host = std::move(public_host);
    e.path_style = path_style;
    return e;
  }
  auto sep = base.find("://");
  e.scheme = base.substr(0, sep);
  e.host = base.substr(sep + 3);
  e.path_style = true;
  return e;
}

void SetEndpointOverrideForTesting(std::string base_url) {
  std::lock_guard lock(g_mu);
  g_override = std::move(base_url);
}

Status CheckRegion(std::string_view region) {
  bool ok = !region.empty() && region.size() <= 40 && Lowercase(region.front()) && Lowercase(region.back());
  for (char c : region) ok = ok && (Lowercase(c) || c == '-');
  if (!ok) return Fail(Error::Plain("invalid region \"" + std::string(region) + "\""));
  return Ok();
}

Status CheckBucket(std::string_view bucket, bool dots_allowed) {
  bool ok = bucket.size() >= 3 && bucket.size() <= 63 && Lowercase(bucket.front()) && Lowercase(bucket.back());
  for (char c : bucket) ok = ok && (Lowercase(c) || c == '-' || (dots_allowed && c == '.'));
  if (ok && bucket.find("..") != std::string_view::npos) ok = false;
  if (!ok) return Fail(Error::Plain("invalid bucket name \"" + std::string(bucket) + "\""));
  return Ok();
}

Result<BucketRef> NewBucketRef(Credentials creds, std::string region, std::string bucket, bool dots_allowed,
                               std::function<SysTime()> now) {
  if (auto st = CheckRegion(region); !st) return Fail(st.error());
  if (auto st = CheckBucket(bucket, dots_allowed); !st) return Fail(st.error());
  return BucketRef{std::move(creds), std::move(region), std::move(bucket), std::move(now), {}};
}

std::string UriEncode(std::string_view s, bool keep_slash) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  out.reserve(s.size() * 3);
  for (unsigned char c : s) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
        c == '.' || c == '~' || (keep_slash && c == '/')) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

std::string Hex(std::string_view bytes) {
  static const char* hex = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (unsigned char c : bytes) {
    out += hex[c >> 4];
    out += hex[c & 15];
  }
  return out;
}

std::string Sha256(std::string_view data) { return Digest(EVP_sha256(), data); }
std::string Sha1(std::string_view data) { return Digest(EVP_sha1(), data); }
std::string HmacSha256(std::string_view key, std::string_view data) { return Hmac(EVP_sha256(), key, data); }
std::string HmacSha1(std::string_view key, std::string_view data) { return Hmac(EVP_sha1(), key, data); }

std::string Base64(std::string_view bytes) {
  std::string out(4 * ((bytes.size() + 2) / 3), '\0');
  int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                          reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
  out.resize(static_cast<size_t>(n));
  return out;
}

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

std::string Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return std::string(s);
}

std::string IsoBasic(SysTime t) { return Format(t, "%Y%m%dT%H%M%SZ"); }
std::string IsoDay(SysTime t) { return Format(t, "%Y%m%d"); }
std::string IsoExtended(SysTime t) { return Format(t, "%Y-%m-%dT%H:%M:%SZ"); }
std::string HttpDate(SysTime t) { return Format(t, "%a, %d %b %Y %H:%M:%S GMT"); }

std::string QueryString(const Params& query) {
  std::string out;
  for (const auto& [k, v] : query) {
    if (!out.empty()) out += '&';
    out += UriEncode(k) + "=" + UriEncode(v);
  }
  return out;
}

std::string CanonicalQuery(const Params& query) {
  std::vector<std::pair<std::string, std::string>> enc;
  for (const auto& [k, v] : query) enc.emplace_back(UriEncode(k), UriEncode(v));
  std::sort(enc.begin(), enc.end());
  std::string out;
  for (const auto& [k, v] : enc) {
    if (!out.empty()) out += '&';
    out += k + "=" + v;
  }
  return out;
}

V4Output SignV4(const V4Scheme& scheme, const V4Input& in, const Credentials& creds, std::string_view region,
                SysTime at) {
  std::vector<std::pair<std::string, std::string>> headers;
  for (const auto& [k, v] : in.headers) headers.emplace_back(Lower(k), Trim(v));
  std::sort(headers.begin(), headers.end());
  std::string canonical_headers;
  V4Output out;
  for (const auto& [k, v] : headers) {
    canonical_headers += k + ":" + v + "\n";
    if (!out.signed_headers.empty()) out.signed_headers += ';';
    out.signed_headers += k;
  }
  std::string canonical = in.method + "\n" + in.path + "\n" + CanonicalQuery(in.query) + "\n" + canonical_headers +
                          "\n" + out.signed_headers + "\n" + in.payload_hash;
  std::string day = IsoDay(at);
  out.scope = day + "/" + std::string(region) + "/" + std::string(scheme.service) + "/" + std::string(scheme.terminator);
  std::string to_sign =
      std::string(scheme.algorithm) + "\n" + IsoBasic(at) + "\n" + out.scope + "\n" + Hex(Sha256(canonical));
  std::string key = HmacSha256(std::string(scheme.key_prefix) + creds.secret_key, day);
  key = HmacSha256(key, region);
  key = HmacSha256(key, scheme.service);
  key = HmacSha256(key, scheme.terminator);
  out.signature = Hex(HmacSha256(key, to_sign));
  out.authorization = std::string(scheme.algorithm) + " Credential=" + creds.access_key + "/" + out.scope +
                      ", SignedHeaders=" + out.signed_headers + ", Signature=" + out.signature;
  return out;
}

std::string PresignV4Query(const V4Scheme& scheme, std::string_view name_prefix, bool content_sha_param,
                           std::string_view method, std::string_view path, std::string_view host,
                           const Credentials& creds, std::string_view region, SysTime at, int expires_seconds) {
  std::string p(name_prefix);
  std::string scope = IsoDay(at) + "/" + std::string(region) + "/" + std::string(scheme.service) + "/" +
                      std::string(scheme.terminator);
  V4Input in;
  in.method = std::string(method);
  in.path = std::string(path);
  in.query = {{p + "Algorithm", std::string(scheme.algorithm)},
              {p + "Credential", creds.access_key + "/" + scope},
              {p + "Date", IsoBasic(at)},
              {p + "Expires", std::to_string(expires_seconds)},
              {p + "SignedHeaders", "host"}};
  if (content_sha_param) in.query.emplace_back(p + "Content-Sha256", "UNSIGNED-PAYLOAD");
  in.headers = {{"host", std::string(host)}};
  in.payload_hash = "UNSIGNED-PAYLOAD";
  auto out = SignV4(scheme, in, creds, region, at);
  return CanonicalQuery(in.query) + "&" + p + "Signature=" + out.signature;
}

const http::Client& StoreHttp() {
  static const http::Client client([] {
    http::ClientOptions o;
    o.guarded = true;
    return o;
  }());
  return client;
}

Result<http::ClientResponse> Send(std::string_view store, std::string method, std::string url,
                                  std::vector<std::pair<std::string, std::string>> headers, std::string body) {
  http::ClientRequest req;
  req.method = std::move(method);
  req.url = std::move(url);
  req.headers = std::move(headers);
  req.body = std::move(body);
  req.timeout = std::chrono::seconds(300);
  req.connect_timeout = std::chrono::seconds(10);
  req.max_response_bytes = 16 * 1024 * 1024;
  auto resp = StoreHttp().Do(req);
  if (!resp) return Fail(resp.error());
  if (resp->status < 200 || resp->status > 299) {
    std::string detail = ErrorDetail(resp->body);
    return Fail(Error::Plain(std::string(store) + ": " + req.method + " " + http::RedactUrl(req.url) + ": status " +
                             std::to_string(resp->status) + (detail.empty() ? "" : ": " + detail)));
  }
  return resp;
}

Result<ObjectPage> ParseXmlListing(std::string_view body, std::string_view token_element) {
  pugi::xml_document doc;
  if (!doc.load_buffer(body.data(), body.size())) return Fail(Error::Plain("listing: the answer is not XML"));
  auto root = doc.child("ListBucketResult");
  if (!root) return Fail(Error::Plain("listing: no ListBucketResult in the answer"));
  ObjectPage page;
  for (auto c : root.children("Contents")) {
    ObjectEntry e;
    e.key = c.child_value("Key");
    e.last_modified = c.child_value("LastModified");
    e.etag = c.child_value("ETag");
    e.size = std::strtoll(c.child_value("Size"), nullptr, 10);
    e.storage_class = c.child_value("StorageClass");
    page.objects.push_back(std::move(e));
  }
  std::string tok(token_element);
  page.next_token = root.child_value(tok.c_str());
  bool truncated = std::string_view(root.child_value("IsTruncated")) == "true";
  if (!truncated) {
    page.next_token.clear();
  } else if (page.next_token.empty() && tok == "NextMarker" && !page.objects.empty()) {
    page.next_token = page.objects.back().key;
  }
  return page;
}

}  // namespace nurv::cloud::objstore
