#include "base/core/crypto.h"

#include <gtest/gtest.h>

#include "base/core/crypto_util.h"
#include "base/core/fake_settings_test_util.h"

namespace nurv::base {
namespace {

using testing::FakeSettings;
using testing::ManualClock;
using namespace std::chrono_literals;

std::string Unhex(std::string_view hex) {
  std::string out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) out += static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16));
  return out;
}

constexpr std::string_view kToken = "0123456789abcdef0123456789abcdef";  // 32 bytes

TEST(Base64, RoundTripsAndIsStrict) {
  struct Case {
    std::string bytes;
    std::string std_text;
    std::string url_text;
  };
  for (const Case& c : {Case{"", "", ""}, Case{"f", "Zg==", "Zg"}, Case{"fo", "Zm8=", "Zm8"},
                        Case{"foo", "Zm9v", "Zm9v"}, Case{"\xfb\xff", "+/8=", "-_8"}}) {
    EXPECT_EQ(Base64Encode(c.bytes), c.std_text);
    EXPECT_EQ(Base64Encode(c.bytes, B64::kRawUrl), c.url_text);
    EXPECT_EQ(Base64Decode(c.std_text).value(), c.bytes);
    EXPECT_EQ(Base64Decode(c.url_text, B64::kRawUrl).value(), c.bytes);
  }
  for (std::string_view bad : {"Zg", "Zg=", "Z===", "Zh==", "Zm9v\n", "Zm 9", "-_8="}) {
    EXPECT_FALSE(Base64Decode(bad)) << bad;
  }
  for (std::string_view bad : {"Zg==", "Z", "+/8", "Zh"}) {
    EXPECT_FALSE(Base64Decode(bad, B64::kRawUrl)) << bad;
  }
}

TEST(Digest, KnownAnswers) {
  EXPECT_EQ(HexLower(Sha256("abc")), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  // RFC 4231 test case 2.
  EXPECT_EQ(HexLower(HmacSha256("Jefe", "what do ya want for nothing?")),
            "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");
  // Keys alternating and repeating, with different messages: each answer is
  // the key's own (RFC 4231 test cases 1 and 2), whatever came before.
  const std::string key1(20, '\x0b');
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(HexLower(HmacSha256(key1, "Hi There")),
              "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7");
    EXPECT_EQ(HexLower(HmacSha256(key1, "Hi There")),
              "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7");
    EXPECT_EQ(HexLower(HmacSha256("Jefe", "what do ya want for nothing?")),
              "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");
    EXPECT_EQ(HexLower(HmacSha256("Jefe", "Hi There")),
              "6bfb115ca30df3be0dfdffe79a51cbee88186db55acc287af148d7ff6220f92e");
  }
  EXPECT_EQ(HmacSha256("", "x").size(), 32u);
}

TEST(AesGcm, SealedLayoutIsNonceCiphertextTag) {
  // The published GCM test case 2 (zero key, zero nonce, one zero block),
  // laid out as nonce || ciphertext || tag, must open: this is the stored
  // format older and newer builds share.
  auto cipher = AesGcm::New(std::string(16, '\0')).value();
  std::string sealed = std::string(12, '\0') + Unhex("0388dace60b6a392f328c2b971b2fe78") +
                       Unhex("ab6e47d42cec13bdf53a67b21257bddf");
  EXPECT_EQ(cipher.Decrypt(sealed).value(), std::string(16, '\0'));

  auto out = cipher.Encrypt("secret value").value();
  EXPECT_EQ(out.size(), 12u + 12u + 16u);
  EXPECT_EQ(cipher.Decrypt(out).value(), "secret value");
  EXPECT_NE(cipher.Encrypt("secret value").value().substr(0, 12), out.substr(0, 12)) << "fresh nonce";
  out[20] ^= 1;
  EXPECT_FALSE(cipher.Decrypt(out));
  EXPECT_EQ(cipher.Decrypt(cipher.Encrypt("").value()).value(), "");
}

