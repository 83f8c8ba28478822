#include "cloud/huawei/obs.h"

#include <algorithm>

#include "http/client.h"

namespace nurv::cloud::huawei {

namespace {

using namespace objstore;

constexpr int kPresignSeconds = 900;

class Obs final : public ObjectStore {
 public:
  explicit Obs(BucketRef b) : b_(std::move(b)) { b_.endpoint = MakeEndpoint(b_.bucket + ".obs." + b_.region + ".myhuaweicloud.com"); }

  Status Put(std::string_view key, std::string_view body) const override {
    auto resp = Call("PUT", key, {}, std::string(body));
    if (!resp) return Fail(resp.error());
    return Ok();
  }

  Result<ObjectPage> List(std::string_view prefix, int max_keys, std::string_view token) const override {
    Params query = {{"prefix", std::string(prefix)}, {"max-keys", std::to_string(max_keys)}, {"marker", std::string(token)}};
    auto resp = Call("GET", "", std::move(query), {});
    if (!resp) return Fail(resp.error());
    return ParseXmlListing(resp->body, "NextMarker");
  }

  Result<std::string> PresignGet(std::string_view key) const override {
    auto expires = std::chrono::duration_cast<std::chrono::seconds>(b_.Now().time_since_epoch()).count() + kPresignSeconds;
    ObsSignInput in{"GET", "", "", std::to_string(expires), {}, "/" + b_.bucket + "/" + std::string(key)};
    Params query = {{"AccessKeyId", b_.creds.access_key}, {"Expires", in.date}, {"Signature", SignObs(in, b_.creds)}};
    return b_.endpoint.Url(b_.endpoint.ObjectPath(b_.bucket, key), QueryString(query));
  }

 private:

  Result<http::ClientResponse> Call(std::string method, std::string_view key, Params query, std::string body) const {
    std::string date = HttpDate(b_.Now());
    // Listing parameters are no sub-resources: the signed resource is the bucket.
    ObsSignInput in{method, "", "", date, {}, "/" + b_.bucket + "/" + std::string(key)};
    std::vector<std::pair<std::string, std::string>> headers = {
        {"Date", date}, {"Authorization", "OBS " + b_.creds.access_key + ":" + SignObs(in, b_.creds)}};
    std::string path = key.empty() ? b_.endpoint.BucketPath(b_.bucket) : b_.endpoint.ObjectPath(b_.bucket, key);
    return Send("obs", method, b_.endpoint.Url(path, QueryString(query)), std::move(headers), std::move(body));
  }

  BucketRef b_;
};

}  // namespace

std::string ObsStringToSign(const ObsSignInput& in) {
  std::vector<std::pair<std::string, std::string>> obs;
  bool has_obs_date = false;
  for (const auto& [k, v] : in.headers) {
    std::string name = Lower(k);
    if (!name.starts_with("x-obs-")) continue;
    if (name == "x-obs-date") has_obs_date = true;
    auto it = std::find_if(obs.begin(), obs.end(), [&](const auto& p) { return p.first == name; });
    if (it != obs.end()) {
      it->second += "," + Trim(v);
    } else {
      obs.emplace_back(name, Trim(v));
    }
  }
  std::sort(obs.begin(), obs.end());
  std::string out = in.method + "\n" + in.content_md5 + "\n" + in.content_type + "\n" + (has_obs_date ? "" : in.date) + "\n";
  for (const auto& [k, v] : obs) out += k + ":" + v + "\n";
  return out + in.resource;
}

std::string SignObs(const ObsSignInput& in, const Credentials& creds) {
  return Base64(HmacSha1(creds.secret_key, ObsStringToSign(in)));
}

Result<std::unique_ptr<objstore::ObjectStore>> NewObs(Credentials creds, std::string region, std::string bucket,
                                                      std::function<SysTime()> now) {
  auto ref = objstore::NewBucketRef(std::move(creds), std::move(region), std::move(bucket), false, std::move(now));
  if (!ref) return Fail(ref.error());
  return std::unique_ptr<objstore::ObjectStore>(std::make_unique<Obs>(std::move(*ref)));
}

}  // namespace nurv::cloud::huawei
