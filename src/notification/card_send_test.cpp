#include "notification/card_send.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "base/core/smtp_test_util.h"
#include "base/delivery/chat_capture_test_util.h"
#include "http/outbound_guard.h"

namespace nurv::notification {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

CardModel Card() {
  CardModel c;
  c.Brand = "Cloud cost report";
  c.Account = "shop <prod>";
  c.Timestamp = "2026-11";
  c.Hero = "$110.00";
  c.HeroLabel = "payment this month";
  c.Change = "🔺+10.0% ($10.00)";
  c.ChangeDir = "up";
  c.ChangeLabel = "MoM";
  c.Top3Label = "Top 3 sources";
  c.Top3 = {{"EC2 & <co>", "$60.00", "55%"}};
  c.Metrics = {{"Trend", "▁▅█", "7d", true}, {"Balance", "$50.00", "", false}};
  c.FooterMeta = "USD · by Service";
  return c;
}

const base::WallClock kFrozen = [] {
  return std::chrono::system_clock::time_point(std::chrono::milliseconds(1700000000011));
};

CardDelivery Frozen() {
  CardDelivery how;
  how.now = kFrozen;
  return how;
}

CardDelivery Via(base::Dispatcher& d) {
  CardDelivery how;
  how.dispatcher = &d;
  return how;
}

TEST(CardSend, EveryChatChannelReachesThePeer) {
  base::CaptureServer peer;
  for (std::string type : {"DingTalk", "LarkSuite", "Slack", "WeChatWork"}) {
    // DingTalk robots are addressed by their access token.
    auto st = DeliverCard(peer.Channel(type == "DingTalk" ? "/ok?access_token=t" : "/ok", type), "en", Card(), Frozen());
    EXPECT_TRUE(st) << type << ": " << st.error().Text();
  }
  const auto posts = peer.posts();
  ASSERT_EQ(posts.size(), 4u);
  // DingTalk: a signed markdown message.
  EXPECT_THAT(posts[0].query, HasSubstr("sign="));
  EXPECT_THAT(posts[0].body, HasSubstr("\"msgtype\":\"markdown\""));
  EXPECT_THAT(posts[0].body, HasSubstr("Cloud cost report $110.00"));
  // Lark: the interactive card, signed.
  EXPECT_THAT(posts[1].body, HasSubstr("interactive"));
  EXPECT_THAT(posts[1].body, HasSubstr("\"sign\""));
  EXPECT_THAT(posts[1].body, HasSubstr("wide_screen_mode"));
  // Slack: outside text escaped, the program's mark-up kept.
  EXPECT_THAT(posts[2].body, HasSubstr("EC2 &amp; &lt;co&gt;  *$60.00*"));
  EXPECT_THAT(posts[3].body, HasSubstr("markdown"));
}

TEST(CardSend, RefusalsAndTheGate) {
  base::CaptureServer peer;
  EXPECT_FALSE(DeliverCard(peer.Channel("/refused?access_token=t", "DingTalk"), "en", Card(), Frozen()));
  auto bad = DeliverCard(peer.Channel("/ok", "Pelta"), "en", Card(), {});
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().Text(), "unsupported webhook type");
  EXPECT_EQ(peer.posts().size(), 1u);  // only the refused one went out
}

TEST(CardSend, MetadataAddressIsRefused) {
  base::Webhook w;
  w.Type = "Slack";
  w.Url = "http://169.254.169.254/latest/meta-data";
  EXPECT_FALSE(DeliverCard(w, "en", Card(), {}));
}

TEST(CardSend, ReportEmail) {
  const auto html = RenderReportEmail("zh_CN", true, Card());
  EXPECT_THAT(html, HasSubstr("lang=\"zh\""));
  EXPECT_THAT(html, HasSubstr("shop &lt;prod&gt; · 2026-11"));
  EXPECT_THAT(html, HasSubstr("EC2 &amp; &lt;co&gt;"));
  EXPECT_THAT(html, Not(HasSubstr("<prod>")));
  EXPECT_THAT(html, HasSubstr("系统自动发送，请勿回复。"));
  EXPECT_THAT(html, HasSubstr("#e24b4a"));
  EXPECT_THAT(html, HasSubstr("monospace"));
  EXPECT_THAT(RenderReportEmail("en", false, Card()), Not(HasSubstr("#1c2526")));
  EXPECT_EQ(ReportEmailSubject(Card()), "Cloud cost report｜shop <prod>｜2026-11");
}

TEST(CardSend, ReportEmailReachesTheRelayOverTls) {
  ASSERT_TRUE(http::SetAllowedPrivateNetworks({"127.0.0.1"}));
  base::testing::SmtpServer server("starttls", base::testing::TestCerts().cert, base::testing::TestCerts().key);
  base::Webhook w;
  w.Type = "Email";
  w.EmailProps.SmtpHost = "127.0.0.1";
  w.EmailProps.SmtpPort = server.port();
  w.EmailProps.SmtpUsername = "mailer";
  w.EmailProps.SmtpPassword = "s3cret";
  w.EmailProps.From = "reports@nurv.test";
  w.EmailProps.To = "owner@x.test";
  base::Dispatcher::Hooks hooks;
  hooks.smtp.ca_file = base::testing::TestCerts().ca;
  hooks.pause = [](std::chrono::nanoseconds) {};
  base::Dispatcher d(hooks);
  auto st = DeliverCard(w, "de", Card(), Via(d));
  EXPECT_TRUE(st) << st.error().Text();
  auto mails = server.Events("mail");
  ASSERT_EQ(mails.size(), 1u);
  EXPECT_TRUE(mails[0].root().Find("tls").GetBool());
  EXPECT_THAT(mails[0].root().Find("data").GetString(), HasSubstr("Subject:"));
  ASSERT_TRUE(http::SetAllowedPrivateNetworks({}));
}

}  // namespace
}  // namespace nurv::notification
