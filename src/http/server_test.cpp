#include "http/server.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <fstream>
#include <initializer_list>
#include <map>
#include <future>
#include <thread>

#include <spdlog/sinks/ostream_sink.h>
#include <spdlog/spdlog.h>

#include <sstream>

#include "http/middleware.h"
#include "http/sse.h"
#include "http/test_client.h"
#include "platform/metrics/metric.h"
#include "platform/metrics/registry.h"

namespace nurv::http {
namespace {

using testing::Get;
using testing::Post;
using testing::RawConn;

// A gate a handler waits on until the test opens it.
struct Gate {
  std::promise<void> entered;
  std::promise<void> open;
  std::shared_future<void> opened{open.get_future().share()};
};

class ServerTest : public ::testing::Test {
 protected:
  void StartServer(ServerOptions opts = {}) {
    opts.address = "127.0.0.1";
    opts.port = 0;
    server_ = std::make_unique<Server>(opts, router_);
    ASSERT_TRUE(server_->Start());
    port_ = server_->Port();
    ASSERT_NE(port_, 0);
  }
  void TearDown() override {
    if (server_) server_->Shutdown(std::chrono::seconds(5));
  }

  std::shared_ptr<Router> router_ = std::make_shared<Router>();
  std::unique_ptr<Server> server_;
  uint16_t port_ = 0;
};

TEST_F(ServerTest, KeepAliveServesSeveralRequestsOnOneConnection) {
  router_->GET("/who", [](Context& ctx) { ctx.WriteString(200, std::string(ctx.RemoteAddr())); });
  router_->POST("/echo/:name", [](Context& ctx) {
    ctx.WriteString(200, std::string(ctx.Param("name")) + ":" + ctx.Body() + ":" + ctx.Query("q"));
  });
  StartServer();
  RawConn c(port_);
  ASSERT_TRUE(c.connected());
  std::string first;
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(c.Send(Get("/who")));
    auto r = c.Read();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    if (i == 0) first = r->body;
    EXPECT_EQ(r->body, first);  // same client port: the same connection
    EXPECT_NE(r->headers["connection"], "close");
  }
  // Two requests sent at once are answered in order.
  ASSERT_TRUE(c.Send(Post("/echo/a%20b?q=x+y", "one") + Post("/echo/c", "two")));
  auto a = c.Read();
  auto b = c.Read();
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->body, "a b:one:x y");
  EXPECT_EQ(b->body, "c:two:");

  // HTTP/1.0 without keep-alive: answered, then closed.
  RawConn old(port_);
  ASSERT_TRUE(old.Send("GET /who HTTP/1.0\r\n\r\n"));
  auto r = old.Read();
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 200);
  EXPECT_TRUE(old.Closed());
}

// An answer larger than the socket takes at once, to a client that is slow
// to read, is finished by the I/O threads; the connection then serves the
// next request. HEAD gets the header alone.
TEST_F(ServerTest, LargeAnswersToSlowReadersAndHeadKeepTheConnection) {
  std::string big(16 * 1024 * 1024, '\0');
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>('a' + i % 26);
  router_->GET("/big", [&big](Context& ctx) { ctx.WriteString(200, big); });
  router_->GET("/small", [](Context& ctx) { ctx.WriteString(200, "small"); });
  router_->HEAD("/small", [](Context& ctx) { ctx.WriteString(200, "small"); });
  StartServer();
  RawConn c(port_);
  ASSERT_TRUE(c.connected());
  for (int round = 0; round < 2; ++round) {
    ASSERT_TRUE(c.Send(Get("/big")));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    auto r = c.Read();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    EXPECT_TRUE(r->body == big) << "round " << round << ": " << r->body.size() << " bytes";
    ASSERT_TRUE(c.Send("HEAD /small HTTP/1.1\r\nHost: x\r\n\r\n"));
    auto h = c.Read(/*head=*/true);
    ASSERT_TRUE(h);
    EXPECT_EQ(h->headers["content-length"], "5");
    ASSERT_TRUE(c.Send(Get("/small")));
    auto s = c.Read();
    ASSERT_TRUE(s);
    EXPECT_EQ(s->body, "small");
  }
}

