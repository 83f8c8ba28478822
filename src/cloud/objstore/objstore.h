// What the six object-store clients share: the calls an export target needs
// (put one object, list a page, presign a download), credentials, the
// endpoint rules, signing primitives and the listing parsers.
//
// Endpoints: a store's host is built from the user's region and bucket only
// after both match the store's naming rules, always with https, and every
// connection goes through the process's outbound guard (no private or
// loopback addresses unless allowed), with connect and total time limits and
// no redirects. Tests point every store at 127.0.0.1 through the one
// process-level endpoint override, which production code never sets.
//
// Thread safety: clients are immutable after construction; the helpers are
// pure functions.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "error/error.h"

namespace nurv::http {
class Client;
struct ClientResponse;
}  // namespace nurv::http

namespace nurv::cloud::objstore {

using SysTime = std::chrono::system_clock::time_point;
using Params = std::vector<std::pair<std::string, std::string>>;

struct Credentials {
  std::string access_key;
  std::string secret_key;
};

struct ObjectEntry {
  std::string key;
  std::string last_modified;  // as the store writes it
  int64_t size = 0;
  std::string etag;           // as the store writes it (quotes included)
  std::string storage_class;
};

struct ObjectPage {
  std::vector<ObjectEntry> objects;
  std::string next_token;  // empty on the last page
};

// One bucket of one store, reached with one pair of keys.
class ObjectStore {
 public:
  virtual ~ObjectStore() = default;
  // The whole body as one object; no content type or other option is set.
  virtual Status Put(std::string_view key, std::string_view body) const = 0;
  // At most max_keys objects under prefix, after the position token names.
  virtual Result<ObjectPage> List(std::string_view prefix, int max_keys, std::string_view token) const = 0;
  // A link that allows GET of the object until it expires.
  virtual Result<std::string> PresignGet(std::string_view key) const = 0;
};

// Where requests of one bucket go.
struct Endpoint {
  std::string scheme = "https";
  std::string host;         // host[:port], the Host header
  bool path_style = false;  // bucket as the first path element
  // The path of an object key ("/key" or "/bucket/key"), encoded.
  std::string ObjectPath(std::string_view bucket, std::string_view key) const;
  std::string BucketPath(std::string_view bucket) const;
  std::string Url(std::string_view path, std::string_view query = {}) const;
};

// The endpoint of `public_host` (virtual-hosted) or, under the test override,
// the override's base with path-style addressing.
Endpoint MakeEndpoint(std::string public_host, bool path_style = false);
// Test code only: every store's requests go to this base URL
// ("http://127.0.0.1:port"); empty restores the public hosts.
void SetEndpointOverrideForTesting(std::string base_url);

// What every client holds: keys, region, bucket, clock and endpoint.
struct BucketRef {
  Credentials creds;
  std::string region;
  std::string bucket;
  std::function<SysTime()> now;  // empty: the system clock
  Endpoint endpoint;
  SysTime Now() const { return now ? now() : std::chrono::system_clock::now(); }
};
// Checks the region and bucket names; the caller sets the endpoint.
Result<BucketRef> NewBucketRef(Credentials creds, std::string region, std::string bucket, bool dots_allowed,
                               std::function<SysTime()> now);

// Naming rules checked before a host is built.
Status CheckRegion(std::string_view region);
// Lower-case letters, digits, hyphens (and dots where allowed), 3 to 63
// characters, starting and ending with a letter or digit.
Status CheckBucket(std::string_view bucket, bool dots_allowed);

// Unreserved characters (A-Z a-z 0-9 - _ . ~) kept, the rest as %XX
// (upper-case hex); '/' kept when keep_slash.
std::string UriEncode(std::string_view s, bool keep_slash = false);
std::string Hex(std::string_view bytes);
std::string Sha256(std::string_view data);
std::string Sha1(std::string_view data);
std::string HmacSha256(std::string_view key, std::string_view data);
std::string HmacSha1(std::string_view key, std::string_view data);
std::string Base64(std::string_view bytes);
std::string Lower(std::string_view s);
std::string Trim(std::string_view s);

// 20130524T000000Z
std::string IsoBasic(SysTime t);
// 20130524
std::string IsoDay(SysTime t);
// 2015-04-27T08:23:49Z
std::string IsoExtended(SysTime t);
// Fri, 24 May 2013 00:00:00 GMT
std::string HttpDate(SysTime t);
// "k=v&k2=v2" with both sides encoded, in the given order.
std::string QueryString(const Params& query);

// The shared guarded client of the stores: 10 s to connect, 300 s per
// exchange, no redirects.
const http::Client& StoreHttp();
// Sends one request; a status other than 2xx becomes an error naming the
// store's code and message when the body holds them.
Result<http::ClientResponse> Send(std::string_view store, std::string method, std::string url,
                                  std::vector<std::pair<std::string, std::string>> headers, std::string body = {});

// The request-signing scheme that S3 (SigV4) and TOS (TOS4) share:
// canonical request, string to sign over a credential scope, and a signing
// key derived through the date, region, service and terminator.
struct V4Scheme {
  std::string_view algorithm;   // "AWS4-HMAC-SHA256"
  std::string_view key_prefix;  // prepended to the secret: "AWS4"
  std::string_view service;     // "s3"
  std::string_view terminator;  // "aws4_request"
};
struct V4Input {
  std::string method;
  std::string path;  // encoded canonical path
  Params query;      // decoded; sorted by the signer
  Params headers;    // to sign, "host" included; names in any case
  std::string payload_hash;
};
struct V4Output {
  std::string signature;  // hex
  std::string signed_headers;
  std::string scope;  // day/region/service/terminator
  std::string authorization;
};
V4Output SignV4(const V4Scheme& scheme, const V4Input& in, const Credentials& creds, std::string_view region,
                SysTime at);
// The query of a presigned V4 link ("X-Amz-" or "X-Tos-" names), the
// signature last; the payload is unsigned. extra_query is signed with it.
std::string PresignV4Query(const V4Scheme& scheme, std::string_view name_prefix, bool content_sha_param,
                           std::string_view method, std::string_view path, std::string_view host,
                           const Credentials& creds, std::string_view region, SysTime at, int expires_seconds);
// The canonical query: pairs encoded, sorted by key then value.
std::string CanonicalQuery(const Params& query);

// An S3-style XML listing (S3, OSS, COS, OBS): Contents with Key,
// LastModified, ETag, Size, StorageClass; the next token from token_element
// ("NextContinuationToken" or "NextMarker"); for a truncated marker listing
// without a next marker, the last key.
Result<ObjectPage> ParseXmlListing(std::string_view body, std::string_view token_element);

}  // namespace nurv::cloud::objstore
