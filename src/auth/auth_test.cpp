#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <thread>

#include "auth/desktop.h"
#include "auth/limiter.h"
#include "auth/mail.h"
#include "auth/password.h"
#include "auth/totp.h"

namespace nurv::auth {
namespace {

constexpr std::string_view kRfcSecret = "GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ";

TEST(Totp, Rfc6238Sha1Vectors) {
  auto key = Base32Decode(kRfcSecret);
  ASSERT_TRUE(key);
  EXPECT_EQ(*key, "12345678901234567890");
  struct Case {
    int64_t t;
    const char* code;
  };
  for (auto c : {Case{59, "287082"}, Case{1111111109, "081804"}, Case{1111111111, "050471"},
                 Case{1234567890, "005924"}, Case{2000000000, "279037"}, Case{20000000000, "353130"}}) {
    EXPECT_EQ(TotpCode(*key, c.t / 30), c.code) << c.t;
    EXPECT_EQ(MatchTotp(kRfcSecret, c.code, c.t), c.t / 30) << c.t;
  }
}

// The standard command-line peer computes the same codes, for the RFC
// secret and for freshly generated ones.
TEST(Totp, OathtoolAgrees) {
  if (std::system("oathtool --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "oathtool is not installed";
  auto run = [](const std::string& secret, int64_t t) {
    std::string cmd = "oathtool --totp -b " + secret + " -N @" + std::to_string(t);
    FILE* p = popen(cmd.c_str(), "r");
    char buf[32] = {0};
    if (p != nullptr && fgets(buf, sizeof buf, p) == nullptr) buf[0] = 0;
    if (p != nullptr) pclose(p);
    std::string out(buf);
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
  };
  std::vector<std::string> secrets = {std::string(kRfcSecret)};
  for (int i = 0; i < 3; ++i) secrets.push_back(GenerateTOTPSecret("a@x.test", "nurv")->Secret);
  for (const auto& secret : secrets) {
    for (int64_t t : {int64_t(59), int64_t(1111111109), int64_t(1234567890), int64_t(2000000000), int64_t(20000000000)}) {
      EXPECT_EQ(TotpCode(*Base32Decode(secret), t / 30), run(secret, t)) << secret << " " << t;
    }
  }
}

TEST(Totp, AcceptsOneStepEachWayAndNoMore) {
  auto key = *Base32Decode(kRfcSecret);
  int64_t now = 1111111111;
  int64_t step = now / 30;
  EXPECT_EQ(MatchTotp(kRfcSecret, TotpCode(key, step - 1), now), step - 1);
  EXPECT_EQ(MatchTotp(kRfcSecret, TotpCode(key, step + 1), now), step + 1);
  EXPECT_FALSE(MatchTotp(kRfcSecret, TotpCode(key, step - 2), now));
  EXPECT_FALSE(MatchTotp(kRfcSecret, TotpCode(key, step + 2), now));
  EXPECT_FALSE(MatchTotp(kRfcSecret, "05047", now));
  EXPECT_FALSE(MatchTotp("not base32!", "050471", now));
}

TEST(Totp, Base32RoundTripAndKeyUri) {
  for (std::string s : {"", "f", "fo", "foo", "foob", "fooba", "foobar"}) {
    EXPECT_EQ(*Base32Decode(Base32Encode(s)), s);
  }
  EXPECT_EQ(Base32Encode("foobar"), "MZXW6YTBOI");
  auto k = GenerateTOTPSecret("a b@x.test", "Nurv Co");
  ASSERT_TRUE(k);
  EXPECT_EQ(k->Secret.size(), 32u);
  EXPECT_EQ(k->Uri, "otpauth://totp/Nurv%20Co:a%20b@x.test?algorithm=SHA1&digits=6&issuer=Nurv%20Co&period=30&secret=" +
                        k->Secret);
  EXPECT_EQ(DeviceKeyUri("a@x.test", "Nurv Co", "ABC"), "otpauth://totp/Nurv%20Co:a@x.test?secret=ABC&issuer=Nurv%20Co");
}

TEST(Totp, BackupCodesWorkOnceAsTyped) {
  auto codes = GenerateBackupCodes();
  ASSERT_TRUE(codes);
  ASSERT_EQ(codes->size(), 8u);
  for (const auto& c : *codes) {
    EXPECT_EQ(c.size(), 8u);
    EXPECT_EQ(c.find_first_not_of(kCodeAlphabet), std::string::npos);
  }
  auto stored = HashBackupCodes({(*codes)[0], (*codes)[1]});
  ASSERT_TRUE(stored);
  auto upper = (*codes)[1];
  for (auto& ch : upper) ch = char(std::toupper(static_cast<unsigned char>(ch)));
  bool has_letter = upper != (*codes)[1];
  if (has_letter) {
    EXPECT_FALSE(ValidateBackupCode(*stored, upper)->matched);
  }
  EXPECT_FALSE(ValidateBackupCode(*stored, " " + (*codes)[1])->matched);
  auto first = ValidateBackupCode(*stored, (*codes)[1]);
  ASSERT_TRUE(first && first->matched);
  auto second = ValidateBackupCode(first->remaining, (*codes)[1]);
  ASSERT_TRUE(second);
  EXPECT_FALSE(second->matched);
  EXPECT_FALSE(ValidateBackupCode("not json", "x"));
}

TEST(Totp, DeviceLists) {
  auto one = AddMfaDevice("", "", "2026-01-01T00:00:00Z");
  ASSERT_TRUE(one);
  auto list = ParseMfaDevices(*one);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].Name, "Authenticator");
  EXPECT_EQ(list[0].Id.size(), 12u);
  auto two = AddMfaDevice(*one, "Phone", "2026-01-01T00:00:00Z");
  EXPECT_EQ(*RemoveMfaDevice(*two, "unknown"), *two);
  EXPECT_EQ(ParseMfaDevices(*RemoveMfaDevice(*two, list[0].Id)).size(), 1u);
  EXPECT_EQ(ParseMfaDevices(*RenameMfaDevice(*two, list[0].Id, "")).at(0).Name, "");
  EXPECT_FALSE(RemoveMfaDevice("{bad", "x"));
  EXPECT_TRUE(ParseMfaDevices("{bad").empty());
}

TEST(Password, HashCheckAndLimits) {
  auto h = HashPassword("correct horse");
  ASSERT_TRUE(h);
  EXPECT_EQ(h->rfind("$2b$10$", 0), 0u);
  EXPECT_TRUE(CheckPassword("correct horse", *h));
  EXPECT_FALSE(CheckPassword("correct hors", *h));
  EXPECT_FALSE(CheckPassword("correct horse", ""));
  // bcrypt would read only 72 bytes: longer passwords are refused, never matched.
  std::string p72(72, 'a');
  auto h72 = HashPassword(p72);
  ASSERT_TRUE(h72);
  EXPECT_FALSE(CheckPassword(p72 + "b", *h72));
  EXPECT_EQ(HashPassword(std::string(73, 'a')).error().Code(), 2003);
  auto empty = HashPassword("");
  ASSERT_TRUE(empty);
  EXPECT_TRUE(CheckPassword("", *empty));
}

TEST(Password, RuleCountsCodePoints) {
  EXPECT_EQ(PasswordRule("1234567").error().Code(), 2003);
  EXPECT_TRUE(PasswordRule("12345678"));
  EXPECT_TRUE(PasswordRule("密码密码密码密码"));         // 8 code points, 24 bytes
  EXPECT_EQ(PasswordRule("密码密码密码密").error().Code(), 2003);  // 7 code points, 21 bytes
  EXPECT_EQ(PasswordRule(std::string(73, 'a')).error().Code(), 2003);
}

TEST(Desktop, Rfc7636Vector) {
  EXPECT_EQ(S256("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk"), "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");
}

TEST(Desktop, FormatChecks) {
  std::string ok(43, 'A');
  EXPECT_TRUE(ValidChallenge(ok));
  EXPECT_FALSE(ValidChallenge(std::string(42, 'A') + "="));
  EXPECT_FALSE(ValidChallenge(std::string(42, 'A') + "+"));
  EXPECT_FALSE(ValidChallenge(std::string(44, 'A')));
  EXPECT_FALSE(ValidChallenge(std::string(41, 'A') + "é"));
  EXPECT_TRUE(ValidExchange(ok, std::string(128, 'v')));
  EXPECT_FALSE(ValidExchange(ok, std::string(129, 'v')));
  EXPECT_FALSE(ValidExchange(ok, std::string(42, 'v')));
  EXPECT_FALSE(ValidExchange(ok, std::string(42, 'v') + " "));
  EXPECT_FALSE(ValidExchange(std::string(44, 'A'), std::string(43, 'v')));
}

TEST(Desktop, GrantsAreSpentByTheFirstAttemptAndExpire) {
  std::chrono::steady_clock::time_point now{};
  DesktopGrants g([&] { return now; });
  const std::string verifier = "dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk";
  const std::string challenge = "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM";

  auto code = g.createDesktopGrant("u1", challenge);
  ASSERT_TRUE(code);
  EXPECT_EQ(code->size(), 43u);
  EXPECT_TRUE(ValidChallenge(*code));
  auto wrong = g.consumeDesktopGrant(*code, std::string(43, 'x'));
  EXPECT_FALSE(wrong.ok);
  EXPECT_FALSE(g.consumeDesktopGrant(*code, verifier).ok) << "a failed attempt spends the code";

  auto good = g.createDesktopGrant("u1", challenge);
  auto r = g.consumeDesktopGrant(*good, verifier);
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.user_id, "u1");
  EXPECT_FALSE(g.consumeDesktopGrant(*good, verifier).ok);

