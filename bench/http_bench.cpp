// Serving the API: requests per second and p99 latency of an authenticated
// route that answers a small envelope, through nurv-server's whole HTTP
// chain (request log and event, request id, request metrics, CORS, gzip, the
// JWT check, the worker pool, the responder), against the limit: a bare
// Beast server answering the same bytes with no middleware, on one I/O
// thread (as the server entry) and on two; the faster of the two is the
// limit. Also the same chain with the request log off, and an exempt
// internal route (the liveness probe). All run in this process; wrk drives
// 64 keep-alive connections at each in turn. Goals: the request log costs at
// most 15 %, the chain keeps at least 80 % of the bare throughput, the
// exempt route at least 90 %.
//
//   http_bench [seconds per run, default 10] [wrk threads, default 4]
//
// Run by hand (bench/http_bench.sh also measures the idle server's memory).
#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "api/util/responder.h"
#include "base/core/jwt.h"
#include "base/core/pointer.h"
#include "base/core/token.h"
#include "global/metrics.h"
#include "http/server_entry.h"
#include "platform/boot/app.h"
#include "platform/boot/cursor.h"
#include "platform/boot/log_entries.h"
#include "platform/boot/operation_summary.h"
#include "platform/metrics/registry.h"
#include "server/boot_config.h"

namespace {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace bhttp = beast::http;
using tcp = net::ip::tcp;

constexpr const char* kPath = "/v1/nurv/bench";

struct Pong {
  bool Ok = false;
  std::string Message;
  static void Describe(nurv::common::RecordBuilder<Pong>& b) {
    NURV_FIELD(b, Ok, "ok");
    NURV_FIELD(b, Message, "message");
  }
};
struct PongResp {
  int64_t Code = 0;
  Pong Data;
  nurv::Error Error;
  static void Describe(nurv::common::RecordBuilder<PongResp>& b) {
    NURV_FIELD(b, Code, "code");
    NURV_FIELD(b, Data, "data");
    NURV_FIELD(b, Error, "error");
  }
};

PongResp Answer() {
  PongResp r;
  r.Data.Ok = true;
  r.Data.Message = "pong";
  return r;
}

// ---- the bare server -----------------------------------------------------------

class BareSession : public std::enable_shared_from_this<BareSession> {
 public:
  BareSession(tcp::socket s, const std::string& body) : stream_(std::move(s)), body_(body) {}
  void Read() {
    req_ = {};
    bhttp::async_read(stream_, buf_, req_, [self = shared_from_this()](beast::error_code ec, size_t) {
      if (ec) return;
      self->Write();
    });
  }

 private:
  void Write() {
    res_ = bhttp::response<bhttp::string_body>(bhttp::status::ok, req_.version());
    res_.set(bhttp::field::content_type, "application/json; charset=utf-8");
    res_.keep_alive(req_.keep_alive());
    res_.body() = body_;
    res_.prepare_payload();
    bhttp::async_write(stream_, res_, [self = shared_from_this()](beast::error_code ec, size_t) {
      if (ec || !self->res_.keep_alive()) return;
      self->Read();
    });
  }
  beast::tcp_stream stream_;
  beast::flat_buffer buf_;
  bhttp::request<bhttp::string_body> req_;
  bhttp::response<bhttp::string_body> res_;
  const std::string& body_;
};

class BareServer {
 public:
  BareServer(std::string body, size_t io_threads)
      : body_(std::move(body)), ioc_(static_cast<int>(io_threads)),
        acceptor_(ioc_, {net::ip::make_address("127.0.0.1"), 0}) {
    Accept();
    for (size_t i = 0; i < io_threads; ++i) threads_.emplace_back([this] { ioc_.run(); });
  }
  ~BareServer() {
    ioc_.stop();
    for (auto& t : threads_) t.join();
  }
  uint16_t Port() const { return acceptor_.local_endpoint().port(); }

