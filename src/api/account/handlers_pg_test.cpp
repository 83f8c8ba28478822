#include "api/account/handlers.h"

#include <gtest/gtest.h>

#include "api/util/api_pg_test_util.h"
#include "api/util/demo_mode.h"
#include "base/contract/fake/fake_provider.h"
#include "base/db/nurvdb_accounts.h"
#include "base/db/nurvdb_delivery.h"
#include "base/db/nurvdb_rbac.h"
#include "jobs/manager.h"
#include "jobs/queue/queue.h"

namespace nurv::api::account {
namespace {

using nlohmann::json;
using util::testing::Fill;

struct Route {
  std::string method;
  std::string path;
  bool guarded;
};
const std::vector<Route>& Table() {
  static const std::vector<Route> routes = {
      {"GET", "/v1/nurv/prov/account", false},
      {"POST", "/v1/nurv/prov/action", true},
      {"POST", "/v1/nurv/prov/account/:accountId/action", true},
      {"PUT", "/v1/nurv/prov/account", true},
      {"POST", "/v1/nurv/prov/account/:accountId", true},
      {"GET", "/v1/nurv/prov/account/:accountId", false},
      {"DELETE", "/v1/nurv/prov/account/:accountId", true},
      {"POST", "/v1/nurv/prov/account/permissions", true},
      {"GET", "/v1/nurv/prov/account/permissions", false},
      {"GET", "/v1/nurv/prov/account/download", false},
      {"POST", "/v1/nurv/prov/account/:accountId/lock", true},
      {"POST", "/v1/nurv/prov/account/:accountId/unlock", true},
      {"GET", "/v1/nurv/prov/account/:accountId/cred-health", false},
      {"POST", "/v1/nurv/prov/account/:accountId/bill/lock", true},
      {"POST", "/v1/nurv/prov/account/:accountId/bill/unlock", true},
      {"POST", "/v1/nurv/prov/account/:accountId/bill/override", true},
      {"POST", "/v1/nurv/prov/account/:accountId/bill/override/list", false},
      {"POST", "/v1/nurv/prov/account/:accountId/billApi", true},
      {"GET", "/v1/nurv/prov/types", false},
      {"GET", "/v1/nurv/prov/user/accounts", false},
      {"POST", "/v1/nurv/prov/account/:accountId/bill/anomaly/params/ondemand", true},
      {"POST", "/v1/nurv/prov/account/:accountId/bill/anomaly/params/subscription", true},
      {"POST", "/v1/nurv/domain/:domainId/bill/anomaly/params/ondemand", true},
      {"POST", "/v1/nurv/domain/:domainId/bill/anomaly/params/subscription", true},
      {"GET", "/v1/nurv/prov/account/:accountId/bill/skip", false},
      {"POST", "/v1/nurv/prov/account/:accountId/bill/skip", true},
  };
  return routes;
}

class AccountApi : public util::testing::ApiPgTest {
 protected:
  void SetUp() override {
    ApiPgTest::SetUp();
    if (HasFatalFailure()) return;
    Serve(RegisterHandlers);
    a_ = NewUser("a@x.test").Id;
    b_ = NewUser("b@x.test").Id;
    acc_ = NewAccount(a_, "FakeCloud", "prod");
  }

  json Call(const std::string& method, const std::string& path, const std::string& user, std::string body = {}) {
    return Json(Send(method, Fill(path, acc_, ""), user, Fill(std::move(body), acc_, "")));
  }

  base::Account Stored() {
    auto a = base::GetAccount(*nurv, a_, acc_);
    EXPECT_TRUE(a);
    return a ? *a : base::Account{};
  }

