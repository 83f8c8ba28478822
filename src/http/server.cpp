#include "http/server.h"

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/url.hpp>
#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include <atomic>
#include <condition_variable>
#include <future>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>

#include <sys/socket.h>

#include <cerrno>

#include "http/context_impl.h"
#include "http/middleware.h"
#include "http/server_error.h"
#include "http/worker_pool.h"

namespace nurv::http {

namespace beast = boost::beast;
namespace bhttp = boost::beast::http;
namespace net = boost::asio;
using tcp = net::ip::tcp;

class Connection;

class Server::Impl {
 public:
  Impl(ServerOptions o, std::shared_ptr<Router> r)
      : opts(std::move(o)), router(std::move(r)), acceptor(net::make_strand(ioc)) {}

  Status Start();
  void Shutdown(std::chrono::milliseconds grace);
  void Accept();
  void Unregister(uint64_t id) {
    std::lock_guard lock(mu);
    conns.erase(id);
    cv.notify_all();
  }
  std::vector<std::shared_ptr<Connection>> Live() {
    std::vector<std::shared_ptr<Connection>> out;
    std::lock_guard lock(mu);
    for (auto& [id, w] : conns) {
      if (auto c = w.lock()) out.push_back(std::move(c));
    }
    return out;
  }

  // Declared first so they outlive the io_context, whose destruction may
  // destroy connections that unregister themselves.
  std::mutex mu;
  std::condition_variable cv;
  std::unordered_map<uint64_t, std::weak_ptr<Connection>> conns;
  uint64_t next_id = 1;

  ServerOptions opts;
  std::shared_ptr<Router> router;
  net::io_context ioc;
  std::optional<net::executor_work_guard<net::io_context::executor_type>> guard;
  tcp::acceptor acceptor;  // on a strand of its own: accepts, retries and the close never overlap
  std::vector<std::thread> threads;
  std::unique_ptr<WorkerPool> workers;
  std::unique_ptr<WorkerPool> streams;  // the chains of detached routes
  std::atomic<bool> stopping{false};
  std::atomic<uint16_t> port{0};
  bool started = false;
  bool stopped = false;
};

namespace {

bool Hop(std::string_view name) {
  // Framing headers are the server's to set.
  return HeaderNameEquals(name, "Content-Length") || HeaderNameEquals(name, "Transfer-Encoding") ||
         HeaderNameEquals(name, "Connection");
}

unsigned StatusCode(int status) { return status >= 100 && status <= 999 ? static_cast<unsigned>(status) : 500u; }

// Statuses whose answers carry no body.
bool NoBody(unsigned status) { return (status >= 100 && status < 200) || status == 204 || status == 304; }

// Errors of the HTTP parser that mean the client sent something malformed
// (as opposed to going away mid-request).
bool Malformed(const beast::error_code& ec) {
  return ec && ec.category() == bhttp::make_error_code(bhttp::error::bad_method).category() &&
         ec != bhttp::error::end_of_stream && ec != bhttp::error::partial_message;
}

// The path and query of a request target in origin form ("/a?b") or
// absolute form ("http://host/a?b", which a server must accept); false for
// anything else.
bool SplitTarget(std::string_view target, std::string& path, std::string* query) {
  boost::system::result<boost::urls::url_view> url;
  if (target.starts_with('/')) {
    url = boost::urls::parse_origin_form(target);
  } else {
    url = boost::urls::parse_absolute_uri(target);
    if (url && !url->has_authority()) return false;
  }
  if (!url) return false;
  path = url->path();
  if (path.empty()) path = "/";
  if (query && url->has_query()) *query = std::string(url->encoded_query());
  return true;
}

template <class Body>
void CopyHeaders(bhttp::response<Body>& res, const HeaderList& headers) {
  for (const auto& [k, v] : headers) {
    if (!Hop(k)) res.insert(k, v);
  }
}

}  // namespace

class Connection : public std::enable_shared_from_this<Connection>, public StreamSink {
 public:
  Connection(Server::Impl* srv, tcp::socket sock, uint64_t id) : srv_(srv), stream_(std::move(sock)), id_(id) {
    beast::error_code ec;
    auto ep = stream_.socket().remote_endpoint(ec);
    if (!ec) remote_ = fmt::format("{}:{}", ep.address().to_string(), ep.port());
    // Only the worker's in-place write (AnswerInPlace) writes synchronously,
    // and it must never wait for the client.
    stream_.socket().non_blocking(true, ec);
  }
  ~Connection() override { srv_->Unregister(id_); }

