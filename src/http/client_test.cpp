#include "http/client.h"

#include <gtest/gtest.h>

#include <future>

#include "http/server.h"

namespace nurv::http {
namespace {

// A fake upstream on 127.0.0.1, served by our own server.
class ClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    router_->Handle("GET", "/echo", [](Context& ctx) { Echo(ctx); });
    router_->Handle("POST", "/echo", [](Context& ctx) { Echo(ctx); });
    router_->Handle("PUT", "/echo", [](Context& ctx) { Echo(ctx); });
    router_->Handle("PATCH", "/echo", [](Context& ctx) { Echo(ctx); });
    router_->Handle("DELETE", "/echo", [](Context& ctx) { Echo(ctx); });
    router_->HEAD("/echo", [](Context& ctx) { ctx.WriteString(200, "not sent"); });
    router_->GET("/redirect", [](Context& ctx) {
      ctx.SetHeader("Location", "/echo?from=redirect");
      ctx.WriteString(302, "moved");
    });
    router_->GET("/big", [](Context& ctx) { ctx.WriteString(200, std::string(100'000, 'b')); });
    router_->GET("/slow", [this](Context& ctx) {
      gate_.wait();
      ctx.WriteString(200, "late");
    });
    ServerOptions opts;
    opts.address = "127.0.0.1";
    server_ = std::make_unique<Server>(opts, router_);
    ASSERT_TRUE(server_->Start());
    base_ = "http://127.0.0.1:" + std::to_string(server_->Port());
  }
  void TearDown() override {
    if (!opened_) open_.set_value();
    server_->Shutdown(std::chrono::seconds(5));
  }

  static void Echo(Context& ctx) {
    ctx.SetHeader("X-Method", ctx.Method());
    ctx.SetHeader("X-Query", ctx.Query("q"));
    ctx.SetHeader("X-Token", ctx.Header("X-Token"));
    ctx.SetHeader("X-Expect", ctx.Header("Expect"));
    ctx.WriteString(201, ctx.Body());
  }

  std::shared_ptr<Router> router_ = std::make_shared<Router>();
  std::unique_ptr<Server> server_;
  std::string base_;
  std::promise<void> open_;
  std::shared_future<void> gate_{open_.get_future().share()};
  bool opened_ = false;
  Client client_;
};

TEST_F(ClientTest, MethodsHeadersAndBodies) {
  for (std::string method : {"GET", "POST", "PUT", "PATCH", "DELETE"}) {
    ClientRequest req;
    req.method = method;
    req.url = base_ + "/echo?q=a%20b";
    req.headers = {{"X-Token", "t1"}};
    req.body = method == "GET" ? "" : std::string(5000, 'p');  // large enough for curl to want 100-continue
    auto resp = client_.Do(req);
    ASSERT_TRUE(resp) << method << ": " << resp.error().Text();
    EXPECT_EQ(resp->status, 201) << method;
    EXPECT_EQ(resp->Header("x-method"), method);
    EXPECT_EQ(resp->Header("X-QUERY"), "a b");
    EXPECT_EQ(resp->Header("X-Token"), "t1");
    EXPECT_EQ(resp->Header("X-Expect"), "");
    EXPECT_EQ(resp->body, req.body);
  }
  auto post = client_.Post(base_ + "/echo", "{}", "application/json");
  ASSERT_TRUE(post);
  EXPECT_EQ(post->body, "{}");
  ClientRequest head;
  head.method = "HEAD";
  head.url = base_ + "/echo";
  auto h = client_.Do(head);
  ASSERT_TRUE(h);
  EXPECT_EQ(h->status, 200);
  EXPECT_EQ(h->body, "");
  EXPECT_EQ(h->Header("Content-Length"), "8");
}

TEST_F(ClientTest, RedirectsOnlyWhenAsked) {
  auto plain = client_.Get(base_ + "/redirect");
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->status, 302);
  EXPECT_EQ(plain->body, "moved");
  ClientRequest req;
  req.url = base_ + "/redirect";
  req.follow_redirects = true;
  auto followed = client_.Do(req);
  ASSERT_TRUE(followed);
  EXPECT_EQ(followed->status, 201);
  EXPECT_EQ(followed->Header("X-Query"), "");
  EXPECT_EQ(followed->Header("Location"), "");  // headers of the final answer only
}

TEST_F(ClientTest, Failures) {
  ClientRequest slow;
  slow.url = base_ + "/slow?signature=secret";
  slow.timeout = std::chrono::milliseconds(200);
  auto late = client_.Do(slow);
  open_.set_value();
  opened_ = true;
  ASSERT_FALSE(late);
  EXPECT_NE(late.error().Text().find("timed out"), std::string::npos) << late.error().Text();
  EXPECT_EQ(late.error().Text().find("secret"), std::string::npos);
  EXPECT_FALSE(late.error().IsCoded());

  ClientRequest big;
  big.url = base_ + "/big";
  big.max_response_bytes = 10'000;
  auto too_big = client_.Do(big);
  ASSERT_FALSE(too_big);
  EXPECT_NE(too_big.error().Text().find("answer larger than 10000 bytes"), std::string::npos);

  for (std::string url : {"file:///etc/passwd", "ftp://127.0.0.1/x", "gopher://127.0.0.1/"}) {
    auto r = client_.Get(url);
    EXPECT_FALSE(r) << url;
  }
  // A port where nothing listens.
  auto refused = client_.Get("http://127.0.0.1:1/x");
  EXPECT_FALSE(refused);

  ClientRequest bad_header;
  bad_header.url = base_ + "/echo";
  bad_header.headers = {{"X-Evil", "a\r\nInjected: yes"}};
  EXPECT_FALSE(client_.Do(bad_header));
}

TEST_F(ClientTest, StreamsTheBody) {
  std::string got;
  int pieces = 0;
  ClientRequest req;
  req.url = base_ + "/big";
  req.on_body = [&](std::string_view piece) {
    got.append(piece);
    ++pieces;
    return true;
  };
  auto resp = client_.Do(req);
  ASSERT_TRUE(resp);
  EXPECT_EQ(resp->body, "");
  EXPECT_EQ(got, std::string(100'000, 'b'));
  EXPECT_GE(pieces, 1);

  req.on_body = [](std::string_view) { return false; };
  EXPECT_FALSE(client_.Do(req));
}

TEST(RedactUrl, DropsSecrets) {
  struct Case {
    const char* in;
    const char* out;
  };
  const Case cases[] = {
      {"https://api.example.com/v1/x?Signature=abc&key=1", "https://api.example.com/v1/x"},
      {"https://user:pass@host.example/path#frag", "https://host.example/path"},
      {"http://host:8080", "http://host:8080"},
      {"https://token@host", "https://host"},
  };
  for (const auto& c : cases) EXPECT_EQ(RedactUrl(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace nurv::http
