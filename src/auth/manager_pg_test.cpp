#include <gtest/gtest.h>
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/ecdsa.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>
#include <yaml-cpp/yaml.h>

#include <atomic>
#include <thread>

#include "auth/manager.h"
#include "auth/password.h"
#include "base/core/crypto.h"
#include "base/core/crypto_util.h"
#include "base/core/jwt.h"
#include "base/core/smtp_test_util.h"
#include "base/core/token.h"
#include "base/db/nurv_db.h"
#include "base/db/nurvdb_admin.h"
#include "base/db/nurvdb_users.h"
#include "base/db/shared_db_state.h"
#include "http/server.h"
#include "platform/boot/config_entry.h"
#include "testing/test_db.h"

namespace nurv::auth {
namespace {

using namespace std::chrono_literals;
using base::testing::SmtpServer;

constexpr std::string_view kCryptoToken = "0123456789abcdef0123456789abcdef";

std::string Base64Decode(std::string_view in) {
  std::string clean;
  for (char c : in) {
    if (!std::isspace(static_cast<unsigned char>(c))) clean += c;
  }
  std::string out(clean.size(), '\0');
  int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                          reinterpret_cast<const unsigned char*>(clean.data()), int(clean.size()));
  out.resize(size_t(std::max(n, 0)));
  while (!clean.empty() && clean.back() == '=') {
    clean.pop_back();
    out.pop_back();
  }
  return out;
}

class AuthPg : public ::testing::Test {
 protected:
  void SetUp() override {
    unsetenv("NURV_JWT_SECRET");
    base::ResetSharedDbStateForTest();
    auto d = base::Db::Open(tdb.dsn());
    ASSERT_TRUE(d) << d.error().Text();
    db = base::NewNurvDB(*d);
    ASSERT_FALSE(base::MigrationFailure()) << *base::MigrationFailure();
    ring = base::KeyRing::New(kCryptoToken).value();
    signer = std::make_shared<base::JwtSigner>("nurv", [this] { return base::SystemNow() + offset; });
    ASSERT_TRUE(signer->LoadJwtKey(db.get(), ring.get()));
    ASSERT_TRUE(db->SetSetting("signup_open", "true"));
    Build("enterprise: {enabled: true}");
  }
  void TearDown() override { base::ResetSharedDbStateForTest(); }

  void Build(const std::string& yaml) {
    config = std::make_shared<platform::ConfigEntry>("nurv", YAML::Load(yaml));
    Manager::Deps deps;
    deps.db = db;
    deps.signer = signer;
    deps.config = config;
    deps.ring = ring.get();
    mgr = std::make_unique<Manager>(deps);
  }
  std::string MailConfig(int port, std::string extra = "") {
    return "enterprise: {enabled: false}\nsmtp: {enabled: true, host: 127.0.0.1, port: " + std::to_string(port) +
           ", from: nurv@x.test" + extra + "}";
  }

  base::ReqMeta Meta(std::string_view uid = {}) {
    auto m = base::NewReqMeta(nullptr);
    m.Claim->UserId = std::string(uid);
    return m;
  }

  base::User Signup(const std::string& email, const std::string& lang = "en",
                    const std::string& password = "password-1") {
    auto m = Meta();
    base::SignupReq r;
    r.Email = email;
    r.Password = password;
    r.FullName = "Full Name";
    r.Language = lang;
    r.DashUrl = "https://client.x.test";
    auto s = mgr->Signup(m, r);
    EXPECT_TRUE(s) << (s ? "" : s.error().Text());
    return s ? s->User : base::User{};
  }
  Result<LoginResult> Login(const std::string& email, const std::string& password) {
    auto m = Meta();
    return mgr->Login(m, base::LoginReq{email, password});
  }
  // The current code of a user's stored secret at the signer's time + skew.
  std::string CodeFor(const std::string& uid, std::chrono::seconds skew = 0s) {
    auto u = base::GetUserById(*db, uid);
    std::string secret = base::DecryptSecret(u->MfaSecret, ring.get());
    auto key = Base32Decode(secret);
    auto now = std::chrono::duration_cast<std::chrono::seconds>((signer->Now() + skew).time_since_epoch()).count();
    return TotpCode(*key, now / 30);
  }
  // Links in the mails the relay received, in order.
  static std::vector<std::string> Bodies(const SmtpServer& s) {
    std::vector<std::string> out;
    for (auto& e : s.Events("mail")) {
      std::string data(e.root().Find("data").GetString());
      auto split = data.find("\r\n\r\n");
      if (split == std::string::npos) split = data.find("\n\n");
      out.push_back(data.substr(0, split) + "\n" + Base64Decode(data.substr(split)));
    }
    return out;
  }
  static std::string TokenIn(const std::string& body) {
    auto at = body.find("token=");
    auto end = body.find_first_of("&\"", at + 6);
    return body.substr(at + 6, end - at - 6);
  }

