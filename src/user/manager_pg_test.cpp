#include <gtest/gtest.h>
#include <yaml-cpp/yaml.h>

#include "auth/password.h"
#include "base/db/nurv_db.h"
#include "base/db/nurvdb_accounts.h"
#include "base/db/nurvdb_rbac.h"
#include "base/db/nurvdb_users.h"
#include "base/db/shared_db_state.h"
#include "platform/boot/config_entry.h"
#include "testing/test_db.h"
#include "user/manager.h"

namespace nurv::user {
namespace {

class UserPg : public ::testing::Test {
 protected:
  void SetUp() override {
    base::ResetSharedDbStateForTest();
    auto d = base::Db::Open(tdb.dsn());
    ASSERT_TRUE(d) << d.error().Text();
    db = base::NewNurvDB(*d);
    ASSERT_FALSE(base::MigrationFailure()) << *base::MigrationFailure();
    mgr = std::make_unique<Manager>(db, std::make_shared<platform::ConfigEntry>("nurv", YAML::Load("{}")));
    me = NewUser("me@x.test");
  }
  void TearDown() override { base::ResetSharedDbStateForTest(); }

  base::User NewUser(const std::string& email) {
    base::User u;
    u.Email = email;
    u.FullName = "Me";
    u.Password = *auth::HashPassword("password-1");
    EXPECT_TRUE(base::CreateUser(*db, u));
    return u;
  }
  base::ReqMeta Meta() {
    auto m = base::NewReqMeta(nullptr);
    m.Claim->UserId = me.Id;
    m.User = std::make_shared<base::User>(me);
    return m;
  }

  nurv::testing::TestDatabase tdb;
  std::shared_ptr<base::NurvDB> db;
  std::unique_ptr<Manager> mgr;
  base::User me;
};

TEST_F(UserPg, UpdateChangesOnlyWhatIsSentAndGuardsTheAddress) {
  auto m = Meta();
  base::UpdateUserReq r;
  r.FullName = "New Name";
  auto u = mgr->UpdateUser(m, r);
  ASSERT_TRUE(u) << u.error().Text();
  EXPECT_EQ(u->FullName, "New Name");
  EXPECT_EQ(u->Email, "me@x.test");

  r = {};
  r.Email = "new@x.test";
  EXPECT_EQ(mgr->UpdateUser(m, r).error().Code(), 2003) << "an address change needs the password";
  r.Password = "wrong-password";
  EXPECT_EQ(mgr->UpdateUser(m, r).error().Code(), 2003);
  for (std::string bad : {"no-at", "a@b", "a b@x.test", "a@x.test>", "@x.test", "a@@x.test"}) {
    r.Email = bad;
    r.Password = "password-1";
    EXPECT_EQ(mgr->UpdateUser(m, r).error().Code(), 1000) << bad;
  }
  NewUser("taken@x.test");
  r.Email = "taken@x.test";
  EXPECT_EQ(mgr->UpdateUser(m, r).error().Code(), 1003);
  EXPECT_EQ(base::GetUserById(*db, me.Id)->Email, "me@x.test");
  r.Email = "new@x.test";
  EXPECT_EQ(mgr->UpdateUser(m, r)->Email, "new@x.test");
  r.Password.clear();
  EXPECT_TRUE(mgr->UpdateUser(m, r)) << "the same address needs no password";
}

TEST_F(UserPg, PasswordChange) {
  auto m = Meta();
  EXPECT_EQ(mgr->UpdateUserPassword(m, {"wrong", "password-2"}).error().Code(), 2003);
  EXPECT_EQ(mgr->UpdateUserPassword(m, {"password-1", std::string(73, 'x')}).error().Code(), 2003);
  EXPECT_EQ(mgr->UpdateUserPassword(m, {"password-1", "short"}).error().Code(), 2003);
  EXPECT_TRUE(auth::CheckPassword("password-1", base::GetUserById(*db, me.Id)->Password));
  ASSERT_TRUE(mgr->UpdateUserPassword(m, {"password-1", "password-2"}));
  auto after = base::GetUserById(*db, me.Id);
  EXPECT_TRUE(auth::CheckPassword("password-2", after->Password));
  EXPECT_TRUE(after->TokensValidAfter.has_value());
}

TEST_F(UserPg, AccountIdsMustBeTheUsers) {
  auto m = Meta();
  EXPECT_TRUE(mgr->AccountIdsToSyncBill(m, {})->empty());
  base::Account mine, theirs;
  mine.UserId = me.Id;
  mine.Name = "mine";
  mine.Type = "NoSuchCloud";
  ASSERT_TRUE(base::CreateAccount(*db, mine));
  theirs.UserId = "someone-else";
  theirs.Name = "theirs";
  theirs.Type = "NoSuchCloud";
  ASSERT_TRUE(base::CreateAccount(*db, theirs));
  EXPECT_EQ(*mgr->AccountIdsToSyncBill(m, {}), std::vector<std::string>{mine.Id});
  EXPECT_EQ(*mgr->AccountIdsToNurvAction(m, {mine.Id, mine.Id}), (std::vector<std::string>{mine.Id, mine.Id}));
  EXPECT_EQ(mgr->AccountIdsToSyncBill(m, {mine.Id, theirs.Id}).error().Code(), 3003);
  EXPECT_EQ(mgr->AccountIdsToNurvAction(m, {"unknown"}).error().Code(), 3003);
}

TEST_F(UserPg, DeleteGoesOnPastAnUnknownProvider) {
  auto m = Meta();
  base::Account acc;
  acc.UserId = me.Id;
  acc.Name = "a";
  acc.Type = "NoSuchCloud";
  ASSERT_TRUE(base::CreateAccount(*db, acc));
  base::Domain dom;
  dom.Name = "Default";
  dom.UserId = me.Id;
  ASSERT_TRUE(base::CreateDomain(*db, dom));
  ASSERT_TRUE(mgr->DeleteUser(m));
  EXPECT_EQ(base::GetUserById(*db, me.Id).error().Code(), 2001);
  EXPECT_TRUE(base::ListDomains(*db, me.Id)->empty());
}

}  // namespace
}  // namespace nurv::user
