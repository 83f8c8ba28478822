#include <gtest/gtest.h>

#include "base/alloc/sharing_api.h"
#include "base/contract/fake/fake_provider.h"
#include "rbac/rbac_fixture_test_util.h"

namespace nurv::rbac {
namespace {

using namespace testing;

TEST_F(RbacPg, AddingSharedAccessUsers) {
  EXPECT_EQ(CodeOf(mgr->AddRbacUser(As(admin), {"admin@example.com"})), 12005);
  EXPECT_EQ(CodeOf(mgr->AddRbacUser(As(admin), {"nobody@example.com"})), 2001);
  auto first = mgr->AddRbacUser(As(admin), {"guest@example.com"});
  ASSERT_TRUE(first) << first.error().Text();
  EXPECT_EQ(first->UserName, "Gus Guest");
  EXPECT_TRUE(first->UserAccesses.empty());
  EXPECT_EQ(CodeOf(mgr->AddRbacUser(As(admin), {"guest@example.com"})), 12006);
  // Another admin may hold the same user.
  EXPECT_TRUE(mgr->AddRbacUser(As(other), {"guest@example.com"}));
  auto list = mgr->ListRbacUsers(As(admin));
  ASSERT_TRUE(list);
  ASSERT_EQ(list->size(), 1u);
  EXPECT_EQ((*list)[0].UserName, "Gus Guest");
  EXPECT_EQ(CodeOf(mgr->GetRbacUserWithAccesses(As(other), first->RbacUserId)), 12000);
}

TEST_F(RbacPg, GrantsAreViewersAndAttributesMustRead) {
  MakeDomain(admin, "domainA", "Prod");
  std::string e = Entry(admin, guest);
  struct Case {
    std::string type, target, attributes;
    int64_t code;
  } cases[] = {
      {"unit", "unitdomainAb", R"({"domainId":"domainA"})", 0},
      {"unit", "unitdomainAa", R"({"dimensions":[{"key":"service","values":["ecs"]}]})", 1000},  // no domainId
      {"unit", "unitdomainAc", R"({"domainId":7})", 1000},
      {"unit", "domainA", R"({"domainId":"domainA","dimensions":"ecs"})", 1000},
      {"unit", "domainA", R"({"domainId":"domainA","tag":{"key":1}})", 1000},
      {"unit", "domainA", R"([1])", 1000},
      {"unit", "domainA", R"({"domainId":"domainA","tag":{"key":"env","values":["prod"]}})", 0},
  };
  for (auto& c : cases) {
    AddRbacUserAccessReq req{guest.Id, e, c.type, c.target, {c.attributes}};
    EXPECT_EQ(CodeOf(mgr->AddRbacUserAccess(As(admin), req)), c.code) << c.attributes;
  }
  auto named = mgr->ListRbacUserAccesses(As(admin), admin.Id, e);
  ASSERT_TRUE(named) << named.error().Text();
  ASSERT_EQ(named->size(), 2u);
  for (auto& a : *named) {
    EXPECT_EQ(a.Role, "viewer");
    EXPECT_EQ(a.TargetName, a.TargetId == "domainA" ? "Prod" : "Prod/a/b");
  }
  // Another admin cannot read this entry's grants.
  EXPECT_EQ(CodeOf(mgr->ListRbacUserAccesses(As(other), other.Id, e)), 12000);
  // Changing keeps the role and refuses an unreadable filter.
  UpdateRbacUserAccessReq up{(*named)[0].Id, e, "account", "unitdomainAc", {R"({"domainId":"domainA"})"}};
  EXPECT_TRUE(mgr->UpdateRbacUserAccess(As(admin), up));
  up.Attributes = {R"({"domainId":"domainA","dimensions":{}})"};
  EXPECT_EQ(CodeOf(mgr->UpdateRbacUserAccess(As(admin), up)), 1000);
  EXPECT_EQ(CodeOf(mgr->UpdateRbacUserAccess(As(other), up)), 12001);
  auto after = GetRbacUserAccessById(*nurv, (*named)[0].Id);
  ASSERT_TRUE(after && *after);
  EXPECT_EQ((*after)->TargetId, "unitdomainAc");
  EXPECT_EQ((*after)->TargetType, "unit");
}

TEST_F(RbacPg, TeamsAndTheirGrants) {
  std::string e = Entry(admin, guest);
  auto team = mgr->CreateRbacTeam(As(admin), {"ops", "night shift"});
  ASSERT_TRUE(team);
  EXPECT_EQ(CodeOf(mgr->AddRbacUserToTeams(As(other), e, {team->RbacTeamId})), 12000);
  ASSERT_TRUE(mgr->AddRbacUserToTeams(As(admin), e, {team->RbacTeamId}));
  EXPECT_FALSE(mgr->AddRbacUserToTeams(As(admin), e, {team->RbacTeamId}));
  Account acc;
  acc.UserId = admin.Id;
  acc.Type = "TencentCloud";
  acc.Name = "main";
  ASSERT_TRUE(CreateAccount(*nurv, acc));
  // A target that is not the admin's own account is refused.
  AddRbacTeamAccessReq add{team->RbacTeamId, "account", "acc1", "editor", {"{}"}};
  EXPECT_EQ(CodeOf(mgr->AddRbacTeamAccess(As(admin), "", add)), 3003);
  add.TargetId = acc.Id;
  EXPECT_EQ(CodeOf(mgr->AddRbacTeamAccess(As(other), "", add)), 12002);
  ASSERT_TRUE(mgr->AddRbacTeamAccess(As(admin), "", add));
  EXPECT_EQ(CodeOf(mgr->ListRbacTeamAccesses(As(other), team->RbacTeamId)), 12002);
  auto grants = ListRbacTeamAccessesByTeam(*nurv, team->RbacTeamId);
  ASSERT_TRUE(grants && grants->size() == 1u);
  EXPECT_EQ((*grants)[0].Role, "editor");
  UpdateRbacTeamAccessReq up{(*grants)[0].Id, "rtelse", "other", "x1", "owner", {"{}"}};
  EXPECT_EQ(CodeOf(mgr->UpdateRbacTeamAccess(As(other), up)), 12003);
  up.Id = "rtanothing";
  EXPECT_EQ(CodeOf(mgr->UpdateRbacTeamAccess(As(admin), up)), 12003);
  up.Id = (*grants)[0].Id;
  ASSERT_TRUE(mgr->UpdateRbacTeamAccess(As(admin), up));

  auto summary = mgr->ListRbacTeams(As(admin));
  ASSERT_TRUE(summary && summary->size() == 1u);
  EXPECT_EQ((*summary)[0].MemberCount, 1);
  EXPECT_EQ((*summary)[0].AccessCount, 1);
  EXPECT_EQ(CodeOf(mgr->UpdateRbacTeam(As(other), team->RbacTeamId, {"x", ""})), 12002);
  ASSERT_TRUE(mgr->UpdateRbacTeam(As(admin), team->RbacTeamId, {"ops2", ""}));
  auto full = mgr->GetRbacTeam(As(admin), team->RbacTeamId);
  ASSERT_TRUE(full) << full.error().Text();
  EXPECT_EQ(full->TeamName, "ops2");
  EXPECT_EQ(full->TeamDesc, "night shift");
  ASSERT_EQ(full->Members.size(), 1u);
  EXPECT_EQ(full->Members[0].UserName, "Gus Guest");
  ASSERT_EQ(full->Access.size(), 1u);
  EXPECT_EQ(full->Access[0].TargetName, "x1");
  EXPECT_EQ(full->Access[0].RbacTeamId, team->RbacTeamId);

  // Deleting the team takes its grants and members with it.
  ASSERT_TRUE(mgr->DeleteRbacTeam(As(admin), team->RbacTeamId));
  auto left = ListRbacTeamAccessesByTeam(*nurv, team->RbacTeamId);
  auto members = ListRbacTeamMembersByTeamId(*nurv, team->RbacTeamId);
  ASSERT_TRUE(left && members);
  EXPECT_TRUE(left->empty());
  EXPECT_TRUE(members->empty());
}

TEST_F(RbacPg, AccountCheckRewritesToTheAdmin) {
  std::string rua = GrantUser(admin, guest, "account", "acc1", R"({"tag":{"key":"env","values":["prod"]}})");
  ReqMeta m = As(guest);
  m.Payload["includes"] = "earlier";
  ASSERT_TRUE(mgr->UpdateMetaForSharedAccount(m, "", "acc1"));
  EXPECT_EQ(m.Claim->UserId, guest.Id);

  ASSERT_TRUE(mgr->UpdateMetaForSharedAccount(m, rua, "acc1"));
  EXPECT_EQ(m.Claim->UserId, admin.Id);
  EXPECT_EQ(m.User->Id, admin.Id);
  EXPECT_EQ(m.Payload["includes"], R"({"tag":{"key":"env","values":["prod"]}})");

  struct Case {
    const User* caller;
    std::string id, account;
    int64_t code;
  } cases[] = {
      {&guest, rua, "acc2", 12001},          // another account
      {&admin, rua, "acc1", 12001},          // the admin is not the grantee
      {&other, rua, "acc1", 12001},
      {&guest, "ruanothing", "acc1", 12001},
      {&guest, "rtanothing", "acc1", 12003},
      {&guest, "xyz", "acc1", 12001},
  };
  for (auto& c : cases) {
    ReqMeta cm = As(*c.caller);
    EXPECT_EQ(CodeOf(mgr->UpdateMetaForSharedAccount(cm, c.id, c.account)), c.code) << c.id;
  }
  EXPECT_EQ(CodeOf(mgr->GetSharedAccess(As(guest), "xyz")), 12004);
  auto sa = mgr->GetSharedAccess(As(admin), rua);
  ASSERT_TRUE(sa);
  EXPECT_EQ(sa->AdminName, "Ada Admin");
  auto ids = mgr->ListAllSharedAccountIds(guest.Id);
  ASSERT_TRUE(ids);
  EXPECT_EQ(*ids, std::vector<std::string>{"acc1"});
}

TEST_F(RbacPg, TeamGrantOnlyForMembers) {
  std::string e = Entry(admin, guest);
  auto team = mgr->CreateRbacTeam(As(admin), {"ops", ""});
  ASSERT_TRUE(team);
  ASSERT_TRUE(mgr->AddMembersToTeam(As(admin), team->RbacTeamId, {std::vector<std::string>{e, "runothing"}}));
  // Stored without attributes, as the sharing API never would.
  RbacTeamAccess bare;
  bare.AdminId = admin.Id;
  bare.RbacTeamId = team->RbacTeamId;
  bare.TargetType = "account";
  bare.TargetId = "acc1";
  bare.Role = "viewer";
  ASSERT_TRUE(AddRbacTeamAccess(*nurv, bare));
  auto grants = ListRbacTeamAccessesByTeam(*nurv, team->RbacTeamId);
  ASSERT_TRUE(grants && grants->size() == 1u);
  std::string rta = (*grants)[0].Id;
  ReqMeta m = As(guest);
  m.Payload["includes"] = "earlier";
  ASSERT_TRUE(mgr->UpdateMetaForSharedAccount(m, rta, "acc1"));
  EXPECT_EQ(m.Claim->UserId, admin.Id);
  EXPECT_EQ(m.Payload["includes"], "earlier");  // no attributes: kept
  ReqMeta o = As(other);
  EXPECT_EQ(CodeOf(mgr->UpdateMetaForSharedAccount(o, rta, "acc1")), 12003);
  ASSERT_TRUE(mgr->DeleteRbacUserFromTeams(As(admin), e, {team->RbacTeamId}));
  ReqMeta gone = As(guest);
  EXPECT_EQ(CodeOf(mgr->UpdateMetaForSharedAccount(gone, rta, "acc1")), 12003);
}

TEST_F(RbacPg, UnitGrantCoversItsSubtree) {
  MakeDomain(admin, "domainA", "Prod");
  std::string unit_grant = GrantUser(admin, guest, "unit", "unitdomainAa", R"({"domainId":"domainA"})");
  auto whole = mgr->CreateRbacTeam(As(admin), {"all", ""});
  ASSERT_TRUE(whole);
  struct Case {
    std::string unit;
    bool metadata;
    bool ok;
  } cases[] = {
      {"unitdomainAa", false, true},       {"unitdomainAb", false, true},  // granted unit and its child
      {"unitdomainAb@root", false, true},  {"unitdomainAc", false, false},  // sibling
      {"domainA", false, false},           {"domainA@root", false, false},  // parent: the domain level
      {"", true, true},                    {"unitnothing", false, false},
  };
  for (auto& c : cases) {
    ReqMeta m = As(guest);
    auto st = mgr->updateMetaForSharedUnit(m, unit_grant, "domainA", c.unit, c.metadata);
    EXPECT_EQ(bool(st), c.ok) << c.unit;
    EXPECT_EQ(CodeOf(st), c.ok ? 0 : 12001) << c.unit;
    EXPECT_EQ(m.Claim->UserId, c.ok ? admin.Id : guest.Id) << c.unit;
  }
  ReqMeta wrong = As(guest);
  EXPECT_EQ(CodeOf(mgr->UpdateMetaForSharedUnit(wrong, unit_grant, "domainB", "unitdomainAb")), 12001);

  auto su = mgr->GetSharedUnitByAccessId(As(guest), unit_grant);
  ASSERT_TRUE(su) << su.error().Text();
  EXPECT_EQ(su->Unit.Name, "/a");
  EXPECT_EQ(su->DomainName, "Prod");
  EXPECT_EQ(su->AdminEmail, "admin@example.com");
  auto targets = mgr->ListUserTargets(As(guest));
  ASSERT_TRUE(targets);
  EXPECT_EQ(targets->SharedUnits.size(), 1u);
  auto none = mgr->ListUserTargets(As(other));
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->SharedAccounts.empty() && none->SharedUnits.empty());
  auto teams = mgr->ListTeamTargets(As(other));
  ASSERT_TRUE(teams);
  EXPECT_TRUE(teams->empty());

