#include <gtest/gtest.h>

#include "base/db/nurvdb_accounts.h"
#include "base/db/nurvdb_delivery.h"
#include "base/db/nurvdb_rbac.h"
#include "base/db/nurvdb_users.h"
#include "base/db/security_pg_fixture_test_util.h"
#include "common/json_writer.h"

namespace nurv::base {
namespace {

class StoragePg : public testing::SecurityDbTest {
 protected:
  int64_t Count(const std::string& sql) {
    auto r = db.Exec(sql);
    EXPECT_TRUE(r) << r.error().Text();
    return r ? r->Int(0, 0).value_or(-1) : -1;
  }
};

// ---- accounts, domains, dashboards ----

TEST_F(StoragePg, AccountReadsApplyTheirDefaults) {
  ASSERT_TRUE(db.Exec(R"(INSERT INTO accounts (id, user_id, bill_api, cron_spec) VALUES ('acc1', 'u1', '', NULL))"));
  auto a = GetAccount(*nurv, "u1", "acc1");
  ASSERT_TRUE(a) << a.error().Text();
  EXPECT_EQ(a->BillApi, "1");
  EXPECT_FALSE(a->CronSpec.Enabled);
  EXPECT_EQ(a->CronSpec.Spec, "");
  auto admin = GetAccountAdmin(*nurv, "acc1");
  ASSERT_TRUE(admin);
  EXPECT_EQ(admin->BillApi, "");
  auto other = GetAccount(*nurv, "u2", "acc1");
  ASSERT_FALSE(other);
  EXPECT_EQ(other.error().Code(), 3003);
  auto none = ListAccountsWithIdsAsMap(*nurv, {});
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->empty());
  auto list = ListAccounts(*nurv, "u1");
  ASSERT_TRUE(list);
  ASSERT_EQ(list->size(), 1u);
  EXPECT_EQ(list->front().BillApi, "1");
}

TEST_F(StoragePg, LockIsWrittenOnlyByItsOwnUpdate) {
  Account a;
  a.UserId = "u1";
  a.Locked = true;
  ASSERT_TRUE(CreateAccount(*nurv, a));
  EXPECT_EQ(a.BillApi, "1");
  Account change;
  change.Id = a.Id;
  change.Name = "renamed";
  ASSERT_TRUE(UpdateAccount(*nurv, change));
  auto stored = GetAccount(*nurv, "u1", a.Id);
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->Name, "renamed");
  EXPECT_EQ(stored->Locked, std::optional<bool>(true));
  change.Locked = false;
  ASSERT_TRUE(UpdateAccountLock(*nurv, change));
  stored = GetAccount(*nurv, "u1", a.Id);
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->Locked, std::optional<bool>(false));
}

TEST_F(StoragePg, DeleteAccountWithCallsBackInTheTransaction) {
  int calls = 0;
  auto count_calls = [&](Tx&) -> Status {
    ++calls;
    return Ok();
  };
  ASSERT_TRUE(DeleteAccountWith(*nurv, "u1", "missing", count_calls));
  EXPECT_EQ(calls, 0);
  auto bad = DeleteAccount(*nurv, "", "x");
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().Code(), 3000);

  Account a;
  a.UserId = "u1";
  ASSERT_TRUE(CreateAccount(*nurv, a));
  // The callback's failure keeps the account.
  auto failed = DeleteAccountWith(*nurv, "u1", a.Id, [&](Tx& tx) -> Status {
    ++calls;
    EXPECT_TRUE(tx.InTransaction());
    return Fail(Error::Plain("queue down"));
  });
  ASSERT_FALSE(failed);
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(GetAccount(*nurv, "u1", a.Id));
  ASSERT_TRUE(DeleteAccountWith(*nurv, "u1", a.Id, count_calls));
  EXPECT_EQ(calls, 2);
  auto gone = GetAccount(*nurv, "u1", a.Id);
  ASSERT_FALSE(gone);
  EXPECT_EQ(gone.error().Code(), 3003);
}