 private:
  void Accept() {
    acceptor_.async_accept(net::make_strand(ioc_), [this](beast::error_code ec, tcp::socket s) {
      if (!ec) std::make_shared<BareSession>(std::move(s), body_)->Read();
      Accept();
    });
  }
  std::string body_;
  net::io_context ioc_;
  tcp::acceptor acceptor_;
  std::vector<std::thread> threads_;
};

// ---- wrk -----------------------------------------------------------------------

struct Figures {
  double rps = 0;
  double p99_ms = 0;
  std::string raw;
};

double Millis(const std::string& v) {
  double x = std::atof(v.c_str());
  if (v.ends_with("us")) return x / 1000;
  if (v.ends_with("ms")) return x;
  if (v.ends_with("s")) return x * 1000;
  return x;
}

Figures Wrk(const std::string& url, const std::string& token, int seconds, int threads) {
  std::string cmd = fmt::format("wrk -t{} -c64 -d{}s --latency -H 'Authorization: Bearer {}' {} 2>&1", threads,
                                seconds, token, url);
  Figures f;
  FILE* p = ::popen(cmd.c_str(), "r");
  if (!p) return f;
  std::array<char, 512> line{};
  while (std::fgets(line.data(), line.size(), p)) {
    std::string s(line.data());
    f.raw += s;
    char unit[16] = {};
    double v = 0;
    if (std::sscanf(s.c_str(), " Requests/sec: %lf", &v) == 1) f.rps = v;
    if (std::sscanf(s.c_str(), " 99%% %lf%15s", &v, unit) == 2) f.p99_ms = Millis(std::to_string(v) + unit);
  }
  ::pclose(p);
  return f;
}

}  // namespace

