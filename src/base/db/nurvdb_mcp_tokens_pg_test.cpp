#include <gtest/gtest.h>

#include "base/core/fake_settings_test_util.h"
#include "base/db/nurvdb_admin.h"
#include "base/db/nurvdb_mcp_tokens.h"
#include "base/db/security_pg_fixture_test_util.h"

namespace nurv::base {
namespace {

using namespace std::chrono_literals;
using McpPg = testing::SecurityDbTest;

int64_t Rows(Db& db, SqlText sql) { return db.Exec(sql)->Int(0, 0).value(); }
int64_t Rows(Db& db, const Sql& sql) { return db.Exec(sql)->Int(0, 0).value(); }

TEST_F(McpPg, OnlyTheDigestIsStored) {
  auto owner = NewUser("o@x.test");
  auto made = CreateMCPToken(*nurv, owner.Id, "  my agent  ", 30);
  ASSERT_TRUE(made) << made.error().Text();
  EXPECT_EQ(made->Text.size(), 52u);
  EXPECT_EQ(made->Row.Name, "my agent");
  EXPECT_EQ(made->Row.Scope, "mcp:read");
  EXPECT_EQ(made->Row.ExpiresAt, AddCalendarDays(made->Row.CreatedAt, 30));
  auto stored = db.Exec("SELECT digest, id FROM mcp_tokens");
  ASSERT_EQ(stored->size(), 1u);
  EXPECT_EQ(stored->Text(0, 0), MCPTokenDigest(made->Text));
  EXPECT_EQ(stored->Text(0, 1), made->Row.ID);
  EXPECT_EQ(Rows(db, Sql("SELECT count(*) FROM mcp_tokens WHERE digest = ?", made->Text)), 0);
  auto all_text = db.Exec("SELECT row_to_json(t)::text FROM mcp_tokens t");
  EXPECT_EQ(std::string(all_text->Text(0, 0)).find(made->Text.substr(9)), std::string::npos)
      << "the token text is nowhere in the row";
}

TEST_F(McpPg, ValidatesOnlyByDigest) {
  auto owner = NewUser("o@x.test");
  auto made = CreateMCPToken(*nurv, owner.Id, "agent", 30).value();
  auto ok = ValidateMCPToken(*nurv, made.Text);
  ASSERT_TRUE(ok) << ok.error().Text();
  ASSERT_TRUE(ok->has_value());
  EXPECT_EQ((*ok)->Owner.Id, owner.Id);
  EXPECT_EQ((*ok)->Row.ID, made.Row.ID);

  // The stored digest itself, a token of the right form but another text, a
  // changed character: none validates.
  std::string other = made.Text;
  other.back() = other.back() == 'A' ? 'B' : 'A';
  for (const std::string& t : {made.Row.Digest, other, std::string("nurv_mcp_") + std::string(43, 'x')}) {
    auto r = ValidateMCPToken(*nurv, t);
    ASSERT_TRUE(r);
    EXPECT_FALSE(r->has_value()) << t;
  }
}

TEST_F(McpPg, WrongFormIsRefusedWithoutTheDatabase) {
  ASSERT_TRUE(db.Exec("DROP TABLE mcp_tokens"));
  std::string ok_form = "nurv_mcp_" + std::string(43, 'A');
  for (const std::string& t : {ok_form.substr(0, 51), ok_form + "A", "nurv_mcq_" + std::string(43, 'A'), std::string()}) {
    auto r = ValidateMCPToken(*nurv, t);
    ASSERT_TRUE(r) << "no query was made for " << t;
    EXPECT_FALSE(r->has_value());
  }
  EXPECT_FALSE(ValidateMCPToken(*nurv, ok_form)) << "the right form reaches the (missing) table";
}

TEST_F(McpPg, RevokedExpiredAndRefusedOwners) {
  testing::ManualClock clock;
  clock.now = base::SystemNow();
  auto owner = NewUser("o@x.test");
  auto made = CreateMCPToken(*nurv, owner.Id, "agent", 1, clock.fn()).value();

  clock.Advance(std::chrono::hours(25));
  EXPECT_FALSE(ValidateMCPToken(*nurv, made.Text, clock.fn())->has_value()) << "expired";
  clock.now = base::SystemNow();

  ASSERT_TRUE(SetUserDisabled(*nurv, owner.Id, true));
  EXPECT_FALSE(ValidateMCPToken(*nurv, made.Text, clock.fn())->has_value()) << "disabled owner";
  ASSERT_TRUE(SetUserDisabled(*nurv, owner.Id, false));
  ASSERT_TRUE(SetUserPassword(*nurv, owner.Id, "h", true));
  EXPECT_FALSE(ValidateMCPToken(*nurv, made.Text, clock.fn())->has_value()) << "password change pending";
  EXPECT_EQ(Rows(db, "SELECT count(*) FROM mcp_tokens WHERE last_used_at IS NOT NULL"), 0)
      << "refused validations leave last_used_at alone";
  ASSERT_TRUE(SetUserPassword(*nurv, owner.Id, "h", false));
  EXPECT_TRUE(ValidateMCPToken(*nurv, made.Text, clock.fn())->has_value());

  EXPECT_EQ(RevokeMCPToken(*nurv, "someone-else", made.Row.ID).value(), false);
  EXPECT_EQ(RevokeMCPToken(*nurv, owner.Id, made.Row.ID).value(), true);
  EXPECT_EQ(RevokeMCPToken(*nurv, owner.Id, made.Row.ID).value(), false);
  EXPECT_EQ(RevokeMCPToken(*nurv, owner.Id, "unknown").value(), false);
  EXPECT_FALSE(ValidateMCPToken(*nurv, made.Text, clock.fn())->has_value()) << "revoked";

  auto second = CreateMCPToken(*nurv, owner.Id, "second", 365, clock.fn()).value();
  ASSERT_TRUE(AdminDeleteUser(*nurv, owner.Id));
  EXPECT_FALSE(ValidateMCPToken(*nurv, second.Text, clock.fn())->has_value()) << "deleted owner";

  // An owner that cannot be read is a failure, not a refused token.
  auto third = CreateMCPToken(*nurv, NewUser("t@x.test").Id, "third", 1, clock.fn()).value();
  ASSERT_TRUE(db.Exec("ALTER TABLE users RENAME TO users_away"));
  auto failed = ValidateMCPToken(*nurv, third.Text, clock.fn());
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error().Code(), 1003);
  ASSERT_TRUE(db.Exec("ALTER TABLE users_away RENAME TO users"));
}

TEST_F(McpPg, ListingAndLastUse) {
  testing::ManualClock clock;
  clock.now = base::SystemNow();
  auto owner = NewUser("o@x.test");
  auto older = CreateMCPToken(*nurv, owner.Id, "older", 30, clock.fn()).value();
  clock.Advance(1s);
  auto newer = CreateMCPToken(*nurv, owner.Id, "newer", 30, clock.fn()).value();
  auto revoked = CreateMCPToken(*nurv, owner.Id, "revoked", 30, clock.fn()).value();
  ASSERT_TRUE(*RevokeMCPToken(*nurv, owner.Id, revoked.Row.ID));
  ASSERT_TRUE(CreateMCPToken(*nurv, "someone-else", "theirs", 30, clock.fn()));
  ASSERT_TRUE(ValidateMCPToken(*nurv, older.Text, clock.fn())->has_value());

  auto list = ListMCPTokens(*nurv, owner.Id).value();
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].Name, "newer");
  EXPECT_EQ(list[1].Name, "older");
  EXPECT_FALSE(list[0].LastUsedAt);
  ASSERT_TRUE(list[1].LastUsedAt);
  std::string json = common::ToJson(list[1]);
  EXPECT_NE(json.find("\"lastUsedAt\":\""), std::string::npos);
  EXPECT_EQ(json.find(list[1].Digest), std::string::npos);
  EXPECT_EQ(json.find(owner.Id), std::string::npos);
}

TEST_F(McpPg, BadRequestsStoreNothing) {
  auto owner = NewUser("o@x.test");
  for (auto [name, days] : std::vector<std::pair<std::string, int>>{
           {"   ", 30}, {std::string(81, 'n'), 30}, {"ok", 0}, {"ok", 366}}) {
    auto r = CreateMCPToken(*nurv, owner.Id, name, days);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().Text(), "invalid token name or lifetime");
  }
  EXPECT_EQ(Rows(db, "SELECT count(*) FROM mcp_tokens"), 0);
  EXPECT_EQ(CreateMCPToken(*nurv, owner.Id, " " + std::string(80, 'n') + " ", 365)->Row.Name, std::string(80, 'n'));
}

}  // namespace
}  // namespace nurv::base
