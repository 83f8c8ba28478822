#include "base/core/req_meta.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>

#include "base/core/crypto.h"
#include "base/core/fake_settings_test_util.h"
#include "base/core/jwt.h"
#include "base/core/token.h"
#include "error/nerr.h"
#include "platform/boot/cursor.h"

namespace nurv::base {
namespace {

using testing::FakeSettings;

struct FakeRequest : HttpContext {
  std::optional<platform::VerifiedToken> token;
  std::shared_ptr<platform::Cursor> cursor =
      std::make_shared<platform::Cursor>(nullptr, nullptr, "nurv", "GinEntry");
  const platform::VerifiedToken* Token() const override { return token ? &*token : nullptr; }
  std::string Header(std::string_view) const override { return {}; }
  std::shared_ptr<platform::Cursor> SharedCursor() override { return cursor; }
  void SetStatus(int) override {}
  void SetHeader(std::string_view, std::string_view) override {}
  void Write(std::string_view) override {}
  bool Written() const override { return false; }
};

struct FakeUsers : UserLookup {
  std::map<std::string, User> users;
  bool fail = false;
  int lookups = 0;
  Result<User> GetUserById(std::string_view id) override {
    ++lookups;
    if (fail) return Fail(nerr::DbError(Error::Plain("connection refused")));
    auto it = users.find(std::string(id));
    if (it == users.end()) return Fail(nerr::BadUser());
    return it->second;
  }
};

struct ReqMetaFixture : ::testing::Test {
  ReqMetaFixture() {
    unsetenv("NURV_JWT_SECRET");
    EXPECT_TRUE(signer.LoadJwtKey(&settings, ring.get()));
    User u;
    u.Id = "user1";
    u.Email = "one@x.test";
    users.users["user1"] = u;
  }
  FakeSettings settings;
  std::unique_ptr<KeyRing> ring = KeyRing::New("0123456789abcdef").value();
  JwtSigner signer;
  FakeUsers users;
  std::shared_ptr<FakeRequest> req = std::make_shared<FakeRequest>();

