#include "api/reseller/handlers.h"

#include <gtest/gtest.h>

#include "api/util/api_pg_test_util.h"
#include "api/util/demo_mode.h"
#include "base/contract/fake/fake_provider.h"
#include "error/nerr.h"

namespace nurv::api::reseller {
namespace {

using nlohmann::json;
using util::testing::Fill;

// The routes in the order of registration; {acc} and {id} are replaced by
// the account and entry ids.
struct ResellerRoute {
  std::string method;
  std::string path;
  std::string body;  // a valid body; routes with one refuse a malformed one
  bool guarded;
  std::string data;  // the member of `data` on success
};
const std::vector<ResellerRoute>& ResellerRoutes() {
  static const std::vector<ResellerRoute> routes = {
      {"PUT", "/v1/nurv/prov/account/{acc}/reseller",
       R"({"desc":"q1","enabled":true,"duration":{"start":"2024-01-01","end":"2024-03-31"},"factor":0.95})", true,
       "reseller"},
      {"POST", "/v1/nurv/prov/account/{acc}/reseller",
       R"({"id":"{id}","desc":"q1 again","duration":{"start":"2024-01-01","end":"2024-06-30"},"factor":0.9})", true,
       "reseller"},
      {"GET", "/v1/nurv/prov/account/{acc}/reseller/{id}", "", false, "reseller"},
      {"GET", "/v1/nurv/prov/account/{acc}/reseller", "", false, "resellerList"},
      {"DELETE", "/v1/nurv/prov/account/{acc}/reseller/{id}", "", true, "success"},
      {"POST", "/v1/nurv/prov/account/{acc}/reseller/{id}/enable", "", true, "success"},
      {"POST", "/v1/nurv/prov/account/{acc}/reseller/{id}/disable", "", true, "success"},
  };
  return routes;
}

class ResellerApi : public util::testing::ApiPgTest {
 protected:
  void SetUp() override {
    ApiPgTest::SetUp();
    if (HasFatalFailure()) return;
    a_ = NewUser("a@x.test").Id;
    b_ = NewUser("b@x.test").Id;
    acc_a_ = NewAccount(a_, "GCP", "A's project");
    acc_b_ = NewAccount(b_, "GCP");
    acc_declines_ = NewAccount(a_, "AWS");
    acc_without_ = NewAccount(a_, "TencentCloud");
  }

  std::string AddAs(const std::string& user, const std::string& acc) {
    auto r = Json(Send("PUT", Fill(ResellerRoutes()[0].path, acc, ""), user, ResellerRoutes()[0].body));
    EXPECT_EQ(r["code"], 0) << r.dump();
    return r["data"]["reseller"]["id"].get<std::string>();
  }