  base::Def def_ = [] {
    base::Def d;
    d.Name = "FakeCloud";
    d.Index = 7;
    return d;
  }();
  std::shared_ptr<base::FakeProvider> fake_ = std::make_shared<base::FakeProvider>(def_);
  base::ScopedProvider scoped_{fake_};
  std::string a_, b_, acc_;
};

TEST_F(AccountApi, TwentySixRoutesInOrderSeventeenGuarded) {
  auto routes = Routes();
  ASSERT_EQ(routes.size(), Table().size());
  for (size_t i = 0; i < routes.size(); ++i) {
    EXPECT_EQ(routes[i].method, Table()[i].method) << i;
    EXPECT_EQ(routes[i].path, Table()[i].path) << i;
  }
  // The API description lists every route with its request and answer.
  auto docs = ApiDocs();
  for (const auto& r : Table()) {
    std::string path = r.path;
    for (size_t at = path.find(':'); at != std::string::npos; at = path.find(':', at)) {
      size_t end = path.find('/', at);
      if (end == std::string::npos) end = path.size();
      path = path.substr(0, at) + "{" + path.substr(at + 1, end - at - 1) + "}" + path.substr(end);
    }
    std::string method = r.method;
    for (auto& ch : method) ch = static_cast<char>(std::tolower(ch));
    ASSERT_TRUE(docs["paths"].contains(path)) << path;
    const json& op = docs["paths"][path][method];
    EXPECT_TRUE(op.contains("responses")) << r.method << " " << path;
  }

  // In demo mode the 17 guarded routes answer 403 with the guard's body and
  // store nothing; the others reach their handlers.
  Serve(RegisterHandlers, /*demo=*/true);
  int guarded = 0;
  for (const auto& r : Table()) {
    std::string path = r.path;
    for (const auto& [key, value] : {std::pair<std::string, std::string>{":accountId", acc_}, {":domainId", "d1"}}) {
      if (auto at = path.find(key); at != std::string::npos) path.replace(at, key.size(), value);
    }
    auto resp = Send(r.method, path, a_, r.method == "GET" ? "" : "{}");
    if (r.guarded) {
      ++guarded;
      EXPECT_EQ(resp.status, 403) << r.method << " " << r.path;
      EXPECT_EQ(resp.body, util::kDemoRefusalBody);
    } else {
      EXPECT_NE(resp.status, 403) << r.method << " " << r.path;
    }
  }
  EXPECT_EQ(guarded, 17);
  EXPECT_EQ(Stored().Locked, std::nullopt);
}

TEST_F(AccountApi, StaticSegmentsAreNeverAccountIds) {
  // The permissions list of an unknown type: 2006 from its own handler.
  EXPECT_EQ(Call("GET", "/v1/nurv/prov/account/permissions?type=x", a_)["code"], 2006);
  EXPECT_EQ(Call("GET", "/v1/nurv/prov/account/permissions", a_)["code"], 3003);
  auto types = Call("GET", "/v1/nurv/prov/types", a_);
  EXPECT_EQ(types["code"], 0);
  bool listed = false;
  for (const auto& d : types["data"]["defList"]) listed |= d["name"] == "FakeCloud";
  EXPECT_TRUE(listed) << types.dump();
}

TEST_F(AccountApi, LocksBillApiAndSkippedDimensions) {
  auto r = Call("POST", "/v1/nurv/prov/account/{acc}/lock", a_);
  EXPECT_EQ(r["data"]["locked"], true) << r.dump();
  EXPECT_EQ(Stored().Locked, true);
  r = Call("POST", "/v1/nurv/prov/account/{acc}/unlock", a_);
  EXPECT_EQ(r["data"]["locked"], false) << r.dump();
  EXPECT_EQ(Stored().Locked, false);

  for (const char* m : {"2024-05-13", "2024-03", "2024-05"}) {
    r = Call("POST", std::string("/v1/nurv/prov/account/{acc}/bill/lock?month=") + m, a_);
    EXPECT_EQ(r["code"], 0) << r.dump();
    EXPECT_EQ(r["data"]["month"], m);
    EXPECT_EQ(r["data"]["locked"], true);
  }
  EXPECT_EQ(Stored().BillLockMonthly, (std::vector<std::string>{"2024-05", "2024-03"}));
  // An unreadable month would lock every month: refused, nothing stored.
  EXPECT_EQ(Call("POST", "/v1/nurv/prov/account/{acc}/bill/lock?month=", a_)["code"], 1002);
  r = Call("POST", "/v1/nurv/prov/account/{acc}/bill/unlock?month=2024-05", a_);
  EXPECT_EQ(r["data"]["locked"], false) << r.dump();
  EXPECT_EQ(Stored().BillLockMonthly, std::vector<std::string>{"2024-03"});

  EXPECT_EQ(Call("POST", "/v1/nurv/prov/account/{acc}/billApi", a_, R"({"billApi":"2"})")["data"]["success"], true);
  EXPECT_EQ(Stored().BillApi, "2");

  // Overrides: both keys are required; a disabled entry deletes its match.
  for (const char* body : {R"({"groupBy":"service","overrides":[{"groupKey":"cvm","payment":1}]})",
                           R"({"timestamp":"2024-05","overrides":[{"groupKey":"cvm","payment":1}]})"}) {
    EXPECT_EQ(Call("POST", "/v1/nurv/prov/account/{acc}/bill/override", a_, body)["code"], 1000) << body;
  }
  EXPECT_FALSE(Stored().BillOverrideV2 && !Stored().BillOverrideV2->empty());
  const std::string set = R"({"timestamp":"2024-05","groupBy":"service","overrides":[{"groupKey":"cvm","payment":12.5}]})";
  EXPECT_EQ(Call("POST", "/v1/nurv/prov/account/{acc}/bill/override", a_, set)["data"]["success"], true);
  ASSERT_TRUE(Stored().BillOverrideV2);
  ASSERT_EQ(Stored().BillOverrideV2->at("2024-05::service").size(), 1u);
  const std::string drop =
      R"({"timestamp":"2024-05","groupBy":"service","overrides":[{"groupKey":"cvm","payment":0,"disabled":true}]})";
  EXPECT_EQ(Call("POST", "/v1/nurv/prov/account/{acc}/bill/override", a_, drop)["data"]["success"], true);
  EXPECT_TRUE(Stored().BillOverrideV2->at("2024-05::service").empty());

  r = Call("GET", "/v1/nurv/prov/account/{acc}/bill/skip", a_);
  EXPECT_EQ(r["data"]["includes"]["dimensions"], json::array()) << r.dump();
  r = Call("POST", "/v1/nurv/prov/account/{acc}/bill/skip", a_,
           R"({"includes":{"dimensions":[{"key":"region","values":["ap-guangzhou"]}]}})");
  EXPECT_EQ(r["data"]["success"], true) << r.dump();
  r = Call("GET", "/v1/nurv/prov/account/{acc}/bill/skip", a_);
  EXPECT_EQ(r["data"]["includes"]["dimensions"][0]["values"][0], "ap-guangzhou") << r.dump();
  EXPECT_TRUE(fake_->Calls().empty());  // none of these asks the adapter
}

TEST_F(AccountApi, OtherUsersAccountsAreNotReached) {
  const std::vector<std::pair<std::string, std::string>> routes = {
      {"POST", "/v1/nurv/prov/account/{acc}/lock"},        {"POST", "/v1/nurv/prov/account/{acc}/unlock"},
      {"POST", "/v1/nurv/prov/account/{acc}/bill/lock?month=2024-05"},
      {"POST", "/v1/nurv/prov/account/{acc}/bill/unlock?month=2024-05"},
      {"GET", "/v1/nurv/prov/account/{acc}/bill/skip"},    {"POST", "/v1/nurv/prov/account/{acc}/bill/skip"},
  };
  for (const auto& [method, path] : routes) {
    EXPECT_EQ(Call(method, path, b_, method == "POST" ? "{}" : "")["code"], 3003) << method << " " << path;
  }
  EXPECT_EQ(Call("POST", "/v1/nurv/prov/account/{acc}/billApi", b_, R"({"billApi":"2"})")["code"], 3003);
  EXPECT_EQ(Call("GET", "/v1/nurv/prov/account/{acc}/cred-health", b_)["code"], 3000);
  EXPECT_EQ(Call("GET", "/v1/nurv/prov/account/nosuch/cred-health", a_)["code"], 3000);
  base::Account stored = Stored();
  EXPECT_EQ(stored.Locked, std::nullopt);
  EXPECT_TRUE(stored.BillLockMonthly.empty());
  EXPECT_TRUE(fake_->Calls().empty());
}

TEST_F(AccountApi, CredentialHealth) {
  fake_->OnCheckCred = [](const base::ReqMeta&, const base::Account& a) {
    return base::CredHealth{"OK", "fine", a.Id};
  };
  auto r = Call("GET", "/v1/nurv/prov/account/{acc}/cred-health", a_);
  EXPECT_EQ(r["data"]["health"], (json{{"code", "OK"}, {"message", "fine"}, {"data", acc_}})) << r.dump();
  ASSERT_EQ(fake_->CallsOf("CheckCred").size(), 1u);

  // Demo mode answers the preset without asking the adapter.
  fake_->ClearCalls();
  Serve(RegisterHandlers, /*demo=*/true);
  r = Call("GET", "/v1/nurv/prov/account/{acc}/cred-health", a_);
  EXPECT_EQ(r["data"]["health"]["code"], "UNSUPPORTED") << r.dump();
  EXPECT_TRUE(fake_->Calls().empty());
}

TEST_F(AccountApi, ReadsMaskAndSortAndFilter) {
  base::Account secret;
  secret.UserId = a_;
  secret.Type = "FakeCloud";
  secret.Name = "alpha";
  secret.Location = "global";
  secret.Credentials = {{"accessKey", "AK"}, {"secretKey", "sealed"}};
  ASSERT_TRUE(base::CreateAccount(*nurv, secret));
  std::string other = NewAccount(a_, "FakeCloud", "beta");
  NewAccount(a_, "NoSuchCloud", "skipped");
  NewAccount(b_, "FakeCloud", "b's");

  auto r = Call("GET", "/v1/nurv/prov/account", a_);
  ASSERT_EQ(r["code"], 0) << r.dump();
  std::vector<std::string> names;
  for (const auto& a : r["data"]["accountList"]) names.push_back(a["name"]);
  EXPECT_EQ(names, (std::vector<std::string>{"alpha", "beta", "prod"}));
  const json& alpha = r["data"]["accountList"][0];
  EXPECT_EQ(alpha["currency"], "USD");
  EXPECT_EQ(r["data"]["accountList"][1]["currency"], "CNY");
  EXPECT_EQ(r.dump().find("sealed"), std::string::npos) << r.dump();
  EXPECT_EQ(alpha["credentials"]["secretKey"], "**********");
  EXPECT_EQ(alpha["groups"], json::array());  // the adapter's groups failed: an empty list

  r = Call("GET", "/v1/nurv/prov/account?accountIds=" + secret.Id + ",nosuch&accountIds=%20" + other, a_);
  names.clear();
  for (const auto& a : r["data"]["accountList"]) names.push_back(a["name"]);
  EXPECT_EQ(names, (std::vector<std::string>{"alpha", "beta"})) << r.dump();

  EXPECT_EQ(Call("GET", "/v1/nurv/prov/account", b_ + "x")["code"], 2001);
  // One account read answers the adapter's failure of its groups.
  EXPECT_EQ(Call("GET", "/v1/nurv/prov/account/" + secret.Id, a_)["code"], 5000);
  fake_->OnListBillGroups = [](const base::ReqMeta&) { return std::vector<std::string>{"total", "service"}; };
  r = Call("GET", "/v1/nurv/prov/account/" + secret.Id, a_);
  EXPECT_EQ(r["data"]["account"]["name"], "alpha") << r.dump();
  EXPECT_EQ(r["data"]["account"]["credentials"]["secretKey"], "**********");
  EXPECT_EQ(r["data"]["account"]["cronSpec"]["scheduled"], false);
  EXPECT_EQ(r["data"]["account"]["groups"], (json{"total", "service"}));
}

TEST_F(AccountApi, SharedAccessOnGetAccount) {
  fake_->OnListBillGroups = [](const base::ReqMeta&) { return std::vector<std::string>{"total"}; };
  EXPECT_EQ(Call("GET", "/v1/nurv/prov/account/{acc}", b_)["code"], 3003);

  base::RbacUser entry;
  entry.AdminId = a_;
  entry.UserId = b_;
  entry.UserEmail = "b@x.test";
  ASSERT_TRUE(base::CreateRbacUser(*nurv, entry));
  base::RbacUserAccess grant;
  grant.AdminId = a_;
  grant.UserId = b_;
  grant.RbacUserId = entry.RbacUserId;
  grant.TargetType = "account";
  grant.TargetId = acc_;
  grant.Role = "viewer";
  ASSERT_TRUE(base::AddRbacUserAccess(*nurv, grant));

  for (const auto& [access, code] : std::vector<std::pair<std::string, int>>{
           {"xyz", 12001}, {"rta-nosuch", 12003}, {grant.Id, 0}}) {
    auto r = Json(Send("GET", "/v1/nurv/prov/account/" + acc_, b_, "", {{"X-Rbac-Access-ID", access}}));
    EXPECT_EQ(r["code"], code) << access << ": " << r.dump();
    if (code == 0) {
      EXPECT_EQ(r["data"]["account"]["userId"], a_);
    }
  }

  // B's own accounts first, then the one shared with B, keyed by the grant.
  std::string own = NewAccount(b_, "FakeCloud", "mine");
  NewAccount(b_, "NoSuchCloud", "skipped");
  auto r = Json(Send("GET", "/v1/nurv/prov/user/accounts", b_));
  ASSERT_EQ(r["code"], 0) << r.dump();
  ASSERT_EQ(r["data"]["accounts"].size(), 2u) << r.dump();
  EXPECT_EQ(r["data"]["accounts"][0]["uniqId"], own);
  EXPECT_EQ(r["data"]["accounts"][0]["ownerEmail"], "b@x.test");
  EXPECT_EQ(r["data"]["accounts"][1]["uniqId"], acc_ + "::" + grant.Id);
  EXPECT_EQ(r["data"]["accounts"][1]["isUserShared"], true);
  EXPECT_EQ(r["data"]["accounts"][1]["isTeamShared"], false);
}

TEST_F(AccountApi, DeleteQueuesTheRemovalInTheSameTransaction) {
  // Without the job engine nothing is deleted.
  EXPECT_EQ(Call("DELETE", "/v1/nurv/prov/account/{acc}", a_)["code"], 1006);
  EXPECT_EQ(Stored().Id, acc_);

  jobs::Config cfg;
  cfg.Work = false;
  auto engine = jobs::New(std::make_shared<base::Db>(db), nurv, cfg);
  ASSERT_TRUE(engine) << engine.error().Text();
  entries.Jobs = *engine;
  Serve(RegisterHandlers);
  EXPECT_EQ(Call("DELETE", "/v1/nurv/prov/account/{acc}", b_)["code"], 3003);

  auto r = Call("DELETE", "/v1/nurv/prov/account/{acc}", a_);
  ASSERT_EQ(r["code"], 0) << r.dump();
  EXPECT_EQ(r["data"]["success"], true);
  std::string job = r["data"]["jobId"];
  ASSERT_TRUE(job.size() > 1 && job[0] == 'r' && job.find_first_not_of("0123456789", 1) == std::string::npos) << job;
  auto row = (*engine)->Client()->Get(std::stoll(job.substr(1)));
  ASSERT_TRUE(row) << row.error().Text();
  EXPECT_EQ(row->Kind, "delete_account");
  EXPECT_EQ(json::parse(row->Args),
            (json{{"userId", a_}, {"accountId", acc_}, {"accountName", "prod"}, {"accountType", "FakeCloud"}}));
  EXPECT_EQ(Call("GET", "/v1/nurv/prov/account/{acc}", a_)["code"], 3003);
  auto audit = base::ListAuditLog(*nurv);
  ASSERT_TRUE(audit && audit->size() == 1u);
  EXPECT_EQ((*audit)[0].Type, "DeleteAccount");

  // A failing job insert rolls the deletion back.
  std::string kept = NewAccount(a_, "FakeCloud", "kept");
  ASSERT_TRUE(db.Exec("DROP TABLE nurv_job CASCADE"));
  EXPECT_NE(Call("DELETE", "/v1/nurv/prov/account/" + kept, a_)["code"], 0);
  EXPECT_TRUE(base::GetAccount(*nurv, a_, kept));
}

TEST_F(AccountApi, ProviderActions) {
  fake_->OnDecryptSensitive = [](const base::ReqMeta&, base::Account& a) {
    a.Credentials["secretKey"] = "opened";
    return Ok();
  };
  fake_->OnAction = [](const base::ReqMeta&, const base::ActionReq& req, const base::Account* a) {
    std::string seen = a ? a->Id + ":" + a->Credentials.at("secretKey") : "none";
    return Result<common::RawJson>(common::RawJson{"\"" + req.Action + ":" + seen + "\""});
  };
  const std::string body = R"({"provider":"FakeCloud","action":"ping"})";
  EXPECT_EQ(Call("POST", "/v1/nurv/prov/action", a_, body)["data"]["data"], "ping:none");
  EXPECT_EQ(Call("POST", "/v1/nurv/prov/action", a_, R"({"action":"ping"})")["code"], 1006);
  EXPECT_EQ(Call("POST", "/v1/nurv/prov/action", a_, R"({"provider":"NoSuchCloud"})")["code"], 2006);
  // On an account the stored type decides, whatever the body names.
  auto on_account =
      Call("POST", "/v1/nurv/prov/account/{acc}/action", a_, R"({"provider":"NoSuchCloud","action":"ping"})");
  EXPECT_EQ(on_account["data"]["data"], "ping:" + acc_ + ":opened") << on_account.dump();
  EXPECT_EQ(Stored().Credentials.count("secretKey"), 0u);  // the opened copy is not stored
  EXPECT_EQ(Call("POST", "/v1/nurv/prov/account/{acc}/action", b_, body)["code"], 3003);
  std::string typeless = NewAccount(a_, "NoSuchCloud", "x");
  EXPECT_EQ(Call("POST", "/v1/nurv/prov/account/" + typeless + "/action", a_, body)["code"], 1006);
  EXPECT_EQ(Call("POST", "/v1/nurv/prov/account/{acc}/action", a_, "{")["code"], 1000);
}

TEST_F(AccountApi, CreateForcesTheDailyScheduleAndStoresOnlyWhenComplete) {
  std::map<std::string, std::string> seen;
  fake_->OnCreateAccount = [&](const base::ReqMeta&, const base::CreateAccountReq& req) -> Result<base::Account> {
    seen = req.Credential;
    base::Account a;
    a.Name = req.Name;
    a.Type = req.Type;
    a.Location = req.Location;
    a.Credentials = req.Credential;
    for (auto& [k, v] : a.Credentials) {
      if (k == "secretKey") v = "sealed:" + v;
    }
    a.CronSpec = req.CronSpec;
    return a;
  };
  const std::string body =
      R"({"name":"n","type":"FakeCloud","location":"china","credential":{"accessKey":"AK","secretKey":"S"},)"
      R"("cronSpec":{"enabled":false,"spec":"5 5 * * *"}})";
  // The groups fail: nothing stored.
  EXPECT_EQ(Call("PUT", "/v1/nurv/prov/account", a_, body)["code"], 5000);
  EXPECT_EQ(base::ListAccounts(*nurv, a_)->size(), 1u);

  fake_->OnListBillGroups = [](const base::ReqMeta&) { return std::vector<std::string>{"total"}; };
  auto r = Call("PUT", "/v1/nurv/prov/account", a_, body);
  ASSERT_EQ(r["code"], 0) << r.dump();
  const json& acc = r["data"]["account"];
  std::string id = acc["id"];
  EXPECT_TRUE(id.starts_with("account") && id.size() == 27) << id;
  EXPECT_EQ(acc["billApi"], "1");
  EXPECT_EQ(acc["cronSpec"]["enabled"], true);
  EXPECT_EQ(acc["cronSpec"]["spec"], "0 0 * * *");
  EXPECT_EQ(acc["credentials"]["secretKey"], "**********");
  EXPECT_EQ(acc["groups"], json{"total"});
  auto stored = base::GetAccount(*nurv, a_, id);
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->Credentials.at("secretKey"), "sealed:S");
  auto audit = base::ListAuditLog(*nurv);
  ASSERT_TRUE(audit && audit->size() == 1u);
  EXPECT_EQ((*audit)[0].Type, "CreateAccount");
  EXPECT_EQ((*audit)[0].Payload.text.find("\"S\""), std::string::npos) << (*audit)[0].Payload.text;

