// The server's middleware: request logging and tracing, CORS, gzip, bearer
// token verification, request metrics, and a wrapper that keeps a
// middleware off some paths. Each is built from its options once and shared
// by every request.
//
//   router->Use(http::SkipPaths(ignored, http::Logging({logger, events, "nurv", "HttpEntry"})));
//   router->Use(http::SkipPaths(ignored, http::Cors({.expose_headers = {"Content-Disposition"}})));
//   router->Use(http::SkipPaths(ignored, http::Gzip()));
//   router->Use(http::SkipPaths(ignored, http::Jwt({verify, public_prefixes})));
#pragma once

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "error/error.h"
#include "http/router.h"
#include "platform/boot/token_verifier.h"

namespace spdlog {
class logger;
}

namespace nurv::platform {
class EventEntry;
namespace metrics {
class CounterVec;
class HistogramVec;
class Registry;
}  // namespace metrics
}  // namespace nurv::platform

namespace nurv::http {

class LogQueue;

// True when `path` is `prefix` itself or lies under it, matched on whole
// segments: "/v1/nurv/login" covers "/v1/nurv/login" and "/v1/nurv/login/x"
// but not "/v1/nurv/loginXYZ". A prefix that ends in "/" or "-" is written
// to stand for everything that follows it ("/.well-known/oauth-").
bool PathUnder(std::string_view path, std::string_view prefix);
bool PathUnderAny(std::string_view path, const std::vector<std::string>& prefixes);

// `text` made safe for one log line: control characters, the Unicode line
// separators and bytes that are not valid UTF-8 are written as escapes
// (\n, \r, \t, \xHH, \u2028), so that text taken from a request can
// neither break a line nor forge another.
std::string LogSafe(std::string_view text);

// Runs `m` except for requests whose path is under one of the prefixes
// (PathUnder).
Middleware SkipPaths(std::vector<std::string> prefixes, Middleware m);

// Gives the request its trace (logger, event, entry name and type, so that
// Context::Cursor() works), and after the chain logs one line at info level
// (method, path without the query, which may carry secrets, status,
// milliseconds, body bytes, remote address) and
// writes the event.
struct LoggingOptions {
  std::shared_ptr<spdlog::logger> logger;              // the default logger when empty
  std::shared_ptr<platform::EventEntry> events;        // no event when empty
  std::string entry_name;
  std::string entry_type;
  // Where the lines are formatted and written; on the request's own thread
  // when empty.
  std::shared_ptr<LogQueue> queue = nullptr;
};
Middleware Logging(LoggingOptions options);

// Gives every answer an "X-Request-Id": the request's own when it is 1 to
// 128 letters, digits, "-", "_" or ".", else a new random one; also a field
// "requestId" of the request's cursor.
Middleware RequestId();

// Cross-origin requests. Without an Origin header the request passes
// untouched. An origin that is not allowed gets 403. A preflight (OPTIONS
// with Access-Control-Request-Method) is answered 204 with the allowed
// methods and headers (the requested ones when allow_headers is empty) and
// goes no further; other requests get Access-Control-Allow-Origin ("*" when
// every origin is allowed and credentials are not, else the origin itself
// with Vary: Origin) and the exposed headers, and go on.
struct CorsOptions {
  std::vector<std::string> allow_origins = {"*"};
  std::vector<std::string> allow_methods = {"GET", "POST", "PUT", "PATCH", "DELETE", "HEAD", "OPTIONS"};
  std::vector<std::string> allow_headers;
  std::vector<std::string> expose_headers;
  bool allow_credentials = false;
  int max_age_seconds = 0;  // 0: no Access-Control-Max-Age
};
Middleware Cors(CorsOptions options);

// Compresses buffered answers with gzip when the client accepts it
// (Accept-Encoding, q > 0). Left alone: streams and files, HEAD requests,
// answers without a body (1xx, 204, 304), bodies under min_bytes, answers that
// already have a Content-Encoding, and media that are compressed already
// (images other than SVG, audio, video, zip and gzip).
struct GzipOptions {
  int level = -1;          // zlib's default
  size_t min_bytes = 256;  // smaller bodies gain nothing
};
Middleware Gzip(GzipOptions options = {});

// Bearer-token verification. A request whose path is under one of the
// exempt prefixes (PathUnder, case-sensitive) passes without a token. Any
// other request needs "Authorization: Bearer <token>" (the scheme word in
// any case) that `verify` accepts, whose claims carry an expiry ("exp") and
// name the kind `kind` in "typ": refresh, e-mail and second-factor tokens,
// and tokens without "typ" or "exp", open no API route. The verified token
// is put into the context (Context::Token). Missing or refused tokens go no
// further: `refuse` writes the answer (by default 401 with the server's
// error body); the refusal's reason is logged at debug level only.
using VerifyFunc = std::function<Result<platform::VerifiedToken>(std::string_view token)>;
enum class JwtRefusal { kMissing, kInvalid };
struct JwtOptions {
  VerifyFunc verify;
  std::vector<std::string> exempt_prefixes;
  std::string kind = "access";
  std::function<void(Context&, JwtRefusal)> refuse = nullptr;
};
Middleware Jwt(JwtOptions options);

// Counts requests and observes their duration. After the chain: a route in
// `skip_routes` is not counted; the method label is the request method when
// it is exactly one of GET, PUT, HEAD, POST, PATCH, DELETE, OPTIONS, else
// "OTHER"; the route label is the matched template or "unmatched"; the code
// label the status. `requests` has the labels method, route, code;
// `durations` method, route (seconds).
Middleware RequestMetrics(std::shared_ptr<platform::metrics::CounterVec> requests,
                          std::shared_ptr<platform::metrics::HistogramVec> durations,
                          std::set<std::string> skip_routes = {});

// Answers with the registry's text exposition.
Handler MetricsHandler(std::shared_ptr<const platform::metrics::Registry> registry);

// gzip of `data` (a complete member with header and trailer).
Result<std::string> GzipCompress(std::string_view data, int level = -1);
// Inverse of GzipCompress, for tests and clients; refuses output larger than
// max_bytes.
Result<std::string> GzipDecompress(std::string_view data, size_t max_bytes = 256 * 1024 * 1024);

}  // namespace nurv::http
