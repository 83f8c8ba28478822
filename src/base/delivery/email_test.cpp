#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "base/core/smtp_test_util.h"
#include "base/delivery/channel.h"
#include "http/outbound_guard.h"

namespace nurv::base {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using testing::SmtpServer;
using testing::TestCerts;

Webhook MailChannel(int port) {
  Webhook w;
  w.Type = "Email";
  auto& p = w.EmailProps;
  p.SmtpHost = "127.0.0.1";
  p.SmtpPort = port;
  p.SmtpUsername = "mailer";
  p.SmtpPassword = "s3cret";
  p.From = "Reports <reports@nurv.test>";
  p.To = "owner@x.test";
  p.Cc = {"", "cc@x.test"};
  p.Bcc = {"hidden@x.test", ""};
  return w;
}

SmtpTransport Trusting(int implicit_port = 465) {
  SmtpTransport t;
  t.ca_file = TestCerts().ca;
  t.implicit_tls_port = implicit_port;
  return t;
}

class EmailTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(http::SetAllowedPrivateNetworks({"127.0.0.1"})); }
  void TearDown() override { ASSERT_TRUE(http::SetAllowedPrivateNetworks({})); }
};

TEST_F(EmailTest, OwnRelayWithStartTls) {
  SmtpServer server("starttls", TestCerts().cert, TestCerts().key);
  auto st = SendEmail(MailChannel(server.port()), "Monthly", "<p>report</p>", {}, Trusting());
  ASSERT_TRUE(st) << st.error().Text();
  auto mails = server.Events("mail");
  ASSERT_EQ(mails.size(), 1u);
  auto m = mails[0].root();
  EXPECT_TRUE(m.Find("tls").GetBool());
  EXPECT_EQ(m.Find("login").GetString(), "mailer");
  ASSERT_EQ(m.Find("rcpt_tos").size(), 3u);
  EXPECT_EQ(m.Find("rcpt_tos").at(2).GetString(), "hidden@x.test");
  std::string data = m.Find("data").GetString();
  EXPECT_THAT(data, HasSubstr("To: owner@x.test"));
  EXPECT_THAT(data, HasSubstr("Cc: cc@x.test"));
  EXPECT_THAT(data, HasSubstr("Subject: Monthly"));
  EXPECT_THAT(data, Not(HasSubstr("hidden@x.test")));
  EXPECT_THAT(data, Not(HasSubstr("Bcc")));
}

TEST_F(EmailTest, OwnRelayWithImplicitTlsAndNoCc) {
  SmtpServer server("implicit", TestCerts().cert, TestCerts().key);
  Webhook w = MailChannel(server.port());
  w.EmailProps.Cc.clear();
  auto st = SendEmail(w, "s", "<b>x</b>", {}, Trusting(server.port()));
  ASSERT_TRUE(st) << st.error().Text();
  auto mails = server.Events("mail");
  ASSERT_EQ(mails.size(), 1u);
  EXPECT_TRUE(mails[0].root().Find("tls").GetBool());
  EXPECT_THAT(mails[0].root().Find("data").GetString(), Not(HasSubstr("Cc:")));
}

TEST_F(EmailTest, SystemSettingsReplaceTheServerButNotTheRecipients) {
  SmtpServer server("none");
  Webhook w = MailChannel(1);  // the channel's own relay would fail
  w.EmailProps.UseSystemSmpt = true;
  SmtpSource system = [&]() -> std::optional<SMTP> {
    SMTP s;
    s.Host = "127.0.0.1";
    s.Port = server.port();
    s.From = "System <system@nurv.test>";
    return s;
  };
  auto st = SendEmail(w, "s", "b", system);
  ASSERT_TRUE(st) << st.error().Text();
  auto mails = server.Events("mail");
  ASSERT_EQ(mails.size(), 1u);
  EXPECT_EQ(mails[0].root().Find("mail_from").GetString(), "system@nurv.test");
  EXPECT_EQ(mails[0].root().Find("rcpt_tos").at(0).GetString(), "owner@x.test");

  auto none = SendEmail(w, "s", "b", [] { return std::optional<SMTP>(); });
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error().Text(), "no system SMTP configured; the admin sets it in Admin (/admin)");
}

TEST_F(EmailTest, RefusesOtherTypesAndInternalRelays) {
  Webhook slack = MailChannel(25);
  slack.Type = "Slack";
  auto wrong = SendEmail(slack, "s", "b", {});
  ASSERT_FALSE(wrong);
  EXPECT_EQ(wrong.error().Text(), "unsupported email type");

  SmtpServer server("none");
  ASSERT_TRUE(http::SetAllowedPrivateNetworks({}));
  Webhook w = MailChannel(server.port());
  w.EmailProps.SmtpUsername.clear();
  auto refused = SendEmail(w, "s", "b", {});
  ASSERT_FALSE(refused);
  EXPECT_THAT(refused.error().Text(), HasSubstr("refused"));
  EXPECT_TRUE(server.Events("mail").empty());
}

}  // namespace
}  // namespace nurv::base