// Answers Beast cannot send as they are do not take the server down: a body
// on a status without one is dropped, an oversized header value becomes a
// 500. A rejected request after a HEAD gets its whole body.
TEST_F(ServerTest, AnswersBeastRefusesAndRejectionsAfterHead) {
  router_->GET("/nothing", [](Context& ctx) { ctx.WriteJson(204, "{}"); });
  router_->GET("/huge-header", [](Context& ctx) {
    ctx.SetHeader("X-Huge", std::string(70 * 1024, 'h'));
    ctx.WriteString(200, "never");
  });
  router_->HEAD("/small", [](Context& ctx) { ctx.WriteString(200, "small"); });
  ServerOptions opts;
  opts.max_header_bytes = 2048;
  StartServer(opts);
  RawConn c(port_);
  ASSERT_TRUE(c.connected());
  ASSERT_TRUE(c.Send(Get("/nothing")));
  auto r = c.Read();
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 204);
  EXPECT_EQ(r->body, "");
  ASSERT_TRUE(c.Send(Get("/huge-header")));
  r = c.Read();
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 500);
  EXPECT_EQ(r->headers.count("x-huge"), 0u);

  ASSERT_TRUE(c.Send("HEAD /small HTTP/1.1\r\nHost: x\r\n\r\n"));
  ASSERT_TRUE(c.Read(/*head=*/true));
  ASSERT_TRUE(c.Send("GET /small HTTP/1.1\r\nHost: x\r\nX-Big: " + std::string(4096, 'b') + "\r\n\r\n"));
  r = c.Read();
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 431);
  EXPECT_NE(r->body.find("request headers exceed"), std::string::npos) << r->body;
}

TEST_F(ServerTest, SizeLimitsGiveClearErrors) {
  router_->POST("/upload", [](Context& ctx) { ctx.WriteString(200, std::to_string(ctx.Body().size())); });
  ServerOptions opts;
  opts.max_body_bytes = 1024;
  opts.max_header_bytes = 2048;
  StartServer(opts);
  {
    RawConn c(port_);
    ASSERT_TRUE(c.Send(Post("/upload", std::string(1024, 'x'))));
    auto r = c.Read();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->body, "1024");
  }
  {
    // Declared too large: refused before the body is read.
    RawConn c(port_);
    ASSERT_TRUE(c.Send(Post("/upload", std::string(5000, 'x'))));
    auto r = c.Read();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 413);
    EXPECT_EQ(r->body, R"({"error":{"code":413,"status":"Payload Too Large","message":"request body exceeds 1024 bytes"}})");
    EXPECT_EQ(r->headers["connection"], "close");
    EXPECT_TRUE(c.Closed());
  }
  {
    // Chunked: found too large while reading.
    RawConn c(port_);
    std::string chunk(800, 'y');
    ASSERT_TRUE(c.Send("POST /upload HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n320\r\n" + chunk +
                       "\r\n320\r\n" + chunk + "\r\n0\r\n\r\n"));
    auto r = c.Read();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 413);
  }
  {
    RawConn c(port_);
    ASSERT_TRUE(c.Send(Get("/upload", "X-Big: " + std::string(4000, 'h') + "\r\n")));
    auto r = c.Read();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 431);
  }
  {
    RawConn c(port_);
    ASSERT_TRUE(c.Send("NOT A REQUEST\r\n\r\n"));
    auto r = c.Read();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 400);
  }
}

// RFC 9110/9112: one Host on HTTP/1.1, absolute-form targets, HEAD as GET
// without the body, garbled chunked bodies answered 400 before the close.
TEST_F(ServerTest, ConformsToHttp11Framing) {
  router_->GET("/where", [](Context& ctx) {
    ctx.WriteString(200, std::string(ctx.Path()) + "?" + std::string(ctx.RawQuery()));
  });
  router_->POST("/echo", [](Context& ctx) { ctx.WriteString(200, ctx.Body()); });
  router_->Handle("POST", "/large", {}, [](Context& ctx) { ctx.WriteString(200, std::to_string(ctx.Body().size())); },
                RouteTraits{.max_body_bytes = 4 * 1024 * 1024});
  StartServer();
  struct Case {
    std::string name, request;
    int status;
    std::string body;  // when the status is 200
    bool closed;
  };
  const std::string chunked = "POST /echo HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n";
  const Case cases[] = {
      {"no Host", "GET /where HTTP/1.1\r\n\r\n", 400, "", true},
      {"two Hosts", "GET /where HTTP/1.1\r\nHost: a\r\nHost: b\r\n\r\n", 400, "", true},
      {"HTTP/1.0 needs none", "GET /where?a=1 HTTP/1.0\r\n\r\n", 200, "/where?a=1", true},
      {"absolute form", "GET http://127.0.0.1/where?a=%20 HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", 200,
       "/where?a=%20", false},
      {"absolute form, empty path", "GET http://127.0.0.1 HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", 404, "", false},
      {"not a target", "GET where HTTP/1.1\r\nHost: x\r\n\r\n", 400, "", true},
      {"chunked", chunked + "3\r\nabc\r\n0\r\n\r\n", 200, "abc", false},
      {"chunk size garbage", chunked + "zz\r\nabc\r\n0\r\n\r\n", 400, "", true},
      {"chunk size 2^64", chunked + "10000000000000000\r\nabc\r\n0\r\n\r\n", 400, "", true},
      {"chunk without CRLF", chunked + "3\r\nabcX0\r\n\r\n", 400, "", true},
      {"default body limit", Post("/echo", std::string(1024 * 1024 + 1, 'x')), 413, "", true},
      {"route's own limit", Post("/large", std::string(2 * 1024 * 1024, 'x')), 200, "2097152", false},
  };
  for (const auto& k : cases) {
    RawConn c(port_);
    ASSERT_TRUE(c.Send(k.request)) << k.name;
    auto r = c.Read();
    ASSERT_TRUE(r) << k.name;
    EXPECT_EQ(r->status, k.status) << k.name << ": " << r->body;
    if (k.status == 200) {
      EXPECT_EQ(r->body, k.body) << k.name;
    }
    if (k.closed) {
      EXPECT_TRUE(c.Closed()) << k.name;
    }
  }

  // HEAD of a GET route: the GET answer's head, then the connection goes on.
  RawConn c(port_);
  ASSERT_TRUE(c.Send("HEAD /where?q=1 HTTP/1.1\r\nHost: x\r\n\r\n"));
  auto head = c.Read(/*head=*/true);
  ASSERT_TRUE(head);
  EXPECT_EQ(head->status, 200);
  EXPECT_EQ(head->headers["content-length"], "10");
  ASSERT_TRUE(c.Send(Get("/where?q=2")));
  auto get = c.Read();
  ASSERT_TRUE(get);
  EXPECT_EQ(get->body, "/where?q=2");
  ASSERT_TRUE(c.Send("HEAD /echo HTTP/1.1\r\nHost: x\r\n\r\n"));  // only POST there
  auto none = c.Read(/*head=*/true);
  ASSERT_TRUE(none);
  EXPECT_EQ(none->status, 404);
}

