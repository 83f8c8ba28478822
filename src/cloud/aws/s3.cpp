#include "cloud/aws/s3.h"

#include "http/client.h"

namespace nurv::cloud::aws {

namespace {

using namespace objstore;

constexpr int kPresignSeconds = 900;

class S3 final : public ObjectStore {
 public:
  S3(Credentials creds, std::string region, std::string bucket, std::function<SysTime()> now)
      : creds_(std::move(creds)), region_(std::move(region)), bucket_(std::move(bucket)), now_(std::move(now)) {
    // Buckets with dots do not match the wildcard certificate of the
    // virtual-hosted name: those go path-style.
    bool dotted = bucket_.find('.') != std::string::npos;
    endpoint_ = MakeEndpoint(dotted ? S3Host(region_) : bucket_ + "." + S3Host(region_), dotted);
  }

  Status Put(std::string_view key, std::string_view body) const override {
    V4Input in{"PUT", endpoint_.ObjectPath(bucket_, key), {}, {}, Hex(Sha256(body))};
    auto resp = Call(in, std::string(body));
    if (!resp) return Fail(resp.error());
    return Ok();
  }

  Result<ObjectPage> List(std::string_view prefix, int max_keys, std::string_view token) const override {
    V4Input in{"GET", endpoint_.BucketPath(bucket_), {}, {}, Hex(Sha256(""))};
    in.query = {{"list-type", "2"}, {"max-keys", std::to_string(max_keys)}, {"prefix", std::string(prefix)}};
    if (!token.empty()) in.query.emplace_back("continuation-token", std::string(token));
    auto resp = Call(in, {});
    if (!resp) return Fail(resp.error());
    return ParseXmlListing(resp->body, "NextContinuationToken");
  }

  Result<std::string> PresignGet(std::string_view key) const override {
    std::string path = endpoint_.ObjectPath(bucket_, key);
    return endpoint_.Url(path, PresignV4Query(kSigV4, "X-Amz-", false, "GET", path, endpoint_.host, creds_, region_,
                                              Now(), kPresignSeconds));
  }

 private:
  SysTime Now() const { return now_ ? now_() : std::chrono::system_clock::now(); }

  Result<http::ClientResponse> Call(V4Input in, std::string body) const {
    SysTime at = Now();
    in.headers = {{"host", endpoint_.host}, {"x-amz-date", IsoBasic(at)}, {"x-amz-content-sha256", in.payload_hash}};
    auto sig = SignV4(kSigV4, in, creds_, region_, at);
    std::vector<std::pair<std::string, std::string>> headers(in.headers.begin() + 1, in.headers.end());
    headers.emplace_back("Authorization", sig.authorization);
    return Send("s3", in.method, endpoint_.Url(in.path, CanonicalQuery(in.query)), std::move(headers), std::move(body));
  }

  Credentials creds_;
  std::string region_;
  std::string bucket_;
  std::function<SysTime()> now_;
  Endpoint endpoint_;
};

}  // namespace

std::string S3Host(std::string_view region) {
  std::string host = "s3." + std::string(region) + ".amazonaws.com";
  if (region.starts_with("cn-")) host += ".cn";
  return host;
}

Result<std::unique_ptr<objstore::ObjectStore>> NewS3(Credentials creds, std::string region, std::string bucket,
                                                     std::function<SysTime()> now) {
  if (auto st = objstore::CheckRegion(region); !st) return Fail(st.error());
  if (auto st = objstore::CheckBucket(bucket, true); !st) return Fail(st.error());
  return std::unique_ptr<objstore::ObjectStore>(
      std::make_unique<S3>(std::move(creds), std::move(region), std::move(bucket), std::move(now)));
}

}  // namespace nurv::cloud::aws
