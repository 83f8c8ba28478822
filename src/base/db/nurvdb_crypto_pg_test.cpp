#include <gtest/gtest.h>

#include <cstdlib>

#include "base/core/crypto.h"
#include "base/core/crypto_util.h"
#include "base/core/jwt.h"
#include "base/core/smtp.h"
#include "base/db/nurvdb_crypto.h"
#include "base/db/security_pg_fixture_test_util.h"
#include "common/json_in.h"

namespace nurv::base {
namespace {

constexpr std::string_view kToken = "0123456789abcdef0123456789abcdef";

class CryptoPg : public testing::SecurityDbTest {
 protected:
  void SetUp() override {
    SecurityDbTest::SetUp();
    ring = KeyRing::New(kToken).value();
    ASSERT_TRUE(ring->Attach(nurv.get()));
  }
  std::string Seal(std::string_view plain) { return Base64Encode(ring->Encrypt(plain).value()); }
  std::string Open(const std::string& stored) {
    auto sealed = Base64Decode(stored);
    if (!sealed) return "<not base64>";
    auto plain = ring->Decrypt(*sealed);
    return plain ? *plain : "<unreadable>";
  }
  std::string Credential(const std::string& id, const std::string& key) {
    auto r = db.Exec("SELECT credentials ->> ? FROM accounts WHERE id = ?", key, id);
    return r && !r->empty() ? std::string(r->Text(0, 0)) : "";
  }
  std::string Secret(const std::string& id) {
    auto r = db.Exec("SELECT secret_key FROM bill_exports WHERE id = ?", id);
    return r && !r->empty() ? std::string(r->Text(0, 0)) : "";
  }
  void SeedSecrets() {
    std::string creds = common::ToJson(std::map<std::string, std::string>{
        {"accessKeyId", "AKIDPLAIN"}, {"secretAccessKey", Seal("sk-1")}, {"region", "cn-hangzhou"}});
    ASSERT_TRUE(db.Exec("INSERT INTO accounts (id, user_id, credentials) VALUES ('acc1', 'u', ?::jsonb)", creds));
    ASSERT_TRUE(db.Exec(R"(INSERT INTO accounts (id, user_id, credentials) VALUES ('acc2', 'u', '{"token":"plain","n":5}'))"));
    ASSERT_TRUE(db.Exec("INSERT INTO accounts (id, user_id) VALUES ('acc3', 'u')"));
    ASSERT_TRUE(db.Exec("INSERT INTO bill_exports (id, access_key, secret_key) VALUES ('be1', 'AK', ?)", Seal("bucket-sk")));
    ASSERT_TRUE(db.Exec("INSERT INTO bill_exports (id, access_key, secret_key) VALUES ('be2', 'AK', 'not sealed')"));
    SMTP mail;
    mail.Host = "smtp.x.test";
    mail.Port = 587;
    mail.Password = "mail-pw";
    ASSERT_TRUE(SaveSMTP(nurv.get(), mail, ring.get()));
  }

