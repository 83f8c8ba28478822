#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "cloud/tencent/api.h"
#include "cloud/tencent/testing/fake_api.h"
#include "cloudretry/cloudretry.h"
#include "error/nerr.h"

namespace nurv::cloud::tencent::testing {
namespace {

std::vector<std::string> Lines(int n) {
  std::vector<std::string> out;
  for (int i = 0; i < n; ++i) out.push_back(R"({"ResourceId":"ins-)" + std::to_string(i) + R"(","PayModeName":"按量计费"})");
  return out;
}

TEST(TencentClient, SignedCallsCarryTheirHeadersAndDispatchOnService) {
  FakeApi fake;
  fake.SetResponse("sts", "GetCallerIdentity",
                   R"({"Arn":"qcs::cam::uin/100:uin/200","AccountId":"100","UserId":"200","PrincipalId":"200","Type":"CAMUser"})");
  fake.SetInstances("ap-guangzhou", {R"({"InstanceId":"ins-1"})"});
  Client c(kTestKeys);
  auto id = c.GetCallerIdentity();
  ASSERT_TRUE(id) << id.error().Text();
  EXPECT_EQ(id->AccountId, "100");
  EXPECT_EQ(id->UserId, "200");
  auto ins = c.DescribeInstances("ap-guangzhou", 0, 100);
  ASSERT_TRUE(ins) << ins.error().Text();
  EXPECT_NE(ins->find("ins-1"), std::string::npos);
  auto seen = fake.seen();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].service, "sts");
  EXPECT_EQ(seen[0].version, "2018-08-13");
  EXPECT_EQ(seen[0].region, "");
  EXPECT_EQ(seen[0].language, "zh-CN");
  EXPECT_EQ(seen[1].service, "cvm");
  EXPECT_EQ(seen[1].region, "ap-guangzhou");
  EXPECT_EQ(seen[1].error_code, "");
  // A region that could change the request is refused before any call.
  EXPECT_FALSE(c.DescribeInstances("ap-guangzhou\r\nX: y", 0, 100));
  EXPECT_EQ(fake.seen().size(), 2u);
}

TEST(TencentClient, ApiErrorsAreTypedAndClassified) {
  FakeApi fake;
  fake.SetResponse("billing", "DescribeAccountBalance", R"({"Balance":12345,"RealBalance":12000.5})");

  auto wrong_key = Client({kTestKeys.access_key, "not-the-key"}).DescribeAccountBalance();
  ASSERT_FALSE(wrong_key);
  EXPECT_TRUE(IsApiError(wrong_key.error(), "AuthFailure.SignatureFailure"));
  EXPECT_TRUE(IsApiError(wrong_key.error(), "AuthFailure"));
  EXPECT_FALSE(IsApiError(wrong_key.error(), "AuthFail"));
  // The secret never reaches the error text.
  EXPECT_EQ(wrong_key.error().Text().find("not-the-key"), std::string::npos);

  auto wrong_id = Client({"AKIDunknown", kTestKeys.secret_key}).DescribeAccountBalance();
  ASSERT_FALSE(wrong_id);
  EXPECT_TRUE(IsApiError(wrong_id.error(), "AuthFailure.SecretIdNotFound"));

  Client c(kTestKeys);
  auto bal = c.DescribeAccountBalance();
  ASSERT_TRUE(bal) << bal.error().Text();
  EXPECT_EQ(bal->Balance, "12345");
  EXPECT_EQ(bal->RealBalance, "12000.5");

  struct Case {
    FakeApi::Fault fault;
    bool transient;
    std::string code;
  };
  std::vector<Case> cases = {
      {{503, "", "", {}}, true, ""},
      {{0, "InternalError", "busy", {}}, true, "InternalError"},
      {{0, "UnauthorizedOperation", "no right", {}}, false, "UnauthorizedOperation"},
      {{0, "InvalidParameterValue.Month", "month", {}}, false, "InvalidParameterValue.Month"},
  };
  for (const auto& k : cases) {
    fake.Script("DescribeAccountBalance", k.fault);
    auto r = c.DescribeAccountBalance();
    ASSERT_FALSE(r) << k.code;
    EXPECT_EQ(cloudretry::Transient(r.error()), k.transient) << r.error().Text();
    auto e = FindApiError(r.error());
    if (k.code.empty()) {
      EXPECT_FALSE(e);
    } else {
      ASSERT_TRUE(e);
      EXPECT_EQ(e->code, k.code);
      EXPECT_EQ(e->message, k.fault.message);
      EXPECT_FALSE(e->request_id.empty());
      // Found through a cause as well.
      auto wrapped = Error::Plain("outer", std::make_shared<Error>(r.error()));
      EXPECT_TRUE(IsApiError(wrapped, k.code));
      // Wrapping gives the ordinary coded error, the API's error below it.
      auto coded = nerr::Wrap(r.error());
      EXPECT_EQ(coded.Code(), 1006);
      EXPECT_TRUE(IsApiError(coded, k.code));
      EXPECT_TRUE(IsApiError(cloudretry::Permanent(coded), k.code));
    }
  }
  // A slow answer still arrives whole.
  fake.Script("DescribeAccountBalance", {0, "", "", std::chrono::milliseconds(300)});
  EXPECT_TRUE(c.DescribeAccountBalance());
}

