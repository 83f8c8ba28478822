#include "cloud/baidu/bos.h"

#include <nlohmann/json.hpp>

#include <algorithm>

#include "http/client.h"

namespace nurv::cloud::baidu {

namespace {

using namespace objstore;

constexpr int kPresignSeconds = 900;

class Bos final : public ObjectStore {
 public:
  explicit Bos(BucketRef b) : b_(std::move(b)) { b_.endpoint = MakeEndpoint(b_.bucket + "." + b_.region + ".bcebos.com"); }

  Status Put(std::string_view key, std::string_view body) const override {
    auto resp = Call("PUT", b_.endpoint.ObjectPath(b_.bucket, key), {}, std::string(body));
    if (!resp) return Fail(resp.error());
    return Ok();
  }

  Result<ObjectPage> List(std::string_view prefix, int max_keys, std::string_view token) const override {
    Params query = {{"maxKeys", std::to_string(max_keys)}, {"prefix", std::string(prefix)}};
    if (!token.empty()) query.emplace_back("marker", std::string(token));
    auto resp = Call("GET", b_.endpoint.BucketPath(b_.bucket), std::move(query), {});
    if (!resp) return Fail(resp.error());
    return ParseBosListing(resp->body);
  }

  Result<std::string> PresignGet(std::string_view key) const override {
    std::string path = b_.endpoint.ObjectPath(b_.bucket, key);
    BosSignInput in{"GET", path, {}, {{"host", b_.endpoint.host}}, kPresignSeconds};
    auto sig = SignBos(in, b_.creds, b_.Now());
    return b_.endpoint.Url(path, QueryString({{"authorization", sig.authorization}}));
  }

 private:

  Result<http::ClientResponse> Call(std::string method, std::string path, Params query, std::string body) const {
    SysTime at = b_.Now();
    BosSignInput in{method, path, std::move(query), {{"host", b_.endpoint.host}, {"x-bce-date", IsoExtended(at)}}};
    auto sig = SignBos(in, b_.creds, at);
    return Send("bos", method, b_.endpoint.Url(path, CanonicalQuery(in.query)),
                {{"x-bce-date", IsoExtended(at)}, {"Authorization", sig.authorization}}, std::move(body));
  }

  BucketRef b_;
};

}  // namespace

BosSignature SignBos(const BosSignInput& in, const Credentials& creds, SysTime at) {
  std::string prefix =
      "bce-auth-v1/" + creds.access_key + "/" + IsoExtended(at) + "/" + std::to_string(in.expiration_seconds);
  std::string signing_key = Hex(HmacSha256(creds.secret_key, prefix));
  std::vector<std::pair<std::string, std::string>> headers;
  for (const auto& [k, v] : in.headers) headers.emplace_back(UriEncode(Lower(Trim(k))), UriEncode(Trim(v)));
  std::sort(headers.begin(), headers.end());
  std::string canonical_headers, signed_headers;
  for (const auto& [k, v] : headers) {
    if (!canonical_headers.empty()) {
      canonical_headers += '\n';
      signed_headers += ';';
    }
    canonical_headers += k + ":" + v;
    signed_headers += k;
  }
  Params query;
  for (const auto& [k, v] : in.query) {
    if (Lower(k) != "authorization") query.emplace_back(k, v);
  }
  std::string canonical = in.method + "\n" + in.path + "\n" + CanonicalQuery(query) + "\n" + canonical_headers;
  BosSignature out;
  out.signature = Hex(HmacSha256(signing_key, canonical));
  out.authorization = prefix + "/" + signed_headers + "/" + out.signature;
  return out;
}

Result<ObjectPage> ParseBosListing(std::string_view body) {
  auto j = nlohmann::json::parse(body, nullptr, false);
  if (!j.is_object()) return Fail(Error::Plain("bos: the listing is not JSON"));
  ObjectPage page;
  if (auto it = j.find("contents"); it != j.end() && it->is_array()) {
    for (const auto& c : *it) {
      ObjectEntry e;
      e.key = c.value("key", "");
      e.last_modified = c.value("lastModified", "");
      e.etag = c.value("eTag", "");
      e.size = c.value("size", int64_t{0});
      e.storage_class = c.value("storageClass", "");
      page.objects.push_back(std::move(e));
    }
  }
  if (j.value("isTruncated", false)) {
    page.next_token = j.value("nextMarker", "");
    if (page.next_token.empty() && !page.objects.empty()) page.next_token = page.objects.back().key;
  }
  return page;
}

Result<std::unique_ptr<objstore::ObjectStore>> NewBos(Credentials creds, std::string region, std::string bucket,
                                                      std::function<SysTime()> now) {
  auto ref = objstore::NewBucketRef(std::move(creds), std::move(region), std::move(bucket), false, std::move(now));
  if (!ref) return Fail(ref.error());
  return std::unique_ptr<objstore::ObjectStore>(std::make_unique<Bos>(std::move(*ref)));
}

}  // namespace nurv::cloud::baidu