  std::unique_ptr<KeyRing> ring;
};

TEST_F(CryptoPg, ChangeReencryptsEverySecretAndRotatesBack) {
  SeedSecrets();
  std::string before_sk = Credential("acc1", "secretAccessKey");
  std::string before_export = Secret("be1");

  auto n = ChangeCryptoKey(*nurv, *ring, "first passphrase");
  ASSERT_TRUE(n) << n.error().Text();
  EXPECT_EQ(*n, 3) << "one credential value, one secret key, the mail password";

  // Values now open under the new passphrase alone.
  auto first = AesGcm::FromPassphrase("first passphrase");
  EXPECT_EQ(first.Decrypt(Base64Decode(Credential("acc1", "secretAccessKey")).value()).value(), "sk-1");
  EXPECT_EQ(first.Decrypt(Base64Decode(Secret("be1")).value()).value(), "bucket-sk");
  EXPECT_EQ(Credential("acc1", "accessKeyId"), "AKIDPLAIN");
  EXPECT_EQ(Credential("acc1", "region"), "cn-hangzhou");
  EXPECT_EQ(Credential("acc2", "token"), "plain");
  EXPECT_EQ(Secret("be2"), "not sealed");
  EXPECT_EQ(SystemSMTP(nurv.get(), nullptr, ring.get())->Password, "mail-pw");

  // The stored passphrase is wrapped by the default cipher, the old (none) kept.
  EXPECT_EQ(ring->Unwrap(nurv->GetSetting("crypto_key")->Value, "crypto_key").value(), "first passphrase");
  EXPECT_EQ(nurv->GetSetting("crypto_key_prev")->Value, "");

  // New values use the new passphrase; values sealed before still open.
  EXPECT_EQ(first.Decrypt(ring->Encrypt("fresh").value()).value(), "fresh");
  EXPECT_EQ(ring->Decrypt(Base64Decode(before_sk).value()).value(), "sk-1");

  // A second change, then back to the first passphrase: everything stays readable.
  ASSERT_EQ(*ChangeCryptoKey(*nurv, *ring, "second passphrase"), 3);
  ASSERT_EQ(*ChangeCryptoKey(*nurv, *ring, "first passphrase"), 3);
  EXPECT_EQ(Open(Credential("acc1", "secretAccessKey")), "sk-1");
  EXPECT_EQ(Open(Secret("be1")), "bucket-sk");
  EXPECT_EQ(SystemSMTP(nurv.get(), nullptr, ring.get())->Password, "mail-pw");
  EXPECT_EQ(ring->Unwrap(nurv->GetSetting("crypto_key_prev")->Value, "crypto_key_prev").value(), "second passphrase");
  EXPECT_EQ(first.Decrypt(Base64Decode(Secret("be1")).value()).value(), "bucket-sk");

  // A process starting now with the same cryptoToken reads them all.
  auto other = KeyRing::New(kToken).value();
  ASSERT_TRUE(other->Attach(nurv.get()));
  EXPECT_EQ(other->Decrypt(Base64Decode(Secret("be1")).value()).value(), "bucket-sk");
}

TEST_F(CryptoPg, FailedChangeRollsBackCompletely) {
  SeedSecrets();
  ASSERT_TRUE(ChangeCryptoKey(*nurv, *ring, "first passphrase"));
  std::string creds_before = Credential("acc1", "secretAccessKey");
  std::string export_before = Secret("be1");
  std::string smtp_before = nurv->GetSetting("smtp")->Value;
  std::string key_before = nurv->GetSetting("crypto_key")->Value;
  std::string prev_before = nurv->GetSetting("crypto_key_prev")->Value;

  // The bill-export update fails (after the accounts were rewritten).
  ASSERT_TRUE(db.Exec("CREATE FUNCTION refuse() RETURNS trigger AS $$ BEGIN RAISE EXCEPTION 'refused'; END $$"
                      " LANGUAGE plpgsql"));
  ASSERT_TRUE(db.Exec("CREATE TRIGGER refuse BEFORE UPDATE ON bill_exports FOR EACH ROW EXECUTE FUNCTION refuse()"));
  auto r = ChangeCryptoKey(*nurv, *ring, "second passphrase");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().Text().rfind("change the key: ", 0), 0u);
  EXPECT_NE(r.error().Text().find("refused"), std::string::npos);

  EXPECT_EQ(Credential("acc1", "secretAccessKey"), creds_before);
  EXPECT_EQ(Secret("be1"), export_before);
  EXPECT_EQ(nurv->GetSetting("smtp")->Value, smtp_before);
  EXPECT_EQ(nurv->GetSetting("crypto_key")->Value, key_before);
  EXPECT_EQ(nurv->GetSetting("crypto_key_prev")->Value, prev_before);
  // The ring keeps its ciphers: new values still go under the first passphrase.
  EXPECT_EQ(AesGcm::FromPassphrase("first passphrase").Decrypt(ring->Encrypt("x").value()).value(), "x");
  EXPECT_EQ(Open(creds_before), "sk-1");
}

TEST_F(CryptoPg, WrongCryptoTokenStopsStartUp) {
  ASSERT_TRUE(ChangeCryptoKey(*nurv, *ring, "first passphrase"));
  auto wrong = KeyRing::New("ffffffffffffffffffffffffffffffff").value();
  auto st = wrong->Attach(nurv.get());
  ASSERT_FALSE(st);
  EXPECT_NE(st.error().Text().find("cryptoToken"), std::string::npos);
  EXPECT_FALSE(wrong->Encrypt("x")) << "nothing is sealed under a key taken from ciphertext";
}

TEST_F(CryptoPg, JwtKeysInTheSettingsTable) {
  unsetenv("NURV_JWT_SECRET");
  JwtSigner a, b;
  ASSERT_TRUE(a.LoadJwtKey(nurv.get(), ring.get()));
  ASSERT_TRUE(b.LoadJwtKey(nurv.get(), ring.get()));
  CustomClaims c;
  c.UserId = "u";
  EXPECT_TRUE(b.VerifyJwt(a.SignJwt(&c).value())) << "both processes use the first stored key";
  auto stored = nurv->GetSetting("jwt_key").value();
  EXPECT_EQ(ring->Unwrap(stored.Value, "jwt_key")->size(), 43u);
  EXPECT_EQ(a.JwtKeyStatus().second, stored.UpdatedAt);

  std::string old_token = a.SignJwt(&c).value();
  ASSERT_TRUE(a.RegenerateJwtKey());
  EXPECT_EQ(nurv->GetSetting("jwt_key_prev")->Value, stored.Value);
  EXPECT_TRUE(a.VerifyJwt(old_token)) << "the previous key is honoured";
  EXPECT_NE(a.SignJwt(&c).value(), old_token);

  // A signer whose cryptoToken differs refuses to start.
  auto wrong = KeyRing::New("ffffffffffffffffffffffffffffffff").value();
  JwtSigner w;
  auto st = w.LoadJwtKey(nurv.get(), wrong.get());
  ASSERT_FALSE(st);
  EXPECT_NE(st.error().Text().find("cryptoToken"), std::string::npos);
}

}  // namespace
}  // namespace nurv::base