int main(int argc, char** argv) {
  int seconds = argc > 1 ? std::atoi(argv[1]) : 10;
  int threads = argc > 2 ? std::atoi(argv[2]) : 4;
  if (std::system("wrk --version >/dev/null 2>&1") != 0 && std::system("command -v wrk >/dev/null") != 0) {
    std::fprintf(stderr, "http_bench: wrk is not installed (scripts/setup installs it)\n");
    return 1;
  }

  // The server as nurv-server builds it: the built-in boot document, with
  // the logs written (and thrown away) as in production; a second one with
  // the request log off, to price the log.
  ::setenv("NURV_JWT_SECRET", "bench-secret-bench-secret-bench-secret", 1);
  ::setenv("NURV_BOOT_GIN_NURV_PORT", "0", 1);
  ::setenv("NURV_BOOT_LOGGER_LOGGER_OUTPUTPATHS", "[/dev/null]", 1);
  ::setenv("NURV_BOOT_EVENT_EVENT_OUTPUTPATHS", "[/dev/null]", 1);
  nurv::platform::SetRequestPointerCreator(nurv::base::newPointer);
  auto signer = std::make_shared<nurv::base::JwtSigner>("nurv");
  if (!signer->LoadJwtKey(nullptr, nullptr)) return 1;
  auto start = [&](bool logging) -> std::unique_ptr<nurv::platform::App> {
    ::setenv("NURV_BOOT_GIN_NURV_MIDDLEWARE_LOGGING_ENABLED", logging ? "true" : "false", 1);
    auto app = std::make_unique<nurv::platform::App>();
    if (!app->AddEntry(signer)) return nullptr;
    nurv::platform::RegisterStandardKinds(*app);
    nurv::http::RegisterServerEntryKind(*app, "gin");
    if (auto st = app->Load(nurv::server::kBootConfig, 0, nullptr); !st) {
      std::fprintf(stderr, "%s\n", st.error().Text().c_str());
      return nullptr;
    }
    auto entry = app->FindAs<nurv::http::ServerEntry>(nurv::http::ServerEntry::kKind, "nurv");
    (void)entry->PromRegistry()->Register(nurv::platform::RequestOperationSummary());
    entry->SetRequestMetrics(nurv::global::HTTPMetrics({}));
    entry->router().GET(kPath, [](nurv::http::Context& c) {
      nurv::api::util::Serve<PongResp>(c, [](nurv::api::util::Responder&, PongResp& resp) { resp = Answer(); });
    });
    if (auto st = app->Bootstrap(); !st) {
      std::fprintf(stderr, "%s\n", st.error().Text().c_str());
      return nullptr;
    }
    entry->SetReady(true);
    return app;
  };
  auto logged = start(true);
  auto unlogged = start(false);
  if (!logged || !unlogged) return 1;
  auto port_of = [](nurv::platform::App& app) {
    return app.FindAs<nurv::http::ServerEntry>(nurv::http::ServerEntry::kKind, "nurv")->Port();
  };
  auto token = nurv::base::GenerateAccessToken(nullptr, "userbench", *signer);
  if (!token) return 1;

  BareServer bare1(nurv::common::ToJson(Answer()), 1);
  BareServer bare2(nurv::common::ToJson(Answer()), 2);

  auto url = [](uint16_t port, const char* path = kPath) { return fmt::format("http://127.0.0.1:{}{}", port, path); };
  std::printf("body: %s\n", nurv::common::ToJson(Answer()).c_str());
  std::printf("wrk: %d threads, 64 keep-alive connections, %d s per run\n\n", threads, seconds);

  // HTTP_BENCH_ONLY=bare or =chain runs one side (for profiling).
  const char* only = std::getenv("HTTP_BENCH_ONLY");
  std::string one = only ? only : "";
  Figures skipped{1, 0, ""};
  Figures b1 = one == "chain" ? skipped : Wrk(url(bare1.Port()), *token, seconds, threads);
  Figures b2 = one == "chain" ? skipped : Wrk(url(bare2.Port()), *token, seconds, threads);
  Figures c = one == "bare" ? skipped : Wrk(url(port_of(*logged)), *token, seconds, threads);
  Figures off = one == "bare" ? skipped : Wrk(url(port_of(*unlogged)), *token, seconds, threads);
  Figures probe = one == "bare" ? skipped : Wrk(url(port_of(*logged), "/internal/v1/nurv/alive"), "", seconds, threads);
  for (const Figures* f : {&b1, &b2, &c, &off, &probe}) {
    if (f->rps <= 0) {
      std::fprintf(stderr, "wrk gave no figures:\n%s\n", f->raw.c_str());
      return 1;
    }
  }
  std::printf("%-40s %14s %10s\n", "server", "requests/s", "p99 ms");
  std::printf("%-40s %14.0f %10.2f\n", "bare Beast, 1 I/O thread", b1.rps, b1.p99_ms);
  std::printf("%-40s %14.0f %10.2f\n", "bare Beast, 2 I/O threads", b2.rps, b2.p99_ms);
  std::printf("%-40s %14.0f %10.2f\n", "nurv-server chain", c.rps, c.p99_ms);
  std::printf("%-40s %14.0f %10.2f\n", "nurv-server chain, request log off", off.rps, off.p99_ms);
  std::printf("%-40s %14.0f %10.2f\n", "nurv-server exempt internal route", probe.rps, probe.p99_ms);
  double bare = std::max(b1.rps, b2.rps);
  auto goal = [](const char* what, double ratio, double want) {
    std::printf("%-44s %5.1f %% (goal: at least %.0f %%) %s\n", what, ratio * 100, want * 100,
                ratio >= want ? "met" : "NOT MET");
  };
  std::printf("\n");
  goal("chain, log on / log off:", c.rps / off.rps, 0.85);
  goal("chain / bare (the faster bare):", c.rps / bare, 0.8);
  goal("exempt internal route / bare (the faster):", probe.rps / bare, 0.9);
  unlogged->Shutdown();
  logged->Shutdown();
  return 0;
}
