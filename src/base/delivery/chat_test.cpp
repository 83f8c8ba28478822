#include "base/delivery/chat.h"

#include <gtest/gtest.h>

#include <mutex>

#include "base/delivery/chat_capture_test_util.h"
#include "http/outbound_guard.h"

namespace nurv::base {
namespace {

using namespace std::chrono;

TEST(ChatSign, Goldens) {
  Webhook lark;
  lark.Secret = "s3cr3t";
  auto l = signLark(lark, [] { return system_clock::time_point(seconds(1700000000)); });
  ASSERT_TRUE(l);
  EXPECT_EQ(l->sign, "CNNNRL0wSY2j+cKcY98lQAfVvb21u/iW3phZyXRkmcY=");
  EXPECT_EQ(l->timestamp, 1700000000);
  Webhook ding;
  ding.Secret = "SECabc";
  auto d = signDingTalk(ding, [] { return system_clock::time_point(milliseconds(1700000000011)); });
  ASSERT_TRUE(d);
  EXPECT_EQ(d->sign, "xExLZuBAxaIrop0wGL20%2F%2Bdu634TRY5oq4uQ3Y9B5rw%3D");
  EXPECT_EQ(d->timestamp, 1700000000011);
}

TEST(Slack, CleanUps) {
  EXPECT_EQ(normalizeSlackText("<p>a<BR/>b<br >c</p>\n\n\n\n\nd"), "a\nb\nc\n\nd");
  EXPECT_EQ(normalizeSlackText("<div\nclass='x'>t</div>"), "t");
  EXPECT_EQ(normalizeSlackBody("  \nTitle  \nx **bold **\nTitle", "Title "), "x *bold*\nTitle");
  EXPECT_EQ(normalizeSlackBody("Other\nTitle", "Title"), "Other\nTitle");
  EXPECT_EQ(normalizeSlackBody("", "T"), "");

  EXPECT_EQ(SlackMessage("<p>a</p><br>b", ""), R"({"text":"a\nb"})");
  EXPECT_EQ(SlackMessage("Cost\n**up** 5%", " Cost "),
            R"({"text":"Cost\n*up* 5%","blocks":[{"type":"section","text":{"type":"mrkdwn","text":"*Cost*"}},)"
            R"({"type":"section","text":{"type":"mrkdwn","text":"*up* 5%"}}]})");
  // The title, a line feed and the body: 2800 code points still carry blocks.
  std::string body2795(2795, 'x');
  EXPECT_NE(SlackMessage(body2795, "Titl").find("blocks"), std::string::npos);
  EXPECT_EQ(SlackMessage(body2795 + "y", "Titl").find("blocks"), std::string::npos);
  std::string wide;
  for (int i = 0; i < 2795; ++i) wide += "é";
  EXPECT_NE(SlackMessage(wide, "Titl").find("blocks"), std::string::npos);
}

const WallClock kFrozen = [] { return system_clock::time_point(milliseconds(1700000000011)); };

TEST(ChatSenders, AnswersAndBodies) {
  CaptureServer peer;
  auto ok = sendWechatWork(peer.Channel("/ok", "WeChatWork"), "# hi <b>");
  EXPECT_TRUE(ok.ok());
  EXPECT_EQ(ok.result, R"({"errcode":0,"errmsg":"ok","code":0,"StatusCode":7})");

  auto refused = SendDingTalkMarkdown(peer.Channel("/refused?access_token=t", "DingTalk"), "Pelta", "body", kFrozen);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error->Text(), "310000, sign not match");
  EXPECT_EQ(refused.result, R"({"errcode":310000,"errmsg":"sign not match","code":19021,"msg":"sign match fail"})");

  auto lark_ok = sendLark(peer.Channel("/ok", "LarkSuite"), "**b**", "", "Title", "en", kFrozen);
  EXPECT_TRUE(lark_ok.ok()) << lark_ok.error->Text();  // code 0 wins over StatusCode
  auto lark_refused = SendLarkCard(peer.Channel("/refused", "LarkSuite"), R"({"elements":[]})", kFrozen);
  ASSERT_FALSE(lark_refused.ok());
  EXPECT_EQ(lark_refused.error->Text(), "19021, sign match fail");