  // Deleting by domain removes the unit grant.
  ASSERT_TRUE(mgr->DeleteDomainRelatedRbacAccess("domainA", admin.Id));
  ReqMeta after = As(guest);
  EXPECT_EQ(CodeOf(mgr->UpdateMetaForSharedUnit(after, unit_grant, "domainA", "unitdomainAa")), 12001);
}

TEST_F(RbacPg, TeamSharedAccountShowsTheTeam) {
  auto fake = FakeProvider::Of("TencentCloud");
  fake->OnListBillGroups = [](const ReqMeta&) -> Result<std::vector<std::string>> {
    return std::vector<std::string>{"service", "region"};
  };
  ScopedProvider registered(fake);
  Account acc;
  acc.UserId = admin.Id;
  acc.Name = "main";
  acc.Type = "TencentCloud";
  ASSERT_TRUE(CreateAccount(*nurv, acc));
  Account lost;
  lost.UserId = admin.Id;
  lost.Name = "gone";
  lost.Type = "NoSuchCloud";
  ASSERT_TRUE(CreateAccount(*nurv, lost));
  std::string e = Entry(admin, guest);
  auto team = mgr->CreateRbacTeam(As(admin), {"ops", "d"});
  ASSERT_TRUE(team);
  ASSERT_TRUE(mgr->AddRbacUserToTeams(As(admin), e, {team->RbacTeamId}));
  ASSERT_TRUE(mgr->AddRbacTeamAccess(As(admin), "", {team->RbacTeamId, "account", acc.Id, "viewer", {"{}"}}));
  ASSERT_TRUE(mgr->AddRbacTeamAccess(As(admin), "", {team->RbacTeamId, "account", lost.Id, "viewer", {"{}"}}));
  auto tt = mgr->ListTeamTargets(As(guest));
  ASSERT_TRUE(tt) << tt.error().Text();
  ASSERT_EQ(tt->size(), 1u);
  ASSERT_EQ((*tt)[0].SharedAccounts.size(), 1u);
  auto& sa = (*tt)[0].SharedAccounts[0];
  EXPECT_EQ(sa.AdminId, team->RbacTeamId);
  EXPECT_EQ(sa.AdminName, "ops");
  EXPECT_EQ(sa.AdminEmail, "");
  EXPECT_EQ(sa.Groups, (std::vector<std::string>{"service", "region"}));
  auto summary = mgr->ListAllSharedAccountsSummary(As(guest));
  ASSERT_TRUE(summary);
  ASSERT_EQ(summary->size(), 1u);
  EXPECT_EQ((*summary)[0].AdminName, "ops");
}

TEST_F(RbacPg, UnreadableStoredGrantsAndDeletions) {
  MakeDomain(admin, "domainA", "Prod");
  // Written before attributes were checked: no "domainId".
  std::string bare = GrantUser(admin, guest, "unit", "unitdomainAb", R"({})");
  EXPECT_EQ(CodeOf(mgr->GetSharedUnitByAccessId(As(guest), bare)), 12004);
  EXPECT_EQ(CodeOf(mgr->GetRbacUserWithAccesses(As(admin), Entry(admin, guest))), 12004);
  auto listed = mgr->ListRbacUsers(As(admin));
  ASSERT_TRUE(listed);
  ASSERT_EQ(listed->size(), 1u);
  EXPECT_TRUE((*listed)[0].UserAccesses.empty());

  std::string sub = GrantUser(admin, other, "unit", "unitdomainAb", R"({"domainId":"domainA"})");
  std::string sibling = GrantUser(admin, other, "unit", "unitdomainAc", R"({"domainId":"domainA"})");
  ASSERT_TRUE(mgr->DeleteUnitRelatedRbacAccess("domainA", "unitdomainAa", admin.Id));
  auto gone = GetRbacUserAccessById(*nurv, sub);
  auto kept = GetRbacUserAccessById(*nurv, sibling);
  ASSERT_TRUE(gone && kept);
  EXPECT_FALSE(*gone);
  EXPECT_TRUE(*kept);
  EXPECT_EQ(CodeOf(mgr->DeleteUnitRelatedRbacAccess("domainA", "unitnothing", admin.Id)), 4000);
  EXPECT_EQ(CodeOf(mgr->DeleteAllRbacAccessByTargetId("unitdomainAc", "")), 12000);

  // Clearing the admin removes his entries, teams and their grants, not the
  // entries of others for the same users.
  ASSERT_TRUE(mgr->AddRbacUser(As(other), {"guest@example.com"}));
  ASSERT_TRUE(mgr->CreateRbacTeam(As(admin), {"ops", ""}));
  ASSERT_TRUE(mgr->ClearAdminRbacConfig(As(admin), admin.Id));
  auto mine = ListRbacUsers(*nurv, admin.Id);
  auto teams = ListRbacTeams(*nurv, admin.Id);
  auto theirs = ListRbacUsers(*nurv, other.Id);
  ASSERT_TRUE(mine && teams && theirs);
  EXPECT_TRUE(mine->empty());
  EXPECT_TRUE(teams->empty());
  EXPECT_EQ(theirs->size(), 1u);
  auto after = GetRbacUserAccessById(*nurv, sibling);
  ASSERT_TRUE(after);
  EXPECT_FALSE(*after);
}

}  // namespace
}  // namespace nurv::rbac
