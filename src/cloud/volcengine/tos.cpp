#include "cloud/volcengine/tos.h"

#include <nlohmann/json.hpp>

#include "http/client.h"

namespace nurv::cloud::volcengine {

namespace {

using namespace objstore;

constexpr int kPresignSeconds = 3600;
constexpr int kDefaultPage = 1000;
constexpr int kMaxRounds = 20;

class Tos final : public ObjectStore {
 public:
  explicit Tos(BucketRef b) : b_(std::move(b)) { b_.endpoint = MakeEndpoint(b_.bucket + ".tos-" + b_.region + ".volces.com"); }

  Status Put(std::string_view key, std::string_view body) const override {
    auto resp = Call("PUT", b_.endpoint.ObjectPath(b_.bucket, key), {}, std::string(body));
    if (!resp) return Fail(resp.error());
    return Ok();
  }

  // A short but truncated store page is topped up from the following pages.
  Result<ObjectPage> List(std::string_view prefix, int max_keys, std::string_view token) const override {
    int want = max_keys <= 0 ? kDefaultPage : max_keys;
    ObjectPage out;
    std::string next(token);
    for (int round = 0; round < kMaxRounds; ++round) {
      Params query = {{"list-type", "2"},
                      {"max-keys", std::to_string(want - static_cast<int>(out.objects.size()))},
                      {"prefix", std::string(prefix)}};
      if (!next.empty()) query.emplace_back("continuation-token", next);
      auto resp = Call("GET", b_.endpoint.BucketPath(b_.bucket), std::move(query), {});
      if (!resp) return Fail(resp.error());
      auto page = ParseTosListing(resp->body);
      if (!page) return Fail(page.error());
      for (auto& o : page->objects) out.objects.push_back(std::move(o));
      bool repeated = page->next_token == next;
      next = page->next_token;
      if (next.empty() || repeated || static_cast<int>(out.objects.size()) >= want) break;
    }
    out.next_token = next;
    return out;
  }

  Result<std::string> PresignGet(std::string_view key) const override {
    std::string path = b_.endpoint.ObjectPath(b_.bucket, key);
    return b_.endpoint.Url(path, PresignV4Query(kTos4, "X-Tos-", true, "GET", path, b_.endpoint.host, b_.creds, b_.region,
                                              b_.Now(), kPresignSeconds));
  }

 private:

  Result<http::ClientResponse> Call(std::string method, std::string path, Params query, std::string body) const {
    SysTime at = b_.Now();
    V4Input in{method, path, std::move(query), {}, "UNSIGNED-PAYLOAD"};
    in.headers = {{"host", b_.endpoint.host}, {"x-tos-content-sha256", "UNSIGNED-PAYLOAD"}, {"x-tos-date", IsoBasic(at)}};
    auto sig = SignV4(kTos4, in, b_.creds, b_.region, at);
    std::vector<std::pair<std::string, std::string>> headers(in.headers.begin() + 1, in.headers.end());
    headers.emplace_back("Authorization", sig.authorization);
    return Send("tos", method, b_.endpoint.Url(path, CanonicalQuery(in.query)), std::move(headers), std::move(body));
  }

  BucketRef b_;
};

}  // namespace

Result<ObjectPage> ParseTosListing(std::string_view body) {
  auto j = nlohmann::json::parse(body, nullptr, false);
  if (!j.is_object()) return Fail(Error::Plain("tos: the listing is not JSON"));
  ObjectPage page;
  if (auto it = j.find("Contents"); it != j.end() && it->is_array()) {
    for (const auto& c : *it) {
      ObjectEntry e;
      e.key = c.value("Key", "");
      e.last_modified = c.value("LastModified", "");
      e.etag = c.value("ETag", "");
      e.size = c.value("Size", int64_t{0});
      e.storage_class = c.value("StorageClass", "");
      page.objects.push_back(std::move(e));
    }
  }
  if (j.value("IsTruncated", false)) page.next_token = j.value("NextContinuationToken", "");
  return page;
}

Result<std::unique_ptr<objstore::ObjectStore>> NewTos(Credentials creds, std::string region, std::string bucket,
                                                      std::function<SysTime()> now) {
  auto ref = objstore::NewBucketRef(std::move(creds), std::move(region), std::move(bucket), false, std::move(now));
  if (!ref) return Fail(ref.error());
  return std::unique_ptr<objstore::ObjectStore>(std::make_unique<Tos>(std::move(*ref)));
}

}  // namespace nurv::cloud::volcengine
