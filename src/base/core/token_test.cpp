#include "base/core/token.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "base/core/crypto.h"
#include "base/core/crypto_util.h"
#include "base/core/fake_settings_test_util.h"
#include "base/core/http_context.h"
#include "base/core/jwt.h"
#include "platform/boot/cursor.h"
#include "platform/boot/event.h"

namespace nurv::base {
namespace {

using testing::FakeSettings;
using testing::ManualClock;
using namespace std::chrono_literals;

TEST(CustomClaims, KindRules) {
  struct Case {
    std::string typ, email, id, kind;
  };
  for (const Case& c : {
           Case{"", "", "", "access"},
           Case{"", "", "jti123", "refresh"},
           Case{"", "a@b.c", "", "email"},
           Case{"", "mfa_pending", "", "mfa"},
           Case{"", "mfa_pending", "jti123", "mfa"},
           Case{"", "a@b.c", "jti123", "refresh"},
           Case{"access", "a@b.c", "jti123", "access"},
           Case{"mfa", "", "", "mfa"},
           Case{"Access", "", "", "Access"},
       }) {
    CustomClaims cl;
    cl.Typ = c.typ;
    cl.Email = c.email;
    cl.ID = c.id;
    EXPECT_EQ(cl.Kind(), c.kind) << c.typ << "/" << c.email << "/" << c.id;
  }
}

TEST(CustomClaims, JsonForm) {
  CustomClaims c;
  c.UserId = "u1";
  EXPECT_EQ(common::ToJson(c), R"({"uid":"u1","email":""})");
  c.Typ = "access";
  c.Issuer = "Tarnwick";
  c.Audience.Values = {"a"};
  c.ExpiresAt = NumericDate{std::chrono::sys_seconds(100s)};
  c.ID = "j";
  EXPECT_EQ(common::ToJson(c), R"({"uid":"u1","email":"","typ":"access","iss":"Tarnwick","aud":["a"],"exp":100,"jti":"j"})");

  auto back = common::FromJson<CustomClaims>(R"({"uid":"u1","aud":"single","exp":100.9,"nbf":5,"extra":true})");
  ASSERT_TRUE(back) << back.error().Text();
  EXPECT_EQ(back->Audience.Values, std::vector<std::string>{"single"});
  EXPECT_EQ(back->ExpiresAt->Time.time_since_epoch(), 100s);
  EXPECT_EQ(back->NotBefore->Time.time_since_epoch(), 5s);
  EXPECT_FALSE(back->IssuedAt);
  EXPECT_FALSE(common::FromJson<CustomClaims>(R"({"uid":5})"));

  CustomClaims copy = c.Copy();
  EXPECT_EQ(copy, c);
}

// An HTTP request as the HTTP layer hands it over after its JWT check.
struct FakeRequest : HttpContext {
  std::optional<platform::VerifiedToken> token;
  const platform::VerifiedToken* Token() const override { return token ? &*token : nullptr; }
  std::string Header(std::string_view) const override { return {}; }
  std::shared_ptr<platform::Cursor> SharedCursor() override { return nullptr; }
  void SetStatus(int) override {}
  void SetHeader(std::string_view, std::string_view) override {}
  void Write(std::string_view) override {}
  bool Written() const override { return false; }
};

struct TokenFixture : ::testing::Test {
  TokenFixture() {
    unsetenv("NURV_JWT_SECRET");
    // 2024-03-01 10:00:00.7 UTC.
    clock.now = common::Time(std::chrono::sys_days(std::chrono::year(2024) / 3 / 1).time_since_epoch() + 10h +
                             700ms);
    EXPECT_TRUE(signer.LoadJwtKey(&settings, ring.get()));
  }
  ManualClock clock;
  FakeSettings settings{clock.fn()};
  std::unique_ptr<KeyRing> ring = KeyRing::New("0123456789abcdef").value();
  JwtSigner signer{"nurv", clock.fn()};

