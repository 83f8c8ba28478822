#include "cloud/aws/s3.h"

#include "http/client.h"

namespace nurv::cloud::aws {

namespace {

using namespace objstore;

constexpr int kPresignSeconds = 900;

class S3 final : public ObjectStore {
 public:
  explicit S3(BucketRef b) : b_(std::move(b)) {
    // Buckets with dots do not match the wildcard certificate of the
    // virtual-hosted name: those go path-style.
    bool dotted = b_.bucket.find('.') != std::string::npos;
    b_.endpoint = MakeEndpoint(dotted ? S3Host(b_.region) : b_.bucket + "." + S3Host(b_.region), dotted);
  }

  Status Put(std::string_view key, std::string_view body) const override {
    V4Input in{"PUT", b_.endpoint.ObjectPath(b_.bucket, key), {}, {}, Hex(Sha256(body))};
    auto resp = Call(in, std::string(body));
    if (!resp) return Fail(resp.error());
    return Ok();
  }

  Result<ObjectPage> List(std::string_view prefix, int max_keys, std::string_view token) const override {
    V4Input in{"GET", b_.endpoint.BucketPath(b_.bucket), {}, {}, Hex(Sha256(""))};
    in.query = {{"list-type", "2"}, {"max-keys", std::to_string(max_keys)}, {"prefix", std::string(prefix)}};
    if (!token.empty()) in.query.emplace_back("continuation-token", std::string(token));
    auto resp = Call(in, {});
    if (!resp) return Fail(resp.error());
    return ParseXmlListing(resp->body, "NextContinuationToken");
  }

  Result<std::string> PresignGet(std::string_view key) const override {
    std::string path = b_.endpoint.ObjectPath(b_.bucket, key);
    return b_.endpoint.Url(path, PresignV4Query(kSigV4, "X-Amz-", false, "GET", path, b_.endpoint.host, b_.creds, b_.region,
                                              b_.Now(), kPresignSeconds));
  }

 private:

  Result<http::ClientResponse> Call(V4Input in, std::string body) const {
    SysTime at = b_.Now();
    in.headers = {{"host", b_.endpoint.host}, {"x-amz-date", IsoBasic(at)}, {"x-amz-content-sha256", in.payload_hash}};
    auto sig = SignV4(kSigV4, in, b_.creds, b_.region, at);
    std::vector<std::pair<std::string, std::string>> headers(in.headers.begin() + 1, in.headers.end());
    headers.emplace_back("Authorization", sig.authorization);
    return Send("s3", in.method, b_.endpoint.Url(in.path, CanonicalQuery(in.query)), std::move(headers), std::move(body));
  }

  BucketRef b_;
};

}  // namespace

std::string S3Host(std::string_view region) {
  std::string host = "s3." + std::string(region) + ".amazonaws.com";
  if (region.starts_with("cn-")) host += ".cn";
  return host;
}

Result<std::unique_ptr<objstore::ObjectStore>> NewS3(Credentials creds, std::string region, std::string bucket,
                                                     std::function<SysTime()> now) {
  auto ref = objstore::NewBucketRef(std::move(creds), std::move(region), std::move(bucket), true, std::move(now));
  if (!ref) return Fail(ref.error());
  return std::unique_ptr<objstore::ObjectStore>(std::make_unique<S3>(std::move(*ref)));
}

}  // namespace nurv::cloud::aws
