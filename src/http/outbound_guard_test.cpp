#include "http/outbound_guard.h"

#include <gtest/gtest.h>

#include <yaml-cpp/yaml.h>

#include "http/client.h"
#include "platform/boot/config_entry.h"
#include "http/server.h"

namespace nurv::http {
namespace {

TEST(OutboundGuard, RefusesInternalAddressesUnlessAllowed) {
  auto empty = OutboundGuard::New({}).value();
  struct Case {
    const char* addr;
    bool permitted;
  };
  const Case cases[] = {
      {"8.8.8.8", true},        {"2001:4860::8888", true}, {"100.63.255.255", true}, {"172.32.0.1", true},
      {"127.0.0.1", false},     {"127.9.9.9", false},      {"10.1.2.3", false},      {"172.16.0.1", false},
      {"172.31.255.255", false}, {"192.168.1.1", false},    {"100.64.0.1", false},    {"100.127.255.254", false},
      {"169.254.169.254", false}, {"0.0.0.0", false},       {"224.0.0.1", false},     {"255.255.255.255", false},
      {"::", false},            {"::1", false},            {"fe80::1", false},       {"fd12:3456::1", false},
      {"fc00::1", false},       {"ff02::1", false},        {"::ffff:127.0.0.1", false},
      {"::ffff:169.254.169.254", false}, {"64:ff9b::a9fe:a9fe", false}, {"::ffff:8.8.8.8", true},
      {"not-an-address", false},
  };
  for (const auto& c : cases) EXPECT_EQ(empty->PermitsText(c.addr), c.permitted) << c.addr;

  auto allowed = OutboundGuard::New({"127.0.0.1", "10.0.0.0/8", " fd00::/8 "}).value();
  EXPECT_TRUE(allowed->PermitsText("127.0.0.1"));
  EXPECT_TRUE(allowed->PermitsText("::ffff:127.0.0.1"));
  EXPECT_FALSE(allowed->PermitsText("127.0.0.2"));
  EXPECT_TRUE(allowed->PermitsText("10.200.0.1"));
  EXPECT_TRUE(allowed->PermitsText("fd12::1"));
  EXPECT_FALSE(allowed->PermitsText("192.168.0.1"));

  for (const char* bad : {"10.0.0.0/33", "example.com", "10.0.0.0/", "::1/129", "1.2.3.4/x"}) {
    auto g = OutboundGuard::New({bad});
    ASSERT_FALSE(g) << bad;
    EXPECT_NE(g.error().Text().find(kAllowedPrivateNetworksKey), std::string::npos);
  }
}

TEST(OutboundGuard, ReadsTheAllowListFromTheConfiguration) {
  platform::ConfigEntry config("config", YAML::Load("outbound:\n  allowedPrivateNetworks: [10.0.0.0/8, 127.0.0.1]\n"));
  ASSERT_TRUE(ConfigureOutbound(config));
  EXPECT_TRUE(ProcessOutboundGuard()->PermitsText("10.1.1.1"));
  EXPECT_FALSE(ProcessOutboundGuard()->PermitsText("192.168.1.1"));
  platform::ConfigEntry bad("config", YAML::Load("outbound:\n  allowedPrivateNetworks: nonsense\n"));
  EXPECT_FALSE(ConfigureOutbound(bad));
  EXPECT_TRUE(ProcessOutboundGuard()->PermitsText("10.1.1.1"));  // unchanged by a bad list
  ASSERT_TRUE(SetAllowedPrivateNetworks({}));
  EXPECT_FALSE(ProcessOutboundGuard()->PermitsText("10.1.1.1"));
}

class GuardedClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    router_->Handle("PUT", "/echo", [](Context& ctx) {
      ctx.SetHeader("X-Content-Type", ctx.HasHeader("Content-Type") ? "present:" + std::string(ctx.Header("Content-Type")) : "absent");
      ctx.WriteString(200, ctx.Body());
    });
    router_->GET("/redirect", [](Context& ctx) {
      ctx.SetHeader("Location", "/echo");
      ctx.WriteString(302, "moved");
    });
    ServerOptions opts;
    opts.address = "127.0.0.1";
    server_ = std::make_unique<Server>(opts, router_);
    ASSERT_TRUE(server_->Start());
    base_ = "http://127.0.0.1:" + std::to_string(server_->Port());
  }
  void TearDown() override {
    server_->Shutdown(std::chrono::seconds(5));
    ASSERT_TRUE(SetAllowedPrivateNetworks({}));
  }
  std::shared_ptr<Router> router_ = std::make_shared<Router>();
  std::unique_ptr<Server> server_;
  std::string base_;
};

TEST_F(GuardedClientTest, RefusesLoopbackUntilAllowedAndNeverRedirects) {
  ClientOptions opts;
  opts.guarded = true;
  Client guarded(opts);
  ASSERT_TRUE(SetAllowedPrivateNetworks({}));
  auto refused = guarded.Get(base_ + "/redirect");
  ASSERT_FALSE(refused);
  EXPECT_NE(refused.error().Text().find("127.0.0.1 refused"), std::string::npos) << refused.error().Text();

  ASSERT_FALSE(SetAllowedPrivateNetworks({"bogus"}));
  ASSERT_TRUE(SetAllowedPrivateNetworks({"127.0.0.1/32"}));
  ClientRequest req;
  req.url = base_ + "/redirect";
  req.follow_redirects = true;
  auto moved = guarded.Do(req);
  ASSERT_TRUE(moved) << moved.error().Text();
  EXPECT_EQ(moved->status, 302);
  EXPECT_EQ(moved->status_text, "302 Found");

  // An unguarded client is not affected by the guard.
  ASSERT_TRUE(SetAllowedPrivateNetworks({}));
  Client plain;
  EXPECT_TRUE(plain.Get(base_ + "/redirect"));
}

TEST_F(GuardedClientTest, SendsABareBodyWithoutContentType) {
  Client client;
  ClientRequest put;
  put.method = "PUT";
  put.url = base_ + "/echo";
  put.body = "a=1&b=2\x01\x02";
  auto bare = client.Do(put);
  ASSERT_TRUE(bare) << bare.error().Text();
  EXPECT_EQ(bare->Header("X-Content-Type"), "absent");
  EXPECT_EQ(bare->body, put.body);
  put.headers = {{"Content-Type", "application/zip"}};
  auto typed = client.Do(put);
  ASSERT_TRUE(typed);
  EXPECT_EQ(typed->Header("X-Content-Type"), "present:application/zip");
}

}  // namespace
}  // namespace nurv::http
