#include "base/core/jwt.h"

#include <gtest/gtest.h>
#include <jwt.h>

#include <cstdlib>

#include "base/core/crypto.h"
#include "base/core/crypto_util.h"
#include "base/core/fake_settings_test_util.h"
#include "common/json_in.h"

namespace nurv::base {
namespace {

using testing::FakeSettings;
using testing::ManualClock;
using namespace std::chrono_literals;

constexpr std::string_view kToken = "0123456789abcdef0123456789abcdef";

// Keeps NURV_JWT_SECRET unset unless a test sets it.
struct EnvGuard {
  EnvGuard() { unsetenv("NURV_JWT_SECRET"); }
  ~EnvGuard() { unsetenv("NURV_JWT_SECRET"); }
};

struct JwtFixture : ::testing::Test {
  EnvGuard env;
  ManualClock clock;
  FakeSettings settings{clock.fn()};
  std::unique_ptr<KeyRing> ring = KeyRing::New(kToken, clock.fn()).value();
  JwtSigner signer{"nurv", clock.fn()};

  CustomClaims Claims(std::chrono::seconds ttl = 30min) {
    CustomClaims c;
    c.UserId = "user1";
    c.Typ = "access";
    auto now = std::chrono::floor<std::chrono::seconds>(clock.now);
    c.IssuedAt = NumericDate{now};
    c.NotBefore = NumericDate{now};
    c.ExpiresAt = NumericDate{now + ttl};
    return c;
  }
  std::string Sign(JwtSigner& s, std::chrono::seconds ttl = 30min) {
    auto c = Claims(ttl);
    return s.SignJwt(&c).value();
  }
  std::string StoredKey() { return ring->Unwrap(settings.Value("jwt_key"), "jwt_key").value(); }
};

// A token made by hand: any header, the payload, signed with `key`.
std::string Forge(std::string_view header, std::string_view payload, std::string_view key) {
  std::string input = Base64Encode(header, B64::kRawUrl) + "." + Base64Encode(payload, B64::kRawUrl);
  return input + "." + Base64Encode(HmacSha256(key, input), B64::kRawUrl);
}

TEST_F(JwtFixture, NotLoadedRefusesEverything) {
  auto c = Claims();
  EXPECT_EQ(signer.SignJwt(&c).error().Text(), "jwt key not loaded");
  EXPECT_EQ(signer.VerifyJwt("a.b.c").error().Text(), "jwt key not loaded");
  EXPECT_EQ(signer.SignJwt(nullptr).error().Text(), "nil jwt claim");
  EXPECT_EQ(signer.RegenerateJwtKey().error().Text(), "jwt key: not loaded");
  auto [from_env, at] = signer.JwtKeyStatus();
  EXPECT_FALSE(from_env);
  EXPECT_EQ(at, common::Time{});
}

TEST_F(JwtFixture, StoredKeyIsCreatedWrappedAndSignsHs256) {
  ASSERT_TRUE(signer.LoadJwtKey(&settings, ring.get()));
  std::string key = StoredKey();
  EXPECT_EQ(key.size(), 43u);
  EXPECT_TRUE(Base64Decode(key, B64::kRawStd));
  EXPECT_NE(settings.Value("jwt_key"), key) << "stored wrapped, not in clear";

  std::string token = Sign(signer);
  auto parts = token.substr(0, token.find('.'));
  EXPECT_EQ(Base64Decode(parts, B64::kRawUrl).value(), R"({"alg":"HS256","typ":"JWT"})");
  auto v = signer.VerifyJwt(token);
  ASSERT_TRUE(v) << v.error().Text();
  EXPECT_EQ(common::JsonDoc::Parse(v->claims_json)->root().Find("uid").GetString(), "user1");

  auto [from_env, at] = signer.JwtKeyStatus();
  EXPECT_FALSE(from_env);
  EXPECT_EQ(at, clock.now);
  EXPECT_EQ(signer.String(), R"({"name":"nurv","algorithm":"HS256"})");
}

TEST_F(JwtFixture, InteroperatesWithAStandardJwtLibrary) {
  ASSERT_TRUE(signer.LoadJwtKey(&settings, ring.get()));
  std::string key = StoredKey();
  // Ours, verified by libjwt with the key text as HMAC key.
  std::string ours = Sign(signer);
  jwt_t* decoded = nullptr;
  ASSERT_EQ(jwt_decode(&decoded, ours.c_str(), reinterpret_cast<const unsigned char*>(key.data()),
                       static_cast<int>(key.size())),
            0);
  EXPECT_STREQ(jwt_get_grant(decoded, "uid"), "user1");
  EXPECT_EQ(jwt_get_alg(decoded), JWT_ALG_HS256);
  jwt_free(decoded);

  // libjwt's, verified by ours.
  jwt_t* made = nullptr;
  ASSERT_EQ(jwt_new(&made), 0);
  jwt_add_grant(made, "uid", "user2");
  jwt_add_grant(made, "typ", "access");
  jwt_add_grant_int(made, "exp", std::chrono::floor<std::chrono::seconds>(clock.now).time_since_epoch().count() + 60);
  jwt_set_alg(made, JWT_ALG_HS256, reinterpret_cast<const unsigned char*>(key.data()), static_cast<int>(key.size()));
  char* text = jwt_encode_str(made);
  ASSERT_NE(text, nullptr);
  auto v = signer.VerifyJwt(text);
  free(text);
  jwt_free(made);
  ASSERT_TRUE(v) << v.error().Text();
  EXPECT_EQ(common::JsonDoc::Parse(v->claims_json)->root().Find("uid").GetString(), "user2");
}

TEST_F(JwtFixture, KeyIsTheTextNotTheBytesItEncodes) {
  ASSERT_TRUE(signer.LoadJwtKey(&settings, ring.get()));
  std::string key = StoredKey();
  auto c = Claims();
  std::string payload = common::ToJson(c);
  std::string header = R"({"alg":"HS256","typ":"JWT"})";
  EXPECT_TRUE(signer.VerifyJwt(Forge(header, payload, key)));
  JwtFailure why{};
  EXPECT_FALSE(signer.Verify(Forge(header, payload, Base64Decode(key, B64::kRawStd).value()), &why));
  EXPECT_EQ(why, JwtFailure::kSignature);
}

TEST_F(JwtFixture, RefusesOtherAlgorithmsAndMalformedTokens) {
  ASSERT_TRUE(signer.LoadJwtKey(&settings, ring.get()));
  std::string key = StoredKey();
  auto c = Claims();
  std::string payload = common::ToJson(c);
  auto r = signer.VerifyJwt(Forge(R"({"alg":"HS512","typ":"JWT"})", payload, key));
  EXPECT_EQ(r.error().Text(), "unexpected jwt signing algorithm=HS512");
  r = signer.VerifyJwt(Forge(R"({"typ":"JWT"})", payload, key));
  EXPECT_EQ(r.error().Text(), "unexpected jwt signing algorithm=<nil>");
  // "none" with an empty signature must not pass either.
  std::string none = Base64Encode(R"({"alg":"none"})", B64::kRawUrl) + "." + Base64Encode(payload, B64::kRawUrl) + ".";
  EXPECT_FALSE(signer.VerifyJwt(none));
  for (std::string bad : {std::string(""), std::string("a.b"), std::string("a.b.c.d"), std::string("!!.??.--"),
                          Forge("not json", payload, key), Forge(R"({"alg":"HS256"})", "[1]", key),
                          Forge(R"({"alg":"HS256"})", R"({"exp":"soon"})", key)}) {
    JwtFailure why{};
    EXPECT_FALSE(signer.Verify(bad, &why)) << bad;
    EXPECT_EQ(why, JwtFailure::kMalformed) << bad;
  }
}

TEST_F(JwtFixture, TimeClaimsWithoutLeeway) {
  ASSERT_TRUE(signer.LoadJwtKey(&settings, ring.get()));
  std::string token = Sign(signer, 60s);
  clock.Advance(59s);
  EXPECT_TRUE(signer.VerifyJwt(token));
  clock.Advance(1s);
  JwtFailure why{};
  auto r = signer.Verify(token, &why);
  EXPECT_EQ(why, JwtFailure::kExpired);
  EXPECT_EQ(r.error().Text(), "token has invalid claims: token is expired");

  std::string key = StoredKey();
  auto c = Claims();
  c.NotBefore = NumericDate{std::chrono::floor<std::chrono::seconds>(clock.now) + 5s};
  EXPECT_FALSE(signer.Verify(Forge(R"({"alg":"HS256"})", common::ToJson(c), key), &why));
  EXPECT_EQ(why, JwtFailure::kNotValidYet);
  c = Claims();
  c.IssuedAt = NumericDate{std::chrono::floor<std::chrono::seconds>(clock.now) + 5s};
  EXPECT_FALSE(signer.Verify(Forge(R"({"alg":"HS256"})", common::ToJson(c), key), &why));
  EXPECT_EQ(why, JwtFailure::kUsedBeforeIssued);
}

TEST_F(JwtFixture, RotationHonoursThePreviousKeyForAnHour) {
  ASSERT_TRUE(signer.LoadJwtKey(&settings, ring.get()));
  JwtSigner other{"nurv", clock.fn()};  // a second process on the same table
  ASSERT_TRUE(other.LoadJwtKey(&settings, ring.get()));
  std::string old_token = Sign(signer, 3h);
  std::string old_stored = settings.Value("jwt_key");

  ASSERT_TRUE(signer.RegenerateJwtKey());
  EXPECT_EQ(settings.Value("jwt_key_prev"), old_stored) << "previous value kept as stored";
  std::string new_token = Sign(signer, 3h);
  EXPECT_NE(new_token, old_token);
  EXPECT_EQ(ring->Unwrap(settings.Value("jwt_key"), "jwt_key").value().size(), 43u);

  EXPECT_TRUE(signer.VerifyJwt(old_token)) << "old key still honoured";
  EXPECT_TRUE(signer.VerifyJwt(new_token));
  // The other process switches within 10 s.
  EXPECT_FALSE(other.VerifyJwt(new_token));
  clock.Advance(10s);
  EXPECT_TRUE(other.VerifyJwt(new_token));
  EXPECT_TRUE(other.VerifyJwt(old_token));

  clock.Advance(59min);
  EXPECT_TRUE(signer.VerifyJwt(old_token)) << "within the hour";
  clock.Advance(51s);  // one hour and one second after the change
  JwtFailure why{};
  EXPECT_FALSE(signer.Verify(old_token, &why));
  EXPECT_EQ(why, JwtFailure::kSignature);
  EXPECT_FALSE(other.VerifyJwt(old_token));
  EXPECT_TRUE(signer.VerifyJwt(new_token));
}

TEST_F(JwtFixture, ExpiredTokenOfCurrentKeyDoesNotTryThePrevious) {
  ASSERT_TRUE(signer.LoadJwtKey(&settings, ring.get()));
  ASSERT_TRUE(signer.RegenerateJwtKey());
  std::string token = Sign(signer, 1s);
  clock.Advance(2s);
  JwtFailure why{};
  EXPECT_FALSE(signer.Verify(token, &why));
  EXPECT_EQ(why, JwtFailure::kExpired);
}

TEST_F(JwtFixture, TwoProcessesStartingTogetherShareOneKey) {
  JwtSigner other{"nurv", clock.fn()};
  ASSERT_TRUE(signer.LoadJwtKey(&settings, ring.get()));
  ASSERT_TRUE(other.LoadJwtKey(&settings, ring.get()));
  EXPECT_TRUE(other.VerifyJwt(Sign(signer)));
  EXPECT_TRUE(signer.VerifyJwt(Sign(other)));
}

TEST_F(JwtFixture, FailedRegenerationChangesNothing) {
  ASSERT_TRUE(signer.LoadJwtKey(&settings, ring.get()));
  std::string before = settings.Value("jwt_key");
  settings.FailWrites("jwt_key");
  auto st = signer.RegenerateJwtKey();
  ASSERT_FALSE(st);
  EXPECT_EQ(st.error().Text().rfind("regenerate the jwt key: ", 0), 0u);
  EXPECT_EQ(settings.Value("jwt_key"), before);
  EXPECT_EQ(settings.Value("jwt_key_prev"), "");
}

TEST_F(JwtFixture, StoredKeyOfAnotherCryptoTokenStopsLoading) {
  auto theirs = KeyRing::New("ffffffffffffffffffffffffffffffff").value();
  settings.Put("jwt_key", theirs->Wrap(NewJwtKey().value()).value(), clock.now);
  auto st = signer.LoadJwtKey(&settings, ring.get());
  ASSERT_FALSE(st);
  EXPECT_NE(st.error().Text().find("cryptoToken"), std::string::npos);
  auto c = Claims();
  EXPECT_FALSE(signer.SignJwt(&c)) << "never signs with a key taken from ciphertext";
}

TEST_F(JwtFixture, LegacyPlainStoredKeyIsUsed) {
  std::string legacy = NewJwtKey().value();
  settings.Put("jwt_key", legacy, clock.now);
  ASSERT_TRUE(signer.LoadJwtKey(&settings, ring.get()));
  auto c = Claims();
  EXPECT_TRUE(signer.VerifyJwt(Forge(R"({"alg":"HS256","typ":"JWT"})", common::ToJson(c), legacy)));
}

TEST_F(JwtFixture, FailedReReadKeepsCachedKeys) {
  ASSERT_TRUE(signer.LoadJwtKey(&settings, ring.get()));
  std::string token = Sign(signer);
  settings.FailReads("jwt_key");
  clock.Advance(11s);
  EXPECT_TRUE(signer.VerifyJwt(token));
  EXPECT_TRUE(signer.VerifyJwt(Sign(signer)));
  // The failed read waits its interval like a good one: an unreachable
  // store is not asked again by every request.
  int reads = settings.reads();
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(signer.VerifyJwt(token));
  EXPECT_EQ(settings.reads(), reads);
  clock.Advance(11s);
  EXPECT_TRUE(signer.VerifyJwt(token));
  EXPECT_EQ(settings.reads(), reads + 1);
}

TEST_F(JwtFixture, EnvironmentSecret) {
  setenv("NURV_JWT_SECRET", "  0123456789012345678901234567890  ", 1);  // 31 after trimming
  auto st = signer.LoadJwtKey(&settings, ring.get());
  ASSERT_FALSE(st);
  EXPECT_EQ(st.error().Text(), "NURV_JWT_SECRET needs at least 32 characters");

  setenv("NURV_JWT_SECRET", " \t ", 1);  // blank: as if unset, the stored key is used
  ASSERT_TRUE(signer.LoadJwtKey(&settings, ring.get()));
  EXPECT_FALSE(settings.Value("jwt_key").empty());

  std::string secret = "abcdefghijklmnopqrstuvwxyz0123456789";
  setenv("NURV_JWT_SECRET", (" " + secret + "\n").c_str(), 1);
  JwtSigner fixed{"nurv", clock.fn()};
  FakeSettings untouched{clock.fn()};
  ASSERT_TRUE(fixed.LoadJwtKey(&untouched, ring.get()));
  EXPECT_EQ(untouched.Value("jwt_key"), "") << "the settings table is not touched";
  auto c = Claims();
  EXPECT_TRUE(fixed.VerifyJwt(Forge(R"({"alg":"HS256"})", common::ToJson(c), secret)));
  EXPECT_EQ(fixed.RegenerateJwtKey().error().Text(), "the key is set by NURV_JWT_SECRET; change it there");
  auto [from_env, at] = fixed.JwtKeyStatus();
  EXPECT_TRUE(from_env);
  EXPECT_EQ(at, common::Time{});
}

}  // namespace
}  // namespace nurv::base
