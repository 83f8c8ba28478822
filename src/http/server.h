// Server: the HTTP/1.1 server. I/O threads read requests and write answers;
// every request's chain runs on a pool of worker threads, so a handler that
// blocks (on the database, on a slow upstream) never stalls the I/O threads
// or other requests.
//
//   auto router = std::make_shared<http::Router>();
//   router->GET("/ping", [](http::Context& c) { c.WriteString(200, "pong"); });
//   http::Server server({.port = 8080}, router);
//   if (auto st = server.Start(); !st) ...;     // listening when it returns
//   ...
//   server.Shutdown(std::chrono::seconds(10));  // finishes in-flight requests
//
// Connections are kept alive (HTTP/1.1 rules) until the idle time-out.
// Request targets in origin form and in absolute form are taken; an
// HTTP/1.1 request without exactly one Host header, a malformed target and a
// malformed (for example chunked) body get 400 and the connection is closed.
// HEAD is answered like GET (router.h) without the body. A
// request whose headers exceed max_header_bytes gets 431; a body larger than
// its route's limit (RouteTraits, else max_body_bytes; declared or received)
// gets 413, both with the server's error body, and the connection is closed.
// When max_queued_requests wait for a worker, the next request is answered
// 503 (the API's envelope) at once. Every request carries a deadline (its
// route's time-out, else request_timeout) and a cancellation flag, set when
// the client goes away while its request runs. "Expect: 100-continue" is
// answered before the body is read, unless the declared body is too large.
//
// Shutdown stops accepting, closes idle connections, lets requests in flight
// finish and answer (with "Connection: close") within the grace time, then
// closes what is left and waits for the workers. Handlers must end: a
// stream writer sees its client gone once the connection is closed.
//
// Thread safety: Start and Shutdown belong to one owner task; Port may be
// read from any thread after Start.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "error/error.h"
#include "http/router.h"

namespace nurv::http {

struct ServerOptions {
  std::string address = "0.0.0.0";
  uint16_t port = 0;  // 0: an ephemeral port, see Port()
  // Reading, parsing and handing requests over. Handlers run on the
  // workers, which also write answers held in memory, so one I/O thread
  // keeps up; a second one mostly adds wake-ups between the two.
  size_t io_threads = 1;
  size_t worker_threads = 32;
  size_t max_header_bytes = 64 * 1024;
  // Bodies of routes that declare no limit, and of unknown paths; routes
  // that take uploads declare a larger one (RouteTraits).
  size_t max_body_bytes = 1024 * 1024;
  std::chrono::milliseconds idle_timeout{60'000};   // keep-alive and header reads
  std::chrono::milliseconds read_timeout{120'000};  // a body being received
  std::chrono::milliseconds write_timeout{120'000}; // one write of an answer
  // The deadline of a request from its arrival, unless its route sets one.
  std::chrono::milliseconds request_timeout{60'000};
  // Requests waiting for a worker; one more is answered 503 at once.
  size_t max_queued_requests = 512;
  // Threads of the routes whose answer is a long stream (RouteTraits::detached),
  // so that streams never take the request workers.
  size_t stream_threads = 16;
};

class Server {
 public:
  Server(ServerOptions options, std::shared_ptr<Router> router);
  ~Server();  // shuts down with a short grace time when still running
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  // Checks the router, binds and starts the threads.
  Status Start();
  // See above; safe to call more than once.
  void Shutdown(std::chrono::milliseconds grace = std::chrono::seconds(10));

  uint16_t Port() const;
  Router& router() { return *router_; }

  class Impl;

 private:
  std::shared_ptr<Router> router_;
  std::unique_ptr<Impl> impl_;
};

}  // namespace nurv::http