TEST_F(ServerTest, ExpectContinueIsAnswered) {
  router_->POST("/upload", [](Context& ctx) { ctx.WriteString(200, ctx.Body()); });
  ServerOptions opts;
  opts.max_body_bytes = 100;
  StartServer(opts);
  RawConn c(port_);
  ASSERT_TRUE(c.Send("POST /upload HTTP/1.1\r\nHost: x\r\nContent-Length: 5\r\nExpect: 100-continue\r\n\r\n"));
  auto cont = c.Read();
  ASSERT_TRUE(cont);
  EXPECT_EQ(cont->status, 100);
  ASSERT_TRUE(c.Send("hello"));
  auto r = c.Read();
  ASSERT_TRUE(r);
  EXPECT_EQ(r->body, "hello");

  RawConn big(port_);
  ASSERT_TRUE(big.Send("POST /upload HTTP/1.1\r\nHost: x\r\nContent-Length: 500\r\nExpect: 100-continue\r\n\r\n"));
  auto refused = big.Read();
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->status, 413);
}

TEST_F(ServerTest, LoggingWritesItsLineWhenTheChainThrows) {
  std::ostringstream out;
  auto sink = std::make_shared<spdlog::sinks::ostream_sink_mt>(out);
  auto logger = std::make_shared<spdlog::logger>("t", sink);
  router_->Use(Logging({logger, nullptr, "t", "t"}));
  router_->GET("/throws", [](Context&) { throw std::runtime_error("boom"); });
  StartServer();
  RawConn c(port_);
  ASSERT_TRUE(c.Send(Get("/throws")));
  auto r = c.Read();
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 500);
  logger->flush();
  EXPECT_NE(out.str().find("GET /throws 500 "), std::string::npos) << out.str();

  // Request text can neither break the line nor put invalid UTF-8 into it.
  out.str("");
  ASSERT_TRUE(c.Send(Get("/x%0d%0a%5b2026-01-01%5d%20%5bt%5d%20%5binfo%5d%20POST%20/admin%20200%ff%fe")));
  r = c.Read();
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 404);
  logger->flush();
  std::string line = out.str();
  ASSERT_FALSE(line.empty());
  EXPECT_EQ(line.find('\n'), line.size() - 1) << line;
  EXPECT_EQ(line.find('\r'), std::string::npos) << line;
  EXPECT_NE(line.find(R"(GET /x\r\n[2026-01-01] [t] [info] POST /admin 200\xff\xfe 404 )"), std::string::npos) << line;
}