TEST(TencentClient, RateAboveTheLimitIsThrottled) {
  FakeApi fake;
  fake.SetResponse("billing", "DescribeAccountBalance", R"({"Balance":1})");
  fake.SetRateLimit(2);
  Client c(kTestKeys);
  int limited = 0;
  for (int i = 0; i < 5; ++i) {
    auto r = c.DescribeAccountBalance();
    if (!r) {
      EXPECT_TRUE(IsApiError(r.error(), "RequestLimitExceeded"));
      EXPECT_TRUE(cloudretry::Transient(r.error()));
      ++limited;
    }
  }
  EXPECT_GE(limited, 1);
}

TEST(TencentClient, BillDetailPagesEchoTheContext) {
  FakeApi fake;
  fake.SetMonth("2025-03", {Lines(650), "", false, false});
  fake.SetMonth("2025-02", {Lines(10), "", true, false});
  fake.SetMonth("2025-01", {Lines(10), "", false, true});
  Client c(kTestKeys);
  BillDetailQuery q;
  q.Month = "2025-03";
  size_t got = 0;
  std::vector<std::string> contexts;
  for (q.Offset = 0; q.Offset < 650; q.Offset += 300) {
    auto p = c.DescribeBillDetail(q);
    ASSERT_TRUE(p) << p.error().Text();
    EXPECT_EQ(p->Total, 650);
    got += p->Lines.size();
    q.Context = p->Context;
    contexts.push_back(p->Context);
  }
  EXPECT_EQ(got, 650u);
  EXPECT_NE(contexts[0], contexts[1]);
  auto line = nlohmann::json::parse(fake.seen().back().body);
  EXPECT_EQ(line["Offset"], 600);
  EXPECT_EQ(line["Context"], contexts[1]);

  q.Context = "forged";
  q.Offset = 300;
  EXPECT_TRUE(IsApiError(c.DescribeBillDetail(q).error(), "InvalidParameterValue"));
  q.Limit = 301;
  q.Offset = 0;
  q.Context.clear();
  EXPECT_TRUE(IsApiError(c.DescribeBillDetail(q).error(), "InvalidParameterValue.Limit"));

  BillDetailQuery early;
  early.Month = "2025-02";
  early.Limit = 5;
  auto first = c.DescribeBillDetail(early);
  ASSERT_TRUE(first);
  early.Offset = 5;
  early.Context = first->Context;
  auto second = c.DescribeBillDetail(early);
  ASSERT_TRUE(second);
  EXPECT_TRUE(second->Lines.empty());
  EXPECT_EQ(second->Total, 10);

  BillDetailQuery no_total;
  no_total.Month = "2025-01";
  auto nt = c.DescribeBillDetail(no_total);
  ASSERT_TRUE(nt);
  EXPECT_FALSE(nt->Total.has_value());
  EXPECT_EQ(nt->Lines.size(), 10u);
}

TEST(TencentClient, CamListsPoliciesAndTagEdits) {
  FakeApi fake;
  std::vector<std::string> roles;
  for (int i = 0; i < 5; ++i) roles.push_back(R"({"RoleId":"r)" + std::to_string(i) + R"(","RoleName":"role)" + std::to_string(i) + "\"}");
  fake.SetCamList("DescribeRoleList", roles);
  fake.SetCamList("ListUsers", {R"({"Uin":200,"Name":"ops","Uid":7})"});
  fake.SetPolicies(200, {{11, "ReadOnly"}, {12, "Billing"}});
  fake.SetPolicyDocument(11, "ReadOnly", R"({"version":"2.0","statement":[]})");
  Client c(kTestKeys);
  auto r = c.DescribeRoleList(1, 200);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->TotalNum, 5);
  ASSERT_EQ(r->List.size(), 5u);
  EXPECT_EQ(r->List[4].Name, "role4");
  EXPECT_EQ(r->List[4].Id, "r4");
  auto u = c.ListUsers();
  ASSERT_TRUE(u);
  EXPECT_FALSE(u->TotalNum);
  ASSERT_EQ(u->List.size(), 1u);
  EXPECT_EQ(u->List[0].Uin, "200");
  auto pol = c.ListAttachedUserAllPolicies(200, 1, 2, 0);
  ASSERT_TRUE(pol);
  EXPECT_EQ(pol->TotalNum, 2);
  ASSERT_EQ(pol->List.size(), 1u);
  EXPECT_EQ(pol->List[0].PolicyId, "12");
  auto doc = c.GetPolicy(11);
  ASSERT_TRUE(doc);
  EXPECT_EQ(doc->PolicyDocument, R"({"version":"2.0","statement":[]})");
  EXPECT_TRUE(IsApiError(c.GetPolicy(99).error(), "ResourceNotFound"));

  ASSERT_TRUE(c.ModifyResourceTags("qcs::cvm:ap-guangzhou:uin/100:instance/ins-1", {{"team", "a"}}, {"old"}));
  auto edits = fake.tag_edits();
  ASSERT_EQ(edits.size(), 1u);
  auto body = nlohmann::json::parse(edits[0]);
  EXPECT_EQ(body["ReplaceTags"][0]["TagValue"], "a");
  EXPECT_EQ(body["DeleteTags"][0]["TagKey"], "old");
}

}  // namespace
}  // namespace nurv::cloud::tencent::testing