  net::any_io_executor executor() { return stream_.get_executor(); }
  void Start() { ReadNext(); }

  // On the strand, when the server stops. They take mu_ because a worker
  // may be writing an answer and starting the next read at the same time.
  void CloseIfIdle() {
    std::lock_guard lock(mu_);
    // A read is pending: close outright (nothing is owed to the client).
    if (idle_) Shut();
  }
  void ForceClose() {
    std::lock_guard lock(mu_);
    Shut();
  }

  // StreamSink, called by the worker that runs the chain.
  bool Begin(int status, const HeaderList& headers) override {
    std::promise<bool> done;
    auto result = done.get_future();
    net::post(stream_.get_executor(), [this, self = shared_from_this(), status, &headers, &done] {
      stream_res_ = std::make_unique<bhttp::response<bhttp::empty_body>>();
      stream_res_->version(version_);
      stream_res_->result(StatusCode(status));
      CopyHeaders(*stream_res_, headers);
      stream_keep_alive_ = keep_alive_ && !srv_->stopping;
      stream_res_->keep_alive(stream_keep_alive_);
      stream_res_->chunked(true);
      stream_sr_ = std::make_unique<bhttp::response_serializer<bhttp::empty_body>>(*stream_res_);
      stream_.expires_after(srv_->opts.write_timeout);
      bhttp::async_write_header(stream_, *stream_sr_, [&done](beast::error_code ec, size_t) { done.set_value(!ec); });
    });
    stream_ok_ = result.get();
    return stream_ok_;
  }

  bool Chunk(std::string_view data) override {
    if (!stream_ok_) return false;
    std::promise<bool> done;
    auto result = done.get_future();
    net::post(stream_.get_executor(), [this, self = shared_from_this(), data, &done] {
      stream_.expires_after(srv_->opts.write_timeout);
      net::async_write(stream_, bhttp::make_chunk(net::buffer(data.data(), data.size())),
                       [&done](beast::error_code ec, size_t) { done.set_value(!ec); });
    });
    stream_ok_ = result.get();
    return stream_ok_;
  }

 private:
  void ReadNext() {
    ctx_.reset();
    head_ = false;
    if (closed_) return;
    if (srv_->stopping) {
      // Nothing is owed to the client. With nothing unread, close at once;
      // otherwise close gently so the answer just sent is not lost to a reset.
      beast::error_code ec;
      if (buf_.size() == 0 && stream_.socket().available(ec) == 0 && !ec) return Shut();
      return Close();
    }
    parser_.emplace();
    parser_->header_limit(static_cast<uint32_t>(srv_->opts.max_header_bytes));
    // The route's limit is set once the header names the route; a declared
    // length is checked against it there.
    parser_->body_limit(boost::none);
    idle_ = true;
    stream_.expires_after(srv_->opts.idle_timeout);
    bhttp::async_read_header(stream_, buf_, *parser_, beast::bind_front_handler(&Connection::OnHeader, shared_from_this()));
  }

