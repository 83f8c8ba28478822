#include "base/delivery/channel.h"

#include <gtest/gtest.h>

#include <future>
#include <mutex>
#include <thread>

#include "http/outbound_guard.h"
#include "http/server.h"

namespace nurv::base {
namespace {

using namespace std::chrono;

TEST(Webhook, IsValid) {
  struct Case {
    const char* type;
    const char* url;
    bool valid;
  };
  const Case cases[] = {
      {"Slack", "https://hooks.slack.com/services/x", true},
      {"DingTalk", "https://oapi.dingtalk.com/robot/send?access_token=t", true},
      {"LarkSuite", "http://open.feishu.cn/hook", true},
      {"WeChatWork", "https://qyapi.weixin.qq.com/cgi-bin/webhook/send?key=k", true},
      {"Email", "", true},
      {"email", "", false},
      {"Pelta", "https://x.test/", false},
      {"Slack", "hooks.slack.com/x", false},
      {"Slack", "mailto:a@b.test", false},
      {"Slack", "file:///etc/passwd", false},
      {"Slack", "/relative/path", false},
      {"Slack", "", false},
  };
  for (const auto& c : cases) {
    Webhook w;
    w.Type = c.type;
    w.Url = c.url;
    EXPECT_EQ(IsValid(w), c.valid) << c.type << " " << c.url;
  }
  Webhook e;
  e.Type = "Email";
  EXPECT_TRUE(IsWfd(e));
  EXPECT_TRUE(IsEmail(e));
  e.Type = "Teams";
  EXPECT_FALSE(IsWfd(e));
}

TEST(Webhook, Hooks) {
  Webhook w;
  w.Id = "chosen";
  w.BeforeCreate();
  EXPECT_TRUE(w.Id.starts_with("webhook"));
  EXPECT_EQ(w.Id.size(), 7u + 20u);
  Notification n;
  n.Id = "x";
  n.BeforeCreate();
  EXPECT_TRUE(n.Id.starts_with("notification"));
}

TEST(Webhook, OverrideRules) {
  Webhook w;
  w.Type = "Email";
  w.Name = "n";
  w.Desc = "d";
  w.Language = "en";
  w.Secret = "stored-secret";
  w.Enabled = true;
  w.EmailProps.SmtpPassword = "stored-pass";

  UpdateWebhookReq empty;
  Webhook a = w;
  Override(a, empty);
  EXPECT_EQ(a.Desc, " ");
  EXPECT_EQ(a.Language, "en");
  EXPECT_EQ(a.Name, "n");
  EXPECT_EQ(a.Secret, "stored-secret");
  EXPECT_EQ(a.EmailProps.SmtpPassword, "stored-pass");  // absent properties are kept

  UpdateWebhookReq req;
  req.Language = "zh_CN";
  req.Desc = "new";
  req.Secret = std::string(kMaskedSecret);
  req.EmailProps = WebhookEmailProp{};
  req.EmailProps->SmtpHost = "smtp.example.com";
  req.EmailProps->SmtpPassword = std::string(kMaskedSecret);
  Webhook b = w;
  Override(b, req);
  EXPECT_EQ(b.Language, "zh");
  EXPECT_EQ(b.Desc, "new");
  EXPECT_EQ(b.Secret, "stored-secret");
  EXPECT_EQ(b.EmailProps.SmtpHost, "smtp.example.com");
  EXPECT_EQ(b.EmailProps.SmtpPassword, "stored-pass");  // the mask is no password
  EXPECT_EQ(b.Enabled, std::optional<bool>(true));

  req.Secret = "fresh";
  req.EmailProps->SmtpPassword = "new-pass";
  Override(b, req);
  EXPECT_EQ(b.Secret, "fresh");
  EXPECT_EQ(b.EmailProps.SmtpPassword, "new-pass");
}

TEST(Webhook, CredentialsAreStoredSealedAndAnsweredMasked) {
  auto ring = KeyRing::New("0123456789abcdef").value();
  Webhook w;
  w.Secret = "s";
  w.EmailProps.SmtpPassword = "p";
  ASSERT_TRUE(EncryptWebhookSecrets(w, ring.get()));
  EXPECT_NE(w.Secret, "s");
  EXPECT_NE(w.EmailProps.SmtpPassword, "p");
  Webhook shown = w.Masked();
  EXPECT_EQ(shown.Secret, kMaskedSecret);
  EXPECT_EQ(shown.EmailProps.SmtpPassword, kMaskedSecret);
  DecryptWebhookSecrets(w, ring.get());
  EXPECT_EQ(w.Secret, "s");
  EXPECT_EQ(w.EmailProps.SmtpPassword, "p");
  Webhook legacy;
  legacy.Secret = "plain-legacy-secret";
  DecryptWebhookSecrets(legacy, ring.get());
  EXPECT_EQ(legacy.Secret, "plain-legacy-secret");
  EXPECT_FALSE(EncryptWebhookSecrets(w, nullptr));
  EXPECT_EQ(w.Secret, "s");
}

// A limiter clock that only moves when the dispatcher pauses.
struct FakeTime {
  std::mutex mu;
  common::TokenBucket::Clock::time_point now{};
  std::vector<nanoseconds> pauses;
  std::vector<std::string> logs;
};

Dispatcher::Hooks HooksOn(FakeTime& t, bool advance) {
  Dispatcher::Hooks h;
  h.now = [&t] {
    std::lock_guard lock(t.mu);
    return t.now;
  };
  h.pause = [&t, advance](nanoseconds d) {
    std::lock_guard lock(t.mu);
    t.pauses.push_back(d);
    if (advance) t.now += d;
  };
  h.log_failure = [&t](const Error& e) {
    std::lock_guard lock(t.mu);
    t.logs.push_back(e.Text());
  };
  return h;
}

TEST(Dispatch, RetriesFiveTimesOnAFailingPeer) {
  auto router = std::make_shared<http::Router>();
  std::atomic<int> hits{0};
  router->NoRoute([&](http::Context& ctx) {
    ++hits;
    ctx.WriteString(500, "down");
  });
  http::ServerOptions o;
  o.address = "127.0.0.1";
  http::Server server(o, router);
  ASSERT_TRUE(server.Start());
  ASSERT_TRUE(http::SetAllowedPrivateNetworks({"127.0.0.1"}));

  FakeTime t;
  Dispatcher d(HooksOn(t, true));
  Webhook w;
  w.Type = "WeChatWork";
  w.Url = "http://127.0.0.1:" + std::to_string(server.Port()) + "/hook";
  auto sent = d.SendMsgWfd(w, "body", "", "title", "en", {});
  ASSERT_FALSE(sent.ok());
  EXPECT_EQ(sent.result, "failed");
  EXPECT_EQ(sent.error->Text(), "failed to send webhook message after 3 retries");
  EXPECT_EQ(hits.load(), 5);
  ASSERT_EQ(t.logs.size(), 5u);
  EXPECT_NE(t.logs[0].find("received status code: 500"), std::string::npos);
  // Tokens: three at once, then one per second; pauses of 10 s after each failure.
  std::vector<nanoseconds> tens;
  for (auto p : t.pauses) {
    if (p == seconds(10)) tens.push_back(p);
  }
  EXPECT_EQ(tens.size(), 5u);

  Webhook odd;
  odd.Type = "Teams";
  FakeTime t2;
  Dispatcher d2(HooksOn(t2, true));
  auto unsupported = d2.SendMsgWfd(odd, "b", "", "", "", {});
  ASSERT_FALSE(unsupported.ok());
  EXPECT_EQ(unsupported.error->Text(), "unsupported webhook type");
  EXPECT_TRUE(t2.logs.empty());
  EXPECT_TRUE(t2.pauses.empty());
  ASSERT_TRUE(http::SetAllowedPrivateNetworks({}));
  server.Shutdown(seconds(5));
}

TEST(Dispatch, FourAtOnceTheFourthWaitsASecond) {
  FakeTime t;
  Dispatcher d(HooksOn(t, false));
  Webhook odd;
  odd.Type = "Teams";  // fails at once after taking its token
  std::vector<std::future<Sent>> runs;
  for (int i = 0; i < 4; ++i) runs.push_back(std::async(std::launch::async, [&] { return d.doSendMsgWfd(odd, "b", "", "", "", {}); }));
  for (auto& r : runs) EXPECT_FALSE(r.get().ok());
  ASSERT_EQ(t.pauses.size(), 1u);
  EXPECT_EQ(duration_cast<milliseconds>(t.pauses[0]).count(), 1000);
}

}  // namespace
}  // namespace nurv::base
