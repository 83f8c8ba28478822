#include <gtest/gtest.h>

#include <thread>

#include "base/db/nurvdb_admin.h"
#include "base/db/nurvdb_users.h"
#include "base/db/security_pg_fixture_test_util.h"

namespace nurv::base {
namespace {

using UsersPg = testing::SecurityDbTest;

TEST_F(UsersPg, CreateTakesAFreshIdAndDefaults) {
  User u;
  u.Id = "chosen";
  u.Email = "a@x.test";
  ASSERT_TRUE(db.Create(u));
  EXPECT_NE(u.Id, "chosen");
  EXPECT_EQ(u.Id.rfind("user", 0), 0u);
  EXPECT_EQ(u.Language, "en");
  EXPECT_EQ(u.Currency, "USD");
  EXPECT_EQ(u.SignUpMethod, "email");
  auto back = GetUserById(*nurv, u.Id);
  ASSERT_TRUE(back) << back.error().Text();
  EXPECT_EQ(back->Email, "a@x.test");
  EXPECT_EQ(back->Language, "en");
  EXPECT_NE(back->CreatedAt, common::Time{});
  EXPECT_EQ(GetUserByEmail(*nurv, "a@x.test")->Id, u.Id);
}

TEST_F(UsersPg, MissingAndDeletedUsersAreNotFound) {
  EXPECT_EQ(GetUserById(*nurv, "user-none").error().Code(), 2001);
  EXPECT_EQ(GetUserByEmail(*nurv, "none@x.test").error().Code(), 2001);
  auto u = NewUser("gone@x.test");
  ASSERT_TRUE(AdminDeleteUser(*nurv, u.Id));
  EXPECT_EQ(GetUserById(*nurv, u.Id).error().Code(), 2001);
  EXPECT_EQ(GetUserByEmail(*nurv, "gone@x.test").error().Code(), 2001);
  // The row stays, its address freed.
  auto raw = db.Exec("SELECT email, deleted_at IS NOT NULL FROM users WHERE id = ?", u.Id);
  ASSERT_TRUE(raw);
  EXPECT_EQ(raw->Text(0, 0), "gone@x.test#deleted-" + u.Id);
  EXPECT_EQ(raw->Text(0, 1), "t");
  // A new sign-up with the old address works, and deleting again is no error.
  auto again = NewUser("gone@x.test");
  EXPECT_EQ(GetUserByEmail(*nurv, "gone@x.test")->Id, again.Id);
  EXPECT_TRUE(AdminDeleteUser(*nurv, u.Id));
  EXPECT_TRUE(AdminDeleteUser(*nurv, "user-none"));
}

TEST_F(UsersPg, DatabaseFailureIs1003) {
  ASSERT_TRUE(db.Exec("DROP TABLE users"));
  auto r = GetUserById(*nurv, "x");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().Code(), 1003);
  EXPECT_EQ(AdminListUsers(*nurv).error().Code(), 1003);
  EXPECT_EQ(SetUserDisabled(*nurv, "x", true).error().Code(), 1003);
}

TEST_F(UsersPg, PasswordAndDisabledFlag) {
  auto u = NewUser("p@x.test");
  ASSERT_TRUE(SetUserPassword(*nurv, u.Id, "$2b$hash", true));
  auto back = GetUserById(*nurv, u.Id).value();
  EXPECT_EQ(back.Password, "$2b$hash");
  EXPECT_TRUE(back.MustChangePassword);
  EXPECT_GE(back.UpdatedAt, u.UpdatedAt);
  ASSERT_TRUE(SetUserDisabled(*nurv, u.Id, true));
  EXPECT_TRUE(GetUserById(*nurv, u.Id)->Disabled);
  ASSERT_TRUE(SetUserDisabled(*nurv, u.Id, false));
  EXPECT_FALSE(GetUserById(*nurv, u.Id)->Disabled);
  // Unknown users: nothing changes, no error.
  EXPECT_TRUE(SetUserPassword(*nurv, "user-none", "h", false));
  EXPECT_TRUE(SetUserDisabled(*nurv, "user-none", true));
}

TEST_F(UsersPg, AdminListsUsersWithAccountCounts) {
  auto first = NewUser("first@x.test");
  std::this_thread::sleep_for(std::chrono::milliseconds(2));
  auto second = NewUser("second@x.test");
  auto deleted = NewUser("deleted@x.test");
  ASSERT_TRUE(AdminDeleteUser(*nurv, deleted.Id));
  for (const char* id : {"a1", "a2", "a3"}) {
    ASSERT_TRUE(db.Exec("INSERT INTO accounts (id, user_id, locked, created_at) VALUES (?, ?, ?, now())", id,
                        second.Id, std::string(id) == "a2"));
  }
  auto users = AdminListUsers(*nurv).value();
  ASSERT_EQ(users.size(), 2u);
  EXPECT_EQ(users[0].Id, first.Id);
  EXPECT_EQ(users[0].Accounts, 0);
  EXPECT_EQ(users[1].Id, second.Id);
  EXPECT_EQ(users[1].Accounts, 3);
  EXPECT_EQ(users[1].Email, "second@x.test");
}

TEST_F(UsersPg, AdminListsAccounts) {
  auto b = NewUser("b@x.test");
  auto a = NewUser("a@x.test");
  auto gone = NewUser("gone@x.test");
  ASSERT_TRUE(AdminDeleteUser(*nurv, gone.Id));
  struct Row {
    std::string id, user, cron, locked;
  };
  for (const Row& r : {Row{"acc-b", b.Id, R"({"enabled":true,"spec":"0 1 * * *"})", "true"},
                       Row{"acc-a1", a.Id, "", ""}, Row{"acc-orphan", "user-missing", R"({"enabled":"yes"})", "false"},
                       Row{"acc-gone", gone.Id, "null", ""}}) {
    ASSERT_TRUE(db.Exec("INSERT INTO accounts (id, user_id, name, \"type\", cron_spec, locked, created_at)"
                        " VALUES (?, ?, 'n', 'AWS', NULLIF(?, '')::jsonb, NULLIF(?, '')::boolean, now())",
                        r.id, r.user, r.cron, r.locked));
  }
  auto list = AdminListAccounts(*nurv).value();
  ASSERT_EQ(list.size(), 4u);
  EXPECT_EQ(list[0].Id, "acc-a1");
  EXPECT_FALSE(list[0].AutoSync) << "cron_spec null";
  EXPECT_FALSE(list[0].Locked) << "locked null";
  EXPECT_EQ(list[1].Id, "acc-b");
  EXPECT_TRUE(list[1].AutoSync);
  EXPECT_TRUE(list[1].Locked);
  EXPECT_EQ(list[2].Id, "acc-gone");
  EXPECT_EQ(list[2].UserEmail, "gone@x.test#deleted-" + gone.Id) << "deleted owners still show";
  EXPECT_EQ(list[3].Id, "acc-orphan");
  EXPECT_EQ(list[3].UserEmail, "");
  EXPECT_FALSE(list[3].AutoSync);
  EXPECT_EQ(list[0].Type, "AWS");
}

TEST_F(UsersPg, AdminDbStats) {
  ASSERT_TRUE(db.Exec("CREATE TABLE metrics_part (id bigint, month text) PARTITION BY LIST (month)"));
  ASSERT_TRUE(db.Exec("CREATE TABLE metrics_part_1 PARTITION OF metrics_part FOR VALUES IN ('2024-01')"));
  ASSERT_TRUE(db.Exec("CREATE TABLE metrics_part_2 PARTITION OF metrics_part FOR VALUES IN ('2024-02')"));
  ASSERT_TRUE(db.Exec("INSERT INTO metrics_part SELECT g, CASE WHEN g % 2 = 0 THEN '2024-01' ELSE '2024-02' END"
                      " FROM generate_series(1, 5000) g"));
  ASSERT_TRUE(db.Exec("ANALYZE metrics_part"));
  auto stats = AdminDbStats(*nurv, 5).value();
  EXPECT_GT(stats.Size, 0);
  ASSERT_LE(stats.Tables.size(), 5u);
  ASSERT_FALSE(stats.Tables.empty());
  EXPECT_EQ(stats.Tables[0].Name, "metrics_part") << "largest first";
  EXPECT_EQ(stats.Tables[0].Rows, 5000);
  for (size_t i = 1; i < stats.Tables.size(); ++i) {
    EXPECT_GE(stats.Tables[i - 1].Bytes, stats.Tables[i].Bytes);
    EXPECT_EQ(stats.Tables[i].Name.rfind("metrics_part_", 0), std::string::npos) << "partitions are not listed";
  }
  EXPECT_EQ(AdminDbStats(*nurv, 2)->Tables.size(), 2u);
}

}  // namespace
}  // namespace nurv::base

