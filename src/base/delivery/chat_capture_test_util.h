// Test helper: a chat robot on 127.0.0.1 for the chat senders' tests (here
// and in the report senders'); it records every post and answers by path.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/delivery/chat.h"
#include "http/outbound_guard.h"
#include "http/server.h"

namespace nurv::base {

// A chat robot on 127.0.0.1 that records posts and answers by path.
class CaptureServer {
 public:
  struct Post {
    std::string path, query, body, content_type;
  };
  CaptureServer() {
    auto r = std::make_shared<http::Router>();
    r->NoRoute([this](http::Context& ctx) {
      {
        std::lock_guard lock(mu_);
        posts_.push_back({std::string(ctx.Path()), std::string(ctx.RawQuery()), ctx.Body(),
                          std::string(ctx.Header("Content-Type"))});
      }
      auto p = ctx.Path();
      if (p == "/ok") return ctx.WriteString(200, R"({"errcode":0,"errmsg":"ok","code":0,"StatusCode":7})");
      if (p == "/refused") return ctx.WriteString(200, R"({"errcode":310000,"errmsg":"sign not match","code":19021,"msg":"sign match fail"})");
      if (p == "/html") return ctx.WriteString(200, "<html>not json</html>");
      if (p == "/big") return ctx.WriteString(200, std::string(70 * 1024, 'x'));
      if (p == "/slow-limit") return ctx.WriteString(429, "slow down");
      if (p == "/boom") return ctx.WriteString(500, "boom");
      ctx.WriteString(404, "nothing");
    });
    http::ServerOptions o;
    o.address = "127.0.0.1";
    server_ = std::make_unique<http::Server>(o, r);
    EXPECT_TRUE(server_->Start());
    base_ = "http://127.0.0.1:" + std::to_string(server_->Port());
    EXPECT_TRUE(http::SetAllowedPrivateNetworks({"127.0.0.1"}));
  }
  ~CaptureServer() {
    EXPECT_TRUE(http::SetAllowedPrivateNetworks({}));
    server_->Shutdown(std::chrono::seconds(5));
  }
  Webhook Channel(std::string path, std::string type) const {
    Webhook w;
    w.Type = std::move(type);
    w.Url = base_ + path;
    w.Secret = "SECabc";
    return w;
  }
  std::vector<Post> posts() {
    std::lock_guard lock(mu_);
    return posts_;
  }

 private:
  std::mutex mu_;
  std::vector<Post> posts_;
  std::unique_ptr<http::Server> server_;
  std::string base_;
};

}  // namespace nurv::base
