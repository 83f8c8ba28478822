#include "api/admin/session.h"

#include <gtest/gtest.h>

#include <memory>

#include "base/core/fake_settings_test_util.h"

namespace nurv::api::admin {
namespace {

constexpr int64_t kNow = 1'800'000'000;

class ConsoleSession : public ::testing::Test {
 protected:
  ConsoleAuth Make(std::string password, std::string crypto_token = "0123456789abcdef") {
    return ConsoleAuth(settings, std::move(password), std::move(crypto_token), [this] { return now; });
  }
  std::shared_ptr<base::testing::FakeSettings> settings = std::make_shared<base::testing::FakeSettings>();
  int64_t now = kNow;
};

TEST_F(ConsoleSession, ConfiguredPasswordWinsOverAStoredHash) {
  ASSERT_TRUE(settings->SetSetting(kAdminPasswordSetting, "$2b$10$stored"));
  auto a = Make("s3cret pass ");
  auto init = a.InitPassword();
  ASSERT_TRUE(init);
  EXPECT_FALSE(*init);
  EXPECT_TRUE(a.CheckPassword("s3cret pass "));
  EXPECT_FALSE(a.CheckPassword("s3cret pass"));
  EXPECT_FALSE(a.CheckPassword(""));
  EXPECT_EQ(a.Secret(), "s3cret pass ");
  // A changed password ends earlier sessions.
  auto s = a.NewSession();
  ASSERT_TRUE(s);
  EXPECT_EQ(s->exp, kNow + kSessionSeconds);
  EXPECT_TRUE(a.ValidSession(s->token));
  EXPECT_FALSE(Make("another").ValidSession(s->token));
}

TEST_F(ConsoleSession, GeneratedPasswordIsKeptOnlyAsAHash) {
  auto a = Make("");
  auto first = a.InitPassword();
  ASSERT_TRUE(first) << first.error().Text();
  EXPECT_TRUE(*first);
  auto stored = settings->GetSetting(kAdminPasswordSetting);
  ASSERT_TRUE(stored);
  EXPECT_TRUE(stored->Value.starts_with("$2b$10$")) << stored->Value;
  // A second start finds the row and generates nothing.
  auto second = Make("").InitPassword();
  ASSERT_TRUE(second);
  EXPECT_FALSE(*second);
  EXPECT_EQ(settings->GetSetting(kAdminPasswordSetting)->Value, stored->Value);
  EXPECT_FALSE(a.CheckPassword(stored->Value));

  // Whoever reads the hash still cannot sign: the key also needs cryptoToken.
  auto s = a.NewSession();
  ASSERT_TRUE(s);
  EXPECT_TRUE(a.ValidSession(s->token));
  EXPECT_FALSE(Make("", "another crypto key").ValidSession(s->token));
  EXPECT_NE(a.Sign(stored->Value, s->exp), Make("", "").Sign(stored->Value, s->exp));
}

TEST_F(ConsoleSession, NoPasswordOpensNothing) {
  auto a = Make("");
  EXPECT_FALSE(a.CheckPassword(""));
  EXPECT_FALSE(a.CheckPassword("anything"));
  EXPECT_FALSE(a.NewSession());
  EXPECT_FALSE(a.ValidSession(std::to_string(kNow) + "." + a.Sign("", kNow)));
}

TEST_F(ConsoleSession, TokenForms) {
  auto a = Make("pw");
  const std::string sig = a.Sign("pw", kNow);
  ASSERT_EQ(sig.size(), 64u);
  std::string upper = sig;
  for (auto& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  std::string changed = sig;
  changed[10] = changed[10] == '0' ? '1' : '0';
  struct Case {
    std::string token;
    bool valid;
  } cases[] = {
      {std::to_string(kNow) + "." + sig, true},  // expiring this very second
      {std::to_string(kNow) + "." + upper, false},
      {std::to_string(kNow) + "." + changed, false},
      {std::to_string(kNow) + sig, false},
      {"x." + sig, false},
      {"." + sig, false},
      {std::to_string(kNow) + " ." + sig, false},
      {std::to_string(kNow) + "." + sig + "0", false},
      {"", false},
  };
  for (auto& c : cases) EXPECT_EQ(a.ValidSession(c.token), c.valid) << c.token;
  now = kNow + 1;
  EXPECT_FALSE(a.ValidSession(std::to_string(kNow) + "." + sig));
}

TEST_F(ConsoleSession, FailedSignInsAreLimitedPerAddress) {
  auto a = Make("pw");
  for (size_t i = 0; i < kMaxFailedSignIns; ++i) {
    EXPECT_TRUE(a.SignInAllowed("10.0.0.1"));
    a.FailedSignIn("10.0.0.1");
  }
  EXPECT_FALSE(a.SignInAllowed("10.0.0.1"));
  EXPECT_TRUE(a.SignInAllowed("10.0.0.2"));
}

TEST(ConsolePassword, RandomPasswordsAreSixteenUrlSafeCharacters) {
  auto p = RandomPassword();
  ASSERT_TRUE(p);
  EXPECT_EQ(p->size(), 16u);
  EXPECT_EQ(p->find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"), std::string::npos);
  EXPECT_NE(*p, *RandomPassword());
}

}  // namespace
}  // namespace nurv::api::admin
