// Test helpers: a free port on 127.0.0.1 and a child process that lives as
// long as the object (stopped by its PID).
#pragma once

#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace nurv::cloud::testing {

inline int FreePort() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = 0;
  bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  close(fd);
  return ntohs(a.sin_port);
}

class ChildProcess {
 public:
  // Runs argv[0] found on PATH; output goes to /dev/null.
  explicit ChildProcess(std::vector<std::string> args) {
    pid_ = fork();
    if (pid_ == 0) {
      freopen("/dev/null", "w", stdout);
      freopen("/dev/null", "w", stderr);
      std::vector<char*> argv;
      for (auto& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      execvp(argv[0], argv.data());
      _exit(127);
    }
  }
  ~ChildProcess() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  // False once the child has exited (e.g. the program was not found).
  bool Running() {
    if (pid_ <= 0) return false;
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      return false;
    }
    return true;
  }

 private:
  pid_t pid_ = -1;
};

}  // namespace nurv::cloud::testing

#include <functional>
#include <memory>
#include <mutex>

#include "cloud/objstore/objstore.h"
#include "http/outbound_guard.h"
#include "http/server.h"

namespace nurv::cloud::testing {

// A server on 127.0.0.1 that every cloud client reaches through the
// endpoint override (loopback allowed by the outbound guard) while it lives.
class LoopbackPeer {
 public:
  explicit LoopbackPeer(std::shared_ptr<http::Router> router) {
    http::ServerOptions opts;
    opts.address = "127.0.0.1";
    server_ = std::make_unique<http::Server>(opts, std::move(router));
    if (!server_->Start()) return;
    (void)http::SetAllowedPrivateNetworks({"127.0.0.1/32"});
    objstore::SetEndpointOverrideForTesting("http://127.0.0.1:" + std::to_string(server_->Port()));
  }
  ~LoopbackPeer() {
    objstore::SetEndpointOverrideForTesting("");
    (void)http::SetAllowedPrivateNetworks({});
    server_->Shutdown(std::chrono::seconds(5));
  }
  LoopbackPeer(const LoopbackPeer&) = delete;
  LoopbackPeer& operator=(const LoopbackPeer&) = delete;
  int Port() const { return server_->Port(); }

 private:
  std::unique_ptr<http::Server> server_;
};

// The keys and frozen clock with which the vendors' SDK goldens were computed.
inline const objstore::Credentials kGoldenKeys{"AKIDGOLDEN", "golden/secret+key"};
inline const objstore::SysTime kGoldenTime = std::chrono::sys_days{std::chrono::year{2024} / 5 / 1} +
                                             std::chrono::hours(2) + std::chrono::minutes(3) + std::chrono::seconds(4);

// An in-process store on 127.0.0.1 that every store client reaches through
// the endpoint override while the object lives. It records each request and
// answers with what the test's handler says.
class FakeStore {
 public:
  struct Seen {
    std::string method, path, query, body, content_type;
    bool has_content_type = false;
    http::HeaderList headers;
    std::string Header(std::string_view name) const {
      for (const auto& [k, v] : headers) {
        if (objstore::Lower(k) == objstore::Lower(name)) return v;
      }
      return {};
    }
  };
  struct Answer {
    int status = 200;
    std::string body;
  };
  using Handler = std::function<Answer(const Seen&)>;

  explicit FakeStore(Handler handler) : handler_(std::move(handler)) {
    auto router = std::make_shared<http::Router>();
    router->NoRoute([this](http::Context& ctx) {
      Seen s{std::string(ctx.Method()), std::string(ctx.Path()), std::string(ctx.RawQuery()), ctx.Body(),
             std::string(ctx.Header("Content-Type")), ctx.HasHeader("Content-Type"), ctx.RequestHeaders()};
      Answer a;
      {
        std::lock_guard lock(mu_);
        seen_.push_back(s);
        a = handler_(s);
      }
      ctx.WriteString(a.status, a.body);
    });
    peer_ = std::make_unique<LoopbackPeer>(router);
  }
  std::string host() const { return "127.0.0.1:" + std::to_string(peer_->Port()); }
  std::vector<Seen> seen() {
    std::lock_guard lock(mu_);
    return seen_;
  }

 private:
  Handler handler_;
  std::mutex mu_;
  std::vector<Seen> seen_;
  std::unique_ptr<LoopbackPeer> peer_;
};

}  // namespace nurv::cloud::testing