TEST_F(ServerTest, FullWorkerQueueAnswers503AtOnce) {
  Gate gate;
  std::atomic<int> served{0};
  router_->GET("/slow", [&](Context& ctx) {
    if (served.fetch_add(1) == 0) gate.entered.set_value();
    gate.opened.wait();
    ctx.WriteString(200, "slow");
  });
  ServerOptions opts;
  router_->Handle("GET", "/probe", {}, [](Context& ctx) { ctx.WriteString(200, "alive"); },
                  RouteTraits{.inline_io = true});
  opts.worker_threads = 1;
  opts.max_queued_requests = 2;
  StartServer(opts);
  RawConn first(port_);
  ASSERT_TRUE(first.Send(Get("/slow")));
  gate.entered.get_future().wait();
  // One runs, two wait; the rest of the flood is refused while the worker
  // is still held, so the server keeps answering.
  std::vector<std::unique_ptr<RawConn>> queued;
  for (int i = 0; i < 2; ++i) {
    queued.push_back(std::make_unique<RawConn>(port_));
    ASSERT_TRUE(queued.back()->Send(Get("/slow")));
  }
  // Give the I/O thread a moment to queue them before the flood arrives.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  int refused = 0;
  for (int i = 0; i < 5; ++i) {
    RawConn flood(port_);
    ASSERT_TRUE(flood.Send(Get("/slow")));
    auto r = flood.Read();
    ASSERT_TRUE(r);
    if (r->status == 503) {
      ++refused;
      EXPECT_EQ(r->body, R"({"code":1006,"data":null,"error":{"message":"Server is busy, please try again later"}})");
    }
  }
  EXPECT_EQ(refused, 5);
  // A route that runs on the I/O thread still answers, on a kept connection.
  RawConn probe(port_);
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(probe.Send(Get("/probe")));
    auto p = probe.Read();
    ASSERT_TRUE(p);
    EXPECT_EQ(p->status, 200);
    EXPECT_EQ(p->body, "alive");
  }
  gate.open.set_value();
  auto r = first.Read();
  ASSERT_TRUE(r);
  EXPECT_EQ(r->body, "slow");
  for (auto& c : queued) {
    auto q = c->Read();
    ASSERT_TRUE(q);
    EXPECT_EQ(q->status, 200);
  }
}

TEST_F(ServerTest, ClientGoneCancelsTheRequest) {
  std::promise<bool> seen;
  Gate gate;
  router_->GET("/wait", [&](Context& ctx) {
    gate.entered.set_value();
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!ctx.CancelFlag()->load() && std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    seen.set_value(ctx.CancelFlag()->load());
    ctx.WriteString(200, "late");
  });
  StartServer();
  {
    RawConn c(port_);
    ASSERT_TRUE(c.Send(Get("/wait")));
    gate.entered.get_future().wait();
  }
  EXPECT_TRUE(seen.get_future().get());
}

TEST_F(ServerTest, StreamsDoNotHoldRequestWorkers) {
  Gate gate;
  router_->Handle("GET", "/events", {}, [&](Context& ctx) {
    SseWriter sse(ctx);
    (void)sse.Send("", "first");
    gate.entered.set_value();
    gate.opened.wait();
  }, RouteTraits{.detached = true});
  router_->GET("/fast", [](Context& ctx) { ctx.WriteString(200, "fast"); });
  ServerOptions opts;
  opts.worker_threads = 1;
  StartServer(opts);
  RawConn stream(port_);
  ASSERT_TRUE(stream.Send(Get("/events")));
  gate.entered.get_future().wait();
  RawConn fast(port_);
  ASSERT_TRUE(fast.Send(Get("/fast")));
  auto r = fast.Read();
  ASSERT_TRUE(r);
  EXPECT_EQ(r->body, "fast");
  gate.open.set_value();
  // The stream's handler still uses the gate until it returns.
  server_->Shutdown(std::chrono::seconds(5));
}

TEST_F(ServerTest, SlowHandlerDoesNotBlockFastOne) {
  Gate gate;
  router_->GET("/slow", [&](Context& ctx) {
    gate.entered.set_value();
    gate.opened.wait();
    ctx.WriteString(200, "slow");
  });
  router_->GET("/fast", [](Context& ctx) { ctx.WriteString(200, "fast"); });
  ServerOptions opts;
  opts.io_threads = 1;
  opts.worker_threads = 2;
  StartServer(opts);
  RawConn slow(port_);
  ASSERT_TRUE(slow.Send(Get("/slow")));
  gate.entered.get_future().wait();
  for (int i = 0; i < 3; ++i) {
    RawConn fast(port_);
    ASSERT_TRUE(fast.Send(Get("/fast")));
    auto r = fast.Read();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->body, "fast");
  }
  gate.open.set_value();
  auto r = slow.Read();
  ASSERT_TRUE(r);
  EXPECT_EQ(r->body, "slow");
}

TEST_F(ServerTest, GracefulShutdownFinishesInFlightRequests) {
  Gate gate;
  router_->GET("/slow", [&](Context& ctx) {
    gate.entered.set_value();
    gate.opened.wait();
    ctx.WriteString(200, "finished");
  });
  router_->GET("/fast", [](Context& ctx) { ctx.WriteString(200, "fast"); });
  StartServer();
  RawConn idle(port_);
  ASSERT_TRUE(idle.Send(Get("/fast")));
  ASSERT_TRUE(idle.Read());  // now idle on a kept-alive connection

  RawConn busy(port_);
  ASSERT_TRUE(busy.Send(Get("/slow")));
  gate.entered.get_future().wait();

  std::thread stopper([&] { server_->Shutdown(std::chrono::seconds(30)); });
  // The idle connection is closed at once; new connections are refused.
  EXPECT_TRUE(idle.Closed());
  bool refused = false;
  for (int i = 0; i < 200 && !refused; ++i) {
    RawConn probe(port_);
    refused = !probe.connected();
    if (!refused) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(refused);

  gate.open.set_value();
  auto r = busy.Read();
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 200);
  EXPECT_EQ(r->body, "finished");
  EXPECT_EQ(r->headers["connection"], "close");
  EXPECT_TRUE(busy.Closed());
  stopper.join();
  server_.reset();
}

