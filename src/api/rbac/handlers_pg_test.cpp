#include "api/rbac/handlers.h"

#include <gtest/gtest.h>

#include "api/util/api_pg_test_util.h"
#include "base/alloc/domain.h"
#include "base/db/nurvdb_rbac.h"

namespace nurv::api::rbac {
namespace {

using nlohmann::json;

class RbacApi : public util::testing::ApiPgTest {
 protected:
  void SetUp() override {
    ApiPgTest::SetUp();
    if (HasFatalFailure()) return;
    a_ = NewUser("a@x.test").Id;
    b_ = NewUser("b@x.test").Id;
    c_ = NewUser("c@x.test").Id;
    Serve(&RegisterHandlers);
  }

  json Call(const std::string& method, const std::string& path, const std::string& user, const std::string& body = {}) {
    return Json(Send(method, path, user, body));
  }
  // Answers `data` of a call that must succeed.
  json Ok(const std::string& method, const std::string& path, const std::string& user, const std::string& body = {}) {
    auto r = Call(method, path, user, body);
    EXPECT_EQ(r["code"], 0) << method << " " << path << ": " << r.dump();
    return r["data"];
  }
  std::string AddGrantee(const std::string& owner, const std::string& email) {
    return Ok("POST", "/v1/nurv/rbac/users", owner, json{{"userEmail", email}}.dump())["rbacUser"]["rbacUserId"];
  }
  std::string NewTeam(const std::string& owner, const std::string& name) {
    return Ok("POST", "/v1/nurv/rbac/teams", owner, json{{"teamName", name}}.dump())["rbacTeam"]["rbacTeamId"];
  }
  // A domain of the user with the units /web and /web/api.
  void NewDomain(const std::string& owner, const std::string& id) {
    base::Domain d;
    d.Id = id;
    d.UserId = owner;
    d.Name = "Prod";
    d.UnitsById["unit" + id + "w"] = base::Unit{"unit" + id + "w", "/web", ""};
    d.UnitsById["unit" + id + "a"] = base::Unit{"unit" + id + "a", "/web/api", ""};
    ASSERT_TRUE(db.Create(d));
  }
  static std::string UserGrant(const std::string& user, const std::string& entry, const std::string& type,
                               const std::string& target, json attributes = json::object()) {
    return json{{"userId", user}, {"rbacUserId", entry}, {"targetType", type}, {"targetId", target},
                {"attributes", attributes}}
        .dump();
  }
  static std::string TeamGrant(const std::string& team, const std::string& type, const std::string& target,
                               json attributes = json::object()) {
    return json{{"rbacTeamId", team}, {"targetType", type}, {"targetId", target}, {"role", "editor"},
                {"attributes", attributes}}
        .dump();
  }

