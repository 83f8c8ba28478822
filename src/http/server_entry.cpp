#include "http/server_entry.h"

#include <fmt/format.h>
#include <yaml-cpp/yaml.h>

#include <chrono>
#include <initializer_list>
#include <tuple>

#include "common/json_writer.h"
#include "common/round.h"
#include "error/nerr.h"
#include "http/docs_tree.h"
#include "http/middleware.h"
#include "http/middleware_log_queue.h"
#include "http/server_error.h"
#include "platform/boot/app.h"
#include "platform/boot/log_entries.h"
#include "platform/boot/yaml_util.h"
#include "platform/metrics/metric.h"
#include "platform/metrics/registry.h"

namespace nurv::http {

namespace {

// Reads a key, keeping the first error.
struct Reader {
  const YAML::Node& item;
  std::string prefix;
  std::optional<Error> err;

  bool Bool(std::string_view path, bool fallback) {
    auto v = platform::ReadBool(platform::At(item, path), prefix + std::string(path), fallback);
    if (!v) return Keep(v.error()), fallback;
    return *v;
  }
  std::string String(std::string_view path, std::string fallback) {
    auto v = platform::ReadString(platform::At(item, path), prefix + std::string(path), fallback);
    if (!v) return Keep(v.error()), fallback;
    return *v;
  }
  std::vector<std::string> Strings(std::string_view path, std::vector<std::string> fallback) {
    auto n = platform::At(item, path);
    if (!n.IsDefined() || n.IsNull()) return fallback;
    auto v = platform::ReadStrings(n, prefix + std::string(path));
    if (!v) return Keep(v.error()), fallback;
    return *v;
  }
  int64_t Int(std::string_view path, int64_t fallback) {
    auto v = platform::ReadInt(platform::At(item, path), prefix + std::string(path), fallback);
    if (!v) return Keep(v.error()), fallback;
    return *v;
  }
  void Keep(const Error& e) {
    if (!err) err = e;
  }
};

// The token check's refusal, in the API's envelope form.
void WriteJwtRefusal(Context& ctx, JwtRefusal why) {
  Error err = why == JwtRefusal::kMissing ? nerr::MissingJwt() : nerr::BadJwtToken();
  WriteEnvelopeError(ctx, 401, err.Code(), err.PublicMsg());
}

void WriteDoc(Context& ctx, const std::shared_ptr<DocsTree>& tree, std::string_view path) {
  auto file = tree ? tree->Get(path) : std::nullopt;
  if (!file) return WriteServerError(ctx, 404, "no such document");
  ctx.WriteBytes(200, file->content_type, std::move(file->content));
}

Handler DocsPage(std::shared_ptr<DocsTree> tree) {
  return [tree = std::move(tree)](Context& ctx) { WriteDoc(ctx, tree, "docs/index.html"); };
}

// The list of API descriptions, each linked to its file.
Handler DescriptionIndex(std::shared_ptr<DocsTree> tree, std::string base) {
  if (!base.ends_with('/')) base += '/';
  return [tree = std::move(tree), base = std::move(base)](Context& ctx) {
    std::string out = "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>API descriptions</title></head><body>\n"
                      "<h1>API descriptions</h1>\n<ul>\n";
    for (const auto& path : tree ? tree->List("docs", ".json") : std::vector<std::string>{}) {
      std::string file = path.substr(std::string_view("docs/").size());
      out += fmt::format("<li><a href=\"{}{}\">{}</a></li>\n", common::EscapeHtml(base), common::EscapeHtml(file), common::EscapeHtml(file));
    }
    out += "</ul>\n</body></html>\n";
    ctx.WriteBytes(200, "text/html; charset=utf-8", std::move(out));
  };
}

Handler DescriptionFile(std::shared_ptr<DocsTree> tree) {
  return [tree = std::move(tree)](Context& ctx) {
    std::string_view file = ctx.Param("file");
    if (file.starts_with('/')) file.remove_prefix(1);
    // Only files directly in docs/: no nesting, no walking up.
    if (file.empty() || file.find('/') != std::string_view::npos) return WriteServerError(ctx, 404, "no such document");
    WriteDoc(ctx, tree, "docs/" + std::string(file));
  };
}

}  // namespace

Result<ServerEntry::Config> ServerEntry::ParseConfig(const YAML::Node& item) {
  if (!item.IsMap()) return Fail(Error::Plain("boot document: an HTTP server item must be a map"));
  Reader r{item, "HTTP server.", std::nullopt};
  Config c;
  c.name = r.String("name", "");
  r.prefix = fmt::format("HTTP server {}.", c.name);
  int64_t port = r.Int("port", 8080);
  if (port < 0 || port > 65535) r.Keep(Error::Plain(fmt::format("boot document: {}port {} is out of range", r.prefix, port)));
  c.port = static_cast<uint16_t>(port);
  c.enabled = r.Bool("enabled", true);
  c.request_timeout_seconds = r.Int("requestTimeout", 60);
  if (c.request_timeout_seconds < 1) r.Keep(Error::Plain(fmt::format("boot document: {}requestTimeout must be at least 1", r.prefix)));
  c.max_queued_requests = r.Int("maxQueuedRequests", 512);
  if (c.max_queued_requests < 1) {
    r.Keep(Error::Plain(fmt::format("boot document: {}maxQueuedRequests must be at least 1", r.prefix)));
  }
  c.logger_entry = r.String("loggerEntry", "");
  c.event_entry = r.String("eventEntry", "");
  c.common_service = r.Bool("commonService.enabled", false);
  c.prom = r.Bool("prom.enabled", false);
  c.prom_path = r.String("prom.path", "/metrics");
  c.ignore = r.Strings("middleware.ignore", {});
  c.logging = r.Bool("middleware.logging.enabled", false);
  c.meta = r.Bool("middleware.meta.enabled", false);
  c.jwt = r.Bool("middleware.jwt.enabled", false);
  c.jwt_signer = r.String("middleware.jwt.signerEntry", "");
  c.jwt_ignore = r.Strings("middleware.jwt.ignore", {});
  c.cors = r.Bool("middleware.cors.enabled", false);
  c.cors_origins = r.Strings("middleware.cors.allowOrigins", {"*"});
  c.cors_expose = r.Strings("middleware.cors.exposeHeaders", {});
  c.gzip = r.Bool("middleware.gzip.enabled", false);
  c.docs = r.Bool("docs.enabled", false);
  c.docs_path = r.String("docs.path", "/docs");
  c.sw = r.Bool("sw.enabled", false);
  c.sw_path = r.String("sw.path", "/sw");
  if (r.err) return Fail(*r.err);
  if (c.name.empty()) return Fail(Error::Plain("boot document: an HTTP server item has no name"));
  for (auto [on, path, key] : {std::tuple{c.prom, c.prom_path, "prom.path"}, std::tuple{c.docs, c.docs_path, "docs.path"},
                                std::tuple{c.sw, c.sw_path, "sw.path"}}) {
    if (on && (path.empty() || path.front() != '/')) {
      return Fail(Error::Plain(fmt::format("boot document: {}{} must start with \"/\"", r.prefix, key)));
    }
  }
  return c;
}

ServerEntry::ServerEntry(Config config, ServerOptions options)
    : config_(std::move(config)), options_(std::move(options)), router_(std::make_shared<Router>()) {
  options_.port = config_.port;
  options_.request_timeout = std::chrono::seconds(config_.request_timeout_seconds);
  options_.max_queued_requests = static_cast<size_t>(config_.max_queued_requests);
}

Result<std::shared_ptr<ServerEntry>> ServerEntry::New(Config config, platform::App& app, ServerOptions options) {
  auto entry = std::shared_ptr<ServerEntry>(new ServerEntry(std::move(config), std::move(options)));
  const Config& c = entry->config_;
  Router& r = *entry->router_;
  auto skip = [&](Middleware m) { return c.ignore.empty() ? m : SkipPaths(c.ignore, std::move(m)); };

  if (c.prom) entry->registry_ = std::make_shared<platform::metrics::Registry>();
  if (c.logging) {
    LoggingOptions lo;
    std::shared_ptr<platform::metrics::CounterVec> family;
    platform::metrics::Counter* dropped = nullptr;
    if (entry->registry_) {
      family = std::make_shared<platform::metrics::CounterVec>(platform::metrics::Opts{
          std::string(kDroppedLogLinesMetric), "Request log lines dropped because the log writer fell behind.", {}});
      if (auto st = entry->registry_->Register(family); !st) return Fail(st.error());
      dropped = &family->WithLabelValues(std::initializer_list<std::string_view>{});
    }
    entry->log_queue_ = std::make_shared<LogQueue>(kLogQueueCapacity, [family, dropped] {
      if (dropped) dropped->Inc();
    });
    lo.queue = entry->log_queue_;
    auto logger = app.FindAs<platform::LoggerEntry>(platform::LoggerEntry::kKind, c.logger_entry);
    auto events = app.FindAs<platform::EventEntry>(platform::EventEntry::kKind, c.event_entry);
    lo.logger = (logger ? logger : platform::DefaultLoggerEntry(app))->Logger();
    lo.events = events ? events : platform::DefaultEventEntry(app);
    lo.entry_name = c.name;
    lo.entry_type = std::string(kKind);
    r.Use(skip(Logging(std::move(lo))));
  }
  if (c.meta) r.Use(skip(RequestId()));
  std::weak_ptr<ServerEntry> weak = entry;
  r.Use(skip([weak](Context& ctx, const Next& next) {
    std::shared_ptr<const Middleware> m;
    if (auto self = weak.lock()) m = self->metrics_.Load();
    if (m) return (*m)(ctx, next);
    next();
  }));
  r.Use(skip([weak](Context& ctx, const Next& next) {
    if (ctx.Path().starts_with("/internal/")) return next();
    auto self = weak.lock();
    if (self && self->Ready()) return next();
    WriteEnvelopeError(ctx, 503, kServiceUnavailableCode, "Server is starting, please try again later");
  }));
  if (c.cors) {
    CorsOptions co;
    co.allow_origins = c.cors_origins;
    co.expose_headers = c.cors_expose;
    r.Use(skip(Cors(std::move(co))));
  }
  if (c.gzip) r.Use(skip(Gzip()));
  if (c.jwt) {
    auto signer = app.FindAs<platform::TokenVerifier>("SignerJwtEntry", c.jwt_signer);
    if (!signer) {
      return Fail(Error::Plain(
          fmt::format("HTTP server {}: the JWT signer entry {:?} is not registered", c.name, c.jwt_signer)));
    }
    JwtOptions jo;
    jo.verify = [signer](std::string_view token) { return signer->VerifyJwt(token); };
    jo.exempt_prefixes = c.jwt_ignore;
    jo.refuse = WriteJwtRefusal;
    r.Use(skip(Jwt(std::move(jo))));
  }
  if (c.prom) r.GET(c.prom_path, MetricsHandler(entry->registry_));
  if (c.docs || c.sw) {
    auto tree = app.FindAs<DocsTree>(DocsTree::kKind, c.name);
    if (c.docs) r.GET(c.docs_path, DocsPage(tree));
    if (c.sw) {
      std::string base = c.sw_path;
      r.GET(base, DescriptionIndex(tree, base));
      r.GET(base + (base.ends_with('/') ? "*file" : "/*file"), DescriptionFile(tree));
    }
  }
  if (c.common_service) {
    auto started = std::chrono::steady_clock::now();
    std::string app_name = app.Name();
    // Probes answer from the I/O thread: a saturated worker pool must not
    // make the process look dead.
    const RouteTraits probe{.inline_io = true};
    r.Handle("GET", kReadyPath, {}, [weak](Context& ctx) {
      auto self = weak.lock();
      if (self && self->Ready()) return ctx.WriteJson(200, R"({"ready":true})");
      ctx.WriteJson(503, R"({"ready":false})");
    }, probe);
    r.Handle("GET", kAlivePath, {}, [](Context& ctx) { ctx.WriteJson(200, R"({"alive":true})"); }, probe);
    r.Handle("GET", kInfoPath, {}, [weak, started, app_name](Context& ctx) {
      auto self = weak.lock();
      std::string out;
      common::JsonWriter w(out);
      w.BeginObject();
      w.Key("appName");
      w.String(app_name);
      w.Key("entryName");
      w.String(self ? self->config_.name : "");
      w.Key("port");
      w.Int(self ? self->Port() : 0);
      w.Key("domain");
      w.String(platform::DeploymentDomain());
      w.Key("instance");
      w.String(platform::InstanceName());
      w.Key("upSeconds");
      w.Int(std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - started).count());
      w.EndObject();
      ctx.WriteJson(200, std::move(out));
    }, probe);
  }
  return entry;
}

