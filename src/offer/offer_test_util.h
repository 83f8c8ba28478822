// Test helpers of the reference-data package: a scripted fake of the public
// data service on 127.0.0.1 and a clock that tests move by hand.
#pragma once

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "http/context.h"
#include "http/middleware.h"
#include "http/router.h"
#include "http/server.h"
#include "offer/schedule.h"

namespace nurv::offer::testing {

// One scripted answer. With an ETag, a request carrying it as
// If-None-Match gets 304.
struct Reply {
  int status = 200;
  std::string body;
  std::string etag;
  bool hold = false;  // wait for Release() before answering
};

class FakeDataService {
 public:
  FakeDataService() {
    router_->GET("/*path", [this](http::Context& ctx) { Serve(ctx); });
    http::ServerOptions opts;
    opts.address = "127.0.0.1";
    server_ = std::make_unique<http::Server>(opts, router_);
    if (!server_->Start()) throw std::runtime_error("fake data service did not start");
  }
  ~FakeDataService() {
    Release();
    server_->Shutdown(std::chrono::seconds(5));
  }

  std::string base() const { return "http://127.0.0.1:" + std::to_string(server_->Port()); }
  // `path` is the key without the leading "/".
  void Set(const std::string& key, Reply r) {
    std::lock_guard lock(mu_);
    replies_["/" + key] = std::move(r);
  }
  // The answer for keys without their own (404 unless set).
  void SetDefault(Reply r) {
    std::lock_guard lock(mu_);
    default_ = std::move(r);
  }
  void Release() {
    std::lock_guard lock(mu_);
    released_ = true;
    cv_.notify_all();
  }

  struct Seen {
    std::string path;
    std::string if_none_match;
    std::string query;
    std::string cookie;
    std::string accept_language;
  };
  std::vector<Seen> Requests() const {
    std::lock_guard lock(mu_);
    return seen_;
  }
  size_t Count(const std::string& key) const {
    size_t n = 0;
    for (const auto& s : Requests()) n += s.path == "/" + key;
    return n;
  }
  // Waits (bounded) until `n` requests have arrived.
  bool WaitForRequests(size_t n) {
    std::unique_lock lock(mu_);
    return cv_.wait_for(lock, std::chrono::seconds(20), [&] { return seen_.size() >= n; });
  }

 private:
  void Serve(http::Context& ctx) {
    std::unique_lock lock(mu_);
    std::string path(ctx.Path());
    seen_.push_back({path, std::string(ctx.Header("If-None-Match")), std::string(ctx.RawQuery()),
                     std::string(ctx.Header("Cookie")), std::string(ctx.Header("Accept-Language"))});
    cv_.notify_all();
    auto it = replies_.find(path);
    Reply r = it == replies_.end() ? default_ : it->second;
    if (r.hold) cv_.wait(lock, [&] { return released_; });
    lock.unlock();
    if (!r.etag.empty()) {
      ctx.SetHeader("ETag", r.etag);
      if (ctx.Header("If-None-Match") == r.etag) {
        ctx.WriteString(304, "");
        return;
      }
    }
    ctx.WriteString(r.status, r.body);
  }

  std::shared_ptr<http::Router> router_ = std::make_shared<http::Router>();
  std::unique_ptr<http::Server> server_;
  mutable std::mutex mu_;
  std::condition_variable cv_;
  std::map<std::string, Reply> replies_;
  Reply default_{404, "not found", "", false};
  std::vector<Seen> seen_;
  bool released_ = false;
};

// A clock that stands still until Set or Advance moves it.
class FakeClock : public Clock {
 public:
  explicit FakeClock(WallTime start) : now_(start) {}
  WallTime Now() const override {
    std::lock_guard lock(mu_);
    return now_;
  }
  void Advance(std::chrono::seconds d) {
    std::lock_guard lock(mu_);
    now_ += d;
  }
  // The waiter re-reads the fake time every millisecond: waking the task's
  // own condition variable from here would need it to be shared.
  void WaitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, WallTime deadline,
                 const std::function<bool()>& done) const override {
    while (!done() && Now() < deadline) cv.wait_for(lock, std::chrono::milliseconds(1));
  }

 private:
  mutable std::mutex mu_;
  WallTime now_;
};

inline std::string Gzip(std::string_view data) { return *http::GzipCompress(data); }

inline std::string ReadAll(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

inline void WriteAll(const std::filesystem::path& p, std::string_view data) {
  std::filesystem::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary);
  out << data;
}

// A fresh folder under the temporary folder, removed with the object.
class TempDir {
 public:
  TempDir() {
    static int n = 0;
    path_ = std::filesystem::temp_directory_path() /
            ("offer-test-" + std::to_string(::getpid()) + "-" + std::to_string(++n));
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~TempDir() { std::filesystem::remove_all(path_); }
  const std::filesystem::path& path() const { return path_; }
  std::string str() const { return path_.string(); }

 private:
  std::filesystem::path path_;
};

}  // namespace nurv::offer::testing