TEST_F(StoragePg, DomainsStayWithTheirOwner) {
  Domain mine;
  mine.UserId = "alice";
  mine.Name = "org";
  ASSERT_TRUE(CreateDomain(*nurv, mine));
  Domain takeover;
  takeover.Id = mine.Id;
  takeover.UserId = "mallory";
  takeover.Name = "stolen";
  auto st = CreateDomain(*nurv, takeover);
  ASSERT_FALSE(st);
  EXPECT_EQ(st.error().Code(), 4006);
  auto kept = GetDomainById(*nurv, "alice", mine.Id);
  ASSERT_TRUE(kept);
  ASSERT_TRUE(kept->has_value());
  EXPECT_EQ((*kept)->Name, "org");

  // The owner's update replaces the row and restores the default ruleset.
  Domain update = **kept;
  update.Name = "renamed";
  update.RulesetById.clear();
  ASSERT_TRUE(UpdateDomain(*nurv, update));
  auto listed = ListDomains(*nurv, "alice");
  ASSERT_TRUE(listed);
  ASSERT_EQ(listed->size(), 1u);
  EXPECT_EQ(listed->front().Name, "renamed");
  EXPECT_EQ(listed->front().RulesetById.size(), 1u);
  auto exists = DomainExistWithName(*nurv, "alice", "renamed");
  ASSERT_TRUE(exists);
  EXPECT_TRUE(*exists);

  EXPECT_TRUE(DeleteDomain(*nurv, "no-such-domain"));
  auto empty = DeleteDomainByUserId(*nurv, "");
  ASSERT_FALSE(empty);
  EXPECT_EQ(empty.error().Code(), 4006);
  ASSERT_TRUE(DeleteDomainByUserId(*nurv, "alice"));
  listed = ListDomains(*nurv, "alice");
  ASSERT_TRUE(listed);
  EXPECT_TRUE(listed->empty());
}

TEST_F(StoragePg, DashboardsOfOthersAreNeitherReadNorChanged) {
  Dashboard d;
  d.UserId = "alice";
  d.Name = "costs";
  ASSERT_TRUE(CreateDashboard(*nurv, d));
  auto foreign = GetDashboardById(*nurv, d.ID, "bob");
  ASSERT_TRUE(foreign);
  EXPECT_EQ(foreign->ID, "");
  Dashboard change;
  change.ID = d.ID;
  change.UserId = "bob";
  change.Name = "mine now";
  ASSERT_TRUE(UpdateDashboard(*nurv, change));
  ASSERT_TRUE(DeleteDashboardById(*nurv, d.ID, "bob"));
  auto own = GetDashboardById(*nurv, d.ID, "alice");
  ASSERT_TRUE(own);
  EXPECT_EQ(own->Name, "costs");
}

// ---- users ----

TEST_F(StoragePg, SoftDeletedUsersAreInvisible) {
  User u = NewUser("gone@x.test");
  auto del = DeleteUserById(*nurv, u.Id);
  ASSERT_TRUE(del);
  EXPECT_TRUE(*del);
  auto by_mail = GetUserByEmail(*nurv, "gone@x.test");
  ASSERT_FALSE(by_mail);
  EXPECT_EQ(by_mail.error().Code(), 2001);
  auto exists = IsUserExist(*nurv, "gone@x.test");
  ASSERT_TRUE(exists);
  EXPECT_FALSE(*exists);
  User change;
  change.Id = u.Id;
  change.FullName = "ghost";
  auto upd = UpdateUser(*nurv, change);
  ASSERT_FALSE(upd);
  EXPECT_EQ(upd.error().Code(), 2001);
  auto mfa = EnableMfa(*nurv, u.Id, "sealed", "codes");
  ASSERT_FALSE(mfa);
  EXPECT_EQ(mfa.error().Code(), 2001);
  EXPECT_TRUE(UpdateMfaDevices(*nurv, u.Id, "[]"));
  del = DeleteUserById(*nurv, u.Id);
  ASSERT_TRUE(del);
  EXPECT_TRUE(*del);
}

TEST_F(StoragePg, SecondFactorColumnsAndNames) {
  User u = NewUser("mfa@x.test");
  ASSERT_TRUE(EnableMfa(*nurv, u.Id, "sealed", "codes"));
  auto read = GetUserById(*nurv, u.Id);
  ASSERT_TRUE(read);
  EXPECT_TRUE(read->MfaEnabled);
  EXPECT_EQ(read->MfaSecret, "sealed");
  ASSERT_TRUE(UpdateMfaDevices(*nurv, u.Id, R"([{"id":"d1"}])"));
  ASSERT_TRUE(DisableMfa(*nurv, u.Id));
  read = GetUserById(*nurv, u.Id);
  ASSERT_TRUE(read);
  EXPECT_FALSE(read->MfaEnabled);
  EXPECT_EQ(read->MfaSecret, "");
  EXPECT_EQ(read->MfaDevices, "");

  User named;
  named.Email = "n@x.test";
  named.FullName = "Ada";
  ASSERT_TRUE(CreateUser(*nurv, named));
  auto names = ListUserNamesFromIds(*nurv, {named.Id, "nobody"});
  ASSERT_TRUE(names);
  EXPECT_EQ(*names, (std::map<std::string, std::string>{{named.Id, "Ada"}}));
}