TEST(AesGcm, KeySizesAndPassphrase) {
  for (size_t n : {16u, 24u, 32u}) EXPECT_TRUE(AesGcm::New(std::string(n, 'k'))) << n;
  auto bad = AesGcm::New("0123456789");
  ASSERT_FALSE(bad);
  EXPECT_NE(bad.error().Text().find("invalid key size 10"), std::string::npos);

  // A passphrase cipher is AES-256 keyed with the SHA-256 of the passphrase.
  auto by_pass = AesGcm::FromPassphrase("correct horse");
  auto by_key = AesGcm::New(Sha256("correct horse")).value();
  EXPECT_EQ(by_key.Decrypt(by_pass.Encrypt("x").value()).value(), "x");
}

TEST(KeyRing, RefusesBadTokenSize) {
  auto ring = KeyRing::New("short-token");
  ASSERT_FALSE(ring);
  EXPECT_NE(ring.error().Text().find("cryptoToken"), std::string::npos);
  EXPECT_EQ(ring.error().Text().find("short-token"), std::string::npos) << "the key is never shown";
}

TEST(KeyRing, DefaultCipherWithoutStoredPassphrase) {
  auto a = KeyRing::New(kToken).value();
  auto b = KeyRing::New(kToken).value();
  FakeSettings settings;
  ASSERT_TRUE(a->Attach(&settings));
  auto sealed = a->Encrypt("ak-secret").value();
  // Another process with the same cryptoToken reads it.
  EXPECT_EQ(b->Decrypt(sealed).value(), "ak-secret");
  EXPECT_EQ(AesGcm::New(kToken)->Decrypt(sealed).value(), "ak-secret");
}

TEST(KeyRing, TenByteValueFails) {
  auto ring = KeyRing::New(kToken).value();
  auto r = ring->Decrypt("0123456789");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().Text(), "can't decrypt with the current, previous or default key");
}

TEST(KeyRing, WrapAndUnwrap) {
  auto ring = KeyRing::New(kToken).value();
  auto wrapped = ring->Wrap("my passphrase").value();
  EXPECT_TRUE(Base64Decode(wrapped));
  EXPECT_EQ(ring->Unwrap(wrapped, "crypto_key").value(), "my passphrase");
  // Legacy plain values are used as they are.
  for (std::string legacy : {std::string("plain passphrase"), std::string("abcd"), std::string("short+base64/text=="),
                             std::string(43, 'A')}) {
    EXPECT_EQ(ring->Unwrap(legacy, "crypto_key").value(), legacy);
  }
  // Wrapped under another cryptoToken: an error that names cryptoToken.
  auto other = KeyRing::New("ffffffffffffffffffffffffffffffff").value();
  auto r = other->Unwrap(wrapped, "crypto_key");
  ASSERT_FALSE(r);
  EXPECT_NE(r.error().Text().find("cryptoToken"), std::string::npos);
  EXPECT_NE(r.error().Text().find("crypto_key"), std::string::npos);
}

// A ring over a settings table that follows stored passphrases.
struct RingFixture : ::testing::Test {
  ManualClock clock;
  FakeSettings settings{clock.fn()};
  std::unique_ptr<KeyRing> ring = KeyRing::New(kToken, clock.fn()).value();

  // What a key change stores: the old value moves to prev, the new one is
  // wrapped with the default cipher.
  void StorePassphrase(const std::string& pass) {
    settings.Put(std::string(kCryptoKeyPrevSetting), settings.Value(std::string(kCryptoKeySetting)), clock.now);
    settings.Put(std::string(kCryptoKeySetting), ring->Wrap(pass).value(), clock.now);
    ring->ForceReload();
  }
};

TEST_F(RingFixture, RoundTripsAcrossKeyChangesAndBack) {
  ASSERT_TRUE(ring->Attach(&settings));
  auto under_default = ring->Encrypt("v0").value();

  StorePassphrase("first passphrase");
  auto under_first = ring->Encrypt("v1").value();
  EXPECT_EQ(AesGcm::FromPassphrase("first passphrase").Decrypt(under_first).value(), "v1")
      << "new values use the current cipher";
  EXPECT_EQ(ring->Decrypt(under_default).value(), "v0") << "the default cipher still opens";

  StorePassphrase("second passphrase");
  auto under_second = ring->Encrypt("v2").value();
  EXPECT_EQ(ring->Decrypt(under_first).value(), "v1") << "previous cipher";
  EXPECT_EQ(ring->Decrypt(under_second).value(), "v2");
  EXPECT_EQ(ring->Decrypt(under_default).value(), "v0");

  StorePassphrase("third passphrase");
  EXPECT_FALSE(ring->Decrypt(under_first)) << "two changes later the first passphrase is gone";

  // Rotating back to the first passphrase makes its values readable again.
  StorePassphrase("first passphrase");
  EXPECT_EQ(ring->Decrypt(under_first).value(), "v1");
  EXPECT_EQ(ring->Decrypt(ring->Encrypt("v4").value()).value(), "v4");
}

