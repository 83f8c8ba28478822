#include "base/core/smtp.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "base/core/crypto_util.h"
#include "base/core/fake_settings_test_util.h"
#include "base/core/smtp_test_util.h"
#include "common/json_in.h"

namespace nurv::base {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using testing::FakeSettings;
using testing::SmtpServer;
using testing::TestCerts;

SMTP Relay(int port, bool with_credentials) {
  SMTP s;
  s.Host = "127.0.0.1";
  s.Port = port;
  s.From = "Nurv <noreply@nurv.test>";
  if (with_credentials) {
    s.Username = "mailer";
    s.Password = "s3cret";
  }
  return s;
}

SmtpTransport Trusting() {
  SmtpTransport t;
  t.ca_file = TestCerts().ca;
  return t;
}

std::string BodyOf(const std::string& data) {
  auto split = data.find("\r\n\r\n");
  if (split == std::string::npos) split = data.find("\n\n");
  std::string b64;
  for (char c : data.substr(split)) {
    if (c != '\r' && c != '\n') b64 += c;
  }
  return Base64Decode(b64).value();
}

TEST(SmtpSend, PlainRelayWithoutCredentials) {
  SmtpServer server("none");
  auto relay = Relay(server.port(), false);
  auto st = relay.Send({"a@x.test", "B <b@x.test>"}, "Hello", "<p>Hi</p>", {}, {"hidden@x.test"});
  ASSERT_TRUE(st) << st.error().Text();
  auto mails = server.Events("mail");
  ASSERT_EQ(mails.size(), 1u);
  auto m = mails[0].root();
  EXPECT_FALSE(m.Find("tls").GetBool());
  EXPECT_EQ(m.Find("mail_from").GetString(), "noreply@nurv.test");
  ASSERT_EQ(m.Find("rcpt_tos").size(), 3u);
  EXPECT_EQ(m.Find("rcpt_tos").at(2).GetString(), "hidden@x.test");
  std::string data = m.Find("data").GetString();
  EXPECT_THAT(data, HasSubstr("From: Nurv <noreply@nurv.test>"));
  EXPECT_THAT(data, HasSubstr("To: a@x.test, B <b@x.test>"));
  EXPECT_THAT(data, HasSubstr("Subject: Hello"));
  EXPECT_THAT(data, HasSubstr("Content-Type: text/html; charset=UTF-8"));
  EXPECT_THAT(data, Not(HasSubstr("Cc:")));
  EXPECT_THAT(data, Not(HasSubstr("Bcc:")));
  EXPECT_THAT(data, Not(HasSubstr("hidden@x.test")));
  EXPECT_EQ(BodyOf(data), "<p>Hi</p>");
}

TEST(SmtpSend, CredentialsAreNeverSentWithoutTls) {
  // A relay that offers AUTH but no STARTTLS: what a stripped offer looks like.
  SmtpServer server("none");
  auto st = Relay(server.port(), true).Send({"a@x.test"}, "s", "b");
  ASSERT_FALSE(st);
  EXPECT_THAT(st.error().Text(), HasSubstr("TLS"));
  EXPECT_THAT(st.error().Text(), Not(HasSubstr("s3cret")));
  EXPECT_TRUE(server.Events("auth").empty()) << "no AUTH went over the plain connection";
  EXPECT_TRUE(server.Events("mail").empty());
}

TEST(SmtpSend, StartTlsWithCredentials) {
  SmtpServer server("starttls", TestCerts().cert, TestCerts().key);
  auto st = Relay(server.port(), true).Send({"a@x.test"}, "Grüße", "<b>ok</b>", {"c@x.test"}, {}, Trusting());
  ASSERT_TRUE(st) << st.error().Text();
  auto auths = server.Events("auth");
  ASSERT_EQ(auths.size(), 1u);
  EXPECT_TRUE(auths[0].root().Find("tls").GetBool());
  auto mails = server.Events("mail");
  ASSERT_EQ(mails.size(), 1u);
  EXPECT_TRUE(mails[0].root().Find("tls").GetBool());
  EXPECT_EQ(mails[0].root().Find("login").GetString(), "mailer");
  std::string data = mails[0].root().Find("data").GetString();
  EXPECT_THAT(data, HasSubstr("Cc: c@x.test"));
  EXPECT_THAT(data, HasSubstr("Subject: =?UTF-8?B?"));
}

TEST(SmtpSend, StartTlsIsUsedWhenOfferedWithoutCredentials) {
  SmtpServer server("starttls", TestCerts().cert, TestCerts().key);
  ASSERT_TRUE(Relay(server.port(), false).Send({"a@x.test"}, "s", "b", {}, {}, Trusting()));
  auto mails = server.Events("mail");
  ASSERT_EQ(mails.size(), 1u);
  EXPECT_TRUE(mails[0].root().Find("tls").GetBool());
}

TEST(SmtpSend, ImplicitTlsOnTheSmtpsPort) {
  SmtpServer server("implicit", TestCerts().cert, TestCerts().key);
  auto transport = Trusting();
  transport.implicit_tls_port = server.port();  // stands in for 465
  auto st = Relay(server.port(), true).Send({"a@x.test"}, "s", "b", {}, {}, transport);
  ASSERT_TRUE(st) << st.error().Text();
  auto mails = server.Events("mail");
  ASSERT_EQ(mails.size(), 1u);
  EXPECT_TRUE(mails[0].root().Find("tls").GetBool());
  EXPECT_EQ(mails[0].root().Find("login").GetString(), "mailer");
}

TEST(SmtpSend, UntrustedCertificateFailsBeforeAuthentication) {
  SmtpServer server("starttls", TestCerts().other_cert, TestCerts().other_key);
  auto st = Relay(server.port(), true).Send({"a@x.test"}, "s", "b", {}, {}, Trusting());
  ASSERT_FALSE(st);
  EXPECT_TRUE(server.Events("auth").empty());
  EXPECT_TRUE(server.Events("mail").empty());
  // Without credentials an offered but untrusted TLS is still an error, not a
  // silent fall back to plain text.
  EXPECT_FALSE(Relay(server.port(), false).Send({"a@x.test"}, "s", "b", {}, {}, Trusting()));
  EXPECT_TRUE(server.Events("mail").empty());
}

TEST(SmtpSend, WrongPasswordIsReported) {
  SmtpServer server("starttls", TestCerts().cert, TestCerts().key);
  auto relay = Relay(server.port(), true);
  relay.Password = "wrong";
  EXPECT_FALSE(relay.Send({"a@x.test"}, "s", "b", {}, {}, Trusting()));
  EXPECT_TRUE(server.Events("mail").empty());
}

TEST(SmtpMessage, RefusesInjectedHeadersAndBadInput) {
  SMTP s = Relay(25, false);
  EXPECT_FALSE(BuildMailMessage(s, {"a@x.test\r\nBcc: evil@x.test"}, "s", "b", {}));
  auto m = BuildMailMessage(s, {"a@x.test"}, "line\r\nBcc: evil@x.test", "b", {}).value();
  EXPECT_THAT(m, Not(HasSubstr("\r\nBcc:")));
  s.Host = "evil.test/path?x";
  EXPECT_FALSE(s.Send({"a@x.test"}, "s", "b"));
  s.Host = "127.0.0.1";
  EXPECT_FALSE(s.Send({}, "s", "b"));
}

// ---- stored settings ----

struct SettingsFixture : ::testing::Test {
  FakeSettings settings;
  std::unique_ptr<KeyRing> ring = KeyRing::New("0123456789abcdef").value();
  SmtpConfig config{true, "cfg.host", 2525, "cfguser", "cfgpass", "cfg@x.test"};
};

TEST_F(SettingsFixture, ConfigurationAppliesWhenNothingIsStored) {
  auto s = SystemSMTP(&settings, &config, ring.get());
  ASSERT_TRUE(s);
  EXPECT_EQ(s->Host, "cfg.host");
  EXPECT_EQ(s->Password, "cfgpass");
  config.Enabled = false;
  EXPECT_FALSE(SystemSMTP(&settings, &config, ring.get()));
  EXPECT_FALSE(SystemSMTP(nullptr, nullptr, ring.get()));
}

TEST_F(SettingsFixture, StoredSettingsWinAndKeepTheirPassword) {
  SMTP rec;
  rec.Host = "stored.host";
  rec.Port = 587;
  rec.Username = "u";
  rec.Password = "first";
  rec.From = "f@x.test";
  rec.DashURL = "https://dash";
  ASSERT_TRUE(SaveSMTP(&settings, rec, ring.get()));
  std::string stored = settings.Value("smtp");
  EXPECT_THAT(stored, Not(HasSubstr("first")));
  auto admin = AdminSMTP(&settings).value();
  EXPECT_EQ(DecryptSecret(admin.Password, ring.get()), "first");

  auto sys = SystemSMTP(&settings, &config, ring.get()).value();
  EXPECT_EQ(sys.Host, "stored.host");
  EXPECT_EQ(sys.Password, "first");
  EXPECT_EQ(sys.DashURL, "https://dash");

  // An empty password keeps the stored one; a new one is sealed anew.
  rec.Password = "";
  rec.Port = 2525;
  ASSERT_TRUE(SaveSMTP(&settings, rec, ring.get()));
  EXPECT_EQ(AdminSMTP(&settings)->Password, admin.Password);
  EXPECT_EQ(SystemSMTP(&settings, &config, ring.get())->Port, 2525);
  rec.Password = "second";
  ASSERT_TRUE(SaveSMTP(&settings, rec, ring.get()));
  EXPECT_EQ(SystemSMTP(&settings, &config, ring.get())->Password, "second");

  // An empty host clears the settings; the configuration applies again.
  rec.Host = "";
  ASSERT_TRUE(SaveSMTP(&settings, rec, ring.get()));
  EXPECT_EQ(settings.Value("smtp"), "");
  EXPECT_EQ(SystemSMTP(&settings, &config, ring.get())->Host, "cfg.host");
}

TEST_F(SettingsFixture, StoredJsonForm) {
  SMTP rec;
  rec.Host = "h";
  rec.Port = 25;
  EXPECT_EQ(common::ToJson(rec), R"({"host":"h","port":25,"username":"","from":"","dashUrl":""})");
}

TEST_F(SettingsFixture, UnreadableStoredSettings) {
  settings.Put("smtp", R"({"host":"","port":25})", {});
  EXPECT_EQ(SystemSMTP(&settings, &config, ring.get())->Host, "cfg.host") << "no host: as if none stored";
  settings.Put("smtp", "not json", {});
  EXPECT_EQ(SystemSMTP(&settings, &config, ring.get())->Host, "cfg.host");
  settings.FailReads("smtp");
  EXPECT_EQ(SystemSMTP(&settings, &config, ring.get())->Host, "cfg.host");
}

TEST_F(SettingsFixture, PasswordOfAnotherKeyBecomesEmpty) {
  auto other = KeyRing::New("ffffffffffffffff").value();
  SMTP rec;
  rec.Host = "stored.host";
  rec.Password = "pw";
  ASSERT_TRUE(SaveSMTP(&settings, rec, other.get()));
  auto sys = SystemSMTP(&settings, &config, ring.get()).value();
  EXPECT_EQ(sys.Host, "stored.host");
  EXPECT_EQ(sys.Password, "");
}

TEST_F(SettingsFixture, NoKeyRingStoresNothing) {
  SMTP rec;
  rec.Host = "h";
  rec.Password = "pw";
  auto st = SaveSMTP(&settings, rec, nullptr);
  ASSERT_FALSE(st);
  EXPECT_EQ(st.error().Text(), "no crypto key");
  EXPECT_EQ(settings.Value("smtp"), "");
  EXPECT_EQ(DecryptSecret("%%%", ring.get()), "");
}

}  // namespace
}  // namespace nurv::base
