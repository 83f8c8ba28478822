#include "provider/tencent/billing/accounts.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "base/contract/account_api.h"
#include "base/core/crypto.h"
#include "base/core/fake_settings_test_util.h"
#include "base/model/account.h"
#include "cloud/tencent/testing/fake_api.h"
#include "provider/common/credentials.h"

namespace nurv::provider::tencent {
namespace {

using cloud::tencent::testing::FakeApi;
using cloud::tencent::testing::kTestKeys;

class TencentAccounts : public ::testing::Test {
 protected:
  void SetUp() override {
    ring = std::move(base::KeyRing::New("0123456789abcdef0123456789abcdef").value());
    ASSERT_TRUE(ring->Attach(&settings));
    fake.SetResponse("sts", "GetCallerIdentity", R"({"UserId":"200","Type":"CAMUser","AccountId":"100"})");
    def.Groups = {"total", "vtag"};
    def.ConsoleChina = "https://console.example.cn";
    def.ConsoleGlobal = "https://console.example.com";
  }
  base::CreateAccountReq Req() {
    base::CreateAccountReq r;
    r.Name = "main";
    r.Location = "china";
    r.DefaultGroupBy = "nonsense";
    r.Credential = {{"accessKey", kTestKeys.access_key}, {"secretKey", kTestKeys.secret_key}, {"extra", "x"}};
    r.Ext = {{"userId", {"\"forged\""}}, {"note", {"\"kept\""}}};
    return r;
  }
  FakeApi fake;
  base::testing::FakeSettings settings;
  std::unique_ptr<base::KeyRing> ring;
  AccountDefaults def;
};

TEST_F(TencentAccounts, CreateProvesTheKeyAndStoresItSealed) {
  common::CredentialCodec codec(*ring, {"secretKey"});
  auto a = CreateAccount(codec, def, "user0001", Req(), StsIdentity());
  ASSERT_TRUE(a) << a.error().Text();
  EXPECT_EQ(a->Currency, "CNY");
  EXPECT_EQ(a->DefaultGroupBy, "total");
  EXPECT_EQ(a->ConsoleLink, "https://console.example.cn");
  EXPECT_EQ(a->Credentials.size(), 2u);
  EXPECT_NE(a->Credentials["secretKey"], kTestKeys.secret_key);
  auto ext = nlohmann::json::parse(a->Ext.text);
  EXPECT_EQ(ext["userId"], "200");
  EXPECT_EQ(ext["account"], "200");
  EXPECT_EQ(ext["type"], "CAMUser");
  EXPECT_EQ(ext["location"], "china");
  EXPECT_EQ(ext["note"], "kept");
  EXPECT_EQ(codec.Decrypted(*a)->Credentials["secretKey"], kTestKeys.secret_key);

  auto r = Req();
  r.Location = "";
  EXPECT_FALSE(CreateAccount(codec, def, "user0001", r, StsIdentity()));
  r = Req();
  r.Credential.erase("secretKey");
  EXPECT_EQ(CreateAccount(codec, def, "user0001", r, StsIdentity()).error().Code(), 3001);
  r = Req();
  r.Credential["secretKey"] = "wrong";
  EXPECT_TRUE(cloud::tencent::IsApiError(CreateAccount(codec, def, "user0001", r, StsIdentity()).error(),
                                         "AuthFailure.SignatureFailure"));
}

TEST_F(TencentAccounts, UpdateKeepsIdentityEntriesAndProvesNewKeys) {
  common::CredentialCodec codec(*ring, {"secretKey"});
  auto a = CreateAccount(codec, def, "user0001", Req(), StsIdentity()).value();
  const std::string stored = a.Credentials["secretKey"];
  base::UpdateAccountReq u;
  u.Name = "renamed";
  u.DefaultGroupBy = "vtag";
  u.Ext = {{"userId", {"\"999\""}}, {"account", {"\"999\""}}, {"location", {"\"global\""}}, {"note", {"\"new\""}}};
  ASSERT_TRUE(UpdateAccount(codec, def, a, u, StsIdentity()));
  auto ext = nlohmann::json::parse(a.Ext.text);
  EXPECT_EQ(ext["userId"], "200");
  EXPECT_EQ(ext["account"], "200");
  EXPECT_EQ(ext["location"], "china");
  EXPECT_EQ(ext["note"], "new");
  EXPECT_EQ(a.Name, "renamed");
  EXPECT_EQ(a.DefaultGroupBy, "vtag");
  EXPECT_EQ(a.Credentials["secretKey"], stored);

  u.Credential = {{"accessKey", " " + kTestKeys.access_key + " "}};
  auto one = UpdateAccount(codec, def, a, u, StsIdentity());
  ASSERT_FALSE(one);
  EXPECT_EQ(one.error().Text(), "both accessKey and secretKey are required when updating credential");
  u.Credential["secretKey"] = "wrong";
  EXPECT_FALSE(UpdateAccount(codec, def, a, u, StsIdentity()));
  EXPECT_EQ(a.Credentials["secretKey"], stored);
  u.Credential["secretKey"] = kTestKeys.secret_key;
  ASSERT_TRUE(UpdateAccount(codec, def, a, u, StsIdentity()));
  EXPECT_EQ(a.Credentials["accessKey"], kTestKeys.access_key);
  EXPECT_EQ(codec.Decrypted(a)->Credentials["secretKey"], kTestKeys.secret_key);
}

}  // namespace
}  // namespace nurv::provider::tencent