namespace nurv::base {
namespace {

// The persisted shape of the tables of these operations.
TEST_F(UsersPg, SchemaOfUsersTokensAndNodes) {
  auto cols = [&](const std::string& table) {
    auto r = db.Exec(
        "SELECT column_name || ' ' || data_type || COALESCE(' default ' || column_default, '')"
        " || CASE WHEN is_nullable = 'NO' THEN ' not null' ELSE '' END"
        " FROM information_schema.columns WHERE table_name = ? ORDER BY ordinal_position",
        table);
    std::vector<std::string> out;
    for (size_t i = 0; i < r->size(); ++i) out.emplace_back(r->Text(i, 0));
    return out;
  };
  auto indexes = [&](const std::string& table) {
    auto r = db.Exec("SELECT indexname FROM pg_indexes WHERE tablename = ? ORDER BY indexname", table);
    std::vector<std::string> out;
    for (size_t i = 0; i < r->size(); ++i) out.emplace_back(r->Text(i, 0));
    return out;
  };
  EXPECT_EQ(cols("users"), (std::vector<std::string>{
                               "created_at timestamp with time zone",
                               "updated_at timestamp with time zone",
                               "deleted_at timestamp with time zone",
                               "id text not null",
                               "avatar text",
                               "email text",
                               "is_email_verified boolean default false",
                               "full_name text",
                               "language text default 'en'::text",
                               "currency text default 'USD'::text",
                               "password text",
                               "phone text",
                               "sign_up_method text default 'email'::text",
                               "disabled boolean default false",
                               "must_change_password boolean default false",
                               "mfa_enabled boolean default false",
                               "mfa_secret text",
                               "mfa_backup_codes text",
                               "mfa_devices text",
                               "currency_override jsonb",
                               "tokens_valid_after timestamp with time zone",
                               "mfa_last_step bigint default 0",
                           }));
  EXPECT_EQ(indexes("users"), (std::vector<std::string>{"idx_users_deleted_at", "idx_users_live_email",
                                                        "idx_users_phone", "users_pkey"}));
  EXPECT_EQ(cols("mcp_tokens"), (std::vector<std::string>{
                                    "id text not null",
                                    "user_id text not null",
                                    "name text not null",
                                    "scope text not null",
                                    "digest text not null",
                                    "created_at timestamp with time zone",
                                    "expires_at timestamp with time zone",
                                    "last_used_at timestamp with time zone",
                                    "revoked_at timestamp with time zone",
                                }));
  EXPECT_EQ(indexes("mcp_tokens"),
            (std::vector<std::string>{"idx_mcp_tokens_digest", "idx_mcp_tokens_user_id", "mcp_tokens_pkey"}));
  EXPECT_EQ(cols("nodes"), (std::vector<std::string>{
                               "id text not null",
                               "mode text",
                               "version text",
                               "port bigint",
                               "started_at timestamp with time zone",
                               "last_seen timestamp with time zone",
                           }));
  auto unique = db.Exec("SELECT indexdef FROM pg_indexes WHERE indexname = 'idx_mcp_tokens_digest'");
  EXPECT_NE(std::string(unique->Text(0, 0)).find("UNIQUE"), std::string::npos);
}

}  // namespace
}  // namespace nurv::base