  void OnHeader(beast::error_code ec, size_t) {
    idle_ = false;
    if (ec == bhttp::error::header_limit) {
      return Reject(431, fmt::format("request headers exceed {} bytes", srv_->opts.max_header_bytes));
    }
    if (ec == bhttp::error::body_limit) {
      return Reject(413, fmt::format("request body exceeds {} bytes", srv_->opts.max_body_bytes));
    }
    if (Malformed(ec)) return Reject(400, "malformed request: " + ec.message());
    if (ec) return Close();
    auto& req = parser_->get();
    version_ = req.version();
    keep_alive_ = req.keep_alive();
    // HTTP/1.1 requires exactly one Host.
    if (version_ >= 11 && req.count(bhttp::field::host) != 1) return Reject(400, "a request needs one Host header");
    traits_ = RouteTraits{};
    std::string path;
    if (SplitTarget(req.target(), path, nullptr)) traits_ = srv_->router->Traits(req.method_string(), path);
    body_limit_ = traits_.max_body_bytes > 0 ? traits_.max_body_bytes : srv_->opts.max_body_bytes;
    parser_->body_limit(body_limit_);
    auto length = parser_->content_length();
    if (length && *length > body_limit_) {
      return Reject(413, fmt::format("request body exceeds {} bytes", body_limit_));
    }
    if (beast::iequals(req[bhttp::field::expect], "100-continue") && !parser_->is_done()) {
      auto res = std::make_shared<bhttp::response<bhttp::empty_body>>(bhttp::status::continue_, version_);
      stream_.expires_after(srv_->opts.write_timeout);
      return bhttp::async_write(stream_, *res, [self = shared_from_this(), res](beast::error_code ec, size_t) {
        if (ec) return self->Close();
        self->ReadBody();
      });
    }
    ReadBody();
  }

  void ReadBody() {
    if (parser_->is_done()) return Dispatch();
    stream_.expires_after(srv_->opts.read_timeout);
    bhttp::async_read(stream_, buf_, *parser_, [self = shared_from_this()](beast::error_code ec, size_t) {
      if (ec == bhttp::error::body_limit) {
        return self->Reject(413, fmt::format("request body exceeds {} bytes", self->body_limit_));
      }
      // A garbled chunked body: say so before closing.
      if (Malformed(ec)) return self->Reject(400, "malformed request body: " + ec.message());
      if (ec) return self->Close();
      self->Dispatch();
    });
  }

  void Dispatch() {
    auto req = parser_->release();
    head_ = req.method() == bhttp::verb::head;
    Context::Request r;
    r.method = std::string(req.method_string());
    r.target = std::string(req.target());
    if (!SplitTarget(r.target, r.path, &r.raw_query)) return Reject(400, "malformed request target");
    for (const auto& f : req) r.headers.emplace_back(std::string(f.name_string()), std::string(f.value()));
    r.body = std::move(req.body());
    r.remote_addr = remote_;
    ctx_ = std::make_unique<Context>(std::move(r));
    ctx_->impl().sink = this;
    auto timeout = traits_.timeout.count() > 0 ? traits_.timeout : srv_->opts.request_timeout;
    ctx_->SetDeadline(std::chrono::steady_clock::now() + timeout);
    stream_.expires_never();
    if (traits_.inline_io) return RunChain();
    auto cancel = ctx_->CancelFlag();
    WorkerPool& pool = traits_.detached ? *srv_->streams : *srv_->workers;
    if (!pool.TryPost([self = shared_from_this()] { self->RunChain(); })) {
      // Every worker is busy and the queue is full: refuse now rather than
      // let the queue grow without end.
      keep_alive_ = false;
      WriteEnvelopeError(*ctx_, 503, kServiceUnavailableCode, "Server is busy, please try again later");
      return WriteAnswer();
    }
    WatchClient(std::move(cancel));
  }

  // While the chain runs nothing reads the socket; a read-readiness wait
  // that finds the peer closed marks the request cancelled. Data (a
  // pipelined request) is left for the next read; a wait that outlives its
  // request marks a flag nobody reads any more.
  void WatchClient(std::shared_ptr<std::atomic<bool>> cancel) {
    stream_.socket().async_wait(tcp::socket::wait_read,
                                [self = shared_from_this(), cancel = std::move(cancel)](beast::error_code ec) {
                                  if (ec || self->closed_) return;
                                  char c;
                                  ssize_t n = ::recv(self->stream_.socket().native_handle(), &c, 1, MSG_PEEK | MSG_DONTWAIT);
                                  if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
                                    cancel->store(true);
                                  }
                                });
  }

