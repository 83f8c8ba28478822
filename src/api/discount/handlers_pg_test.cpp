#include "api/discount/handlers.h"

#include <gtest/gtest.h>

#include "api/util/api_pg_test_util.h"
#include "api/util/demo_mode.h"
#include "base/contract/fake/fake_provider.h"
#include "error/nerr.h"

namespace nurv::api::discount {
namespace {

using nlohmann::json;
using util::testing::Fill;

// The account routes, in the order of registration; {acc} and {id} are
// replaced by the account and discount ids.
struct AccountRoute {
  std::string method;
  std::string path;
  std::string body;  // a valid body; routes with one refuse a malformed one
  bool guarded;
  std::string data;  // the member of `data` on success
};
const std::vector<AccountRoute>& AccountRoutes() {
  static const std::vector<AccountRoute> routes = {
      {"PUT", "/v1/nurv/prov/account/{acc}/discount",
       R"({"type":"PercentageStdType","desc":"new","enabled":true,"duration":{"start":"2024-01","end":"2024-12"},)"
       R"("detail":{"percent":90}})",
       true, "discount"},
      {"POST", "/v1/nurv/prov/account/{acc}/discount", R"({"id":"{id}","desc":"changed","detail":{"percent":80}})",
       true, "discount"},
      {"GET", "/v1/nurv/prov/account/{acc}/discount/{id}", "", false, "discount"},
      {"GET", "/v1/nurv/prov/account/{acc}/discount", "", false, "discountList"},
      {"DELETE", "/v1/nurv/prov/account/{acc}/discount/{id}", "", true, "success"},
      {"POST", "/v1/nurv/prov/account/{acc}/discount/{id}/enable", "", true, "success"},
      {"POST", "/v1/nurv/prov/account/{acc}/discount/{id}/disable", "", true, "success"},
  };
  return routes;
}

class DiscountApi : public util::testing::ApiPgTest {
 protected:
  void SetUp() override {
    ApiPgTest::SetUp();
    if (HasFatalFailure()) return;
    a_ = NewUser("a@x.test").Id;
    b_ = NewUser("b@x.test").Id;
    store_->UseDiscountStore();
    acc_a_ = NewAccount(a_, "TencentCloud", "A's account");
    acc_b_ = NewAccount(b_, "TencentCloud");
    acc_none_ = NewAccount(a_, "Cloudflare");
  }

  // Adds a discount to the account as its owner; answers its id.
  std::string AddAs(const std::string& user, const std::string& acc) {
    auto r = Json(Send("PUT", Fill(AccountRoutes()[0].path, acc, ""), user, AccountRoutes()[0].body));
    EXPECT_EQ(r["code"], 0) << r.dump();
    return r["data"]["discount"]["id"].get<std::string>();
  }

