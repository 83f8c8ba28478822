#include "provider/tencent/billing/billing_api.h"

#include <gtest/gtest.h>

#include "base/contract/provider_results.h"
#include "base/model/account.h"
#include "base/model/exchange.h"
#include "cloud/tencent/testing/fake_api.h"
#include "cloudretry/cloudretry.h"
#include "platform/ctx/ctx.h"

namespace nurv::provider::tencent {
namespace {

using cloud::tencent::MakeApiError;
using cloud::tencent::testing::FakeApi;
using cloud::tencent::testing::kTestKeys;

std::vector<std::string> Lines(int n) {
  std::vector<std::string> out;
  for (int i = 0; i < n; ++i) out.push_back(R"({"ResourceId":"ins-)" + std::to_string(i) + "\"}");
  return out;
}

nurv::common::ZonedTime March2025() {
  return nurv::common::ZonedTime::FromTime(std::chrono::time_point_cast<std::chrono::microseconds>(
      std::chrono::sys_days{std::chrono::year{2025} / 3 / 15}));
}

TEST(TencentBillErrors, PermanentCategoriesAreFoundThroughWrapping) {
  struct Case {
    std::string code;
    bool permanent;
  };
  for (const auto& c : std::vector<Case>{{"AuthFailure", true},
                                         {"InvalidParameterValue.Month", true},
                                         {"UnauthorizedOperation.NotAllowed", true},
                                         {"InternalError", false},
                                         {"RequestLimitExceeded", false},
                                         {"AuthFailureX", false}}) {
    Error api = MakeApiError({c.code, "m", "r"});
    Error coded = nerr::Wrap(api);
    Error wrapped = nerr::Wrap(Error::Plain("page", std::make_shared<Error>(api)));
    for (const Error* e : {&api, &coded, &wrapped}) EXPECT_EQ(PermanentTencentBillError(*e), c.permanent) << c.code;
    EXPECT_EQ(PermanentTencentBillError(cloudretry::Permanent(coded)), c.permanent);
  }
  EXPECT_FALSE(PermanentTencentBillError(Error::Plain("AuthFailure")));
  EXPECT_FALSE(TencentBillSDKError(std::nullopt));
}

TEST(TencentBillErrors, EighteenMonthWindow) {
  auto now = March2025();
  Error month = cloudretry::Permanent(nerr::Wrap(MakeApiError({"InvalidParameterValue.Month", "bad month", "r"})));
  Error hash = MakeApiError({"InvalidParameterValue", "Param #Month invalid", "r"});
  Error other = MakeApiError({"InvalidParameterValue", "bad limit", "r"});
  EXPECT_TRUE(ExpiredTencentBillMonth(month, "2023-08", now));
  EXPECT_FALSE(ExpiredTencentBillMonth(month, "2023-09", now));
  EXPECT_TRUE(ExpiredTencentBillMonth(hash, "2020-01", now));
  EXPECT_FALSE(ExpiredTencentBillMonth(other, "2020-01", now));
  EXPECT_FALSE(ExpiredTencentBillMonth(month, "2023-8", now));
  EXPECT_FALSE(ExpiredTencentBillMonth(std::nullopt, "2020-01", now));
  EXPECT_FALSE(ExpiredTencentBillMonth(Error::Plain("InvalidParameterValue.Month"), "2020-01", now));
}

TEST(TencentPagers, BillDetailWalksTheMonthAndRefusesAnEarlyEmptyPage) {
  FakeApi fake;
  fake.SetMonth("2025-03", {Lines(650), "", false, false});
  fake.SetMonth("2025-02", {Lines(650), "", true, false});
  Client c(kTestKeys);
  DescribeBillDetailPaginator p(c, "2025-03");
  size_t got = 0;
  while (p.HasMorePages()) {
    auto page = p.NextPage();
    ASSERT_TRUE(page) << page.error().Text();
    got += page->Lines.size();
  }
  EXPECT_EQ(got, 650u);
  auto seen = fake.seen();
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_NE(seen[2].body.find("\"Offset\":600"), std::string::npos);
  EXPECT_NE(seen[2].body.find("\"Context\":\"ctx-"), std::string::npos);
  EXPECT_FALSE(p.NextPage());

  DescribeBillDetailPaginator early(c, "2025-02");
  ASSERT_TRUE(early.NextPage());
  EXPECT_FALSE(early.NextPage());
  EXPECT_FALSE(early.HasMorePages());

  // A failed page is asked again.
  DescribeBillDetailPaginator retry(c, "2025-03");
  fake.Script("DescribeBillDetail", {0, "InternalError", "busy", {}});
  auto failed = retry.NextPage();
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().Code(), 1006);
  EXPECT_TRUE(cloudretry::Transient(failed.error()));
  EXPECT_TRUE(retry.NextPage());
}

TEST(TencentPagers, MonthPullRetriesPassingFailuresAndStopsOnFinalOnes) {
  FakeApi fake;
  fake.SetMonth("2025-03", {Lines(650), "", false, false});
  Client c(kTestKeys);
  auto ctx = platform::Ctx::Background();
  int tokens = 0;
  fake.Script("DescribeBillDetail", {0, "InternalError", "busy", {}});
  auto lines = PullBillMonth(ctx, c, "2025-03", [&] { ++tokens; });
  ASSERT_TRUE(lines) << lines.error().Text();
  EXPECT_EQ(lines->size(), 650u);
  EXPECT_EQ(tokens, 4);  // three pages and one retry
  EXPECT_EQ(fake.seen().size(), 4u);

  fake.Script("DescribeBillDetail", {0, "AuthFailure.SecretIdNotFound", "no", {}});
  auto denied = PullBillMonth(ctx, c, "2025-03", [] {});
  ASSERT_FALSE(denied);
  EXPECT_TRUE(cloudretry::IsPermanent(denied.error()));
  EXPECT_EQ(fake.seen().size(), 5u);
}