TEST_F(ServerTest, HandlerFailureGives500) {
  router_->GET("/throw", [](Context&) { throw std::runtime_error("boom"); });
  router_->GET("/nothing", [](Context&) {});
  StartServer();
  RawConn c(port_);
  ASSERT_TRUE(c.Send(Get("/throw") + Get("/nothing") + Get("/missing")));
  auto a = c.Read();
  auto b = c.Read();
  auto m = c.Read();
  ASSERT_TRUE(a && b && m);
  EXPECT_EQ(a->status, 500);
  EXPECT_EQ(b->status, 200);
  EXPECT_EQ(b->body, "");
  EXPECT_EQ(m->status, 404);
}

TEST_F(ServerTest, GzipWhenAccepted) {
  std::string big(5000, 'a');
  router_->GET("/big", [&](Context& ctx) { ctx.WriteJson(200, "\"" + big + "\""); });
  router_->GET("/small", [](Context& ctx) { ctx.WriteJson(200, "{}"); });
  router_->GET("/png", [&](Context& ctx) { ctx.WriteBytes(200, "image/png", big); });
  router_->Use(Gzip());
  StartServer();
  RawConn c(port_);
  ASSERT_TRUE(c.Send(Get("/big", "Accept-Encoding: deflate, gzip;q=0.5\r\n")));
  auto r = c.Read();
  ASSERT_TRUE(r);
  EXPECT_EQ(r->headers["content-encoding"], "gzip");
  EXPECT_EQ(r->headers["vary"], "Accept-Encoding");
  EXPECT_LT(r->body.size(), big.size());
  auto plain = GzipDecompress(r->body);
  ASSERT_TRUE(plain);
  EXPECT_EQ(*plain, "\"" + big + "\"");

  struct Case {
    std::string path, accept;
  };
  const Case untouched[] = {{"/big", ""}, {"/big", "Accept-Encoding: gzip;q=0\r\n"}, {"/small", "Accept-Encoding: gzip\r\n"},
                            {"/png", "Accept-Encoding: gzip\r\n"}, {"/big", "Accept-Encoding: br\r\n"}};
  for (const auto& u : untouched) {
    ASSERT_TRUE(c.Send(Get(u.path, u.accept)));
    auto p = c.Read();
    ASSERT_TRUE(p);
    EXPECT_EQ(p->headers.count("content-encoding"), 0u) << u.path << " " << u.accept;
  }
}

TEST_F(ServerTest, CorsPreflightAndSimpleRequests) {
  CorsOptions open;
  open.expose_headers = {"Content-Disposition"};
  router_->Use(Cors(open));
  router_->GET("/file", [](Context& ctx) { ctx.WriteString(200, "x"); });
  CorsOptions own_only;
  own_only.allow_origins = {"https://app.example"};
  own_only.allow_credentials = true;
  auto restricted = router_->Group("/only", {Cors(own_only)});
  restricted.GET("/x", [](Context& ctx) { ctx.WriteString(200, "x"); });
  StartServer();
  RawConn c(port_);
  ASSERT_TRUE(c.Send("OPTIONS /file HTTP/1.1\r\nHost: x\r\nOrigin: https://a.example\r\n"
                     "Access-Control-Request-Method: POST\r\nAccess-Control-Request-Headers: authorization, content-type\r\n\r\n"));
  auto pre = c.Read();
  ASSERT_TRUE(pre);
  EXPECT_EQ(pre->status, 204);
  EXPECT_EQ(pre->headers["access-control-allow-origin"], "*");
  EXPECT_EQ(pre->headers["access-control-allow-methods"], "GET, POST, PUT, PATCH, DELETE, HEAD, OPTIONS");
  EXPECT_EQ(pre->headers["access-control-allow-headers"], "authorization, content-type");

  ASSERT_TRUE(c.Send(Get("/file", "Origin: https://a.example\r\n")));
  auto simple = c.Read();
  ASSERT_TRUE(simple);
  EXPECT_EQ(simple->status, 200);
  EXPECT_EQ(simple->headers["access-control-allow-origin"], "*");
  EXPECT_EQ(simple->headers["access-control-expose-headers"], "Content-Disposition");

  ASSERT_TRUE(c.Send(Get("/file")));
  auto none = c.Read();
  ASSERT_TRUE(none);
  EXPECT_EQ(none->headers.count("access-control-allow-origin"), 0u);

  ASSERT_TRUE(c.Send(Get("/only/x", "Origin: https://app.example\r\n")));
  auto own = c.Read();
  ASSERT_TRUE(own);
  EXPECT_EQ(own->headers["access-control-allow-origin"], "https://app.example");
  EXPECT_EQ(own->headers["access-control-allow-credentials"], "true");
  EXPECT_EQ(own->headers["vary"], "Origin");
}