TEST_F(StoragePg, RefreshTokensAndAdminCounts) {
  auto missing = GetRefreshToken(*nurv, "jti-none");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().Code(), 1003);
  RefreshToken t;
  t.UserId = "u";
  t.JwtId = "jti-1";
  ASSERT_TRUE(CreateRefreshToken(*nurv, t));
  EXPECT_GT(t.Id, 0);
  auto got = GetRefreshToken(*nurv, "jti-1");
  ASSERT_TRUE(got);
  EXPECT_EQ(got->Id, t.Id);

  User a = NewUser("a@x.test");
  User b = NewUser("b@x.test");
  ASSERT_TRUE(db.Exec("UPDATE users SET is_email_verified = true WHERE id = ?", a.Id));
  User gone = NewUser("c@x.test");
  ASSERT_TRUE(DeleteUserById(*nurv, gone.Id));
  UserCounts counts;
  ASSERT_TRUE(ListUserCountForAdmin(*nurv, counts));
  EXPECT_EQ(counts.Total, 2);
  EXPECT_EQ(counts.Verified, 1);
  EXPECT_EQ(counts.Today, 2);
  auto fresh = ListUserCountForAdminNewUser(*nurv);
  ASSERT_TRUE(fresh);
  EXPECT_EQ(*fresh, 2);
}

// ---- delivery ----

TEST_F(StoragePg, WebhookMailListsAreCleanedAndReadBackWhole) {
  Webhook w;
  w.UserId = "u";
  w.Type = "Email";
  w.EmailProps.Cc = {"a@x.test", "", "c@x.test"};
  ASSERT_TRUE(CreateWebhook(*nurv, w));
  auto got = GetWebhook(*nurv, "u", w.Id);
  ASSERT_TRUE(got);
  EXPECT_EQ(got->EmailProps.Cc, (std::vector<std::string>{"a@x.test", "c@x.test"}));

  ASSERT_TRUE(db.Exec("UPDATE webhooks SET email_props = NULL WHERE id = ?", w.Id));
  got = GetWebhookAdmin(*nurv, w.Id);
  ASSERT_TRUE(got);
  EXPECT_NE(common::ToJson(*got).find(R"("cc":[],"bcc":[])"), std::string::npos) << common::ToJson(*got);

  auto missing = GetWebhook(*nurv, "other", w.Id);
  ASSERT_FALSE(missing);
  EXPECT_FALSE(missing.error().IsCoded());
  EXPECT_EQ(missing.error().Text(), "webhook not found");

  w.Secret = "s3cret";
  auto masked = common::ToJson(w.Masked());
  EXPECT_EQ(masked.find("s3cret"), std::string::npos);
  EXPECT_NE(masked.find(R"("secret":"**********")"), std::string::npos);
}