  // On a worker thread, or on the strand for an inline route.
  void RunChain() {
    try {
      srv_->router->Serve(*ctx_);
    } catch (const std::exception& e) {
      ctx_->Logger()->error(LogSafe(fmt::format("http: {} {}: handler failed: {}", ctx_->Method(), ctx_->Path(), e.what())));
      if (!ctx_->Written()) WriteServerError(*ctx_, 500, "internal error");
    } catch (...) {
      ctx_->Logger()->error(LogSafe(fmt::format("http: {} {}: handler failed", ctx_->Method(), ctx_->Path())));
      if (!ctx_->Written()) WriteServerError(*ctx_, 500, "internal error");
    }
    if (ctx_->Kind() == Context::BodyKind::kStream) FinishStream(*ctx_);
    if (ctx_->Kind() == Context::BodyKind::kNone || ctx_->Kind() == Context::BodyKind::kBuffer) return AnswerInPlace();
    net::post(stream_.get_executor(), [self = shared_from_this()] { self->WriteAnswer(); });
  }

  // On the worker, for an answer held in memory: write it from here and
  // start reading the next request, sparing two hand-overs between threads
  // per request. Nothing else touches the connection meanwhile (the strand
  // has nothing pending for it but the stop-time closers, which take mu_).
  // What the socket does not take at once is written by the strand.
  void AnswerInPlace() {
    std::lock_guard lock(mu_);
    if (closed_) return;
    bool keep_alive = keep_alive_ && !srv_->stopping;
    auto res = StringResponse(keep_alive);
    auto sr = std::make_shared<bhttp::response_serializer<bhttp::string_body>>(*res);
    sr->split(head_);
    beast::error_code ec;
    while (!(head_ ? sr->is_header_done() : sr->is_done())) {
      bhttp::write_some(stream_.socket(), *sr, ec);
      if (ec) break;
    }
    if (ec == net::error::would_block || ec == net::error::try_again) {
      net::post(stream_.get_executor(), [self = shared_from_this(), res, sr, keep_alive] {
        if (!self->closed_) self->Send(res, sr, keep_alive);
      });
      return;
    }
    // The next read belongs to the strand, like every other operation on
    // the socket.
    net::post(stream_.get_executor(), [self = shared_from_this(), ec, keep_alive] { self->AfterWrite(ec, keep_alive); });
  }

  void Reject(int status, std::string message) {
    keep_alive_ = false;
    ctx_ = Context::Recorder();
    WriteServerError(*ctx_, status, message);
    WriteAnswer();
  }

  // Writes the answer (what `sr` has not written yet); the header alone
  // for HEAD.
  template <class Body>
  void Send(std::shared_ptr<bhttp::response<Body>> res, std::shared_ptr<bhttp::response_serializer<Body>> sr,
            bool keep_alive) {
    stream_.expires_after(srv_->opts.write_timeout);
    auto done = [self = shared_from_this(), res, sr, keep_alive](beast::error_code ec, size_t) {
      self->AfterWrite(ec, keep_alive);
    };
    if (head_) {
      sr->split(true);
      bhttp::async_write_header(stream_, *sr, std::move(done));
    } else {
      bhttp::async_write(stream_, *sr, std::move(done));
    }
  }
  template <class Body>
  void Send(std::shared_ptr<bhttp::response<Body>> res, bool keep_alive) {
    auto sr = std::make_shared<bhttp::response_serializer<Body>>(*res);
    Send(std::move(res), std::move(sr), keep_alive);
  }