Status ServerEntry::Bootstrap() {
  if (!config_.enabled || server_) return Ok();
  auto server = std::make_unique<Server>(options_, router_);
  if (auto st = server->Start(); !st) return st;
  server_ = std::move(server);
  return Ok();
}

void ServerEntry::Interrupt() {
  if (server_) server_->Shutdown(std::chrono::seconds(10));
  // The last requests' lines are written before the process goes on to exit.
  if (log_queue_) log_queue_->Flush();
}

uint16_t ServerEntry::Port() const { return server_ ? server_->Port() : config_.port; }

void ServerEntry::SetRequestMetrics(Middleware m) {
  metrics_.Store(std::make_shared<const Middleware>(std::move(m)));
}

void RegisterServerEntryKind(platform::App& app, std::string section) {
  app.RegisterKind(std::move(section), [](const YAML::Node& s, platform::App& a)
                                           -> Result<std::vector<std::shared_ptr<platform::Entry>>> {
    if (!s.IsSequence()) return Fail(Error::Plain("boot document: the HTTP server section must be a list"));
    std::vector<std::shared_ptr<platform::Entry>> out;
    for (const auto& item : s) {
      auto config = ServerEntry::ParseConfig(item);
      if (!config) return Fail(config.error());
      auto entry = ServerEntry::New(std::move(*config), a);
      if (!entry) return Fail(entry.error());
      out.push_back(std::move(*entry));
    }
    return out;
  });
}

}  // namespace nurv::http