  std::string Payload(const std::string& token) {
    auto a = token.find('.');
    auto b = token.find('.', a + 1);
    return Base64Decode(token.substr(a + 1, b - a - 1), B64::kRawUrl).value();
  }
};

TEST_F(TokenFixture, AccessTokenTimesAndPayload) {
  auto token = GenerateAccessToken(nullptr, "user9", signer).value();
  // 10:00:00 is 1709287200.
  EXPECT_EQ(Payload(token),
            R"({"uid":"user9","email":"","typ":"access","iss":"Tarnwick","exp":1709289000,"nbf":1709287200,"iat":1709287200})");
  auto claims = ParseToken(nullptr, token, "access", signer);
  ASSERT_TRUE(claims) << claims.error().Text();
  EXPECT_EQ(claims->UserId, "user9");
}

TEST_F(TokenFixture, LifetimesOfTheOtherTokens) {
  auto dify = GetCustomClaimsFromToken(nullptr, GenerateAccessTokenForDify(nullptr, "u", signer).value(), signer).value();
  EXPECT_EQ(dify.ExpiresAt->Time - dify.IssuedAt->Time, std::chrono::days(3650));
  EXPECT_EQ(dify.Kind(), "access");

  auto mail = GetCustomClaimsFromToken(nullptr, GenerateEmailVerificationToken(nullptr, "u", "a@b.c", signer).value(), signer).value();
  EXPECT_EQ(mail.ExpiresAt->Time - mail.IssuedAt->Time, 24h);
  EXPECT_EQ(mail.Email, "a@b.c");
  EXPECT_EQ(mail.Kind(), "email");

  auto expiry = clock.now + std::chrono::days(7);
  auto refresh = GenerateRefreshToken(nullptr, "u", expiry, signer).value();
  EXPECT_EQ(refresh.ID.size(), 3u + 20u);
  EXPECT_EQ(refresh.ID.rfind("jti", 0), 0u);
  auto rc = ParseToken(nullptr, refresh.Token, "refresh", signer).value();
  EXPECT_EQ(rc.ID, refresh.ID);
  EXPECT_EQ(rc.ExpiresAt->Time, std::chrono::floor<std::chrono::seconds>(expiry));
  EXPECT_NE(GenerateRefreshToken(nullptr, "u", expiry, signer)->ID, refresh.ID);
}

TEST_F(TokenFixture, ParseTokenTellsKindsApart) {
  auto mail = GenerateEmailVerificationToken(nullptr, "u", "a@b.c", signer).value();
  EXPECT_EQ(ParseToken(nullptr, mail, "refresh", signer).error().Code(), 2004);
  auto access = GenerateAccessToken(nullptr, "u", signer).value();
  EXPECT_EQ(ParseToken(nullptr, access, "Access", signer).error().Code(), 2004);
  EXPECT_TRUE(ParseToken(nullptr, access, "access", signer));
  // Verification failures are system errors with the reason kept as cause.
  auto bad = ParseToken(nullptr, access + "x", "access", signer);
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().Code(), 1006);
  EXPECT_NE(bad.error().Text().find("signature"), std::string::npos);
}

TEST_F(TokenFixture, SigningWithoutKeyIsASystemError) {
  JwtSigner unloaded;
  auto r = GenerateAccessToken(nullptr, "u", unloaded);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().Code(), 1006);
  EXPECT_EQ(r.error().Text(), "jwt key not loaded");
  auto refresh = GenerateRefreshToken(nullptr, "u", clock.now, unloaded);
  EXPECT_FALSE(refresh.error().IsCoded()) << "the refresh generator returns the signer's error itself";
}

TEST_F(TokenFixture, FailuresAreCountedOnTheTrace) {
  auto event = std::make_shared<platform::Event>("request");
  platform::Cursor cursor(nullptr, event, "nurv", "GinEntry");
  JwtSigner unloaded;
  EXPECT_EQ(GenerateAccessToken(&cursor, "u", unloaded).error().Code(), 1006);
  EXPECT_FALSE(GenerateRefreshToken(&cursor, "u", clock.now, unloaded));
  EXPECT_EQ(event->Counter("GenerateAccessToken.ERROR"), 1);
  EXPECT_EQ(event->Counter("GenerateRefreshToken.ERROR"), 1);
  EXPECT_EQ(GetCustomClaimsFromToken(&cursor, "bad", signer).error().Code(), 1006);
  EXPECT_EQ(event->Counter("GetCustomClaimsFromToken.ERROR"), 1);
  EXPECT_TRUE(GenerateAccessToken(&cursor, "u", signer));
  EXPECT_EQ(event->Counter("GenerateAccessToken.ERROR"), 1);
}

TEST_F(TokenFixture, ParseTokenIsAnOperationOfItsOwn) {
  struct Recording : platform::Pointer {
    Error ObserveError(const Error& err) override { return err; }
    void PrintError(const Error&) override {}
    void Release() override {}
  };
  std::vector<std::string> opened;
  platform::Cursor cursor(nullptr, nullptr, "nurv", "GinEntry", [&](const platform::ClickPayload& p) {
    opened.push_back(p.operation);
    return std::make_unique<Recording>();
  });
  EXPECT_TRUE(ParseToken(&cursor, GenerateAccessToken(nullptr, "u", signer).value(), "access", signer));
  EXPECT_EQ(opened, (std::vector<std::string>{"ParseToken", "GetCustomClaimsFromToken"}));
}

TEST_F(TokenFixture, ClaimsFromTheRequest) {
  FakeRequest req;
  EXPECT_EQ(GetCustomClaimsFromContext(nullptr, req).error().Code(), 2000);

  req.token = signer.VerifyJwt(GenerateRefreshToken(nullptr, "u", clock.now + 1h, signer)->Token).value();
  EXPECT_EQ(GetCustomClaimsFromContext(nullptr, req).error().Code(), 2004);

  req.token = signer.VerifyJwt(GenerateAccessToken(nullptr, "u7", signer).value()).value();
  EXPECT_EQ(GetCustomClaimsFromContext(nullptr, req)->UserId, "u7");

  // An access token (no "typ", only "uid") with claims that do not decode.
  req.token = platform::VerifiedToken{"", "{}", R"({"uid":42})"};
  EXPECT_EQ(GetCustomClaimsFromContext(nullptr, req).error().Code(), 1006);
}

}  // namespace
}  // namespace nurv::base
