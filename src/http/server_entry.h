// ServerEntry: the HTTP server as an entry of the boot document, built from
// one item of its section (registered as "gin" by RegisterServerEntryKind):
//
//   gin:
//     - name: nurv
//       port: 8080
//       enabled: true
//       requestTimeout: 60                 # seconds a request may take (its deadline), unless its route says
//       maxQueuedRequests: 512             # requests waiting for a worker before more get 503
//       loggerEntry: logger                # LoggerEntry by name (default one when absent)
//       eventEntry: event                  # EventEntry by name (default one when absent)
//       commonService: {enabled: true}     # ready, alive and info endpoints (paths below)
//       prom: {enabled: true, path: /internal/v1/nurv/metrics}
//       docs: {enabled: true, path: /internal/v1/nurv/docs}   # the documentation page
//       sw: {enabled: true, path: /internal/v1/nurv/sw}       # the API description files
//       middleware:
//         ignore: [/internal/v1/nurv/metrics]   # path prefixes no middleware handles
//         logging: {enabled: true}
//         meta: {enabled: true}                 # X-Request-Id
//         jwt: {enabled: true, signerEntry: nurv, ignore: [/v1/nurv/login]}
//         cors: {enabled: true, allowOrigins: ["*"], exposeHeaders: [Content-Disposition]}
//         gzip: {enabled: true}
//
// Request log lines are formatted and written by a writer thread of the
// entry (LogQueue), never on the request's path; see kLogQueueCapacity.
// The middleware runs in this order: logging, meta, the request-metrics slot
// (SetRequestMetrics), the start-up gate, CORS, gzip, token check. Until
// SetReady(true) (start-up finished: keys loaded, routes registered) the gate
// answers every path outside /internal/ with HTTP 503 and the envelope, so
// no token is judged before the keys are there, and `ready` answers 503
// {"ready":false}. The token check finds its
// verifier as the entry of kind "SignerJwtEntry" named by `signerEntry`,
// which must be registered before the document is read; building fails when
// it is missing. A request it refuses gets HTTP 401 with a body in the API's
// envelope form: code 2000 "Unauthorized, missing JWT token" without a bearer
// token, code 2004 "Invalid JWT token" when the token does not verify (HTTP
// 401 is what clients renew their token on). Routes may be added to router()
// at any time; Bootstrap starts listening (when `enabled`), Interrupt shuts
// down gracefully.
//
// `docs` and `sw` serve the DocsTree (kind "SWEntry") registered under the
// server's name before the document is read: `docs.path` answers its
// "docs/index.html", `sw.path` lists its "docs/*.json" files and
// `sw.path`/<file> answers one file of "docs/".
//
// Keys not read here (docs.debug, middleware.prom, logging.eventEncoding) are
// accepted and ignored.
//
// Thread safety: router() and SetRequestMetrics may be used while serving.
#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/shared_slot.h"
#include "http/router.h"
#include "http/server.h"
#include "platform/boot/entry.h"

namespace YAML {
class Node;
}

namespace nurv::platform {
class App;
namespace metrics {
class Registry;
}
}  // namespace nurv::platform

namespace nurv::http {

class LogQueue;

// Request log lines wait for their writer in a queue of this many; more are
// dropped and counted in this counter of the entry's registry.
inline constexpr size_t kLogQueueCapacity = 8192;
inline constexpr std::string_view kDroppedLogLinesMetric = "http_request_log_lines_dropped_total";

inline constexpr std::string_view kReadyPath = "/internal/v1/nurv/ready";
inline constexpr std::string_view kAlivePath = "/internal/v1/nurv/alive";
inline constexpr std::string_view kInfoPath = "/internal/v1/nurv/info";

class ServerEntry : public platform::Entry {
 public:
  static constexpr std::string_view kKind = "HttpServerEntry";

  struct Config {
    std::string name;
    uint16_t port = 8080;
    bool enabled = true;
    int64_t request_timeout_seconds = 60;
    int64_t max_queued_requests = 512;
    std::string logger_entry;
    std::string event_entry;
    bool common_service = false;
    bool prom = false;
    std::string prom_path = "/metrics";
    std::vector<std::string> ignore;
    bool logging = false;
    bool meta = false;
    bool jwt = false;
    std::string jwt_signer;
    std::vector<std::string> jwt_ignore;
    bool cors = false;
    std::vector<std::string> cors_origins = {"*"};
    std::vector<std::string> cors_expose;
    bool gzip = false;
    bool docs = false;
    std::string docs_path = "/docs";
    bool sw = false;
    std::string sw_path = "/sw";
  };

  // Reads one item of the section.
  static Result<Config> ParseConfig(const YAML::Node& item);
  // Builds the entry and its middleware; `app` supplies the logger, event and
  // signer entries.
  static Result<std::shared_ptr<ServerEntry>> New(Config config, platform::App& app, ServerOptions options = {});

  std::string Name() const override { return config_.name; }
  std::string Kind() const override { return std::string(kKind); }
  Status Bootstrap() override;
  void Interrupt() override;

  Router& router() { return *router_; }
  const Config& config() const { return config_; }
  // The configured port, or the bound one once listening (port 0 picks one).
  uint16_t Port() const;
  // The registry the Prometheus endpoint publishes; null when prom is off.
  const std::shared_ptr<platform::metrics::Registry>& PromRegistry() const { return registry_; }
  // Puts the request-metrics middleware into its place in the chain.
  void SetRequestMetrics(Middleware m);
  // Start-up has finished: API paths are served (see above).
  void SetReady(bool ready) { ready_.store(ready); }
  bool Ready() const { return ready_.load(); }

 private:
  ServerEntry(Config config, ServerOptions options);

  Config config_;
  ServerOptions options_;
  std::shared_ptr<Router> router_;
  std::shared_ptr<platform::metrics::Registry> registry_;
  std::unique_ptr<Server> server_;
  // Set at start-up, read by every request.
  common::SharedSlot<Middleware> metrics_;
  std::shared_ptr<LogQueue> log_queue_;  // the request log's writer, when logging is on
  std::atomic<bool> ready_{false};
};

// Registers the entry kind for the section `section`.
void RegisterServerEntryKind(platform::App& app, std::string section = "gin");

}  // namespace nurv::http