TEST(TencentPagers, CamListsStopOnceThePagesCoverTheTotal) {
  FakeApi fake;
  std::vector<std::string> roles;
  for (int i = 0; i < 5; ++i) roles.push_back(R"({"RoleId":"r)" + std::to_string(i) + "\"}");
  fake.SetCamList("DescribeRoleList", roles);
  std::vector<std::string> people;
  for (int i = 0; i < 45; ++i) people.push_back(R"({"Uin":)" + std::to_string(i) + "}");
  fake.SetCamList("ListCollaborators", people);
  Client c(kTestKeys);
  DescribeRoleListPaginator r(c);
  int calls = 0;
  while (r.HasMorePages()) {
    ASSERT_TRUE(r.NextPage());
    ++calls;
  }
  EXPECT_EQ(calls, 1);
  ListCollaboratorsPaginator col(c);
  size_t n = 0;
  while (col.HasMorePages()) {
    auto page = col.NextPage();
    ASSERT_TRUE(page);
    n += page->List.size();
  }
  EXPECT_EQ(n, 45u);
}

TEST(TencentPermissions, PoliciesOfTheCallerDecideAndUnreadableOnesGrantNothing) {
  FakeApi fake;
  fake.SetResponse("sts", "GetCallerIdentity", R"({"UserId":"200","AccountId":"100"})");
  fake.SetPolicies(200, {{1, "ReadCvm"}, {2, "Broken"}, {3, "Missing"}, {4, "CamOneUser"}});
  fake.SetPolicyDocument(1, "ReadCvm", R"({"version":"2.0","statement":[{"effect":"allow","action":"cvm:Describe*","resource":"*"}]})");
  fake.SetPolicyDocument(2, "Broken", R"({"version":"2.0","statement":[{"effect":"allow","action":"billing:*")");
  fake.SetPolicyDocument(4, "CamOneUser",
                         R"({"statement":[{"effect":"allow","action":["cam:*"],"resource":["qcs::cam::uin/100:uin/7"]}]})");
  Client c(kTestKeys);
  auto uin = CallerUin(c);
  ASSERT_TRUE(uin) << uin.error().Text();
  EXPECT_EQ(*uin, 200u);
  int tokens = 0;
  auto allowed = LoadAllowedMap(c, *uin, [&] { ++tokens; });
  ASSERT_TRUE(allowed) << allowed.error().Text();
  EXPECT_EQ(tokens, 5);  // one page and four policies
  EXPECT_TRUE(allowed->Enabled("cvm:DescribeInstances", "*"));
  EXPECT_FALSE(allowed->Enabled("monitor:GetMonitorData", "*"));
  EXPECT_FALSE(allowed->Enabled("billing:DescribeBillDetail", "*"));
  EXPECT_FALSE(allowed->Enabled("cam:ListUsers", "*"));

  std::vector<base::AccountPermission> required(2);
  required[0].Code = "cvm:DescribeInstances";
  required[1].Code = "cam:ListUsers";
  for (auto& r : required) r.Resource = "*";
  auto answer = CheckAccountPermissions(c, required, "en", {});
  ASSERT_TRUE(answer) << answer.error().Text();
  ASSERT_EQ(answer->PermissionList.size(), 2u);
  EXPECT_TRUE(answer->PermissionList[0].Enabled);
  EXPECT_FALSE(answer->PermissionList[1].Enabled);
  EXPECT_EQ(answer->PolicyList[0].Name, "nurv-api");
  EXPECT_FALSE(CheckAccountPermissions(Client({"AKIDother", "x"}), required, "en", {}));

  fake.Script("ListAttachedUserAllPolicies", {0, "UnauthorizedOperation", "no", {}});
  auto denied = LoadAllowedMap(c, *uin, [] {});
  ASSERT_FALSE(denied);
  EXPECT_EQ(denied.error().Code(), 1006);
  EXPECT_TRUE(PermanentTencentBillError(denied.error()));
}

TEST(TencentBalance, RealBalanceInHundredths) {
  FakeApi fake;
  fake.SetResponse("billing", "DescribeAccountBalance", R"({"Balance":12345,"RealBalance":12345})");
  base::Account a;
  a.Credentials = {{"accessKey", kTestKeys.access_key}, {"secretKey", kTestKeys.secret_key}};
  auto b = GetBalanceAmount(a);
  ASSERT_TRUE(b) << b.error().Text();
  auto bal = BalanceOf(a, *b);
  ASSERT_TRUE(bal);
  EXPECT_EQ(bal->Amount.String(), "123.45");
  EXPECT_EQ(bal->Currency, "CNY");
  a.Location = "global";
  EXPECT_EQ(BalanceOf(a, *b)->Currency, "USD");

  a.Credentials["secretKey"] = "wrong";
  auto bad = GetBalanceAmount(a);
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().Code(), 1006);
  EXPECT_TRUE(cloud::tencent::IsApiError(bad.error(), "AuthFailure.SignatureFailure"));
}

}  // namespace
}  // namespace nurv::provider::tencent
