#include "cloud/tencent/cos.h"

#include <algorithm>

#include "http/client.h"

namespace nurv::cloud::tencent {

namespace {

using namespace objstore;

constexpr int kPresignSeconds = 900;
constexpr int kRequestSeconds = 3600;

// Lower-cased encoded keys and encoded values, sorted by key: the list of
// names and the "k=v&..." text.
std::pair<std::string, std::string> Canonical(const Params& in) {
  std::vector<std::pair<std::string, std::string>> enc;
  for (const auto& [k, v] : in) enc.emplace_back(UriEncode(Lower(k)), UriEncode(v));
  std::sort(enc.begin(), enc.end());
  std::string names, pairs;
  for (const auto& [k, v] : enc) {
    if (!names.empty()) {
      names += ';';
      pairs += '&';
    }
    names += k;
    pairs += k + "=" + v;
  }
  return {names, pairs};
}

int64_t Unix(SysTime t) { return std::chrono::duration_cast<std::chrono::seconds>(t.time_since_epoch()).count(); }

class Cos final : public ObjectStore {
 public:
  explicit Cos(BucketRef b) : b_(std::move(b)) { b_.endpoint = MakeEndpoint(b_.bucket + ".cos." + b_.region + ".myqcloud.com"); }

  Status Put(std::string_view key, std::string_view body) const override {
    auto resp = Call("PUT", "/" + std::string(key), {}, std::string(body));
    if (!resp) return Fail(resp.error());
    return Ok();
  }

  Result<ObjectPage> List(std::string_view prefix, int max_keys, std::string_view token) const override {
    Params query = {{"prefix", std::string(prefix)}, {"max-keys", std::to_string(max_keys)}, {"marker", std::string(token)}};
    auto resp = Call("GET", "/", std::move(query), {});
    if (!resp) return Fail(resp.error());
    return ParseXmlListing(resp->body, "NextMarker");
  }

  Result<std::string> PresignGet(std::string_view key) const override {
    CosSignInput in{"GET", Path("/" + std::string(key)), {}, {{"host", b_.endpoint.host}}, KeyTime(kPresignSeconds)};
    auto sig = SignCos(in, b_.creds);
    return b_.endpoint.Url(Encoded(key), sig.authorization);
  }

 private:
  std::string KeyTime(int seconds) const {
    int64_t now = Unix(b_.Now());
    return std::to_string(now - 60) + ";" + std::to_string(now + seconds);
  }
  // The signed path: under the test override the bucket leads the path.
  std::string Path(std::string p) const { return b_.endpoint.path_style ? "/" + b_.bucket + p : p; }
  std::string Encoded(std::string_view key) const { return b_.endpoint.ObjectPath(b_.bucket, key); }

  Result<http::ClientResponse> Call(std::string method, std::string path, Params query, std::string body) const {
    CosSignInput in{method, Path(path), std::move(query), {{"host", b_.endpoint.host}}, KeyTime(kRequestSeconds)};
    auto sig = SignCos(in, b_.creds);
    std::string url_path = path == "/" ? b_.endpoint.BucketPath(b_.bucket) : Encoded(std::string_view(path).substr(1));
    return Send("cos", method, b_.endpoint.Url(url_path, QueryString(in.query)), {{"Authorization", sig.authorization}},
                std::move(body));
  }

  BucketRef b_;
};

}  // namespace

CosSignature SignCos(const CosSignInput& in, const Credentials& creds) {
  auto [param_list, params] = Canonical(in.query);
  auto [header_list, headers] = Canonical(in.headers);
  std::string http_string = Lower(in.method) + "\n" + in.path + "\n" + params + "\n" + headers + "\n";
  std::string to_sign = "sha1\n" + in.key_time + "\n" + Hex(Sha1(http_string)) + "\n";
  std::string sign_key = Hex(HmacSha1(creds.secret_key, in.key_time));
  CosSignature out;
  out.signature = Hex(HmacSha1(sign_key, to_sign));
  out.authorization = "q-sign-algorithm=sha1&q-ak=" + creds.access_key + "&q-sign-time=" + in.key_time +
                      "&q-key-time=" + in.key_time + "&q-header-list=" + header_list +
                      "&q-url-param-list=" + param_list + "&q-signature=" + out.signature;
  return out;
}

Result<std::unique_ptr<objstore::ObjectStore>> NewCos(Credentials creds, std::string region, std::string bucket,
                                                      std::function<SysTime()> now) {
  auto ref = objstore::NewBucketRef(std::move(creds), std::move(region), std::move(bucket), false, std::move(now));
  if (!ref) return Fail(ref.error());
  return std::unique_ptr<objstore::ObjectStore>(std::make_unique<Cos>(std::move(*ref)));
}

}  // namespace nurv::cloud::tencent