  auto html = sendWechatWork(peer.Channel("/html", "WeChatWork"), "x");
  ASSERT_FALSE(html.ok());
  EXPECT_EQ(html.result, "<html>not json</html>");

  for (auto [path, code] : {std::pair{"/missing", 404}, std::pair{"/slow-limit", 429}, std::pair{"/boom", 500}}) {
    auto r = sendWechatWork(peer.Channel(path, "WeChatWork"), "x");
    ASSERT_FALSE(r.ok()) << path;
    EXPECT_EQ(r.result, "");
    EXPECT_EQ(r.error->Text().rfind("received status code: " + std::to_string(code) + ", msg: " + std::to_string(code), 0), 0u)
        << r.error->Text();
  }
  auto big = sendWechatWork(peer.Channel("/big", "WeChatWork"), "x");
  ASSERT_FALSE(big.ok());
  EXPECT_NE(big.error->Text().find("larger than 65536"), std::string::npos);

  auto slack = sendSlack(peer.Channel("/ok", "Slack"), "hi", "");
  EXPECT_EQ(slack.result, "ok");
  auto limited = sendSlack(peer.Channel("/slow-limit", "Slack"), "hi", "");
  ASSERT_FALSE(limited.ok());
  EXPECT_NE(limited.error->Text().find("rate limited"), std::string::npos);
  EXPECT_FALSE(PostSlack(peer.Channel("/boom", "Slack"), R"({"text":"x"})").ok());

  auto posts = peer.posts();
  ASSERT_GE(posts.size(), 4u);
  EXPECT_EQ(posts[0].body, R"({"msgtype":"markdown","markdown":{"content":"# hi \u003cb\u003e"}})");
  EXPECT_EQ(posts[0].content_type, "application/json");
  EXPECT_EQ(posts[1].query,
            "access_token=t&timestamp=1700000000011&sign=xExLZuBAxaIrop0wGL20%2F%2Bdu634TRY5oq4uQ3Y9B5rw%3D");
  EXPECT_EQ(posts[1].body, R"({"msgtype":"markdown","markdown":{"title":"Pelta","text":"body"}})");
  auto lark_sig = signLark(peer.Channel("/ok", "LarkSuite"), kFrozen).value();
  EXPECT_EQ(posts[2].body, R"({"msg_type":"interactive","timestamp":"1700000000","sign":")" + lark_sig.sign +
                               R"(","card":{"header":{"title":{"content":"Title","tag":"plain_text"}},)"
                               R"("elements":[{"tag":"div","text":{"tag":"lark_md","content":"**b**"}}]}})");
}

TEST(ChatSenders, RefuseInternalAndOtherSchemesBeforeConnecting) {
  CaptureServer peer;
  ASSERT_TRUE(http::SetAllowedPrivateNetworks({}));
  auto loop = sendWechatWork(peer.Channel("/ok", "WeChatWork"), "x");
  ASSERT_FALSE(loop.ok());
  EXPECT_NE(loop.error->Text().find("refused"), std::string::npos) << loop.error->Text();
  Webhook slack = peer.Channel("/services/T000/B000/tokensecret", "Slack");
  auto hidden = sendSlack(slack, "x", "");
  ASSERT_FALSE(hidden.ok());
  EXPECT_EQ(hidden.error->Text().find("tokensecret"), std::string::npos) << hidden.error->Text();
  for (std::string url : {"http://169.254.169.254/latest/meta-data", "http://[::1]:80/x", "http://10.0.0.1/hook"}) {
    Webhook w;
    w.Url = url;
    EXPECT_FALSE(sendWechatWork(w, "x").ok()) << url;
  }
  for (std::string url : {"file:///etc/passwd", "gopher://127.0.0.1/", "/relative", "ftp://h/x", "http:/x"}) {
    Webhook w;
    w.Url = url;
    auto r = sendSlack(w, "x", "");
    ASSERT_FALSE(r.ok()) << url;
    EXPECT_NE(r.error->Text().find("invalid webhook URL"), std::string::npos);
  }
  EXPECT_TRUE(peer.posts().empty());
}

}  // namespace
}  // namespace nurv::base