  nurv::testing::TestDatabase tdb;
  std::shared_ptr<base::NurvDB> db;
  std::unique_ptr<base::KeyRing> ring;
  std::chrono::seconds offset{0};
  std::shared_ptr<base::JwtSigner> signer;
  std::shared_ptr<platform::ConfigEntry> config;
  std::unique_ptr<Manager> mgr;
};

TEST_F(AuthPg, SignupPolicy) {
  auto m = Meta();
  base::SignupReq r{"N", "a@corp.test", "password-1", "", "", "", ""};
  for (std::string v : {"", "True", "1"}) {
    ASSERT_TRUE(db->SetSetting("signup_open", v));
    EXPECT_EQ(mgr->Signup(m, r).error().Code(), 2015) << v;
  }
  ASSERT_TRUE(db->SetSetting("signup_open", "true"));
  ASSERT_TRUE(db->SetSetting("signup_domains", "corp.test"));
  r.Email = "a@xcorp.test";
  EXPECT_EQ(mgr->Signup(m, r).error().Code(), 2016);
  r.Email = "nobody";
  EXPECT_EQ(mgr->Signup(m, r).error().Code(), 2016);
  r.Email = "a@eu.corp.test";
  r.Password = std::string(73, 'p');
  EXPECT_EQ(mgr->Signup(m, r).error().Code(), 2003);
  r.Password = "short";
  EXPECT_EQ(mgr->Signup(m, r).error().Code(), 2003);
  r.Password = "password-1";
  r.Language = "zh";
  auto s = mgr->Signup(m, r);
  ASSERT_TRUE(s) << s.error().Text();
  EXPECT_EQ(s->User.Currency, "CNY");
  EXPECT_TRUE(s->User.IsEmailVerified);
  EXPECT_EQ(mgr->Signup(m, r).error().Code(), 2002);
  r.Email = "b@corp.test";
  r.Language = "ZH";
  EXPECT_EQ(mgr->Signup(m, r)->User.Currency, "USD");

  Build("mode: {demo: true}\nenterprise: {enabled: true}");
  r.Email = "c@corp.test";
  EXPECT_EQ(mgr->Signup(m, r).error().Code(), 2015);
}

TEST_F(AuthPg, LiveAddressesAreUnique) {
  Signup("dup@x.test");
  base::User again;
  again.Email = "dup@x.test";
  EXPECT_EQ(base::CreateUser(*db, again).error().Code(), 1003);
}

TEST_F(AuthPg, LoginDecidesInOrder) {
  auto u = Signup("l@x.test");
  EXPECT_EQ(Login("", "x").error().Code(), 2003);
  EXPECT_EQ(Login("none@x.test", "x").error().Code(), 2001);
  auto ok = Login("l@x.test", "password-1");
  ASSERT_TRUE(ok);
  EXPECT_FALSE(ok->AccessToken.empty());
  EXPECT_FALSE(ok->RefreshToken.empty());
  EXPECT_FALSE(ok->MfaRequired);

  ASSERT_TRUE(base::SetUserDisabled(*db, u.Id, true));
  EXPECT_EQ(Login("l@x.test", "wrong-one").error().Code(), 2003);
  EXPECT_EQ(Login("l@x.test", "password-1").error().Code(), 2014);
  ASSERT_TRUE(base::SetUserDisabled(*db, u.Id, false));

  base::User unverified;
  unverified.Email = "u@x.test";
  unverified.Password = *HashPassword("password-1");
  ASSERT_TRUE(base::CreateUser(*db, unverified));
  EXPECT_EQ(Login("u@x.test", "wrong").error().Code(), 2007);
}

TEST_F(AuthPg, TenFailedPasswordsStopTheChecks) {
  Signup("g@x.test");
  for (int i = 0; i < 10; ++i) EXPECT_EQ(Login("g@x.test", "guess-" + std::to_string(i)).error().Code(), 2003);
  EXPECT_EQ(Login("g@x.test", "password-1").error().Code(), 2003) << "the right password is not checked any more";
  EXPECT_TRUE(Login("other@x.test", "x").error().Code() == 2001);
}

TEST_F(AuthPg, RefreshTokens) {
  auto u = Signup("r@x.test");
  auto s = Login("r@x.test", "password-1");
  auto m = Meta();
  auto a1 = mgr->RefreshToken(m, {s->RefreshToken});
  auto a2 = mgr->RefreshToken(m, {s->RefreshToken});
  ASSERT_TRUE(a1 && a2) << (a1 ? "" : a1.error().Text());
  EXPECT_EQ(mgr->RefreshToken(m, {s->AccessToken}).error().Code(), 2004);
  auto email = base::GenerateEmailVerificationToken(nullptr, u.Id, u.Email, *signer);
  EXPECT_EQ(mgr->RefreshToken(m, {*email}).error().Code(), 2004);
  auto mfa = mgr->GenerateMfaToken(m, u.Id);
  EXPECT_EQ(mgr->RefreshToken(m, {*mfa}).error().Code(), 2004);

  ASSERT_TRUE(base::SetUserDisabled(*db, u.Id, true));
  EXPECT_EQ(mgr->RefreshToken(m, {s->RefreshToken}).error().Code(), 2014);
  ASSERT_TRUE(base::SetUserDisabled(*db, u.Id, false));

  // A password change retires refresh tokens issued before it.
  ASSERT_TRUE(base::SetUserPassword(*db, u.Id, *HashPassword("password-2"), false));
  EXPECT_EQ(mgr->RefreshToken(m, {s->RefreshToken}).error().Code(), 2004);
  auto fresh = Login("r@x.test", "password-2");
  ASSERT_TRUE(fresh);
  EXPECT_TRUE(mgr->RefreshToken(m, {fresh->RefreshToken}));

  ASSERT_TRUE(base::DeleteUserById(*db, u.Id));
  EXPECT_EQ(mgr->RefreshToken(m, {fresh->RefreshToken}).error().Code(), 2014);
}

TEST_F(AuthPg, PendingPasswordChangeGetsAResetTokenThatWorksOnce) {
  auto u = Signup("p@x.test");
  auto m = Meta(u.Id);
  auto setup = mgr->SetupMfa(m, "");
  ASSERT_TRUE(setup);
  ASSERT_TRUE(mgr->EnableMfa(m, CodeFor(u.Id)));
  ASSERT_TRUE(base::SetUserPassword(*db, u.Id, *HashPassword("admin-set-1"), true));
  std::this_thread::sleep_for(1100ms);  // tokens from the second of a change do not count
  auto r = Login("p@x.test", "admin-set-1");
  ASSERT_TRUE(r) << r.error().Text();
  EXPECT_TRUE(r->PasswordChangeRequired);
  EXPECT_FALSE(r->MfaRequired);
  EXPECT_TRUE(r->AccessToken.empty());

  EXPECT_EQ(mgr->ResetPassword(m, {"", "short", r->ResetToken}).error().Code(), 2003);
  ASSERT_TRUE(mgr->ResetPassword(m, {"", "new-password", r->ResetToken}));
  EXPECT_EQ(mgr->ResetPassword(m, {"", "other-password", r->ResetToken}).error().Code(), 2004);
  auto again = Login("p@x.test", "new-password");
  ASSERT_TRUE(again);
  EXPECT_TRUE(again->MfaRequired) << "the second factor still applies";
  EXPECT_EQ(mgr->ResetPassword(m, {"", "x-password", again->MfaToken}).error().Code(), 2004);
}

TEST_F(AuthPg, MailsConfirmAndReset) {
  SmtpServer relay("none");
  Build(MailConfig(relay.port()));
  auto m = Meta();
  base::SignupReq bad{"N", "m@x.test", "password-1", "https://evil@x.test", "", "", ""};
  EXPECT_EQ(mgr->Signup(m, bad).error().Code(), 1000);
  auto u = Signup("m@x.test");
  EXPECT_FALSE(u.IsEmailVerified);
  EXPECT_EQ(Login("m@x.test", "password-1").error().Code(), 2007);
  auto bodies = Bodies(relay);
  ASSERT_EQ(bodies.size(), 1u);
  EXPECT_NE(bodies[0].find("https://client.x.test/confirm-email?token="), std::string::npos);
  // One confirmation mail per address per minute: the resend is answered, nothing sent.
  EXPECT_TRUE(mgr->ResendVerificationEmail(m, {"m@x.test", "https://client.x.test"}));
  EXPECT_EQ(Bodies(relay).size(), 1u);
  EXPECT_EQ(mgr->ResendVerificationEmail(m, {"none@x.test", "https://client.x.test"}).error().Code(), 2001);

  std::string token = TokenIn(bodies[0]);
  auto first = mgr->ConfirmEmail(m, token);
  ASSERT_TRUE(first) << first.error().Text();
  ASSERT_TRUE(first->has_value());
  auto second = mgr->ConfirmEmail(m, token);
  ASSERT_TRUE(second);
  EXPECT_FALSE(second->has_value()) << "an address is verified once; no second session";
  EXPECT_TRUE(Login("m@x.test", "password-1"));
  EXPECT_TRUE(mgr->ResendVerificationEmail(m, {"m@x.test", "https://client.x.test"}));

  // The mail server's own console address wins over the client's.
  Build(MailConfig(relay.port(), ", dashUrl: 'https://console.x.test/'"));
  ASSERT_TRUE(mgr->EmailResetPassword(m, {"https://evil.x.test", "m@x.test"}));
  bodies = Bodies(relay);
  ASSERT_EQ(bodies.size(), 2u);
  EXPECT_NE(bodies[1].find("Subject: Please reset your password"), std::string::npos);
  EXPECT_NE(bodies[1].find("https://console.x.test/reset-password?token="), std::string::npos);
  EXPECT_NE(bodies[1].find("&amp;username=Full+Name"), std::string::npos);
  EXPECT_EQ(bodies[1].find("evil"), std::string::npos);
  EXPECT_EQ(mgr->EmailResetPassword(m, {"", "none@x.test"}).error().Code(), 2001);

  std::string reset = TokenIn(bodies[1]);
  ASSERT_TRUE(mgr->ResetPassword(m, {"", "password-9", reset}));
  EXPECT_EQ(mgr->ResetPassword(m, {"", "password-8", reset}).error().Code(), 2004);
  EXPECT_TRUE(Login("m@x.test", "password-9"));
}

TEST_F(AuthPg, ConfirmationIsBoundToTheAddressAndTheSecondFactor) {
  SmtpServer relay("none");
  Build(MailConfig(relay.port()));
  auto m = Meta();
  auto u = Signup("c@x.test", "zh");
  auto bodies = Bodies(relay);
  ASSERT_EQ(bodies.size(), 1u);
  EXPECT_NE(bodies[0].find("=?UTF-8?"), std::string::npos) << "the Chinese subject is encoded";
  EXPECT_NE(bodies[0].find("验证邮箱"), std::string::npos);

  // A token for another address of the same user id is refused.
  auto foreign = base::GenerateEmailVerificationToken(nullptr, u.Id, "other@x.test", *signer);
  EXPECT_EQ(mgr->ConfirmEmail(m, *foreign).error().Code(), 2001);
  auto access = base::GenerateAccessToken(nullptr, u.Id, *signer);
  EXPECT_EQ(mgr->ConfirmEmail(m, *access).error().Code(), 2004);

  // With the factor on, confirming verifies and opens no session.
  auto mm = Meta(u.Id);
  ASSERT_TRUE(mgr->SetupMfa(mm, "Phone"));
  ASSERT_TRUE(mgr->EnableMfa(mm, CodeFor(u.Id)));
  auto confirmed = mgr->ConfirmEmail(m, TokenIn(bodies[0]));
  ASSERT_TRUE(confirmed) << confirmed.error().Text();
  EXPECT_FALSE(confirmed->has_value());
  EXPECT_TRUE(base::GetUserById(*db, u.Id)->IsEmailVerified);

  // Without any mail server the mails fail with 1006.
  Build("enterprise: {enabled: false}");
  EXPECT_EQ(mgr->EmailResetPassword(m, {"https://client.x.test", "c@x.test"}).error().Code(), 1006);
}

TEST_F(AuthPg, SecondFactor) {
  auto u = Signup("t@x.test");
  auto m = Meta(u.Id);
  EXPECT_EQ(mgr->EnableMfa(m, "123456").error().Code(), 2010) << "no set-up yet";
  EXPECT_EQ(mgr->DisableMfa(m, "password-1").error().Code(), 2012);
  auto setup = mgr->SetupMfa(m, "");
  ASSERT_TRUE(setup);
  EXPECT_EQ(setup->BackupCodes.size(), 8u);
  EXPECT_NE(base::GetUserById(*db, u.Id)->MfaSecret, setup->Secret) << "the secret is stored sealed";
  ASSERT_TRUE(mgr->EnableMfa(m, CodeFor(u.Id)));
  EXPECT_EQ(mgr->EnableMfa(m, CodeFor(u.Id)).error().Code(), 2013);
  EXPECT_EQ(mgr->SetupMfa(m, "").error().Code(), 2013);

  auto login = Login("t@x.test", "password-1");
  ASSERT_TRUE(login && login->MfaRequired);
  // The step accepted at enabling cannot be replayed; the next one works once.
  EXPECT_EQ(mgr->VerifyMfa(m, login->MfaToken, CodeFor(u.Id)).error().Code(), 2010);
  std::string next = CodeFor(u.Id, 30s);
  EXPECT_TRUE(mgr->VerifyMfa(m, login->MfaToken, next));
  EXPECT_EQ(mgr->VerifyMfa(m, login->MfaToken, next).error().Code(), 2010);
  EXPECT_EQ(mgr->VerifyMfa(m, *base::GenerateAccessToken(nullptr, u.Id, *signer), next).error().Code(), 2011);

  // A backup code works once, even from two requests at the same moment.
  std::atomic<int> wins{0};
  std::vector<std::thread> ts;
  for (int i = 0; i < 4; ++i) {
    ts.emplace_back([&] {
      auto mt = Meta();
      wins += bool(mgr->VerifyMfa(mt, login->MfaToken, setup->BackupCodes[0]));
    });
  }
  for (auto& t : ts) t.join();
  EXPECT_EQ(wins.load(), 1);

  // Guessing stops after 5 failed codes: the two replays and the three
  // losers of the race above.
  EXPECT_EQ(mgr->VerifyMfa(m, login->MfaToken, setup->BackupCodes[1]).error().Code(), 2011);

  Build("enterprise: {enabled: true}");  // a new process: the counts start again
  offset = 6min;
  EXPECT_EQ(mgr->VerifyMfa(m, login->MfaToken, setup->BackupCodes[1]).error().Code(), 2011) << "expired token";
  auto fresh = Login("t@x.test", "password-1");
  EXPECT_TRUE(mgr->VerifyMfa(m, fresh->MfaToken, setup->BackupCodes[1]));
}

TEST_F(AuthPg, Devices) {
  auto u = Signup("d@x.test");
  auto m = Meta(u.Id);
  ASSERT_TRUE(mgr->SetupMfa(m, "Phone"));
  ASSERT_TRUE(mgr->EnableMfa(m, CodeFor(u.Id)));
  EXPECT_EQ(mgr->MfaQrCode(m, "wrong-pass", "Tablet").error().Code(), 2003);
  auto uri1 = mgr->MfaQrCode(m, "password-1", "Tablet");
  auto uri2 = mgr->MfaQrCode(m, "password-1", "");
  ASSERT_TRUE(uri1 && uri2);
  EXPECT_EQ(uri1->substr(uri1->find("secret=")), uri2->substr(uri2->find("secret=")));
  auto list = mgr->MfaDeviceList(m);
  ASSERT_EQ(list->size(), 3u);
  EXPECT_EQ((*list)[0].Name, "Phone");
  EXPECT_EQ((*list)[2].Name, "Authenticator");
  ASSERT_TRUE(mgr->MfaRenameDevice(m, (*list)[0].Id, "Old phone"));
  ASSERT_TRUE(mgr->MfaRenameDevice(m, "unknown", "x"));
  EXPECT_EQ(mgr->MfaDeviceList(m)->at(0).Name, "Old phone");
  EXPECT_EQ(*mgr->MfaDeleteDevice(m, "unknown", ""), false);
  EXPECT_EQ(*mgr->MfaDeleteDevice(m, (*list)[1].Id, ""), false);
  EXPECT_EQ(*mgr->MfaDeleteDevice(m, (*list)[2].Id, ""), false);
  // The last device turns the factor off, and that needs the password.
  EXPECT_EQ(mgr->MfaDeleteDevice(m, (*list)[0].Id, "").error().Code(), 2003);
  EXPECT_TRUE(base::GetUserById(*db, u.Id)->MfaEnabled);
  EXPECT_EQ(*mgr->MfaDeleteDevice(m, (*list)[0].Id, "password-1"), true);
  auto off = base::GetUserById(*db, u.Id);
  EXPECT_FALSE(off->MfaEnabled);
  EXPECT_EQ(off->MfaSecret, "");

  // A factor enabled before devices were kept shows one implicit device.
  ASSERT_TRUE(mgr->SetupMfa(m, ""));
  ASSERT_TRUE(mgr->EnableMfa(m, CodeFor(u.Id, 30s)));
  ASSERT_TRUE(base::UpdateMfaDevices(*db, u.Id, ""));
  auto implicit = mgr->MfaDeviceList(m);
  ASSERT_EQ(implicit->size(), 1u);
  EXPECT_EQ((*implicit)[0].Id, "default");
  EXPECT_FALSE(base::GetUserById(*db, u.Id)->MfaDevices.empty());
}


// ---- Google sign-in against a key set served on 127.0.0.1 ----

std::string B64(std::string_view s) { return base::Base64Encode(s, base::B64::kRawUrl); }

std::string BnBytes(EVP_PKEY* k, const char* name, size_t pad = 0) {
  BIGNUM* bn = nullptr;
  EVP_PKEY_get_bn_param(k, name, &bn);
  std::string out(size_t(BN_num_bytes(bn)), '\0');
  BN_bn2bin(bn, reinterpret_cast<unsigned char*>(out.data()));
  BN_free(bn);
  if (out.size() < pad) out.insert(0, pad - out.size(), '\0');
  return out;
}

std::string Sign(EVP_PKEY* k, std::string_view data, bool ec) {
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  size_t len = 0;
  EVP_DigestSignInit(ctx, nullptr, EVP_sha256(), nullptr, k);
  EVP_DigestSign(ctx, nullptr, &len, reinterpret_cast<const unsigned char*>(data.data()), data.size());
  std::string sig(len, '\0');
  EVP_DigestSign(ctx, reinterpret_cast<unsigned char*>(sig.data()), &len,
                 reinterpret_cast<const unsigned char*>(data.data()), data.size());
  sig.resize(len);
  EVP_MD_CTX_free(ctx);
  if (!ec) return sig;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(sig.data());
  ECDSA_SIG* es = d2i_ECDSA_SIG(nullptr, &p, long(sig.size()));
  std::string raw(64, '\0');
  BN_bn2binpad(ECDSA_SIG_get0_r(es), reinterpret_cast<unsigned char*>(raw.data()), 32);
  BN_bn2binpad(ECDSA_SIG_get0_s(es), reinterpret_cast<unsigned char*>(raw.data()) + 32, 32);
  ECDSA_SIG_free(es);
  return raw;
}

class GooglePg : public AuthPg {
 protected:
  void SetUp() override {
    AuthPg::SetUp();
    rsa = EVP_RSA_gen(2048);
    ec = EVP_EC_gen("P-256");
    std::string point(65, '\0');
    size_t plen = 0;
    EVP_PKEY_get_octet_string_param(ec, OSSL_PKEY_PARAM_PUB_KEY, reinterpret_cast<unsigned char*>(point.data()),
                                    point.size(), &plen);
    jwks = R"({"keys":[{"kty":"RSA","kid":"r1","alg":"RS256","n":")" + B64(BnBytes(rsa, OSSL_PKEY_PARAM_RSA_N)) +
           R"(","e":")" + B64(BnBytes(rsa, OSSL_PKEY_PARAM_RSA_E)) + R"("},{"kty":"EC","kid":"e1","crv":"P-256","x":")" +
           B64(point.substr(1, 32)) + R"(","y":")" + B64(point.substr(33, 32)) + R"("}]})";
    router->GET("/certs", [this](http::Context& c) {
      ++fetches;
      c.SetHeader("Cache-Control", "public, max-age=3600");
      c.WriteJson(200, jwks);
    });
    http::ServerOptions opts;
    opts.address = "127.0.0.1";
    server = std::make_unique<http::Server>(opts, router);
    ASSERT_TRUE(server->Start());
    BuildGoogle("client-1");
  }
  void TearDown() override {
    if (server) server->Shutdown(5s);
    EVP_PKEY_free(rsa);
    EVP_PKEY_free(ec);
    AuthPg::TearDown();
  }
  void BuildGoogle(const std::string& client) {
    Build("enterprise: {enabled: true}\ngoogle: {clientId: '" + client + "', jwksUrl: 'http://127.0.0.1:" +
          std::to_string(server->Port()) + "/certs'}");
  }
  std::string Token(std::string alg, std::string kid, std::string claims) {
    std::string signing = B64(R"({"alg":")" + alg + R"(","kid":")" + kid + R"(","typ":"JWT"})") + "." + B64(claims);
    EVP_PKEY* k = alg == "ES256" ? ec : rsa;
    return signing + "." + B64(Sign(k, signing, alg == "ES256"));
  }
  std::string Claims(std::string email, std::string extra = "", std::string aud = "client-1",
                     std::string iss = "https://accounts.google.com", int64_t exp_in = 600) {
    auto now = std::chrono::duration_cast<std::chrono::seconds>(base::SystemNow().time_since_epoch()).count();
    return R"({"iss":")" + iss + R"(","aud":")" + aud + R"(","exp":)" + std::to_string(now + exp_in) +
           R"(,"email":")" + email + R"(","email_verified":true,"name":"G User")" + extra + "}";
  }
  Result<GoogleResult> Google(const std::string& credential, std::string lang = "") {
    auto m = Meta();
    base::LoginWithGoogleReq r;
    r.ClientId = "ignored";
    r.Credential = credential;
    r.Language = lang;
    return mgr->LoginWithGoogle(m, r);
  }

  EVP_PKEY* rsa = nullptr;
  EVP_PKEY* ec = nullptr;
  std::string jwks;
  std::atomic<int> fetches{0};
  std::shared_ptr<http::Router> router = std::make_shared<http::Router>();
  std::unique_ptr<http::Server> server;
};