namespace nurv::base {
namespace {

TEST_F(UsersPg, CurrencyOverrideChangesAloneOrNotAtAll) {
  auto u = NewUser("fx@x.test");
  auto add = [](std::vector<ExchangeOverride>& list) -> Status {
    list.push_back(ExchangeOverride{"2024-05", {ExchangeOverrideRate{"CNY", 7}}});
    return Ok();
  };
  EXPECT_EQ(UpdateUserCurrencyOverride(*nurv, "user-none", add).error().Code(), 2001);
  ASSERT_TRUE(UpdateUserCurrencyOverride(*nurv, u.Id, add));
  ASSERT_TRUE(UpdateUserCurrencyOverride(*nurv, u.Id, add));
  EXPECT_EQ(GetUserById(*nurv, u.Id)->CurrencyOverrides<ExchangeOverride>()->size(), 2u);

  // A failing change writes nothing.
  auto failing = [](std::vector<ExchangeOverride>& list) -> Status {
    list.clear();
    return Fail(Error::Plain("no"));
  };
  EXPECT_FALSE(UpdateUserCurrencyOverride(*nurv, u.Id, failing));
  EXPECT_EQ(GetUserById(*nurv, u.Id)->CurrencyOverrides<ExchangeOverride>()->size(), 2u);

  // A stored list that does not decode is kept rather than overwritten.
  ASSERT_TRUE(db.Exec(R"(UPDATE users SET currency_override = '{"date": 1}' WHERE id = ?)", u.Id));
  auto r = UpdateUserCurrencyOverride(*nurv, u.Id, add);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().Code(), 1006);
  auto raw = db.Exec("SELECT currency_override::text FROM users WHERE id = ?", u.Id);
  ASSERT_TRUE(raw);
  EXPECT_EQ(raw->Text(0, 0), R"({"date": 1})");
}

}  // namespace
}  // namespace nurv::base
