#include "http/middleware.h"

#include <fmt/format.h>
#include <spdlog/spdlog.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <exception>
#include <random>

#include "common/json_in.h"
#include "common/round.h"
#include "http/context_impl.h"
#include "http/middleware_log_queue.h"
#include "http/server_error.h"
#include "platform/boot/cursor.h"
#include "platform/boot/event.h"
#include "platform/boot/log_entries.h"
#include "platform/metrics/metric.h"
#include "platform/metrics/registry.h"

namespace nurv::http {

namespace {

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// Runs `after` when the chain returns or throws; a chain that throws is
// answered 500 by the server, so that is the status recorded.
template <class F>
class AfterChain {
 public:
  explicit AfterChain(F f) : f_(std::move(f)), uncaught_(std::uncaught_exceptions()) {}
  ~AfterChain() {
    bool threw = std::uncaught_exceptions() > uncaught_;
    try {
      f_(threw);
    } catch (...) {
      // Recording must never turn an answer into a crash.
    }
  }
  AfterChain(const AfterChain&) = delete;
  AfterChain& operator=(const AfterChain&) = delete;

 private:
  F f_;
  int uncaught_;
};

int RecordedStatus(const Context& ctx, bool threw) { return threw && !ctx.Written() ? 500 : ctx.ResponseStatus(); }

// Length of the valid UTF-8 sequence at the start of `s` (shortest form, no
// surrogates, at most U+10FFFF), 0 when there is none; its code point in `cp`.
size_t Utf8Seq(std::string_view s, char32_t& cp) {
  auto b = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
  unsigned char c = b(0);
  size_t n = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
  if (n == 0 || s.size() < n) return 0;
  if (n == 1) return cp = c, 1;
  cp = c & (0x7F >> n);
  for (size_t i = 1; i < n; ++i) {
    if ((b(i) & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (b(i) & 0x3F);
  }
  static constexpr char32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < kMin[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return n;
}

}  // namespace

bool PathUnder(std::string_view path, std::string_view prefix) {
  if (!path.starts_with(prefix)) return false;
  if (path.size() == prefix.size() || prefix.empty()) return true;
  return prefix.back() == '/' || prefix.back() == '-' || path[prefix.size()] == '/';
}

bool PathUnderAny(std::string_view path, const std::vector<std::string>& prefixes) {
  return std::any_of(prefixes.begin(), prefixes.end(), [&](const std::string& p) { return PathUnder(path, p); });
}

std::string LogSafe(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  while (!text.empty()) {
    char32_t cp = 0;
    size_t n = Utf8Seq(text, cp);
    if (n == 0) {
      out += fmt::format("\\x{:02x}", static_cast<unsigned char>(text[0]));
      text.remove_prefix(1);
      continue;
    }
    if (cp == '\n') {
      out += "\\n";
    } else if (cp == '\r') {
      out += "\\r";
    } else if (cp == '\t') {
      out += "\\t";
    } else if (cp < 0x20 || cp == 0x7F) {
      out += fmt::format("\\x{:02x}", static_cast<unsigned>(cp));
    } else if ((cp >= 0x80 && cp < 0xA0) || cp == 0x2028 || cp == 0x2029) {
      out += fmt::format("\\u{:04x}", static_cast<unsigned>(cp));
    } else {
      out.append(text.substr(0, n));
    }
    text.remove_prefix(n);
  }
  return out;
}

Middleware SkipPaths(std::vector<std::string> prefixes, Middleware m) {
  return [prefixes = std::move(prefixes), m = std::move(m)](Context& ctx, const Next& next) {
    if (PathUnderAny(ctx.Path(), prefixes)) return next();
    m(ctx, next);
  };
}

// ---- Logging ------------------------------------------------------------------

Middleware Logging(LoggingOptions options) {
  if (!options.logger) options.logger = spdlog::default_logger();
  return [o = std::move(options)](Context& ctx, const Next& next) {
    auto start = std::chrono::steady_clock::now();
    std::shared_ptr<platform::Event> event;
    if (o.events) {
      event = o.events->NewEvent(fmt::format("{} {}", ctx.Method(), ctx.Path()));
      event->SetRemoteAddr(std::string(ctx.RemoteAddr()));
    }
    ctx.SetTrace(o.logger, event, o.entry_name, o.entry_type);
    AfterChain done([&](bool threw) {
      int status = RecordedStatus(ctx, threw);
      double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
      if (event) {
        event->SetStatus(std::to_string(status));
        event->Finish();  // its time ends here, whenever its line is written
      }
      size_t bytes = ctx.Kind() == Context::BodyKind::kBuffer ? ctx.ResponseBody().size() : 0;
      // What the line needs is copied now; formatting and writing may wait.
      auto write = [logger = o.logger, events = o.events, event, method = std::string(ctx.Method()), path = std::string(ctx.Path()), status, ms, bytes,
                    remote = std::string(ctx.RemoteAddr()), fields = ctx.Cursor().WithFields("")] {
        if (event) events->Finish(*event);
        // The cursor's fields may hold request text too, so the whole line
        // is made safe.
        logger->info(LogSafe(fmt::format("{} {} {} {:.3f}ms {}B {}{}", method, path, status, ms, bytes, remote, fields)));
      };
      if (o.queue) {
        (void)o.queue->Push(std::move(write));  // a dropped line is counted by the queue
      } else {
        write();
      }
    });
    next();
  };
}

// ---- Request id ---------------------------------------------------------------

Middleware RequestId() {
  return [](Context& ctx, const Next& next) {
    std::string id(ctx.Header("X-Request-Id"));
    bool ok = !id.empty() && id.size() <= 128 && std::all_of(id.begin(), id.end(), [](unsigned char c) {
      return std::isalnum(c) || c == '-' || c == '_' || c == '.';
    });
    if (!ok) {
      thread_local std::mt19937_64 rng(std::random_device{}());
      id = fmt::format("{:016x}{:016x}", rng(), rng());
    }
    ctx.SetHeader("X-Request-Id", id);
    ctx.Cursor().AddField("requestId", id);
    next();
  };
}

// ---- CORS ---------------------------------------------------------------------

Middleware Cors(CorsOptions options) {
  bool any = std::find(options.allow_origins.begin(), options.allow_origins.end(), "*") != options.allow_origins.end();
  return [o = std::move(options), any](Context& ctx, const Next& next) {
    std::string origin(ctx.Header("Origin"));
    if (origin.empty()) return next();
    bool allowed = any || std::any_of(o.allow_origins.begin(), o.allow_origins.end(),
                                      [&](const std::string& a) { return HeaderNameEquals(a, origin); });
    if (!allowed) return WriteServerError(ctx, 403, "origin not allowed");
    if (any && !o.allow_credentials) {
      ctx.SetHeader("Access-Control-Allow-Origin", "*");
    } else {
      ctx.SetHeader("Access-Control-Allow-Origin", origin);
      ctx.AddHeader("Vary", "Origin");
    }
    if (o.allow_credentials) ctx.SetHeader("Access-Control-Allow-Credentials", "true");
    bool preflight = ctx.Method() == "OPTIONS" && ctx.HasHeader("Access-Control-Request-Method");
    if (preflight) {
      ctx.SetHeader("Access-Control-Allow-Methods", common::Join(o.allow_methods, ", "));
      std::string headers = o.allow_headers.empty() ? std::string(ctx.Header("Access-Control-Request-Headers"))
                                                    : common::Join(o.allow_headers, ", ");
      if (!headers.empty()) ctx.SetHeader("Access-Control-Allow-Headers", headers);
      if (o.max_age_seconds > 0) ctx.SetHeader("Access-Control-Max-Age", std::to_string(o.max_age_seconds));
      ctx.WriteBytes(204, "", "");
      return;
    }
    if (!o.expose_headers.empty()) ctx.SetHeader("Access-Control-Expose-Headers", common::Join(o.expose_headers, ", "));
    next();
  };
}

// ---- gzip ---------------------------------------------------------------------

Result<std::string> GzipCompress(std::string_view data, int level) {
  z_stream zs{};
  if (deflateInit2(&zs, level, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
    return Fail(Error::Plain("gzip: cannot start the compressor"));
  }
  std::string out;
  out.resize(deflateBound(&zs, static_cast<uLong>(data.size())) + 32);
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  zs.avail_in = static_cast<uInt>(data.size());
  zs.next_out = reinterpret_cast<Bytef*>(out.data());
  zs.avail_out = static_cast<uInt>(out.size());
  int rc = deflate(&zs, Z_FINISH);
  size_t written = out.size() - zs.avail_out;
  deflateEnd(&zs);
  if (rc != Z_STREAM_END) return Fail(Error::Plain("gzip: compression failed"));
  out.resize(written);
  return out;
}

Result<std::string> GzipDecompress(std::string_view data, size_t max_bytes) {
  z_stream zs{};
  if (inflateInit2(&zs, 15 + 32) != Z_OK) return Fail(Error::Plain("gzip: cannot start the decompressor"));
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  zs.avail_in = static_cast<uInt>(data.size());
  std::string out;
  char buf[16384];
  int rc = Z_OK;
  while (rc != Z_STREAM_END) {
    zs.next_out = reinterpret_cast<Bytef*>(buf);
    zs.avail_out = sizeof(buf);
    rc = inflate(&zs, Z_NO_FLUSH);
    if (rc != Z_OK && rc != Z_STREAM_END) {
      inflateEnd(&zs);
      return Fail(Error::Plain("gzip: corrupt data"));
    }
    out.append(buf, sizeof(buf) - zs.avail_out);
    if (out.size() > max_bytes) {
      inflateEnd(&zs);
      return Fail(Error::Plain(fmt::format("gzip: data larger than {} bytes", max_bytes)));
    }
    if (rc == Z_OK && zs.avail_in == 0 && zs.avail_out != 0) {
      inflateEnd(&zs);
      return Fail(Error::Plain("gzip: truncated data"));
    }
  }
  inflateEnd(&zs);
  return out;
}

namespace {

bool AcceptsGzip(std::string_view header) {
  while (!header.empty()) {
    size_t comma = header.find(',');
    std::string_view item = header.substr(0, comma);
    header = comma == std::string_view::npos ? std::string_view() : header.substr(comma + 1);
    size_t semi = item.find(';');
    std::string_view coding = Trim(item.substr(0, semi));
    if (!HeaderNameEquals(coding, "gzip") && coding != "*") continue;
    double q = 1;
    if (semi != std::string_view::npos) {
      std::string_view param = Trim(item.substr(semi + 1));
      if (param.starts_with("q=") || param.starts_with("Q=")) q = std::strtod(std::string(param.substr(2)).c_str(), nullptr);
    }
    if (q > 0) return true;
  }
  return false;
}

bool Compressible(std::string_view type) {
  std::string t(type.substr(0, type.find(';')));
  std::transform(t.begin(), t.end(), t.begin(), [](unsigned char c) { return std::tolower(c); });
  if (t.starts_with("image/")) return t.starts_with("image/svg");
  if (t.starts_with("audio/") || t.starts_with("video/")) return false;
  return t != "application/zip" && t != "application/gzip" && t != "application/x-gzip";
}

}  // namespace

Middleware Gzip(GzipOptions options) {
  return [o = options](Context& ctx, const Next& next) {
    bool accepts = AcceptsGzip(ctx.Header("Accept-Encoding"));
    next();
    if (!accepts || ctx.Kind() != Context::BodyKind::kBuffer || ctx.Method() == "HEAD") return;
    int status = ctx.ResponseStatus();
    if (status < 200 || status == 204 || status == 304) return;
    std::string& body = ctx.ResponseBody();
    if (body.size() < o.min_bytes || !ctx.ResponseHeader("Content-Encoding").empty()) return;
    if (!Compressible(ctx.ResponseHeader("Content-Type"))) return;
    auto packed = GzipCompress(body, o.level);
    if (!packed) {
      ctx.Logger()->warn("http: {}", packed.error().Text());
      return;
    }
    body = std::move(*packed);
    ctx.SetHeader("Content-Encoding", "gzip");
    ctx.AddHeader("Vary", "Accept-Encoding");
  };
}

// ---- Bearer tokens ------------------------------------------------------------

namespace {

// The signature and the times are the verifier's; what the route takes is
// ours: a token of the route's kind that expires.
Status CheckClaims(std::string_view claims_json, std::string_view kind) {
  auto doc = common::JsonDoc::Parse(claims_json);
  if (!doc) return Fail(Error::Plain("token claims do not decode"));
  auto typ = doc->root().Find("typ");
  if (!typ.valid() || !typ.IsString() || typ.GetString() != kind) {
    return Fail(Error::Plain(fmt::format("token is not of kind {:?}", kind)));
  }
  auto exp = doc->root().Find("exp");
  if (!exp.valid() || !exp.IsNumber()) return Fail(Error::Plain("token has no expiry"));
  return Ok();
}

}  // namespace

Middleware Jwt(JwtOptions options) {
  return [o = std::move(options)](Context& ctx, const Next& next) {
    if (PathUnderAny(ctx.Path(), o.exempt_prefixes)) return next();
    std::string_view auth = Trim(ctx.Header("Authorization"));
    size_t space = auth.find(' ');
    std::string_view scheme = auth.substr(0, space);
    std::string_view token = space == std::string_view::npos ? std::string_view() : Trim(auth.substr(space + 1));
    if (!HeaderNameEquals(scheme, "Bearer") || token.empty()) {
      if (o.refuse) return o.refuse(ctx, JwtRefusal::kMissing);
      return WriteServerError(ctx, 401, "missing bearer token");
    }
    auto verified = o.verify ? o.verify(token) : Result<platform::VerifiedToken>(Fail(Error::Plain("no verifier")));
    if (verified) {
      if (auto st = CheckClaims(verified->claims_json, o.kind); !st) verified = Fail(st.error());
    }
    if (!verified) {
      ctx.Logger()->debug(LogSafe(fmt::format("http: {} {}: token refused: {}", ctx.Method(), ctx.Path(),
                                              verified.error().Text())));
      if (o.refuse) return o.refuse(ctx, JwtRefusal::kInvalid);
      return WriteServerError(ctx, 401, "invalid or expired token");
    }
    ctx.SetToken(std::move(*verified));
    next();
  };
}

// ---- Metrics ------------------------------------------------------------------

Middleware RequestMetrics(std::shared_ptr<platform::metrics::CounterVec> requests,
                          std::shared_ptr<platform::metrics::HistogramVec> durations,
                          std::set<std::string> skip_routes) {
  return [requests = std::move(requests), durations = std::move(durations), skip = std::move(skip_routes)](
             Context& ctx, const Next& next) {
    auto start = std::chrono::steady_clock::now();
    AfterChain done([&](bool threw) {
      std::string_view route = ctx.Route();
      if (!skip.empty() && skip.count(std::string(route))) return;
      static constexpr std::string_view kMethods[] = {"GET", "PUT", "HEAD", "POST", "PATCH", "DELETE", "OPTIONS"};
      std::string_view method = "OTHER";
      for (auto m : kMethods) {
        if (ctx.Method() == m) method = m;
      }
      if (route.empty()) route = "unmatched";
      std::string code = std::to_string(RecordedStatus(ctx, threw));
      double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      requests->WithLabelValues({method, route, code}).Inc();
      durations->WithLabelValues({method, route}).Observe(seconds);
    });
    next();
  };
}

Handler MetricsHandler(std::shared_ptr<const platform::metrics::Registry> registry) {
  return [registry = std::move(registry)](Context& ctx) {
    ctx.WriteBytes(200, platform::metrics::kTextContentType, registry->TextExposition());
  };
}

}  // namespace nurv::http