  auto late = g.createDesktopGrant("u1", challenge);
  now += std::chrono::seconds(120);
  EXPECT_FALSE(g.consumeDesktopGrant(*late, verifier).ok) << "at the expiry the grant no longer counts";

  auto stale = g.createDesktopGrant("u2", challenge);
  now += std::chrono::seconds(121);
  EXPECT_EQ(g.Size(), 1u);
  (void)g.createDesktopGrant("u3", challenge);  // sweeps the expired one
  EXPECT_EQ(g.Size(), 1u);
  (void)stale;
}

TEST(Desktop, ConcurrentExchangesOfOneCodeFindItOnce) {
  DesktopGrants g;
  const std::string verifier = "dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk";
  auto code = g.createDesktopGrant("u1", "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");
  std::atomic<int> wins{0};
  std::vector<std::thread> ts;
  for (int i = 0; i < 8; ++i) ts.emplace_back([&] { wins += g.consumeDesktopGrant(*code, verifier).ok; });
  for (auto& t : ts) t.join();
  EXPECT_EQ(wins.load(), 1);
}

TEST(Mail, TemplatesEscapeAndFollowLanguage) {
  auto link = ResetLink("https://c.x.test", "tok.en", "user1", "A&B <x>\"");
  EXPECT_EQ(link, "https://c.x.test/reset-password?token=tok.en&userid=user1&username=A%26B+%3Cx%3E%22");
  auto en = RenderMail(MailKind::kReset, "en", link, "<b>Eve</b>", "e@x.test");
  EXPECT_EQ(en.Subject, "Please reset your password");
  EXPECT_NE(en.Html.find("&lt;b&gt;Eve&lt;/b&gt;"), std::string::npos);
  EXPECT_EQ(en.Html.find("<b>Eve"), std::string::npos);
  EXPECT_NE(en.Html.find("href=\"https://c.x.test/reset-password?token=tok.en&amp;userid=user1"), std::string::npos);
  auto zh = RenderMail(MailKind::kConfirm, "zh", ConfirmLink("https://c.x.test", "t"), "", "a\"b@x.test");
  EXPECT_EQ(zh.Subject, "验证您的邮箱地址");
  EXPECT_NE(zh.Html.find("验证邮箱"), std::string::npos);
  EXPECT_NE(zh.Html.find("a&#34;b@x.test"), std::string::npos);
  EXPECT_EQ(RenderMail(MailKind::kConfirm, "zh-CN", "u", "", "").Subject, "Please verify your email");
  EXPECT_EQ(RenderMail(MailKind::kReset, "zh", "u", "", "").Subject, "重置您的密码");
}

TEST(Mail, ClientConsoleAddress) {
  EXPECT_EQ(*CheckClientDashUrl("https://console.x.test/"), "https://console.x.test");
  EXPECT_EQ(*CheckClientDashUrl("http://localhost:3000"), "http://localhost:3000");
  for (std::string bad : {"javascript:alert(1)", "https://evil@x.test", "https://x.test/?a=1", "https://x.test/#f",
                          "ftp://x.test", "console.x.test", ""}) {
    auto r = CheckClientDashUrl(bad);
    ASSERT_FALSE(r) << bad;
    EXPECT_EQ(r.error().Code(), 1000) << bad;
  }
}

TEST(Limiter, SlidingWindow) {
  std::chrono::steady_clock::time_point now{};
  WindowLimiter l(2, std::chrono::seconds(60), [&] { return now; });
  EXPECT_TRUE(l.Take("a"));
  EXPECT_TRUE(l.Take("a"));
  EXPECT_FALSE(l.Take("a"));
  EXPECT_TRUE(l.Allowed("b"));
  now += std::chrono::seconds(60);
  EXPECT_TRUE(l.Allowed("a"));
}

TEST(Limiter, ConcurrentTakesStopAtTheLimit) {
  WindowLimiter l(5, std::chrono::seconds(60));
  std::atomic<int> taken{0};
  std::vector<std::thread> ts;
  for (int i = 0; i < 8; ++i) {
    ts.emplace_back([&] {
      for (int k = 0; k < 4; ++k) taken += l.Take("same");
    });
  }
  for (auto& t : ts) t.join();
  EXPECT_EQ(taken.load(), 5);
}

}  // namespace
}  // namespace nurv::auth