TEST_F(ServerTest, CorsRefusesOtherOrigins) {
  CorsOptions own_only;
  own_only.allow_origins = {"https://app.example"};
  router_->Use(Cors(own_only));
  router_->GET("/x", [](Context& ctx) { ctx.WriteString(200, "x"); });
  StartServer();
  RawConn c(port_);
  ASSERT_TRUE(c.Send(Get("/x", "Origin: https://evil.example\r\n")));
  auto r = c.Read();
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 403);
  EXPECT_EQ(r->headers.count("access-control-allow-origin"), 0u);
}

TEST_F(ServerTest, ServerSentEvents) {
  Gate gate;
  router_->GET("/events", [&](Context& ctx) {
    SseWriter sse(ctx);
    sse.Send("err", R"({"answer":"x","event":"message_end"})");
    gate.opened.wait();  // the first event reaches the client before the handler ends
    sse.Data("line1\nline2");
    sse.Comment("ping");
  });
  router_->GET("/after", [](Context& ctx) { ctx.WriteString(200, "after"); });
  GzipOptions all;
  all.min_bytes = 0;
  router_->Use(Gzip(all));
  StartServer();
  RawConn c(port_);
  ASSERT_TRUE(c.Send(Get("/events", "Accept-Encoding: gzip\r\n")));
  auto head = c.Read(/*head=*/true);
  ASSERT_TRUE(head);
  EXPECT_EQ(head->status, 200);
  EXPECT_EQ(head->headers["content-type"], "text/event-stream");
  EXPECT_EQ(head->headers["cache-control"], "no-cache");
  EXPECT_EQ(head->headers["transfer-encoding"], "chunked");
  EXPECT_EQ(head->headers.count("content-encoding"), 0u);
  auto first = c.ReadChunk();
  ASSERT_TRUE(first);
  EXPECT_EQ(*first, "event:err\ndata:{\"answer\":\"x\",\"event\":\"message_end\"}\n\n");
  gate.open.set_value();
  auto second = c.ReadChunk();
  ASSERT_TRUE(second);
  EXPECT_EQ(*second, "data:line1\ndata:line2\n\n");
  auto third = c.ReadChunk();
  ASSERT_TRUE(third);
  EXPECT_EQ(*third, ": ping\n\n");
  auto last = c.ReadChunk();
  ASSERT_TRUE(last);
  EXPECT_EQ(*last, "");
  // The connection is kept for the next request.
  ASSERT_TRUE(c.Send(Get("/after")));
  auto after = c.Read();
  ASSERT_TRUE(after);
  EXPECT_EQ(after->body, "after");
}

TEST_F(ServerTest, StreamWriterSeesClientGone) {
  std::promise<bool> result;
  router_->GET("/forever", [&](Context& ctx) {
    auto& s = ctx.Stream(200);
    std::string piece(64 * 1024, 'z');
    for (int i = 0; i < 100000; ++i) {
      if (!s.Write(piece)) {
        result.set_value(true);
        return;
      }
    }
    result.set_value(false);
  });
  StartServer();
  {
    RawConn c(port_);
    ASSERT_TRUE(c.Send(Get("/forever")));
    ASSERT_TRUE(c.Read(/*head=*/true));
  }
  EXPECT_TRUE(result.get_future().get());
}