  // The answer held in memory. Beast refuses some answers (a body on a
  // status that has none, an oversized header value) by throwing; such an
  // answer becomes a 500 rather than an exception on an I/O or worker thread.
  std::shared_ptr<bhttp::response<bhttp::string_body>> StringResponse(bool keep_alive) {
    auto& impl = ctx_->impl();
    auto build = [&] {
      auto res = std::make_shared<bhttp::response<bhttp::string_body>>();
      res->version(version_);
      res->result(StatusCode(impl.status));
      CopyHeaders(*res, impl.resp_headers);
      res->keep_alive(keep_alive);
      if (!NoBody(res->result_int())) res->body() = std::move(impl.body);
      res->prepare_payload();
      return res;
    };
    try {
      return build();
    } catch (const std::exception& e) {
      ctx_->Logger()->error(LogSafe(fmt::format("http: {} {}: the answer cannot be sent: {}", ctx_->Method(), ctx_->Path(), e.what())));
      impl.resp_headers.clear();
      WriteServerError(*ctx_, 500, "internal error");
      return build();
    }
  }

  void WriteAnswer() {
    if (closed_) return;
    auto& impl = ctx_->impl();
    bool keep_alive = keep_alive_ && !srv_->stopping;
    if (impl.kind == Context::BodyKind::kStream) {
      if (!stream_ok_) return Close();
      stream_.expires_after(srv_->opts.write_timeout);
      bool ka = stream_keep_alive_ && !srv_->stopping;
      net::async_write(stream_, bhttp::make_chunk_last(), [self = shared_from_this(), ka](beast::error_code ec, size_t) {
        self->AfterWrite(ec, ka);
      });
      return;
    }
    if (impl.kind == Context::BodyKind::kFile && !NoBody(StatusCode(impl.status))) {
      auto res = std::make_shared<bhttp::response<bhttp::file_body>>();
      beast::error_code ec;
      res->body().open(impl.file.c_str(), beast::file_mode::scan, ec);
      std::string failure = ec ? ec.message() : "";
      if (!ec) {
        try {
          res->version(version_);
          res->result(StatusCode(impl.status));
          CopyHeaders(*res, impl.resp_headers);
          res->keep_alive(keep_alive);
          res->prepare_payload();
          return Send(res, keep_alive);
        } catch (const std::exception& e) {
          failure = e.what();
        }
      }
      ctx_->Logger()->error("http: file {}: {}", impl.file, failure);
      impl.resp_headers.clear();
      WriteServerError(*ctx_, 500, "the file cannot be read");
    }
    Send(StringResponse(keep_alive), keep_alive);
  }

  void Shut() {
    beast::error_code ec;
    stream_.socket().shutdown(tcp::socket::shutdown_both, ec);
    stream_.socket().close(ec);
    closed_ = true;
  }

  void AfterWrite(beast::error_code ec, bool keep_alive) {
    if (ec || !keep_alive) return Close();
    ReadNext();
  }

  // Ends the connection: stop sending, read what the client still sends for
  // a moment (so it sees the answer rather than a reset), then close.
  void Close() {
    if (closed_) return;
    closed_ = true;
    ctx_.reset();
    beast::error_code ec;
    stream_.socket().shutdown(tcp::socket::shutdown_send, ec);
    if (ec) {
      stream_.socket().close(ec);
      return;
    }
    Drain(0);
  }

  void Drain(size_t total) {
    stream_.expires_after(std::chrono::seconds(2));
    drain_.resize(16 * 1024);
    stream_.async_read_some(net::buffer(drain_), [self = shared_from_this(), total](beast::error_code ec, size_t n) {
      if (ec || total + n > 4 * 1024 * 1024) {
        beast::error_code ignored;
        self->stream_.socket().close(ignored);
        return;
      }
      self->Drain(total + n);
    });
  }

  Server::Impl* srv_;
  beast::tcp_stream stream_;
  uint64_t id_;
  beast::flat_buffer buf_;
  std::optional<bhttp::request_parser<bhttp::string_body>> parser_;
  std::string remote_;
  unsigned version_ = 11;
  std::atomic<bool> idle_{false};
  std::atomic<bool> closed_{false};
  bool keep_alive_ = false;
  bool head_ = false;
  RouteTraits traits_;
  size_t body_limit_ = 0;
  std::unique_ptr<Context> ctx_;
  std::unique_ptr<bhttp::response<bhttp::empty_body>> stream_res_;
  std::unique_ptr<bhttp::response_serializer<bhttp::empty_body>> stream_sr_;
  bool stream_ok_ = false;
  bool stream_keep_alive_ = false;
  std::vector<char> drain_;
  std::mutex mu_;  // see AnswerInPlace
};