  std::shared_ptr<base::FakeProvider> store_ = base::FakeProvider::Of("TencentCloud");
  std::shared_ptr<base::FakeProvider> none_ = base::FakeProvider::Of("Cloudflare");
  base::ScopedProvider reg_store_{store_};
  base::ScopedProvider reg_none_{none_};
  std::string a_, b_, acc_a_, acc_b_, acc_none_;
};

TEST_F(DiscountApi, RoutesInOrderWithGuardsSummariesAndOperationIds) {
  Serve(RegisterHandlers);
  struct Want {
    std::string method, path, summary, id;
    bool guarded;
  };
  const std::vector<Want> want = {
      {"GET", "/v1/nurv/prov/discount/types", "List discount types", "9000", false},
      {"PUT", "/v1/nurv/prov/account/:accountId/discount", "Add discount", "9001", true},
      {"POST", "/v1/nurv/prov/account/:accountId/discount", "Update discount", "9002", true},
      {"GET", "/v1/nurv/prov/account/:accountId/discount/:discountId", "Get discount", "9003", false},
      {"GET", "/v1/nurv/prov/account/:accountId/discount", "List discount", "9004", false},
      {"DELETE", "/v1/nurv/prov/account/:accountId/discount/:discountId", "Remove discount", "9005", true},
      {"POST", "/v1/nurv/prov/account/:accountId/discount/:discountId/enable", "Enable discount", "9006", true},
      {"POST", "/v1/nurv/prov/account/:accountId/discount/:discountId/disable", "Disable discount", "9007", true},
  };
  auto routes = Routes();
  ASSERT_EQ(routes.size(), want.size());
  json docs = ApiDocs();
  for (size_t i = 0; i < want.size(); ++i) {
    SCOPED_TRACE(want[i].id);
    EXPECT_EQ(routes[i].method, want[i].method);
    EXPECT_EQ(routes[i].path, want[i].path);
    std::string swagger_path = want[i].path;
    for (auto name : {"accountId", "discountId"}) {
      auto at = swagger_path.find(std::string(":") + name);
      if (at != std::string::npos) swagger_path.replace(at, std::strlen(name) + 1, std::string("{") + name + "}");
    }
    std::string method = want[i].method;
    for (auto& ch : method) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    const json& op = docs["paths"][swagger_path][method];
    EXPECT_EQ(op["summary"], want[i].summary);
    EXPECT_EQ(op["operationId"], want[i].id);
    EXPECT_EQ(op.contains("description"), want[i].guarded);
    EXPECT_TRUE(op["responses"]["200"].contains("schema"));
  }
  auto body_of = [&](const char* path, const char* method) {
    for (const auto& p : docs["paths"][path][method]["parameters"]) {
      if (p["in"] == "body") return p["schema"]["$ref"].get<std::string>();
    }
    return std::string();
  };
  EXPECT_EQ(body_of("/v1/nurv/prov/account/{accountId}/discount", "put"), "#/definitions/AddDiscountReq");
  EXPECT_EQ(body_of("/v1/nurv/prov/account/{accountId}/discount", "post"), "#/definitions/UpdateDiscountReq");
}

TEST_F(DiscountApi, AccountRoutesCheckTheCallerAndTheAdapterInOrder) {
  Serve(RegisterHandlers);
  const std::string id = AddAs(a_, acc_a_);
  for (const auto& r : AccountRoutes()) {
    SCOPED_TRACE(r.method + " " + r.path);
    store_->ClearCalls();
    // Another user's account does not exist for the caller; the adapter is
    // never asked.
    auto other = Json(Send(r.method, Fill(r.path, acc_a_, id), b_, Fill(r.body, acc_a_, id)));
    EXPECT_EQ(other["code"], 3003);
    EXPECT_EQ(other["error"]["message"], "Account does not exist");
    EXPECT_TRUE(store_->Calls().empty());
    // A body that does not bind is refused before the account is looked at.
    if (!r.body.empty()) {
      auto bad = Json(Send(r.method, Fill(r.path, acc_a_, id), b_, R"({"desc": 5})"));
      EXPECT_EQ(bad["code"], 1000);
      auto broken = Json(Send(r.method, Fill(r.path, acc_a_, id), b_, "{"));
      EXPECT_EQ(broken["code"], 1000);
    }
    auto missing = Json(Send(r.method, Fill(r.path, "account-none", id), a_, Fill(r.body, "account-none", id)));
    EXPECT_EQ(missing["code"], 3003);
    // A provider without discounts answers 5004 whatever the discount id.
    auto unsupported = Json(Send(r.method, Fill(r.path, acc_none_, id), a_, Fill(r.body, acc_none_, id)));
    EXPECT_EQ(unsupported["code"], 5004);
    EXPECT_EQ(unsupported["error"]["message"], "Discount not supported");
    EXPECT_EQ(none_->Calls().size(), none_->CountOf("IsDiscountSupported"));
    // The owner reaches the adapter with the account.
    auto ok = Json(Send(r.method, Fill(r.path, acc_a_, id), a_, Fill(r.body, acc_a_, id)));
    EXPECT_EQ(ok["code"], 0) << ok.dump();
    EXPECT_TRUE(ok["data"].contains(r.data)) << ok.dump();
    size_t account_calls = 0;
    for (const auto& call : store_->Calls()) {
      if (call.Op == "IsDiscountSupported") continue;
      ++account_calls;
      EXPECT_EQ(call.AccountId, acc_a_) << call.Op;
      EXPECT_EQ(call.UserId, a_) << call.Op;
    }
    EXPECT_EQ(account_calls, 1u);
  }
}

TEST_F(DiscountApi, AnswersOfTheAdapterPassThrough) {
  Serve(RegisterHandlers);
  // Nothing yet: an empty list, written [].
  auto empty = Send("GET", "/v1/nurv/prov/account/" + acc_a_ + "/discount", a_);
  EXPECT_EQ(empty.body, R"({"code":0,"data":{"discountList":[]},"error":{}})");

  const std::string id = AddAs(a_, acc_a_);
  auto got = Json(Send("GET", "/v1/nurv/prov/account/" + acc_a_ + "/discount/" + id, a_));
  EXPECT_EQ(got["data"]["discount"]["accountName"], "A's account");
  EXPECT_EQ(got["data"]["discount"]["accountType"], "TencentCloud");
  EXPECT_EQ(got["data"]["discount"]["detail"], json({{"percent", 90}}));

  // B's discount on A's account is absent, and changes nothing.
  const std::string b_id = AddAs(b_, acc_b_);
  auto foreign = Send("GET", "/v1/nurv/prov/account/" + acc_a_ + "/discount/" + b_id, a_).body;
  EXPECT_EQ(foreign, R"({"code":8000,"data":{"discount":null},"error":{"message":"Discount does not exist."}})");
  EXPECT_EQ(Json(Send("DELETE", "/v1/nurv/prov/account/" + acc_a_ + "/discount/" + b_id, a_))["data"]["success"],
            true);
  EXPECT_EQ(Json(Send("GET", "/v1/nurv/prov/account/" + acc_b_ + "/discount/" + b_id, b_))["code"], 0);

  // Disable, then update: the stored discount follows.
  EXPECT_EQ(Json(Send("POST", "/v1/nurv/prov/account/" + acc_a_ + "/discount/" + id + "/disable", a_))["code"], 0);
  auto updated = Json(Send("POST", "/v1/nurv/prov/account/" + acc_a_ + "/discount", a_,
                           R"({"id":")" + id + R"(","desc":"later","detail":{"percent":70}})"));
  EXPECT_EQ(updated["data"]["discount"]["enabled"], false);
  EXPECT_EQ(updated["data"]["discount"]["desc"], "later");

  // An adapter's failure is answered as it is, and `success` stays false.
  store_->FailWith("EnableDiscount", nerr::New("store is down"));
  auto failed = Send("POST", "/v1/nurv/prov/account/" + acc_a_ + "/discount/" + id + "/enable", a_);
  EXPECT_EQ(failed.body, R"({"code":1006,"data":{"success":false},"error":{"message":"store is down"}})");
}

TEST_F(DiscountApi, DiscountTypes) {
  Serve(RegisterHandlers);
  struct Case {
    std::string query;
    int code;
    json types;
  };
  const json percentage = json::array({{{"type", "PercentageStdType"},
                                        {"version", "v1"},
                                        {"desc", "Percentage discount"},
                                        {"descCN", "百分比折扣"}}});
  for (const auto& c : {Case{"", 2006, nullptr}, Case{"?accountType=", 2006, nullptr},
                        Case{"?accountType=NoSuchCloud", 2006, nullptr},
                        Case{"?accountType=Cloudflare", 0, json::array()},
                        Case{"?accountType=TencentCloud", 0, percentage}}) {
    SCOPED_TRACE(c.query);
    auto r = Json(Send("GET", "/v1/nurv/prov/discount/types" + c.query, a_));
    EXPECT_EQ(r["code"], c.code);
    if (c.code == 0) {
      EXPECT_EQ(r["data"]["discountTypeList"], c.types);
    } else {
      EXPECT_EQ(r["error"]["message"], "Unsupported provider type");
    }
  }
  store_->FailWith("ListDiscountTypes", nerr::BadRequest());
  EXPECT_EQ(Json(Send("GET", "/v1/nurv/prov/discount/types?accountType=TencentCloud", a_))["code"], 1000);
}

TEST_F(DiscountApi, DemoModeRefusesTheWritesOnly) {
  Serve(RegisterHandlers, /*demo=*/true);
  const std::string id = "discount-1";
  for (const auto& r : AccountRoutes()) {
    SCOPED_TRACE(r.method + " " + r.path);
    auto resp = Send(r.method, Fill(r.path, acc_a_, id), a_, Fill(r.body, acc_a_, id));
    if (r.guarded) {
      EXPECT_EQ(resp.status, 403);
      EXPECT_EQ(resp.body, util::kDemoRefusalBody);
    } else {
      EXPECT_EQ(resp.status, 200);
    }
  }
  EXPECT_EQ(store_->CountOf("AddDiscount") + store_->CountOf("RemoveDiscount"), 0u);
  EXPECT_EQ(Send("GET", "/v1/nurv/prov/discount/types?accountType=TencentCloud", a_).status, 200);
}

}  // namespace
}  // namespace nurv::api::discount