  void SignIn(const std::string& token) { req->token = signer.VerifyJwt(token).value(); }
  int64_t CodeOf() {
    auto m = FromHttpContext(req, true, users);
    return m ? 0 : m.error().Code();
  }
};

TEST_F(ReqMetaFixture, ChecksRunInOrder) {
  // 2000: no verified token.
  EXPECT_EQ(CodeOf(), 2000);
  // 2004: a refresh token.
  SignIn(GenerateRefreshToken(nullptr, "user1", signer.Now() + std::chrono::hours(1), signer)->Token);
  EXPECT_EQ(CodeOf(), 2004);
  EXPECT_EQ(users.lookups, 0) << "the user is loaded only for an access token";
  // 2001: unknown (or deleted) user.
  SignIn(GenerateAccessToken(nullptr, "ghost", signer).value());
  EXPECT_EQ(CodeOf(), 2001);
  // 2014 before 2017: disabled and pending password change.
  users.users["user1"].Disabled = true;
  users.users["user1"].MustChangePassword = true;
  SignIn(GenerateAccessToken(nullptr, "user1", signer).value());
  EXPECT_EQ(CodeOf(), 2014);
  users.users["user1"].Disabled = false;
  EXPECT_EQ(CodeOf(), 2017);
  users.users["user1"].MustChangePassword = false;
  EXPECT_EQ(CodeOf(), 0);
  // A database failure of the lookup comes back unchanged.
  users.fail = true;
  EXPECT_EQ(CodeOf(), 1003);
}

TEST_F(ReqMetaFixture, SignedInContext) {
  SignIn(GenerateAccessToken(nullptr, "user1", signer).value());
  auto m = FromHttpContext(req, true, users).value();
  ASSERT_TRUE(m.User);
  EXPECT_EQ(m.User->Email, "one@x.test");
  EXPECT_EQ(m.Claim->UserId, "user1");
  EXPECT_EQ(m.Context, req);
  EXPECT_EQ(m.Cursor, req->cursor);
  EXPECT_FALSE(m.Cancelled());
  EXPECT_TRUE(m.Payload.empty());
  auto fields = req->cursor->Fields();
  ASSERT_EQ(fields.size(), 1u);
  EXPECT_EQ(fields[0], (std::pair<std::string, std::string>{"userId", "user1"}));
}

TEST_F(ReqMetaFixture, WithoutTokenParsing) {
  auto m = FromHttpContext(req, false, users).value();
  EXPECT_FALSE(m.Claim);
  EXPECT_FALSE(m.User);
  EXPECT_EQ(users.lookups, 0);
  EXPECT_EQ(common::ToJson(m), R"({"claim":null,"payload":{}})");
}

TEST_F(ReqMetaFixture, CopiesShareTheFlagButOwnClaimsAndPayload) {
  SignIn(GenerateAccessToken(nullptr, "user1", signer).value());
  auto m = FromHttpContext(req, true, users).value();
  m.Payload["k"] = "v";
  auto c = m.Copy();
  c.Payload["k"] = "changed";
  c.Claim->Issuer = "other";
  EXPECT_EQ(m.Payload["k"], "v");
  EXPECT_EQ(m.Claim->Issuer, "Tarnwick");
  EXPECT_EQ(c.User, m.User);
  c.Cancel->store(true);
  EXPECT_TRUE(m.Cancelled());

  User other;
  other.Id = "user2";
  other.Email = "two@x.test";
  auto as = m.CopyWithUser(other);
  EXPECT_EQ(as.Claim->UserId, "user2");
  EXPECT_EQ(as.Claim->Email, "two@x.test");
  EXPECT_EQ(as.Claim->Typ, "access");
  EXPECT_EQ(as.Claim->ExpiresAt, m.Claim->ExpiresAt);
  EXPECT_EQ(as.User->Id, "user2");
  EXPECT_EQ(m.Claim->UserId, "user1") << "the source is unchanged";
  EXPECT_EQ(m.User->Id, "user1");

  ReqMeta bare;
  EXPECT_TRUE(bare.Copy().Claim.has_value()) << "an empty claim record when the source has none";
}

TEST(ReqMeta, DetachedContext) {
  auto cursor = std::make_shared<platform::Cursor>(nullptr, nullptr, "job", "Job");
  auto m = NewReqMeta(cursor);
  EXPECT_EQ(m.Cursor, cursor);
  ASSERT_TRUE(m.Claim);
  EXPECT_EQ(m.Claim->UserId, "");
  EXPECT_FALSE(m.User);
  EXPECT_FALSE(m.Cancelled());
  auto* rec = dynamic_cast<RecorderHttpContext*>(m.Context.get());
  ASSERT_NE(rec, nullptr);
  EXPECT_EQ(rec->status(), 200);
  EXPECT_TRUE(rec->headers().empty());
  m.Context->SetStatus(500);
  m.Context->Write("discarded");
  EXPECT_EQ(rec->body(), "discarded");
  EXPECT_NE(NewReqMeta(cursor).Cancel, m.Cancel);
}

TEST(ReqMeta, SkipNeedsCallbackAndError) {
  ReqMeta m;
  m.Skip("scope", Error::Plain("x"));  // no callback: nothing
  std::string seen;
  m.OnSkip = [&](std::string_view scope, const Error& e) { seen = std::string(scope) + ":" + e.Text(); };
  m.Skip("scope", std::nullopt);
  EXPECT_EQ(seen, "");
  m.Skip("acct-1", Error::Plain("boom"));
  EXPECT_EQ(seen, "acct-1:boom");
}

TEST(OrderByType, MergeKeepsType) {
  OrderByType a{"PrePaid", 1.5, 2, 1};
  a.Merge(OrderByType{"PostPaid", 0.5, 1, 2});
  EXPECT_EQ(a.Type, "PrePaid");
  EXPECT_EQ(a.Invoice, 2);
  EXPECT_EQ(a.Payment, 3);
  EXPECT_EQ(a.Count, 3);
  EXPECT_EQ(common::ToJson(a), R"({"type":"PrePaid","invoice":2,"payment":3,"count":3})");
}

}  // namespace
}  // namespace nurv::base
