#include "provider/common/credentials.h"

#include <gtest/gtest.h>

#include "base/contract/provider_results.h"
#include "base/core/crypto.h"
#include "base/core/fake_settings_test_util.h"
#include "base/model/account.h"

namespace nurv::provider::common {
namespace {

class CredentialCodecTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto r = base::KeyRing::New("0123456789abcdef0123456789abcdef");
    ASSERT_TRUE(r);
    ring = std::move(*r);
    ASSERT_TRUE(ring->Attach(&settings));
    account.Credentials = {{"accessKey", "AKID1"}, {"secretKey", "plain-secret"}};
  }
  base::testing::FakeSettings settings;
  std::unique_ptr<base::KeyRing> ring;
  base::Account account;
};

TEST_F(CredentialCodecTest, StoredIsCiphertextMaskedIsStarsAndCopiesStayPrivate) {
  CredentialCodec codec(*ring, {"secretKey"});
  ASSERT_TRUE(codec.EncryptSensitive(account));
  const std::string stored = account.Credentials["secretKey"];
  EXPECT_NE(stored, "plain-secret");
  EXPECT_EQ(stored.find("plain-secret"), std::string::npos);
  EXPECT_EQ(account.Credentials["accessKey"], "AKID1");

  auto plain = codec.Decrypted(account);
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->Credentials["secretKey"], "plain-secret");
  EXPECT_EQ(account.Credentials["secretKey"], stored);

  base::Account shown = account;
  codec.RemoveSensitive(shown);
  EXPECT_EQ(shown.Credentials["secretKey"], "**********");
  base::Account none;
  codec.RemoveSensitive(none);
  EXPECT_EQ(none.Credentials["secretKey"], "**********");
}

TEST_F(CredentialCodecTest, CheckCredHasThreeHealths) {
  CredentialCodec codec(*ring, {"secretKey"});
  ASSERT_TRUE(codec.EncryptSensitive(account));
  std::string seen;
  auto ok = codec.CheckCred(account, [&](const base::Account& p) -> Status {
    seen = p.Credentials.at("secretKey");
    return Ok();
  });
  EXPECT_EQ(ok.Code, "OK");
  EXPECT_EQ(seen, "plain-secret");
  auto refused = codec.CheckCred(account, [](const base::Account&) -> Status { return Fail(Error::Plain("denied")); });
  EXPECT_EQ(refused.Code, "UNKNOWN_ERROR");
  EXPECT_EQ(refused.Data, "denied");
  base::Account broken = account;
  broken.Credentials["secretKey"] = "not base64 !";
  auto bad = codec.CheckCred(broken, [](const base::Account&) -> Status { return Ok(); });
  EXPECT_EQ(bad.Code, "DECRYPT_ERROR");
  EXPECT_FALSE(bad.Data.empty());
  // A failed decryption leaves the account as it was.
  EXPECT_FALSE(codec.DecryptSensitive(broken));
  EXPECT_EQ(broken.Credentials["secretKey"], "not base64 !");
}

}  // namespace
}  // namespace nurv::provider::common