  // A credential echoed as the mask is absent before the adapter sees it.
  Call("PUT", "/v1/nurv/prov/account", a_,
       R"({"name":"m","type":"FakeCloud","credential":{"accessKey":"AK","secretKey":"**********"}})");
  EXPECT_EQ(seen, (std::map<std::string, std::string>{{"accessKey", "AK"}}));
  EXPECT_EQ(Call("PUT", "/v1/nurv/prov/account", a_, R"({"type":"NoSuchCloud"})")["code"], 2006);
  EXPECT_EQ(Call("PUT", "/v1/nurv/prov/account", a_, "{")["code"], 1000);
}

TEST_F(AccountApi, PermissionChecksUseTheStoredType) {
  fake_->OnCheckAccountPermissions = [](const base::ReqMeta&, const base::CheckAccountPermissionsReq&,
                                        const base::Account* a) -> Result<base::AccountPermissionWrap> {
    base::AccountPermissionWrap w;
    w.ValidationSupported = a != nullptr;
    return w;
  };
  const std::string path = "/v1/nurv/prov/account/permissions";
  auto r = Call("POST", path, a_, R"({"type":"FakeCloud"})");
  EXPECT_EQ(r["data"]["validationSupported"], false) << r.dump();
  EXPECT_EQ(r["data"]["permissions"], json::array());
  EXPECT_EQ(Call("POST", path, a_, R"({"accountId":"{acc}"})")["data"]["validationSupported"], true);
  EXPECT_EQ(Call("POST", path, a_, R"({"accountId":"{acc}","type":"FakeCloud"})")["data"]["validationSupported"], true);
  EXPECT_EQ(Call("POST", path, a_, R"({"accountId":"{acc}","type":"OtherCloud"})")["code"], 1000);
  EXPECT_EQ(Call("POST", path, b_, R"({"accountId":"{acc}"})")["code"], 3003);
  EXPECT_EQ(Call("POST", path, a_, R"({"type":"NoSuchCloud"})")["code"], 2006);
}

TEST_F(AccountApi, UpdateKeepsSecretsSentBackAsTheMask) {
  base::Account a = Stored();
  a.Credentials = {{"accessKey", "AK"}, {"secretKey", "sealed:S"}};
  ASSERT_TRUE(base::UpdateAccount(*nurv, a));
  // The pair rule of the adapters: both fields or neither.
  fake_->OnUpdateAccount = [](const base::ReqMeta&, const base::Account& stored,
                              const base::UpdateAccountReq& req) -> Result<base::Account> {
    base::Account out = stored;
    if (!req.Name.empty()) out.Name = req.Name;
    bool ak = req.Credential.contains("accessKey"), sk = req.Credential.contains("secretKey");
    if (ak != sk) return Fail(Error::Plain("both accessKey and secretKey are needed"));
    if (ak) {
      out.Credentials = {{"accessKey", req.Credential.at("accessKey")},
                         {"secretKey", "sealed:" + req.Credential.at("secretKey")}};
    }
    return out;
  };
  fake_->OnListBillGroups = [](const base::ReqMeta&) { return std::vector<std::string>{"total"}; };
  auto r = Call("POST", "/v1/nurv/prov/account/{acc}", a_,
                R"({"name":"renamed","credential":{"accessKey":"**********","secretKey":"**********"},)"
                R"("resourceCronSpec":{"enabled":true,"spec":"0 1 * * *"}})");
  ASSERT_EQ(r["code"], 0) << r.dump();
  EXPECT_EQ(r["data"]["account"]["name"], "renamed");
  EXPECT_EQ(r["data"]["account"]["credentials"]["secretKey"], "**********");
  base::Account after = Stored();
  EXPECT_EQ(after.Credentials.at("secretKey"), "sealed:S");
  EXPECT_EQ(after.ResourceCronSpec.Spec, "0 1 * * *");
  auto audit = base::ListAuditLog(*nurv);
  ASSERT_TRUE(audit && audit->size() == 1u);
  EXPECT_EQ((*audit)[0].Type, "UpdateAccount");

  EXPECT_EQ(Call("POST", "/v1/nurv/prov/account/{acc}", a_, R"({"credential":{"secretKey":"x"}})")["code"], 1006);
  EXPECT_EQ(Call("POST", "/v1/nurv/prov/account/{acc}", b_, R"({"name":"theirs"})")["code"], 3003);
  EXPECT_EQ(Stored().Name, "renamed");
}

}  // namespace
}  // namespace nurv::api::account