TEST_F(RingFixture, RereadsAtMostEveryTenSeconds) {
  ASSERT_TRUE(ring->Attach(&settings));
  int reads = settings.reads();
  (void)ring->Encrypt("x");
  EXPECT_EQ(settings.reads(), reads);
  // Another process changes the key; this one follows after 10 s.
  settings.Put(std::string(kCryptoKeySetting), ring->Wrap("elsewhere").value(), clock.now);
  auto before = ring->Encrypt("x").value();
  EXPECT_TRUE(AesGcm::New(kToken)->Decrypt(before));
  clock.Advance(9s);
  EXPECT_TRUE(AesGcm::New(kToken)->Decrypt(ring->Encrypt("x").value()));
  clock.Advance(1s);
  auto after = ring->Encrypt("x").value();
  EXPECT_EQ(AesGcm::FromPassphrase("elsewhere").Decrypt(after).value(), "x");
  EXPECT_EQ(settings.reads(), reads + 2);
}

TEST_F(RingFixture, FailedReadFallsBackUntilNextRead) {
  StorePassphrase("p1");
  ASSERT_TRUE(ring->Attach(&settings));
  auto sealed = ring->Encrypt("x").value();
  settings.FailReads(std::string(kCryptoKeySetting));
  clock.Advance(10s);
  EXPECT_FALSE(ring->Decrypt(sealed)) << "cipher left out while its read fails";
  settings.FailReads(std::string(kCryptoKeySetting), false);
  clock.Advance(10s);
  EXPECT_EQ(ring->Decrypt(sealed).value(), "x");
}

TEST_F(RingFixture, StoredPassphraseOfAnotherTokenStopsStartUp) {
  auto other = KeyRing::New("ffffffffffffffffffffffffffffffff").value();
  settings.Put(std::string(kCryptoKeySetting), other->Wrap("their passphrase").value(), clock.now);
  auto st = ring->Attach(&settings);
  ASSERT_FALSE(st);
  EXPECT_NE(st.error().Text().find("cryptoToken"), std::string::npos);
  EXPECT_EQ(st.error().Text().find("their passphrase"), std::string::npos);
  // Nothing is ever sealed under a key derived from the ciphertext.
  EXPECT_FALSE(ring->Encrypt("x"));
  clock.Advance(11s);
  EXPECT_FALSE(ring->Encrypt("x"));
}

TEST_F(RingFixture, BadPreviousPassphraseIsReportedToo) {
  auto other = KeyRing::New("ffffffffffffffffffffffffffffffff").value();
  settings.Put(std::string(kCryptoKeyPrevSetting), other->Wrap("old").value(), clock.now);
  EXPECT_FALSE(ring->Attach(&settings));
}

TEST_F(RingFixture, LegacyPlainPassphraseIsUsed) {
  settings.Put(std::string(kCryptoKeySetting), "legacy plain pass", clock.now);
  ASSERT_TRUE(ring->Attach(&settings));
  auto sealed = ring->Encrypt("x").value();
  EXPECT_EQ(AesGcm::FromPassphrase("legacy plain pass").Decrypt(sealed).value(), "x");
}

TEST_F(RingFixture, ReencryptLeavesNonCiphertextsAlone) {
  ASSERT_TRUE(ring->Attach(&settings));
  auto next = AesGcm::FromPassphrase("next");
  for (std::string text : {std::string(""), std::string("cn-hangzhou"), std::string("not base64!"),
                           Base64Encode("twenty-nine bytes of nothing.")}) {
    auto [out, changed] = ring->Reencrypt(next, text);
    EXPECT_FALSE(changed) << text;
    EXPECT_EQ(out, text);
  }
  auto stored = Base64Encode(ring->Encrypt("sk").value());
  auto [out, changed] = ring->Reencrypt(next, stored);
  EXPECT_TRUE(changed);
  EXPECT_EQ(next.Decrypt(Base64Decode(out).value()).value(), "sk");
}

}  // namespace
}  // namespace nurv::base