Status Server::Impl::Start() {
  if (started) return Fail(Error::Plain("http server: already started"));
  if (auto st = router->Check(); !st) return st;
  try {
    tcp::endpoint ep(net::ip::make_address(opts.address), opts.port);
    acceptor.open(ep.protocol());
    acceptor.set_option(net::socket_base::reuse_address(true));
    acceptor.bind(ep);
    acceptor.listen(net::socket_base::max_listen_connections);
    port = acceptor.local_endpoint().port();
  } catch (const std::exception& e) {
    beast::error_code ec;
    acceptor.close(ec);
    return Fail(Error::Plain(fmt::format("http server: listen on {}:{}: {}", opts.address, opts.port, e.what())));
  }
  started = true;
  guard.emplace(ioc.get_executor());
  workers = std::make_unique<WorkerPool>(std::max<size_t>(opts.worker_threads, 1), opts.max_queued_requests);
  streams = std::make_unique<WorkerPool>(std::max<size_t>(opts.stream_threads, 1), opts.max_queued_requests);
  Accept();
  for (size_t i = 0; i < std::max<size_t>(opts.io_threads, 1); ++i) {
    threads.emplace_back([this] {
      // A handler that throws must not take the I/O thread with it: log and
      // go on serving.
      for (;;) {
        try {
          ioc.run();
          return;
        } catch (const std::exception& e) {
          spdlog::error("http server: I/O thread: {}", e.what());
        } catch (...) {
          spdlog::error("http server: I/O thread: unknown exception");
        }
      }
    });
  }
  return Ok();
}

void Server::Impl::Accept() {
  acceptor.async_accept(net::make_strand(ioc), [this](beast::error_code ec, tcp::socket sock) {
    if (ec) {
      if (stopping || !acceptor.is_open()) return;
      spdlog::warn("http server: accept: {}", ec.message());
      // Out of descriptors and the like: try again shortly rather than spin.
      auto timer = std::make_shared<net::steady_timer>(acceptor.get_executor(), std::chrono::milliseconds(50));
      timer->async_wait([this, timer](beast::error_code) { Accept(); });
      return;
    }
    std::shared_ptr<Connection> c;
    {
      std::lock_guard lock(mu);
      c = std::make_shared<Connection>(this, std::move(sock), next_id);
      conns.emplace(next_id++, c);
    }
    net::dispatch(c->executor(), [c] { c->Start(); });
    Accept();
  });
}

void Server::Impl::Shutdown(std::chrono::milliseconds grace) {
  if (!started || stopped) return;
  stopped = true;
  stopping = true;
  net::post(acceptor.get_executor(), [this] {
    beast::error_code ec;
    acceptor.close(ec);
  });
  for (auto& c : Live()) net::post(c->executor(), [c] { c->CloseIfIdle(); });
  auto deadline = std::chrono::steady_clock::now() + grace;
  {
    std::unique_lock lock(mu);
    cv.wait_until(lock, deadline, [this] { return conns.empty(); });
  }
  for (auto& c : Live()) net::post(c->executor(), [c] { c->ForceClose(); });
  workers->Join();
  streams->Join();
  {
    std::unique_lock lock(mu);
    cv.wait_for(lock, std::chrono::seconds(2), [this] { return conns.empty(); });
  }
  guard.reset();
  ioc.stop();
  for (auto& t : threads) t.join();
  threads.clear();
}

Server::Server(ServerOptions options, std::shared_ptr<Router> router)
    : router_(router), impl_(std::make_unique<Impl>(std::move(options), std::move(router))) {}

Server::~Server() { Shutdown(std::chrono::seconds(1)); }

Status Server::Start() { return impl_->Start(); }

void Server::Shutdown(std::chrono::milliseconds grace) { impl_->Shutdown(grace); }

uint16_t Server::Port() const { return impl_->port.load(); }

}  // namespace nurv::http
