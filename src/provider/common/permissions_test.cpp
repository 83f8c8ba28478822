#include "provider/common/permissions.h"

#include <gtest/gtest.h>

#include "base/contract/provider_results.h"
#include "base/model/account.h"

namespace nurv::provider::common {
namespace {

TEST(GlobMatch, ShellStyleWholeText) {
  struct Case {
    std::string pattern, text;
    bool match;
  };
  std::vector<Case> cases = {
      {"*", "cvm:DescribeInstances", true},
      {"cam:*", "cam:ListUsers", true},
      {"cam:*", "cvm:DescribeInstances", false},
      {"cvm:Describe*", "cvm:DescribeInstances", true},
      {"cvm:Describe*", "monitor:GetMonitorData", false},
      {"*", "*", true},
      {"?", "*", true},
      {"qcs::cam::uin/1:uin/2", "*", false},
      {"a*", "a/b", false},
      {"a?c", "abc", true},
      {"a?c", "a/c", false},
      {"[a-c]x", "bx", true},
      {"[^a-c]x", "bx", false},
      {"[!a-c]x", "dx", true},
      {"\\*", "*", true},
      {"\\*", "a", false},
      {"[a-", "a", false},
      {"ab\\", "ab", false},
      {"*[", "x", false},
      {"", "", true},
      {"a*b*c", "aXbYc", true},
  };
  for (const auto& c : cases) EXPECT_EQ(GlobMatch(c.pattern, c.text), c.match) << c.pattern << " ~ " << c.text;
}

TEST(AllowedMap, AnyMatchingActionWithAMatchingResourceEnables) {
  AllowedMap m;
  ASSERT_TRUE(m.AddPolicyDocument(R"({"version":"2.0","statement":[
      {"effect":"allow","action":"cam:*","resource":["qcs::cam::uin/1:uin/2"]},
      {"effect":"allow","action":["cam:List*"],"resource":"*"},
      {"effect":"Allow","action":["billing:*"],"resource":"*"},
      {"effect":"deny","action":["finance:*"],"resource":"*"},
      {"effect":"allow","action":["finance:*"],"resource":"*"},
      {"effect":"allow","action":["cvm:Describe*"],"resource":["*"]}]})"));
  // The first matching pattern's resource does not match; a later one does.
  EXPECT_TRUE(m.Enabled("cam:ListUsers", "*"));
  EXPECT_FALSE(m.Enabled("cam:GetPolicy", "*"));
  EXPECT_FALSE(m.Enabled("billing:DescribeBillDetail", "*"));
  EXPECT_TRUE(m.Enabled("finance:DescribeBillList", "*"));
  EXPECT_TRUE(m.Enabled("cvm:DescribeInstances", "*"));
  EXPECT_FALSE(m.Enabled("monitor:GetMonitorData", "*"));

  EXPECT_FALSE(m.AddPolicyDocument("not json"));
  EXPECT_FALSE(m.AddPolicyDocument("[1]"));
  EXPECT_EQ(PolicyStringAsStringSlice(R"(["a",1,"b"])"), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(PolicyStringAsStringSlice(R"("a")"), (std::vector<std::string>{"a"}));
  EXPECT_TRUE(PolicyStringAsStringSlice("3").empty());
  EXPECT_TRUE(PolicyStringAsStringSlice("{}").empty());
}

TEST(PolicyFor, IndentedDocumentAsPythonWritesIt) {
  auto p = PolicyFor("nurv-api", {{"cvm:DescribeInstances", "*"}, {"tag:\u672a", "*"}});
  EXPECT_TRUE(p.Exist);
  EXPECT_EQ(p.Name, "nurv-api");
  EXPECT_EQ(p.Content,
            "{\n"
            "    \"version\": \"2.0\",\n"
            "    \"statement\": [\n"
            "        {\n"
            "            \"effect\": \"allow\",\n"
            "            \"action\": [\n"
            "                \"cvm:DescribeInstances\"\n"
            "            ],\n"
            "            \"resource\": \"*\"\n"
            "        },\n"
            "        {\n"
            "            \"effect\": \"allow\",\n"
            "            \"action\": [\n"
            "                \"tag:\\u672a\"\n"
            "            ],\n"
            "            \"resource\": \"*\"\n"
            "        }\n"
            "    ]\n"
            "}");
  EXPECT_EQ(PolicyFor("x", {}).Content, "{\n    \"version\": \"2.0\",\n    \"statement\": []\n}");
  EXPECT_FALSE(PolicyFor("bad", {{"\xff", "*"}}).Exist);
}

std::vector<base::AccountPermission> Required() {
  std::vector<base::AccountPermission> out;
  for (const char* code : {"cam:ListUsers", "cvm:DescribeInstances", "billing:DescribeBillDetail"}) {
    base::AccountPermission p;
    p.Code = code;
    p.Resource = "*";
    p.DescEN = "read";
    p.DescCN = "读取";
    p.IfMissingEN = "missing";
    p.IfMissingCN = "缺少";
    p.API.DocsEN = "https://docs/en";
    p.API.DocsCN = "https://docs/cn";
    out.push_back(p);
  }
  return out;
}

TEST(PermissionAnswer, NoneAllEnabledAndTheUsersLanguage) {
  auto none = PermissionAnswer(Required(), AllowedMap(), "en", {}, "nurv-api");
  EXPECT_TRUE(none.ValidationSupported);
  ASSERT_EQ(none.PermissionList.size(), 3u);
  for (const auto& p : none.PermissionList) {
    EXPECT_FALSE(p.Enabled);
    EXPECT_EQ(p.Desc, "read");
    EXPECT_EQ(p.API.Docs, "https://docs/en");
    ASSERT_TRUE(p.Policy);
    EXPECT_EQ(p.Policy->Name, p.Code);
  }
  ASSERT_EQ(none.PolicyList.size(), 1u);
  EXPECT_EQ(none.PolicyList[0].Name, "nurv-api");
  EXPECT_NE(none.PolicyList[0].Content.find("billing:DescribeBillDetail"), std::string::npos);

  auto all = PermissionAnswer(Required(), AllowEverything(), "zh", {}, "nurv-api");
  for (const auto& p : all.PermissionList) {
    EXPECT_TRUE(p.Enabled);
    EXPECT_EQ(p.Desc, "读取");
    EXPECT_EQ(p.IfMissing, "缺少");
    EXPECT_EQ(p.API.Docs, "https://docs/cn");
  }
  EXPECT_EQ(all.PolicyList[0].Content, none.PolicyList[0].Content);
}

}  // namespace
}  // namespace nurv::provider::common