  std::string a_, b_, c_;
};

TEST_F(RbacApi, GranteesAndTheirErrors) {
  EXPECT_EQ(Call("POST", "/v1/nurv/rbac/users", a_, R"({"userEmail":"a@x.test"})")["code"], 12005);
  EXPECT_EQ(Call("POST", "/v1/nurv/rbac/users", a_, R"({"userEmail":"B@x.test"})")["code"], 2001);
  EXPECT_EQ(Call("POST", "/v1/nurv/rbac/users", a_, R"({"userEmail":""})")["code"], 1000);
  std::string e = AddGrantee(a_, "b@x.test");
  EXPECT_EQ(Call("POST", "/v1/nurv/rbac/users", a_, R"({"userEmail":"b@x.test"})")["code"], 12006);
  auto one = Ok("GET", "/v1/nurv/rbac/users/" + e, a_)["rbacUser"];
  EXPECT_EQ(one["userId"], b_);
  EXPECT_EQ(one["userAccesses"], json::array());
  // Another owner's grantee behaves as missing; deleting it succeeds and keeps it.
  EXPECT_EQ(Call("GET", "/v1/nurv/rbac/users/" + e, c_)["code"], 12000);
  EXPECT_EQ(Call("POST", "/v1/nurv/rbac/users/" + e + "/teams", c_, R"({"rbacUserId":"x","teamIds":[]})")["code"],
            12000);
  EXPECT_EQ(Call("DELETE", "/v1/nurv/rbac/users/" + e + "/teams", c_, R"({"rbacUserId":"x","teamIds":[]})")["code"],
            12000);
  EXPECT_EQ(Ok("DELETE", "/v1/nurv/rbac/users/" + e, c_)["success"], true);
  EXPECT_EQ(Ok("GET", "/v1/nurv/rbac/users", a_)["rbacUsers"].size(), 1u);
  EXPECT_EQ(Ok("GET", "/v1/nurv/rbac/users", c_)["rbacUsers"], json::array());
}

TEST_F(RbacApi, RequiredMembers) {
  std::string e = AddGrantee(a_, "b@x.test");
  std::string t = NewTeam(a_, "ops");
  struct Case {
    std::string method, path, body;
    int64_t code;
  } cases[] = {
      {"POST", "/v1/nurv/rbac/users/" + e + "/teams", R"({"rbacUserId":"x","teamIds":[]})", 0},
      {"POST", "/v1/nurv/rbac/users/" + e + "/teams", R"({"rbacUserId":"x"})", 1000},
      {"POST", "/v1/nurv/rbac/users/" + e + "/teams", R"({"rbacUserId":"x","teamIds":null})", 1000},
      {"POST", "/v1/nurv/rbac/users/" + e + "/teams", R"({"teamIds":[]})", 1000},
      {"POST", "/v1/nurv/rbac/teams/" + t + "/members", R"({"rbacUserIds":[]})", 0},
      {"POST", "/v1/nurv/rbac/teams/" + t + "/members", R"({"rbacUserIds":["runobody"]})", 0},
      {"POST", "/v1/nurv/rbac/teams/" + t + "/members", R"({})", 1000},
      {"POST", "/v1/nurv/rbac/teams", R"({"teamDesc":"x"})", 1000},
      {"POST", "/v1/nurv/rbac/users/" + e + "/access", UserGrant(b_, e, "note", "n1", nullptr), 1000},
      {"POST", "/v1/nurv/rbac/users/" + e + "/access", UserGrant(b_, e, "", "n1"), 1000},
      {"POST", "/v1/nurv/rbac/users/" + e + "/access", UserGrant(b_, e, "note", "n1"), 0},
      {"POST", "/v1/nurv/rbac/teams/" + t + "/access", TeamGrant(t, "note", "n1", nullptr), 1000},
      {"PUT", "/v1/nurv/rbac/teams/" + t + "/access", R"({"rbacTeamId":"x","targetType":"note","targetId":"n",)"
                                                      R"("role":"r","attributes":{}})", 1000},
  };
  for (auto& c : cases) EXPECT_EQ(Call(c.method, c.path, a_, c.body)["code"], c.code) << c.path << " " << c.body;
}

TEST_F(RbacApi, UserGrantsReachOnlyTheGranteeAndTheOwnersTargets) {
  std::string e = AddGrantee(a_, "b@x.test");
  std::string mine = NewAccount(a_, "TencentCloud", "main");
  std::string theirs = NewAccount(c_, "TencentCloud", "theirs");
  ASSERT_NO_FATAL_FAILURE(NewDomain(a_, "domainA"));
  ASSERT_NO_FATAL_FAILURE(NewDomain(c_, "domainC"));
  const std::string path = "/v1/nurv/rbac/users/" + e + "/access";
  struct Case {
    std::string user, type, target;
    json attributes;
    int64_t code;
  } cases[] = {
      {c_, "account", mine, json::object(), 1000},  // a user who is not the grantee
      {b_, "account", theirs, json::object(), 3003},
      {b_, "account", "accnothing", json::object(), 3003},
      {b_, "unit", "domainC", {{"domainId", "domainC"}}, 4002},
      {b_, "unit", "unitdomainCw", {{"domainId", "domainA"}}, 4000},
      {b_, "unit", "domainA", json::object(), 1000},
      {b_, "account", mine, json::object(), 0},
      {b_, "unit", "unitdomainAw@root", {{"domainId", "domainA"}}, 0},
      {b_, "unit", "domainA", {{"domainId", "domainA"}}, 0},
  };
  for (auto& c : cases) {
    EXPECT_EQ(Call("POST", path, a_, UserGrant(c.user, e, c.type, c.target, c.attributes))["code"], c.code)
        << c.type << " " << c.target;
  }
  auto grants = Ok("GET", "/v1/nurv/rbac/users/" + e, a_)["rbacUser"]["userAccesses"];
  ASSERT_EQ(grants.size(), 3u);
  for (auto& g : grants) {
    EXPECT_EQ(g["userId"], b_);
    EXPECT_EQ(g["role"], "viewer");
  }
  // A change of target is checked the same way; the type stays.
  std::string id = grants[0]["id"];
  json up{{"id", id}, {"rbacUserId", e}, {"targetType", "unit"}, {"targetId", theirs}, {"attributes", json::object()}};
  EXPECT_EQ(Call("PUT", path, a_, up.dump())["code"], 3003);
  EXPECT_EQ(Call("PUT", path, c_, up.dump())["code"], 12001);
  // Another owner deleting the grant changes nothing.
  EXPECT_EQ(Ok("DELETE", path + "/" + id, c_)["success"], true);
  EXPECT_EQ(Ok("GET", "/v1/nurv/rbac/users/" + e, a_)["rbacUser"]["userAccesses"].size(), 3u);

  // What the grantee sees of the whole-domain grant; the owner is refused.
  auto targets = Ok("GET", "/v1/nurv/shared/targets", b_);
  ASSERT_EQ(targets["userTargets"]["sharedUnits"].size(), 2u);
  std::string whole;
  for (auto& u : targets["userTargets"]["sharedUnits"]) {
    if (u["id"] == "") whole = u["rbacAccessId"];
  }
  ASSERT_FALSE(whole.empty()) << targets.dump();
  auto unit = Ok("GET", "/v1/nurv/shared/accesses/" + whole + "/unit", b_);
  ASSERT_EQ(unit["list"].size(), 3u) << unit.dump();
  EXPECT_EQ(unit["list"][0]["name"], "/");
  EXPECT_EQ(Call("GET", "/v1/nurv/shared/accesses/" + whole + "/unit", a_)["code"], 12001);
  EXPECT_EQ(Ok("GET", "/v1/nurv/shared/accesses/" + whole, a_)["sharedAccess"]["adminId"], a_);
  EXPECT_EQ(Call("GET", "/v1/nurv/shared/accesses/xyz", b_)["code"], 12004);
  EXPECT_EQ(Call("GET", "/v1/nurv/shared/accesses/ruanothing", b_)["code"], 12001);
  EXPECT_EQ(Call("GET", "/v1/nurv/shared/accesses/rtanothing", b_)["code"], 12003);

  // Deleting the grantee takes its grants with it.
  EXPECT_EQ(Ok("DELETE", "/v1/nurv/rbac/users/" + e, a_)["success"], true);
  EXPECT_EQ(Ok("GET", "/v1/nurv/shared/targets", b_)["userTargets"]["sharedUnits"], json::array());
}

TEST_F(RbacApi, TeamsSummariesAndSharedOrder) {
  std::string eb = AddGrantee(a_, "b@x.test");
  std::string ec = AddGrantee(a_, "c@x.test");
  std::string beta = NewTeam(a_, "beta"), upper = NewTeam(a_, "Alpha"), lower = NewTeam(a_, "alpha");
  Ok("POST", "/v1/nurv/rbac/teams/" + beta + "/members", a_, json{{"rbacUserIds", {eb, ec}}}.dump());
  Ok("POST", "/v1/nurv/rbac/users/" + eb + "/teams", a_, json{{"rbacUserId", eb}, {"teamIds", {upper, lower}}}.dump());
  // The body's team gets the grant, whatever the path names.
  for (auto& t : {beta, upper, lower}) Ok("POST", "/v1/nurv/rbac/teams/" + beta + "/access", a_, TeamGrant(t, "note", "n"));
  Ok("POST", "/v1/nurv/rbac/teams/" + beta + "/access", a_, TeamGrant(beta, "note", "n2"));
  Ok("POST", "/v1/nurv/rbac/teams/" + beta + "/access", a_, TeamGrant(beta, "note", "n3"));
  // A membership that exists fails the whole insert.
  EXPECT_EQ(Call("POST", "/v1/nurv/rbac/users/" + ec + "/teams", a_,
                 json{{"rbacUserId", ec}, {"teamIds", {upper, beta}}}.dump())["code"],
            1003);
  EXPECT_EQ(Call("POST", "/v1/nurv/rbac/users/" + eb + "/teams", c_,
                 json{{"rbacUserId", eb}, {"teamIds", {upper}}}.dump())["code"],
            12000);
  EXPECT_EQ(Call("POST", "/v1/nurv/rbac/teams/" + beta + "/access", c_, TeamGrant(beta, "note", "n9"))["code"],
            12002);

  const json summaries = Ok("GET", "/v1/nurv/rbac/teams", a_);
  for (const auto& s : summaries["rbacTeamSummaries"]) {
    bool is_beta = s["rbacTeamId"] == beta;
    EXPECT_EQ(s["memberCount"], is_beta ? 2 : 1) << s.dump();
    EXPECT_EQ(s["accessCount"], is_beta ? 3 : 1) << s.dump();
  }
  auto teams = Ok("GET", "/v1/nurv/shared/targets", b_)["teamTargetsList"];
  ASSERT_EQ(teams.size(), 3u);
  EXPECT_EQ(teams[0]["teamName"], "Alpha");
  EXPECT_EQ(teams[1]["teamName"], "alpha");
  EXPECT_EQ(teams[2]["teamName"], "beta");

  // Another owner's team behaves as missing; its delete succeeds without effect.
  EXPECT_EQ(Call("GET", "/v1/nurv/rbac/teams/" + beta, c_)["code"], 12002);
  EXPECT_EQ(Call("PUT", "/v1/nurv/rbac/teams/" + beta, c_, R"({"teamName":"x"})")["code"], 12002);
  EXPECT_EQ(Ok("DELETE", "/v1/nurv/rbac/teams/" + beta, c_)["success"], true);
  // Renaming with an empty description keeps the old one.
  Ok("PUT", "/v1/nurv/rbac/teams/" + beta, a_, R"({"teamName":"beta2","teamDesc":""})");
  EXPECT_EQ(Ok("GET", "/v1/nurv/rbac/teams/" + beta, a_)["rbacTeam"]["teamName"], "beta2");
  // Deleting a team takes its grants and memberships with it.
  EXPECT_EQ(Ok("DELETE", "/v1/nurv/rbac/teams/" + beta, a_)["success"], true);
  auto grants = base::ListRbacTeamAccessesByTeam(*nurv, beta);
  ASSERT_TRUE(grants);
  EXPECT_TRUE(grants->empty());
  EXPECT_EQ(Ok("GET", "/v1/nurv/shared/targets", c_)["teamTargetsList"], json::array());
}

TEST_F(RbacApi, DemoModeRefusesChangesOnly) {
  Serve(&RegisterHandlers, /*demo=*/true);
  EXPECT_EQ(Send("POST", "/v1/nurv/rbac/teams", a_, R"({"teamName":"x"})").status, 403);
  EXPECT_EQ(Ok("GET", "/v1/nurv/rbac/teams", a_)["rbacTeamSummaries"], json::array());
  EXPECT_EQ(Routes().size(), 22u);
}

}  // namespace
}  // namespace nurv::api::rbac
