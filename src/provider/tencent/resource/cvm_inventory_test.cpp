#include "provider/tencent/resource/cvm_inventory.h"

#include <gtest/gtest.h>

#include <mutex>

#include "base/contract/resource_api.h"
#include "base/contract/resource_dims.h"
#include "base/model/account.h"
#include "cloud/tencent/testing/fake_api.h"
#include "platform/ctx/ctx.h"

namespace nurv::provider::tencent {
namespace {

using cloud::tencent::testing::FakeApi;
using cloud::tencent::testing::kTestKeys;

base::Account Plain() {
  base::Account a;
  a.Id = "account0001";
  a.UserId = "user0001";
  a.Type = "TencentCloud";
  a.Location = "china";
  a.Credentials = {{"accessKey", kTestKeys.access_key}, {"secretKey", kTestKeys.secret_key}};
  return a;
}

TEST(CvmInventory, InstancesOfEveryRegionAsServerRecords) {
  FakeApi fake;
  std::vector<std::string> many;
  for (int i = 0; i < 250; ++i) {
    many.push_back(R"({"InstanceId":"ins-)" + std::to_string(i) +
                   R"(","InstanceState":"RUNNING","Placement":{"Zone":"ap-guangzhou-3"},"Memory":4,"CPU":2})");
  }
  fake.SetInstances("ap-guangzhou", many);
  fake.SetInstances("ap-shanghai", {R"({"InstanceId":"ins-sh","InstanceName":"web","InstanceState":"STOPPED",)"
                                    R"("Tags":[{"Key":"team","Value":"a"}],"OsName":"Linux"})"});
  std::vector<std::string> skipped;
  auto servers = ListCvmRemote(platform::Ctx::Background(), Plain(),
                               {{"ap-guangzhou", "广州"}, {"ap-shanghai", "上海"}, {"ap-beijing", "北京"}},
                               [&](const std::string& s) { skipped.push_back(s); });
  EXPECT_TRUE(skipped.empty());
  ASSERT_EQ(servers.size(), 251u);
  int gz_pages = 0;
  for (const auto& s : fake.seen()) gz_pages += s.region == "ap-guangzhou";
  EXPECT_EQ(gz_pages, 3);
  auto sh = std::find_if(servers.begin(), servers.end(), [](const auto& s) { return s.ResourceId == "ins-sh"; });
  ASSERT_NE(sh, servers.end());
  EXPECT_FALSE(sh->Active);
  EXPECT_EQ(sh->Alias, "web");
  EXPECT_EQ(sh->RegionName, "上海");
  ASSERT_EQ(sh->Tags.size(), 1u);
  EXPECT_EQ(sh->Tags[0].Value, "a");
  auto gz = std::find_if(servers.begin(), servers.end(), [](const auto& s) { return s.ResourceId == "ins-0"; });
  ASSERT_NE(gz, servers.end());
  EXPECT_TRUE(gz->Active);
  EXPECT_EQ(gz->Alias, "");
  EXPECT_TRUE(gz->Tags.empty());
  EXPECT_DOUBLE_EQ(gz->MemGB, 4);
  EXPECT_EQ(gz->CpuCores, 2);
  EXPECT_NE(gz->Nrn.find("cvm"), std::string::npos);
  bool zone = false;
  for (const auto& a : gz->Attr) zone = zone || (a.Key == "Placement.Zone");
  EXPECT_TRUE(zone);
}

TEST(CvmInventory, AFailingRegionIsSkippedAndReported) {
  FakeApi fake;
  fake.SetInstances("ap-guangzhou", {R"({"InstanceId":"ins-1"})"});
  fake.Script("DescribeInstances", {0, "UnauthorizedOperation", "region not allowed", {}});
  std::vector<std::string> skipped;
  auto servers = ListCvmRemote(platform::Ctx::Background(), Plain(), {{"ap-guangzhou", "广州"}},
                               [&](const std::string& s) { skipped.push_back(s); });
  EXPECT_TRUE(servers.empty());
  ASSERT_EQ(skipped.size(), 1u);
  EXPECT_EQ(skipped[0].rfind("CVM ap-guangzhou ", 0), 0u) << skipped[0];
  EXPECT_EQ(fake.seen().size(), 1u);  // a final refusal is not tried again
}

TEST(CvmTags, EachResourceGetsItsOwnOutcome) {
  FakeApi fake;
  base::EditTagReq req;
  for (const char* x : {"qcs::cvm:ap-guangzhou:uin/1:instance/ins-1", "qcs::cvm:ap-guangzhou:uin/1:instance/ins-2"}) {
    base::EditResourceReqElement e;
    e.XRN = x;
    req.ResourceList.push_back(e);
  }
  req.Tags = {{"team", "a", ""}};
  req.TagKeysToDelete = {"old"};
  base::EditTagResourceStateMap states("account0001", req);
  fake.Script("ModifyResourceTags", {0, "ResourceNotFound", "gone", {}});
  EditResourcesTags(Plain(), req, states);
  auto list = states.ToList();
  ASSERT_EQ(list.size(), 2u);
  EXPECT_FALSE(list[0].Tagging.Success);
  EXPECT_FALSE(list[0].Untagging.Success);
  ASSERT_EQ(list[0].Tagging.Errors.size(), 1u);
  EXPECT_NE(list[0].Tagging.Errors[0].find("ResourceNotFound"), std::string::npos);
  EXPECT_TRUE(list[1].Tagging.Success);
  EXPECT_TRUE(list[1].Untagging.Success);
  ASSERT_EQ(fake.tag_edits().size(), 1u);

  base::EditTagReq nothing;
  nothing.ResourceList = req.ResourceList;
  base::EditTagResourceStateMap quiet("account0001", nothing);
  EditResourcesTags(Plain(), nothing, quiet);
  EXPECT_TRUE(quiet.ToList()[0].Tagging.Success);
  EXPECT_TRUE(quiet.ToList()[0].Untagging.Success);
  EXPECT_EQ(fake.seen().size(), 2u);
}

}  // namespace
}  // namespace nurv::provider::tencent
