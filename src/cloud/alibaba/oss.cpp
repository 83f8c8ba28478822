#include "cloud/alibaba/oss.h"

#include <algorithm>

#include "http/client.h"

namespace nurv::cloud::alibaba {

namespace {

using namespace objstore;

constexpr int kPresignSeconds = 900;

std::string Scope(std::string_view region, SysTime at) {
  return IsoDay(at) + "/" + std::string(region) + "/oss/aliyun_v4_request";
}

class Oss final : public ObjectStore {
 public:
  explicit Oss(BucketRef b) : b_(std::move(b)) { b_.endpoint = MakeEndpoint(b_.bucket + ".oss-" + b_.region + ".aliyuncs.com"); }

  Status Put(std::string_view key, std::string_view body) const override {
    auto resp = Call("PUT", key, {}, std::string(body));
    if (!resp) return Fail(resp.error());
    return Ok();
  }

  Result<ObjectPage> List(std::string_view prefix, int max_keys, std::string_view token) const override {
    Params query = {{"list-type", "2"},
                    {"max-keys", std::to_string(max_keys)},
                    {"prefix", std::string(prefix)},
                    {"continuation-token", std::string(token)}};
    auto resp = Call("GET", "", std::move(query), {});
    if (!resp) return Fail(resp.error());
    return ParseXmlListing(resp->body, "NextContinuationToken");
  }

  Result<std::string> PresignGet(std::string_view key) const override {
    SysTime at = b_.Now();
    OssSignInput in{"GET", b_.bucket, std::string(key), {}, {}};
    in.query = {{"x-oss-credential", b_.creds.access_key + "/" + Scope(b_.region, at)},
                {"x-oss-date", IsoBasic(at)},
                {"x-oss-expires", std::to_string(kPresignSeconds)},
                {"x-oss-signature-version", "OSS4-HMAC-SHA256"}};
    auto sig = SignOssV4(in, b_.creds, b_.region, at);
    in.query.emplace_back("x-oss-signature", sig.signature);
    return b_.endpoint.Url(b_.endpoint.ObjectPath(b_.bucket, key), QueryString(in.query));
  }

 private:

  Result<http::ClientResponse> Call(std::string method, std::string_view key, Params query, std::string body) const {
    SysTime at = b_.Now();
    OssSignInput in{method, b_.bucket, std::string(key), std::move(query), {}};
    in.headers = {{"x-oss-content-sha256", "UNSIGNED-PAYLOAD"}, {"x-oss-date", IsoBasic(at)}};
    auto sig = SignOssV4(in, b_.creds, b_.region, at);
    auto headers = in.headers;
    headers.emplace_back("Authorization", sig.authorization);
    std::string path = key.empty() ? b_.endpoint.BucketPath(b_.bucket) : b_.endpoint.ObjectPath(b_.bucket, key);
    return Send("oss", method, b_.endpoint.Url(path, CanonicalQuery(in.query)), std::move(headers), std::move(body));
  }

  BucketRef b_;
};

}  // namespace

OssSignature SignOssV4(const OssSignInput& in, const Credentials& creds, std::string_view region, SysTime at) {
  std::vector<std::pair<std::string, std::string>> headers;
  for (const auto& [k, v] : in.headers) {
    std::string name = Lower(k);
    if (name == "content-type" || name == "content-md5" || name.starts_with("x-oss-")) {
      headers.emplace_back(name, Trim(v));
    }
  }
  std::sort(headers.begin(), headers.end());
  std::string canonical_headers;
  for (const auto& [k, v] : headers) canonical_headers += k + ":" + v + "\n";
  // The bucket is part of the signed path also for virtual-hosted requests.
  std::string uri = "/" + (in.bucket.empty() ? "" : UriEncode(in.bucket) + "/") + UriEncode(in.key, true);
  std::string canonical = in.method + "\n" + uri + "\n" + CanonicalQuery(in.query) + "\n" + canonical_headers + "\n" +
                          "\n" + "UNSIGNED-PAYLOAD";
  std::string day = IsoDay(at);
  std::string to_sign = "OSS4-HMAC-SHA256\n" + IsoBasic(at) + "\n" + Scope(region, at) + "\n" + Hex(Sha256(canonical));
  std::string key = HmacSha256("aliyun_v4" + creds.secret_key, day);
  key = HmacSha256(key, region);
  key = HmacSha256(key, "oss");
  key = HmacSha256(key, "aliyun_v4_request");
  OssSignature out;
  out.signature = Hex(HmacSha256(key, to_sign));
  out.authorization = "OSS4-HMAC-SHA256 Credential=" + creds.access_key + "/" + Scope(region, at) +
                      ",Signature=" + out.signature;
  return out;
}

Result<std::unique_ptr<objstore::ObjectStore>> NewOss(Credentials creds, std::string region, std::string bucket,
                                                      std::function<SysTime()> now) {
  if (region.starts_with("oss-")) region.erase(0, 4);
  auto ref = objstore::NewBucketRef(std::move(creds), std::move(region), std::move(bucket), false, std::move(now));
  if (!ref) return Fail(ref.error());
  return std::unique_ptr<objstore::ObjectStore>(std::make_unique<Oss>(std::move(*ref)));
}

}  // namespace nurv::cloud::alibaba