TEST_F(ServerTest, JwtVerification) {
  // Each token text stands for the claims its signature would carry.
  VerifyFunc verify = [](std::string_view token) -> Result<platform::VerifiedToken> {
    static const std::map<std::string, std::string, std::less<>> kClaims = {
        {"good", R"({"uid":"user1","typ":"access","exp":1900000000})"},
        {"refresh", R"({"uid":"user1","typ":"refresh","jti":"jti1","exp":1900000000})"},
        {"email", R"({"uid":"user1","email":"a@b.c","typ":"email","exp":1900000000})"},
        {"typeless", R"({"uid":"user1","exp":1900000000})"},
        {"forever", R"({"uid":"user1","typ":"access"})"},
        {"textexp", R"({"uid":"user1","typ":"access","exp":"1900000000"})"},
        {"notjson", "uid=user1"},
    };
    auto it = kClaims.find(token);
    if (it == kClaims.end()) return Fail(Error::Plain("signature is invalid"));
    return platform::VerifiedToken{std::string(token), R"({"alg":"HS256"})", it->second};
  };
  router_->Use(Jwt({verify, {"/v1/nurv/login", "/v1/nurv/admin/", "/.well-known/oauth-"}}));
  auto claims = [](Context& ctx) {
    ctx.WriteString(200, ctx.Token() ? ctx.Token()->claims_json : "no token");
  };
  for (const char* path : {"/v1/nurv/login", "/v1/nurv/login/google", "/v1/nurv/loginXYZ", "/v1/nurv/admin/login",
                           "/v1/nurv/admins", "/v1/nurv/bill", "/.well-known/oauth-authorization-server"}) {
    router_->GET(path, claims);
  }
  StartServer();
  struct Case {
    std::string path, auth;
    int status;
  };
  const std::string good = R"({"uid":"user1","typ":"access","exp":1900000000})";
  const Case cases[] = {
      {"/v1/nurv/login", "", 200},
      {"/v1/nurv/login/google", "", 200},
      {"/v1/nurv/loginXYZ", "", 401},  // exempt on whole segments only
      {"/v1/nurv/admin/login", "", 200},
      {"/v1/nurv/admins", "", 401},
      {"/.well-known/oauth-authorization-server", "", 200},
      {"/v1/nurv/bill", "", 401},
      {"/v1/nurv/bill", "Authorization: Bearer bad\r\n", 401},
      {"/v1/nurv/bill", "Authorization: Basic good\r\n", 401},
      {"/v1/nurv/bill", "Authorization: Bearer refresh\r\n", 401},
      {"/v1/nurv/bill", "Authorization: Bearer email\r\n", 401},
      {"/v1/nurv/bill", "Authorization: Bearer typeless\r\n", 401},
      {"/v1/nurv/bill", "Authorization: Bearer forever\r\n", 401},
      {"/v1/nurv/bill", "Authorization: Bearer textexp\r\n", 401},
      {"/v1/nurv/bill", "Authorization: Bearer notjson\r\n", 401},
      {"/v1/nurv/loginXYZ", "Authorization: Bearer good\r\n", 200},
      {"/v1/nurv/bill", "Authorization: Bearer good\r\n", 200},
      {"/v1/nurv/bill", "Authorization: bearer  good \r\n", 200},
  };
  RawConn c(port_);
  for (const auto& k : cases) {
    ASSERT_TRUE(c.Send(Get(k.path, k.auth)));
    auto r = c.Read();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, k.status) << k.path << " " << k.auth;
    if (k.status == 200) {
      EXPECT_EQ(r->body, k.auth.empty() ? "no token" : good) << k.path;
    } else {
      EXPECT_NE(r->body.find(R"("code":401,"status":"Unauthorized")"), std::string::npos);
    }
  }
}

TEST(PathUnder, MatchesWholeSegments) {
  struct Case {
    const char* path;
    const char* prefix;
    bool under;
  };
  for (const auto& k : std::initializer_list<Case>{
           {"/internal/v1/nurv/alive", "/internal/v1/nurv/alive", true},
           {"/internal/v1/nurv/alive/", "/internal/v1/nurv/alive", true},
           {"/internal/v1/nurv/aliveXYZ", "/internal/v1/nurv/alive", false},
           {"/internal/v1/nurv/sw/swagger.json", "/internal/v1/nurv/sw", true},
           {"/v1/nurv/admin/x", "/v1/nurv/admin/", true},
           {"/v1/nurv/admin", "/v1/nurv/admin/", false},
           {"/.well-known/oauth-protected-resource", "/.well-known/oauth-", true},
           {"/v1/nurv/log", "/v1/nurv/login", false},
       }) {
    EXPECT_EQ(PathUnder(k.path, k.prefix), k.under) << k.path << " " << k.prefix;
  }
}

TEST(LogSafe, NoLineBreakOrInvalidUtf8Survives) {
  struct Case {
    std::string in, out;
  };
  for (const auto& k : std::initializer_list<Case>{
           {"/v1/nurv/bill", "/v1/nurv/bill"},
           {"/x\r\n[2026-01-01] [logger] [info] POST /y 200", "/x\\r\\n[2026-01-01] [logger] [info] POST /y 200"},
           {std::string("/a\xff\xfe/b"), "/a\\xff\\xfe/b"},
           {"tab\tbell\x07" "del\x7f", "tab\\tbell\\x07del\\x7f"},
           {"caf\xc3\xa9 \xe6\x97\xa5", "caf\xc3\xa9 \xe6\x97\xa5"},  // valid UTF-8 stays
           {"\xc0\xaf", "\\xc0\\xaf"},                                  // overlong "/"
           {"\xed\xa0\x80", "\\xed\\xa0\\x80"},                       // a surrogate
           {"\xe2\x80\xa8|\xc2\x85", "\\u2028|\\u0085"},             // Unicode line breaks
           {"\xe6\x97", "\\xe6\\x97"},                                   // cut short
       }) {
    EXPECT_EQ(LogSafe(k.in), k.out) << k.in;
  }
}