TEST_F(StoragePg, RobotUpsertsUpdateTheirListedColumns) {
  RobotWebhook robot;
  robot.UserId = "u";
  robot.Platform = "lark";
  ASSERT_TRUE(CreateRobotWebhook(*nurv, robot));
  RobotWebhook other;
  other.UserId = "v";
  other.Platform = "lark";
  ASSERT_TRUE(CreateRobotWebhook(*nurv, other));
  auto by_platform = ListRobotWebhooksByPlatform(*nurv, "lark");
  ASSERT_TRUE(by_platform);
  EXPECT_EQ(by_platform->size(), 2u);
  auto by_hook = GetRobotWebhookByHookId(*nurv, robot.HookId);
  ASSERT_TRUE(by_hook);
  EXPECT_EQ(by_hook->Id, robot.Id);

  RobotChatBinding first;
  first.RobotWebhookID = robot.Id;
  first.Platform = "lark";
  first.ChatId = "chat-1";
  first.ChatName = "ops";
  first.Status = "active";
  ASSERT_TRUE(UpsertRobotChatBinding(*nurv, first));
  RobotChatBinding again;
  again.RobotWebhookID = robot.Id;
  again.Platform = "lark";
  again.ChatId = "chat-1";
  again.ChatName = "ops renamed";
  ASSERT_TRUE(UpsertRobotChatBinding(*nurv, again));
  auto bindings = ListRobotChatBindings(*nurv, robot.Id);
  ASSERT_TRUE(bindings);
  ASSERT_EQ(bindings->size(), 1u);
  EXPECT_EQ(bindings->front().ID, first.ID);
  EXPECT_EQ(bindings->front().Status, "pending");
  EXPECT_EQ(bindings->front().ChatName, "ops renamed");
  EXPECT_EQ(bindings->front().Base.CreatedAt, first.Base.CreatedAt);
  auto by_chat = GetRobotChatBindingByChat(*nurv, robot.Id, "lark", "chat-1");
  ASSERT_TRUE(by_chat);
  auto no_binding = GetRobotChatBinding(*nurv, robot.Id, "nope");
  ASSERT_FALSE(no_binding);
  EXPECT_EQ(no_binding.error().Code(), 1003);

  auto def = GetRobotWebhookScopeOrDefault(*nurv, robot.Id);
  ASSERT_TRUE(def);
  EXPECT_EQ(def->ID, "");
  EXPECT_NE(common::ToJson(*def).find(R"("domains":[],"units":[],"accounts":[])"), std::string::npos);
  EXPECT_EQ(Count("SELECT count(*) FROM robot_webhook_scopes"), 0);
  auto raw = GetRobotWebhookScope(*nurv, robot.Id);
  ASSERT_FALSE(raw);
  EXPECT_TRUE(IsRecordNotFound(raw.error()));

  RobotWebhookScope s1;
  s1.RobotWebhookID = robot.Id;
  s1.Domains = {"d1"};
  ASSERT_TRUE(UpsertRobotWebhookScope(*nurv, s1));
  RobotWebhookScope s2;
  s2.RobotWebhookID = robot.Id;
  s2.Accounts = {"a1", "a2"};
  ASSERT_TRUE(UpsertRobotWebhookScope(*nurv, s2));
  EXPECT_EQ(s2.ID, s1.ID);  // the stored row's id, not the one made for the new row
  auto scope = GetRobotWebhookScope(*nurv, robot.Id);
  ASSERT_TRUE(scope);
  EXPECT_EQ(scope->ID, s1.ID);
  EXPECT_TRUE(scope->Domains.empty());
  EXPECT_EQ(scope->Accounts, (std::vector<std::string>{"a1", "a2"}));

  auto no_cred = GetRobotWebhookCredential(*nurv, "u");
  ASSERT_FALSE(no_cred);
  EXPECT_EQ(no_cred.error().Code(), 1003);
  RobotWebhookCredential c1;
  c1.UserId = "u";
  c1.AccessToken = "t1";
  ASSERT_TRUE(UpsertRobotWebhookCredential(*nurv, c1));
  RobotWebhookCredential c2;
  c2.UserId = "u";
  c2.AccessToken = "t2";
  c2.ExpiresAt = 5;
  ASSERT_TRUE(UpsertRobotWebhookCredential(*nurv, c2));
  auto cred = GetRobotWebhookCredential(*nurv, "u");
  ASSERT_TRUE(cred);
  EXPECT_EQ(cred->AccessToken, "t2");
  EXPECT_EQ(cred->ExpiresAt, 5);
}

TEST_F(StoragePg, UpdateNotificationClearsOnlyTheLanguage) {
  Notification nf;
  nf.UserId = "u";
  nf.WebhookId = "w";
  nf.Name = "weekly";
  nf.Language = "zh";
  ASSERT_TRUE(CreateNotification(*nurv, nf));
  Notification change;
  change.Id = nf.Id;
  change.UserId = "u";
  ASSERT_TRUE(UpdateNotification(*nurv, change));
  auto got = GetNotification(*nurv, "u", nf.Id);
  ASSERT_TRUE(got);
  EXPECT_EQ(got->Language, "");
  EXPECT_EQ(got->Name, "weekly");
  change.Language = "en";
  ASSERT_TRUE(UpdateNotification(*nurv, change));
  got = GetNotification(*nurv, "u", nf.Id);
  ASSERT_TRUE(got);
  EXPECT_EQ(got->Language, "en");
  auto by_webhook = ListNotificationByWebhook(*nurv, "u", "w");
  ASSERT_TRUE(by_webhook);
  EXPECT_EQ(by_webhook->size(), 1u);
}