TEST_F(GooglePg, GoodTokensSignInAndCreateOnce) {
  auto first = Google(Token("RS256", "r1", Claims("g@x.test")), "zh");
  ASSERT_TRUE(first) << first.error().Text();
  EXPECT_TRUE(first->Created);
  EXPECT_EQ(first->User.SignUpMethod, "google");
  EXPECT_EQ(first->User.Currency, "CNY");
  EXPECT_FALSE(first->Tokens.AccessToken.empty());
  auto again = Google(Token("ES256", "e1", Claims("g@x.test", "", "client-1", "accounts.google.com")));
  ASSERT_TRUE(again) << again.error().Text();
  EXPECT_FALSE(again->Created);
  EXPECT_EQ(again->User.Id, first->User.Id);
  EXPECT_EQ(fetches.load(), 1) << "the key set is kept for its max-age";
  // A Google user has no usable password until one is set by mail.
  EXPECT_EQ(Login("g@x.test", "").error().Code(), 2003);
}

TEST_F(GooglePg, BadTokensAreRefused) {
  auto now = std::chrono::duration_cast<std::chrono::seconds>(base::SystemNow().time_since_epoch()).count();
  struct Case {
    const char* what;
    std::string token;
  };
  std::string good = Claims("b@x.test");
  std::string hs = B64(R"({"alg":"HS256","kid":"r1"})") + "." + B64(good) + "." + B64("sig");
  std::string none = B64(R"({"alg":"none","kid":"r1"})") + "." + B64(good) + ".";
  std::string tampered = Token("RS256", "r1", good);
  tampered[tampered.find('.') + 3] ^= 1;
  for (const auto& c : {Case{"other audience", Token("RS256", "r1", Claims("b@x.test", "", "client-2"))},
                        Case{"other issuer", Token("RS256", "r1", Claims("b@x.test", "", "client-1", "evil.test"))},
                        Case{"unknown key", Token("RS256", "r9", good)},
                        Case{"key of another algorithm", Token("RS256", "e1", good)},
                        Case{"HS256", hs},
                        Case{"none", none},
                        Case{"tampered", tampered},
                        Case{"expired", Token("RS256", "r1", Claims("b@x.test", "", "client-1",
                                                                    "accounts.google.com", -10))},
                        Case{"garbage", "a.b"}}) {
    auto r = Google(c.token);
    ASSERT_FALSE(r) << c.what;
    EXPECT_EQ(r.error().Code(), 1006) << c.what;
  }
  (void)now;
  auto text_true = Token("RS256", "r1", R"({"iss":"accounts.google.com","aud":"client-1","exp":)" +
                                            std::to_string(now + 600) + R"(,"email":"t@x.test","email_verified":"true"})");
  EXPECT_EQ(Google(text_true).error().Code(), 2007);
  EXPECT_EQ(base::GetUserByEmail(*db, "t@x.test").error().Code(), 2001);
  BuildGoogle("");
  EXPECT_EQ(Google(Token("RS256", "r1", good)).error().Code(), 1006);
}

TEST_F(GooglePg, PolicyForNewUsersAndTheSecondFactorForReturningOnes) {
  ASSERT_TRUE(db->SetSetting("signup_open", ""));
  EXPECT_EQ(Google(Token("RS256", "r1", Claims("n@x.test"))).error().Code(), 2015);
  ASSERT_TRUE(db->SetSetting("signup_open", "true"));
  auto u = Signup("mfa@x.test");
  auto m = Meta(u.Id);
  ASSERT_TRUE(mgr->SetupMfa(m, ""));
  ASSERT_TRUE(mgr->EnableMfa(m, CodeFor(u.Id)));
  ASSERT_TRUE(db->SetSetting("signup_open", ""));
  auto r = Google(Token("RS256", "r1", Claims("mfa@x.test")));
  ASSERT_TRUE(r) << r.error().Text();
  EXPECT_TRUE(r->MfaRequired);
  EXPECT_TRUE(r->Tokens.AccessToken.empty());
  EXPECT_TRUE(mgr->VerifyMfa(m, r->MfaToken, CodeFor(u.Id, 30s)));
}

}  // namespace
}  // namespace nurv::auth