  std::shared_ptr<base::FakeResellerProvider> gcp_ = base::FakeResellerProvider::Of("GCP", true);
  std::shared_ptr<base::FakeResellerProvider> declines_ = base::FakeResellerProvider::Of("AWS", false);
  std::shared_ptr<base::FakeProvider> without_ = base::FakeProvider::Of("TencentCloud");
  base::ScopedProvider reg_gcp_{gcp_};
  base::ScopedProvider reg_declines_{declines_};
  base::ScopedProvider reg_without_{without_};
  std::string a_, b_, acc_a_, acc_b_, acc_declines_, acc_without_;
};

TEST_F(ResellerApi, RoutesInOrderWithGuardsAndDescriptions) {
  Serve(RegisterHandlers);
  auto routes = Routes();
  ASSERT_EQ(routes.size(), ResellerRoutes().size());
  json docs = ApiDocs();
  for (size_t i = 0; i < routes.size(); ++i) {
    const auto& want = ResellerRoutes()[i];
    SCOPED_TRACE(want.method + " " + want.path);
    EXPECT_EQ(routes[i].method, want.method);
    EXPECT_EQ(routes[i].path, Fill(want.path, ":accountId", ":resellerId"));
    std::string method = want.method;
    for (auto& ch : method) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    const json& op = docs["paths"][Fill(want.path, "{accountId}", "{resellerId}")][method];
    EXPECT_FALSE(op["summary"].get<std::string>().empty());
    EXPECT_FALSE(op["operationId"].get<std::string>().empty());
    EXPECT_EQ(op.contains("description"), want.guarded);
    EXPECT_TRUE(op["responses"]["200"].contains("schema"));
    EXPECT_EQ(op.contains("consumes"), !want.body.empty());
  }
}

TEST_F(ResellerApi, EveryRouteResolvesTheCallersAccountAndTheAbility) {
  Serve(RegisterHandlers);
  const std::string id = AddAs(a_, acc_a_);
  for (const auto& r : ResellerRoutes()) {
    SCOPED_TRACE(r.method + " " + r.path);
    gcp_->ClearCalls();
    auto other = Json(Send(r.method, Fill(r.path, acc_a_, id), b_, Fill(r.body, acc_a_, id)));
    EXPECT_EQ(other["code"], 3003);
    EXPECT_TRUE(gcp_->Calls().empty());
    if (!r.body.empty()) {
      // Before the account and the ability are looked at.
      EXPECT_EQ(Json(Send(r.method, Fill(r.path, acc_without_, id), a_, R"({"factor":"high"})"))["code"], 1000);
      EXPECT_EQ(Json(Send(r.method, Fill(r.path, acc_a_, id), b_, "[1"))["code"], 1000);
    }
    for (const auto& acc : {acc_declines_, acc_without_}) {
      auto refused = Json(Send(r.method, Fill(r.path, acc, id), a_, Fill(r.body, acc, id)));
      EXPECT_EQ(refused["code"], 1006);
      EXPECT_EQ(refused["error"]["message"], "reseller not supported for this provider");
    }
    EXPECT_EQ(declines_->Calls().size(), declines_->CountOf("IsResellerSupported"));

    auto ok = Json(Send(r.method, Fill(r.path, acc_a_, id), a_, Fill(r.body, acc_a_, id)));
    EXPECT_EQ(ok["code"], 0) << ok.dump();
    EXPECT_TRUE(ok["data"].contains(r.data)) << ok.dump();
    size_t account_calls = 0;
    for (const auto& call : gcp_->Calls()) {
      if (call.Op == "IsResellerSupported") continue;
      ++account_calls;
      EXPECT_EQ(call.AccountId, acc_a_) << call.Op;
      EXPECT_EQ(call.UserId, a_) << call.Op;
    }
    EXPECT_EQ(account_calls, 1u);
  }
}

TEST_F(ResellerApi, AnswersOfTheAdapterPassThrough) {
  Serve(RegisterHandlers);
  auto empty = Send("GET", "/v1/nurv/prov/account/" + acc_a_ + "/reseller", a_);
  EXPECT_EQ(empty.body, R"({"code":0,"data":{"resellerList":[]},"error":{}})");

  const std::string id = AddAs(a_, acc_a_);
  auto got = Json(Send("GET", "/v1/nurv/prov/account/" + acc_a_ + "/reseller/" + id, a_));
  EXPECT_EQ(got["data"]["reseller"]["accountName"], "A's project");
  EXPECT_EQ(got["data"]["reseller"]["factor"], 0.95);

  // B's entry is absent on A's account.
  const std::string b_id = AddAs(b_, acc_b_);
  auto foreign = Send("GET", "/v1/nurv/prov/account/" + acc_a_ + "/reseller/" + b_id, a_).body;
  EXPECT_EQ(foreign, R"({"code":1006,"data":{"reseller":null},"error":{"message":"reseller not found"}})");
  EXPECT_EQ(Json(Send("POST", "/v1/nurv/prov/account/" + acc_a_ + "/reseller/" + b_id + "/disable", a_))["code"], 0);
  EXPECT_EQ(Json(Send("GET", "/v1/nurv/prov/account/" + acc_b_ + "/reseller/" + b_id, b_))["data"]["reseller"]["enabled"],
            true);

  gcp_->FailWith("UpdateReseller", nerr::New("invalid factor: must be greater than 0"));
  auto failed = Json(Send("POST", "/v1/nurv/prov/account/" + acc_a_ + "/reseller", a_,
                          R"({"id":")" + id + R"(","factor":-1})"));
  EXPECT_EQ(failed["code"], 1006);
  EXPECT_EQ(failed["error"]["message"], "invalid factor: must be greater than 0");
}

TEST_F(ResellerApi, DemoModeRefusesTheWritesOnly) {
  Serve(RegisterHandlers, /*demo=*/true);
  for (const auto& r : ResellerRoutes()) {
    SCOPED_TRACE(r.method + " " + r.path);
    auto resp = Send(r.method, Fill(r.path, acc_a_, "reseller-1"), a_, Fill(r.body, acc_a_, "reseller-1"));
    EXPECT_EQ(resp.status, r.guarded ? 403 : 200);
    if (r.guarded) {
      EXPECT_EQ(resp.body, util::kDemoRefusalBody);
    }
  }
  EXPECT_EQ(gcp_->CountOf("AddReseller") + gcp_->CountOf("RemoveReseller"), 0u);
}

}  // namespace
}  // namespace nurv::api::reseller