TEST_F(StoragePg, AnomalySummariesOnePerAccountAndMonth) {
  AnomalySummary s;
  s.UserId = "u";
  s.AccountId = "acc";
  s.Month = "2024-08";
  s.Count = 1;
  ASSERT_TRUE(UpsertAnomalySummary(*nurv, s));
  EXPECT_EQ(s.Id, "u::acc::2024-08");
  s.Count = 4;
  s.Top = {AnomalySummaryItem{"service", "ecs", "ECS", "2024-08-02", 12.5, 3}};
  ASSERT_TRUE(UpsertAnomalySummary(*nurv, s));
  auto list = ListAnomalySummaries(*nurv, "u", "2024-08");
  ASSERT_TRUE(list);
  ASSERT_EQ(list->size(), 1u);
  EXPECT_EQ(list->front().Count, 4);
  ASSERT_EQ(list->front().Top.size(), 1u);
  EXPECT_EQ(list->front().Top[0].Curr, 12.5);
  auto other = ListAnomalySummaries(*nurv, "u", "2024-07");
  ASSERT_TRUE(other);
  EXPECT_TRUE(other->empty());
}

// ---- access grants ----

TEST_F(StoragePg, RbacUsersTeamsAndMemberships) {
  RbacUser ru;
  ru.AdminId = "admin";
  ru.UserId = "bob";
  ASSERT_TRUE(CreateRbacUser(*nurv, ru));
  RbacUser dup = ru;
  auto st = CreateRbacUser(*nurv, dup);
  ASSERT_FALSE(st);
  EXPECT_EQ(st.error().Code(), 12006);
  RbacUser other_admin;
  other_admin.AdminId = "admin2";
  other_admin.UserId = "bob";
  ASSERT_TRUE(CreateRbacUser(*nurv, other_admin));

  RbacTeam t1, t2;
  t1.AdminId = t2.AdminId = "admin";
  t1.TeamName = "one";
  t2.TeamName = "two";
  ASSERT_TRUE(CreateRbacTeam(*nurv, t1));
  ASSERT_TRUE(CreateRbacTeam(*nurv, t2));
  ASSERT_TRUE(AddRbacUserToTeams(*nurv, ru.RbacUserId, {t2.RbacTeamId}, "bob"));
  auto both = AddRbacUserToTeams(*nurv, ru.RbacUserId, {t1.RbacTeamId, t2.RbacTeamId}, "bob");
  ASSERT_FALSE(both);
  EXPECT_EQ(both.error().Code(), 1003);
  auto teams = ListTeamIdsByUserId(*nurv, "bob");
  ASSERT_TRUE(teams);
  EXPECT_EQ(*teams, Ids{t2.RbacTeamId});
  EXPECT_TRUE(AddRbacUserToTeams(*nurv, ru.RbacUserId, {}, "bob"));
  EXPECT_TRUE(AddMembersToTeam(*nurv, t1.RbacTeamId, {}));
  EXPECT_TRUE(DeleteRbacUserFromTeams(*nurv, ru.RbacUserId, {}));

  RbacTeam foreign;
  foreign.RbacTeamId = t1.RbacTeamId;
  foreign.AdminId = "admin2";
  foreign.TeamName = "taken";
  auto upd = UpdateRbacTeam(*nurv, foreign);
  ASSERT_FALSE(upd);
  EXPECT_EQ(upd.error().Code(), 12002);
  ASSERT_TRUE(DeleteRbacTeam(*nurv, t2.RbacTeamId, "admin2"));
  ASSERT_TRUE(DeleteRbacUser(*nurv, ru.RbacUserId, "admin2"));
  auto kept = GetRbacTeam(*nurv, t2.RbacTeamId, "admin");
  ASSERT_TRUE(kept);
  EXPECT_TRUE(kept->has_value());

  RbacTeamAccess grant;
  grant.AdminId = "admin";
  grant.RbacTeamId = t2.RbacTeamId;
  grant.TargetId = "acc";
  grant.TargetType = "account";
  grant.Role = "viewer";
  ASSERT_TRUE(AddRbacTeamAccess(*nurv, grant));
  RbacTeamAccess again = grant;
  auto dup_grant = AddRbacTeamAccess(*nurv, again);
  ASSERT_FALSE(dup_grant);
  EXPECT_EQ(dup_grant.error().Code(), 1003);

  // A team's deletion takes its grants and memberships along.
  ASSERT_TRUE(DeleteRbacTeam(*nurv, t2.RbacTeamId, "admin"));
  auto grants = ListRbacTeamAccessesByTeam(*nurv, t2.RbacTeamId);
  ASSERT_TRUE(grants);
  EXPECT_TRUE(grants->empty());
  auto members = ListRbacTeamMembersByRbacUserId(*nurv, ru.RbacUserId);
  ASSERT_TRUE(members);
  EXPECT_TRUE(members->empty());
  auto none = ListRbacUsers(*nurv, "nobody");
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->empty());
}

}  // namespace
}  // namespace nurv::base