TEST_F(ServerTest, RequestMetricsAndExposition) {
  namespace m = platform::metrics;
  auto registry = std::make_shared<m::Registry>();
  auto requests = std::make_shared<m::CounterVec>(m::Opts{"t_http_requests_total", "Requests.", {"method", "route", "code"}});
  auto durations = std::make_shared<m::HistogramVec>(m::Opts{"t_http_request_duration_seconds", "Latency.", {"method", "route"}},
                                                     std::vector<double>{0.01, 0.1, 1});
  ASSERT_TRUE(registry->Register(requests));
  ASSERT_TRUE(registry->Register(durations));
  router_->Use(SkipPaths({"/metrics"}, RequestMetrics(requests, durations, {"/skipped"})));
  router_->GET("/metrics", MetricsHandler(registry));
  router_->GET("/v1/a/:id", [](Context& ctx) { ctx.WriteString(200, "a"); });
  router_->GET("/skipped", [](Context& ctx) { ctx.WriteString(200, "s"); });
  router_->Handle("PROPFIND", "/v1/a/:id", [](Context& ctx) { ctx.WriteString(207, "p"); });
  router_->Handle("get", "/v1/a/:id", [](Context& ctx) { ctx.WriteString(200, "g"); });
  router_->GET("/throws", [](Context&) { throw std::runtime_error("boom"); });
  StartServer();
  RawConn c(port_);
  for (const auto& req : {Get("/v1/a/1"), Get("/v1/a/2"), Get("/nowhere"), Get("/skipped"), Get("/throws"),
                          std::string("PROPFIND /v1/a/3 HTTP/1.1\r\nHost: x\r\n\r\n"),
                          std::string("get /v1/a/4 HTTP/1.1\r\nHost: x\r\n\r\n")}) {
    ASSERT_TRUE(c.Send(req));
    ASSERT_TRUE(c.Read());
  }
  ASSERT_TRUE(c.Send(Get("/metrics")));
  auto r = c.Read();
  ASSERT_TRUE(r);
  EXPECT_EQ(r->headers["content-type"], "text/plain; version=0.0.4; charset=utf-8");
  const std::string& text = r->body;
  EXPECT_NE(text.find("t_http_requests_total{method=\"GET\",route=\"/v1/a/:id\",code=\"200\"} 2\n"), std::string::npos) << text;
  EXPECT_NE(text.find("t_http_requests_total{method=\"GET\",route=\"unmatched\",code=\"404\"} 1\n"), std::string::npos);
  EXPECT_NE(text.find("t_http_requests_total{method=\"OTHER\",route=\"/v1/a/:id\",code=\"207\"} 1\n"), std::string::npos);
  EXPECT_NE(text.find("t_http_requests_total{method=\"OTHER\",route=\"/v1/a/:id\",code=\"200\"} 1\n"), std::string::npos);
  // A chain that throws is counted with the 500 it is answered with.
  EXPECT_NE(text.find("t_http_requests_total{method=\"GET\",route=\"/throws\",code=\"500\"} 1\n"), std::string::npos);
  EXPECT_EQ(text.find("/skipped"), std::string::npos);
  EXPECT_EQ(text.find("/metrics"), std::string::npos);
  EXPECT_NE(text.find("t_http_request_duration_seconds_count{method=\"GET\",route=\"/v1/a/:id\"} 2\n"), std::string::npos);
}

TEST_F(ServerTest, FileAnswersAndHead) {
  std::string path = ::testing::TempDir() + "/http_file_answer.csv";
  {
    std::ofstream f(path);
    f << "a,b\n1,2\n";
  }
  router_->GET("/download", [&](Context& ctx) {
    ASSERT_TRUE(ctx.WriteFile(200, path, "text/csv", "bill 2024-05 €.csv"));
  });
  router_->GET("/missing", [&](Context& ctx) {
    auto st = ctx.WriteFile(200, path + ".none");
    ctx.WriteString(st ? 200 : 404, st ? "?" : "gone");
  });
  router_->HEAD("/download", [&](Context& ctx) { ASSERT_TRUE(ctx.WriteFile(200, path, "text/csv")); });
  StartServer();
  RawConn c(port_);
  ASSERT_TRUE(c.Send(Get("/download")));
  auto r = c.Read();
  ASSERT_TRUE(r);
  EXPECT_EQ(r->body, "a,b\n1,2\n");
  EXPECT_EQ(r->headers["content-type"], "text/csv");
  EXPECT_EQ(r->headers["content-disposition"],
            "attachment; filename=\"bill 2024-05 _.csv\"; filename*=UTF-8''bill%202024-05%20%E2%82%AC.csv");
  ASSERT_TRUE(c.Send(Get("/missing")));
  r = c.Read();
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 404);
  ASSERT_TRUE(c.Send("HEAD /download HTTP/1.1\r\nHost: x\r\n\r\n"));
  r = c.Read(/*head=*/true);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->headers["content-length"], "8");
  ASSERT_TRUE(c.Send(Get("/download")));  // nothing of the HEAD body was sent
  r = c.Read();
  ASSERT_TRUE(r);
  EXPECT_EQ(r->body, "a,b\n1,2\n");
  std::remove(path.c_str());
}

TEST_F(ServerTest, RefusesToStartWithBadRoutes) {
  router_->GET("/a/:id", [](Context&) {});
  router_->GET("/a/:other", [](Context&) {});
  ServerOptions opts;
  opts.address = "127.0.0.1";
  Server s(opts, router_);
  EXPECT_FALSE(s.Start());
}

}  // namespace
}  // namespace nurv::http
