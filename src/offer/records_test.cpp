// Lookups, copies and JSON forms of the per-cloud records.
#include <gtest/gtest.h>

#include "offer/provider/alibaba/alibaba.h"
#include "offer/provider/aws/aws.h"
#include "offer/provider/azure/azure.h"
#include "offer/provider/huawei/huawei.h"
#include "offer/provider/tencent/tencent.h"
#include "offer/provider/ucloud/ucloud.h"
#include "offer/provider/volcengine/volcengine.h"

namespace nurv::offer::provider {
namespace {

TEST(Records, RegionLookupsAreExactAndFirstMatch) {
  alibaba::Regions ali = {{"china::cn-hangzhou", "cn-hangzhou", "华东1（杭州）", "china", "asia-pacific-china", ""},
                          {"global::cn-hangzhou", "cn-hangzhou", "China(Hangzhou)", "global", "asia-pacific-china", ""}};
  EXPECT_EQ(ali.ByCode("cn-hangzhou")->Location, "china");
  EXPECT_EQ(ali.ByCode("CN-HANGZHOU"), nullptr);
  EXPECT_EQ(ali.ByName("China(Hangzhou)")->Location, "global");
  EXPECT_EQ(ali.ByName("China (Hangzhou)"), nullptr);
  auto global = ali.ByLocation("global");
  ASSERT_EQ(global.size(), 1u);
  EXPECT_EQ(global[0], &ali[1]);  // the same record, not a copy
  EXPECT_TRUE(ali.ByLocation("GLOBAL").empty());

  tencent::Regions tc = {{"", "ap-guangzhou", "广州", "1", "华南地区", "china"},
                         {"", "ap-guangzhou", "Guangzhou", "1", "South China", "global"}};
  for (auto& r : tc) r.GenerateId();
  EXPECT_EQ(tc[1].Id, "1::global::ap-guangzhou");
  auto [first, found] = tc.ById("1");
  ASSERT_TRUE(found);
  EXPECT_EQ(first->Id, "1::china::ap-guangzhou");
  auto [none, missing] = tc.ById("999");
  EXPECT_FALSE(missing);
  EXPECT_EQ(none, nullptr);

  volcengine::Regions volc = {{"R000305", "cn-beijing", "华北2（北京）", "china"}};
  EXPECT_EQ(volc.ById("R000305")->RegionCode, "cn-beijing");
  EXPECT_EQ(volc.ById("r000305"), nullptr);

  huawei::Regions hw = {{"china::cn-north-4", "cn-north-4", "华北-北京四", "china"}};
  EXPECT_TRUE(hw.ByLocation("global").empty());
}

TEST(Records, AzureZonesSizesAndCopies) {
  azure::Region r{"eastus", "East US", "global", "United States", "Virginia", {{"1", "eastus-az2"}, {"2", "eastus-az1"}}};
  EXPECT_EQ(r.GetAzByCode("2")->Name, "eastus-az1");
  EXPECT_EQ(r.GetAzByName("eastus-az2")->Code, "1");
  EXPECT_EQ(r.GetAzByCode("3"), nullptr);
  azure::Region copy = r.Copy();
  copy.AzList[0].Name = "changed";
  copy.AzList.clear();
  EXPECT_EQ(r.AzList.size(), 2u);
  EXPECT_EQ(r.AzList[0].Name, "eastus-az2");
  EXPECT_EQ(common::ToJson(azure::Region{"x", "X", "global", "", "", {}}),
            R"({"regionCode":"x","regionName":"X","location":"global","country":"","physical":"","azList":[]})");

  auto skus = azure::DecodeSkuVMs(
      R"({"eastus":{"Standard_D2s_v3":{"name":"Standard_D2s_v3","tier":"Standard","size":"D2s_v3",)"
      R"("family":"standardDSv3Family","vCpus":2,"memGB":8,"regionCode":"eastus","extra":[1,{"a":2}]}},"westus":{}})");
  ASSERT_TRUE(skus) << skus.error().Text();
  const azure::SkuVM* d2 = skus->GetSku("eastus", "Standard_D2s_v3");
  ASSERT_NE(d2, nullptr);
  EXPECT_EQ(d2->VCpus, 2);
  EXPECT_EQ(d2->MemGB, 8);
  EXPECT_EQ(d2->Family, "standardDSv3Family");
  EXPECT_EQ(skus->GetSku("EastUS", "Standard_D2s_v3"), nullptr);
  EXPECT_EQ(skus->GetSku("westus", "Standard_D2s_v3"), nullptr);
  EXPECT_EQ(azure::EncodeSkuVMs(*skus),
            R"({"eastus":{"Standard_D2s_v3":{"name":"Standard_D2s_v3","tier":"Standard","size":"D2s_v3",)"
            R"("family":"standardDSv3Family","vCpus":2,"memGB":8,"regionCode":"eastus"}},"westus":{}})");
  for (const char* bad : {"[]", "{\"eastus\":[]}", "{\"eastus\":{\"a\":{\"vCpus\":\"2\"}}}",
                          "{\"eastus\":{\"a\":{\"vCpus\":2.5}}}", "{\"eastus\":", "", "{\"eastus\":{\"a\":1}}"}) {
    EXPECT_FALSE(azure::DecodeSkuVMs(bad)) << bad;
  }
}

TEST(Records, HuaweiCataloguesAndTagListings) {
  huawei::ServiceByCode services = huawei::ServiceByCode::Index(
      {{"ecs", "first", "计算", {}}, {"ecs", "Elastic Cloud Server", "计算", {{"cloudservers", "云服务器", false}}}});
  EXPECT_EQ(services.size(), 1u);
  EXPECT_EQ(services.GetServiceName("ecs"), "Elastic Cloud Server");  // the later one
  EXPECT_EQ(services.GetServiceName("obs"), "unknown");
  EXPECT_EQ(services.GetResourceTypeName("ecs", "cloudservers"), "云服务器");
  EXPECT_EQ(services.GetResourceTypeName("ecs", "volumes"), "unknown");
  EXPECT_EQ(services.GetResourceTypeName("evs", "volumes"), "unknown");

  huawei::ServiceForTagByCode tags =
      huawei::ServiceForTagByCode::Index({{"ecs", "ECS", {{"ecs", "Elastic Cloud Server", false}}}});
  EXPECT_EQ(tags.AllTest(), std::vector<std::string>{"ecs :: Elastic Cloud Server :: false"});
  tags = huawei::ServiceForTagByCode::Index(
      {{"RAM", "RAM", {{"ram_share", "Share", true}}}, {"ecs", "ECS", {{"cloudservers", "Server", false}, {"x", "X", true}}}});
  auto all = tags.AllResourceTypeListAsString();
  std::sort(all.begin(), all.end());
  EXPECT_EQ(all, (std::vector<std::string>{"cloudservers", "ram_share", "x"}));
  auto global = tags.GlobalResourceTypeListAsString();
  std::sort(global.begin(), global.end());
  EXPECT_EQ(global, (std::vector<std::string>{"ram_share", "x"}));
  EXPECT_EQ(tags.GetResourceType("cloudservers")->Name, "Server");
  EXPECT_EQ(tags.GetResourceType("Cloudservers"), nullptr);
  EXPECT_TRUE(huawei::ServiceForTagByCode().AllResourceTypeList().empty());
  huawei::ServiceForTagList list = {{"b", "B", {{"t1", "", false}}}, {"a", "A", {{"t2", "", false}, {"t3", "", true}}}};
  auto types = list.AllResourceTypeList();
  ASSERT_EQ(types.size(), 3u);
  EXPECT_EQ(types[0].Code, "t1");
  EXPECT_EQ(types[2].Code, "t3");
  EXPECT_EQ(common::ToJson(huawei::ServiceForTag{"RAM", "RAM", {}}), R"({"code":"RAM","name":"RAM","resourceTypes":[]})");
}

TEST(Records, VolcengineServiceLookupIgnoresCaseOnly) {
  volcengine::ResourceTypeList list = {{"vpc", "VPC", "vpc", "VPC"}, {"ecs", "ECS", "instance", "Instance"}};
  ASSERT_NE(list.GetServiceByCode("ECS", "INSTANCE"), nullptr);
  EXPECT_EQ(list.GetServiceByCode("ECS", "INSTANCE")->ServiceName, "ECS");
  EXPECT_EQ(list.GetServiceByCode("ecs", "vpc"), nullptr);
}

TEST(Records, JsonKeysInFieldOrderAndUnwrittenFields) {
  ucloud::Region u{"cn-bj2", "华北一", "北京二", "raw", {{"cn-bj2-02", ""}}, "china"};
  EXPECT_EQ(common::ToJson(u), R"({"regionCode":"cn-bj2","regionName":"华北一","regionAlias":"北京二",)"
                               R"("zones":[{"zoneCode":"cn-bj2-02","zoneName":""}],"location":"china"})");
  EXPECT_EQ(ucloud::RegionAlias("cn-bj2"), "北京二");
  EXPECT_EQ(ucloud::RegionAlias("cn-bj3"), "");
  azure::SkuVM sku{"n", "", "", "", 1, 1.5, "eastus", {"eastus", "westus"}};
  EXPECT_EQ(common::ToJson(sku),
            R"({"name":"n","tier":"","size":"","family":"","vCpus":1,"memGB":1.5,"regionCode":"eastus"})");
  EXPECT_EQ(common::ToJson(tencent::Region{"1::china::ap-guangzhou", "ap-guangzhou", "广州", "1", "华南地区", "china"}),
            R"({"id":"1::china::ap-guangzhou","regionCode":"ap-guangzhou","regionName":"广州","regionId":"1",)"
            R"("regionArea":"华南地区","location":"china"})");
  EXPECT_EQ(common::ToJson(alibaba::ResourceType{"ecs", "云服务器", "ECS", "instance", "ACS::ECS::Instance", "实例", "Instance"}),
            R"({"serviceCode":"ecs","serviceNameCN":"云服务器","serviceNameEN":"ECS","code":"instance",)"
            R"("fullCode":"ACS::ECS::Instance","nameCN":"实例","nameEN":"Instance"})");
}

}  // namespace
}  // namespace nurv::offer::provider
