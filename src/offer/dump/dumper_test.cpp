#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <yaml-cpp/yaml.h>

#include <cstdlib>
#include <filesystem>

#include "offer/dump/register.h"
#include "offer/offer_test_util.h"
#include "offer/provider/alibaba/alibaba.h"
#include "offer/provider/aws/aws.h"
#include "offer/provider/huawei/huawei.h"
#include "offer/provider/tencent/tencent.h"
#include "offer/provider/volcengine/volcengine.h"
#include "platform/boot/cursor.h"

namespace nurv::offer::provider {
namespace {

using testing::FakeDataService;
using testing::ReadAll;
using testing::TempDir;

// Runs each test in a fresh working folder with the dump folders.
class Dump : public ::testing::Test {
 protected:
  void SetUp() override {
    dump::RegisterDumpers();
    old_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_.path());
    for (const char* f : {"regions", "services", "skus"}) std::filesystem::create_directories(f);
  }
  void TearDown() override { std::filesystem::current_path(old_); }
  size_t Files() const {
    size_t n = 0;
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir_.path())) n += e.is_regular_file();
    return n;
  }

  platform::Cursor cursor_{nullptr, nullptr, "test", "test"};
  TempDir dir_;
  std::filesystem::path old_;
};

TEST_F(Dump, RegistryHoldsTheSevenClouds) {
  EXPECT_EQ(RegisteredNames(), (std::vector<std::string>{"AWS", "AlibabaCloud", "Azure", "HuaweiCloud", "TencentCloud",
                                                         "UCloud", "Volcengine"}));
  ASSERT_NE(Lookup("HuaweiCloud"), nullptr);
  EXPECT_EQ(Lookup("HuaweiCloud")->Name(), "HuaweiCloud");
  EXPECT_EQ(Lookup("Huawei"), nullptr);
}

TEST_F(Dump, NothingDumpsWriteNothingAndEmptyStatusIsTwoEmptyRecords) {
  auto aws = Lookup("AWS");
  EXPECT_TRUE(aws->DumpSkus(cursor_));
  EXPECT_TRUE(aws->DumpServices(cursor_));
  volcengine::Dumper volc;
  EXPECT_TRUE(volc.DumpRegions(cursor_));
  EXPECT_TRUE(volc.DumpServices(cursor_));
  EXPECT_TRUE(volc.DumpSkus(cursor_));
  EXPECT_TRUE(volc.DumpServicesForTag(cursor_));
  EXPECT_EQ(Files(), 0u);
  for (const char* name : {"AWS", "Azure", "HuaweiCloud", "TencentCloud", "UCloud", "Volcengine"}) {
    auto st = Lookup(name)->ListStatus(cursor_, 7);
    ASSERT_TRUE(st) << name;
    EXPECT_EQ(common::ToJson(st->first), R"j({"provider":"","location":"","serviceList":[],"eventList":[]})j");
    EXPECT_EQ(common::ToJson(st->second), common::ToJson(st->first));
  }
}

TEST_F(Dump, DumpsThatNeedSignedCloudClientsSaySo) {
  huawei::Dumper hw;
  for (auto st : {Lookup("AlibabaCloud")->DumpServices(cursor_), Lookup("Azure")->DumpRegions(cursor_),
                  Lookup("Azure")->DumpSkus(cursor_), Lookup("UCloud")->DumpRegions(cursor_),
                  Lookup("HuaweiCloud")->DumpServices(cursor_), hw.DumpServicesForTag(cursor_)}) {
    ASSERT_FALSE(st);
    EXPECT_EQ(st.error().Code(), 1006);
    EXPECT_NE(st.error().PublicMsg().find("not built"), std::string::npos) << st.error().PublicMsg();
  }
  EXPECT_EQ(Files(), 0u);
}

TEST_F(Dump, AwsReadsTheSecondCopyAndKeepsTwoPartitions) {
  FakeDataService svc;
  svc.Set("endpoints.json",
          {200,
           R"j({"partitions":[{"partition":"aws","regions":{"us-west-2":{"description":"US West (Oregon)"},)j"
           R"j("us-east-1":{"description":"US East (N. Virginia)"}}},{"partition":"aws-us-gov","regions":)j"
           R"j({"us-gov-west-1":{"description":"AWS GovCloud (US-West)"}}},{"partition":"aws-cn","regions":)j"
           R"j({"cn-north-1":{"description":"China (Beijing)"}}}]})j",
           "", false});
  aws::Dumper d;
  d.endpoint_sources = {svc.base() + "/missing.json", svc.base() + "/endpoints.json"};
  ::umask(077);
  ASSERT_TRUE(d.DumpRegions(cursor_));
  ::umask(022);
  EXPECT_EQ(ReadAll("regions/aws_regions.json"),
            R"j([{"id":"global::us-east-1","regionCode":"us-east-1","regionName":"US East (N. Virginia)","location":"global"},)j"
            R"j({"id":"global::us-west-2","regionCode":"us-west-2","regionName":"US West (Oregon)","location":"global"},)j"
            R"j({"id":"china::cn-north-1","regionCode":"cn-north-1","regionName":"China (Beijing)","location":"china"}])j");
  struct stat st {};
  ASSERT_EQ(::stat("regions/aws_regions.json", &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);

  // Both copies failing, or an undecodable one, writes nothing and keeps the last file.
  d.endpoint_sources = {svc.base() + "/missing.json"};
  auto failed = d.DumpRegions(cursor_);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().Code(), 1006);
  EXPECT_NE(failed.error().Text().find("HTTP 404"), std::string::npos);
  svc.Set("bad.json", {200, "{", "", false});
  d.endpoint_sources = {svc.base() + "/bad.json"};
  EXPECT_FALSE(d.DumpRegions(cursor_));
  EXPECT_NE(ReadAll("regions/aws_regions.json").find("us-east-1"), std::string::npos);
}

TEST_F(Dump, AlibabaRegionsComeFromTheBuiltInListings) {
  ASSERT_TRUE(Lookup("AlibabaCloud")->DumpRegions(cursor_));
  auto regions = common::FromJson<std::vector<alibaba::Region>>(ReadAll("regions/alibaba_regions.json"));
  ASSERT_TRUE(regions);
  ASSERT_EQ(regions->size(), 70u);
  for (size_t i = 0; i < 35; ++i) EXPECT_EQ((*regions)[i].Location, "china");
  EXPECT_EQ((*regions)[35].Id, "global::cn-beijing");
  EXPECT_EQ((*regions)[35].RegionName, "China(Beijing)");
  EXPECT_EQ((*regions)[35].ZoneName, "Asia Pacific China");
  EXPECT_FALSE(alibaba::ListRegions("europe"));
}

TEST_F(Dump, TencentRegionsOfBothSites) {
  FakeDataService china, global;
  china.Set("cgi/area", {200, R"j([{"id":1,"region":"ap-guangzhou","code":"gz","name":"广州","area":"华南地区","isDefault":true,"zones":[]}])j", "", false});
  global.Set("cgi/area", {200, R"j([{"id":33,"region":"ap-nanjing","name":"Nanjing","area":"East China"}])j", "", false});
  tencent::Dumper d;
  d.china_console = china.base();
  d.global_console = global.base();
  ASSERT_TRUE(d.DumpRegions(cursor_));
  auto regions = common::FromJson<std::vector<tencent::Region>>(ReadAll("regions/tencent_regions.json"));
  ASSERT_TRUE(regions);
  ASSERT_EQ(regions->size(), 2u);
  EXPECT_EQ((*regions)[0].Id, "1::china::ap-guangzhou");
  EXPECT_EQ((*regions)[1].Id, "33::global::ap-nanjing");
  EXPECT_EQ((*regions)[1].RegionArea, "East China");
  EXPECT_EQ(china.Requests()[0].query, "action=queryRegion");
  EXPECT_EQ(china.Requests()[0].cookie, "");
  EXPECT_EQ(global.Requests()[0].cookie, "language=en");
  EXPECT_FALSE(d.ListRegions("europe"));
}

TEST_F(Dump, HuaweiRegionsFromTheCalculatorMenu) {
  FakeDataService svc;
  svc.Set("api/calculator/rest/cbc/portalcalculatornodeservice/v4/api/menuInfo",
          {200, R"j({"regionRules":{"cn-north-4":[1],"cn-east-3":{}},"global":{"cn-north-4":"华北-北京四"}})j", "", false});
  huawei::Dumper d;
  d.calculator_base = svc.base();
  ASSERT_TRUE(d.DumpRegions(cursor_));
  EXPECT_EQ(ReadAll("regions/huawei_regions.json"),
            R"j([{"id":"china::cn-east-3","regionCode":"cn-east-3","regionName":"","location":"china"},)j"
            R"j({"id":"china::cn-north-4","regionCode":"cn-north-4","regionName":"华北-北京四","location":"china"}])j");
  EXPECT_EQ(svc.Requests()[0].query, "sign=common&language=zh-cn");
}

TEST_F(Dump, AlibabaStatusHistoryOfBothSites) {
  ::setenv("TZ", "UTC", 1);
  ::tzset();
  FakeDataService svc;
  svc.Set("api/status/listProductForAllTypeInRegion",
          {200, R"j({"data":[{"type":{"typeId":1,"typeName":"Compute"},"productList":[{"productId":"ecs","productName":"ECS"}]}],"success":true})j",
           "", false});
  // 2024-05-01 08:30:00 UTC; event 7 has a detail, event 8 none.
  std::string status =
      R"j({"success":true,"data":[{"date":1714552200000,"productStatusDetail":{"eventDetails":{"7":{"title":"Slow disks",)j"
      R"j("eventUpdates":[{"id":70,"content":"fixed","publishTime":1714556000000}]}},"productStatus":{"ecs":[)j"
      R"j({"productId":"ecs","impactLevel":"minor","startTime":1714552200000,"recoveryTime":0,"eventId":7}],"oss":[)j"
      R"j({"productId":"oss","impactLevel":"major","startTime":1714552200000,"recoveryTime":1714556000000,"eventId":8}]}}}]})j";
  svc.Set("api/status/listProductStatusInPeriod", {200, status, "", false});
  svc.Set("api/status/listProductStatusInPeriodInternational", {200, status, "", false});
  alibaba::StatusManager m;
  m.china_base = svc.base();
  m.global_base = svc.base();
  auto got = m.ListStatus(cursor_, 7);
  ASSERT_TRUE(got) << got.error().Text();
  const pkg::CloudStatus& china = got->first;
  EXPECT_EQ(china.Provider, "AlibabaCloud");
  EXPECT_EQ(china.Location, "china");
  EXPECT_EQ(got->second.Location, "global");
  ASSERT_EQ(china.ServiceList.size(), 1u);  // oss is in no product answer
  EXPECT_EQ(china.ServiceList[0].RegionList.size(), 35u);
  ASSERT_EQ(china.EventList.size(), 70u);
  auto ecs = china.ListEventsByServiceAndRegion("2024-05-01", "ecs", "cn-hangzhou");
  ASSERT_EQ(ecs.size(), 1u);
  EXPECT_EQ(ecs[0]->Title, "Slow disks");
  EXPECT_EQ(ecs[0]->StartTime, "2024-05-01 08:30:00");
  EXPECT_EQ(ecs[0]->RecoveryTime, "");
  EXPECT_EQ(ecs[0]->PublishTime, "2024-05-01 08:30:00");
  ASSERT_EQ(ecs[0]->Updates.size(), 1u);
  EXPECT_EQ(ecs[0]->Updates[0].Id, "70");
  EXPECT_EQ(ecs[0]->Meta.ServiceName, "ECS");
  auto oss = china.ListEventsByService("2024-05-01", "oss");
  ASSERT_EQ(oss.size(), 35u);
  EXPECT_EQ(oss[0]->Title, "");
  EXPECT_EQ(oss[0]->PublishTime, "");
  EXPECT_TRUE(oss[0]->Updates.empty());
  EXPECT_EQ(oss[0]->Meta.ServiceName, "");
  EXPECT_EQ(oss[0]->RecoveryTime, "2024-05-01 09:33:20");

  bool saw_zh = false, saw_en = false;
  for (const auto& r : svc.Requests()) {
    if (r.path == "/api/status/listProductStatusInPeriod" && r.query.starts_with("regionId=cn-hangzhou&endTime=")) {
      EXPECT_TRUE(r.query.ends_with("&numOfDay=7")) << r.query;
      EXPECT_EQ(r.accept_language, "zh");
      saw_zh = true;
    }
    if (r.path == "/api/status/listProductStatusInPeriodInternational") {
      EXPECT_EQ(r.accept_language, "en");
      saw_en = true;
    }
  }
  EXPECT_TRUE(saw_zh);
  EXPECT_TRUE(saw_en);

  svc.Set("api/status/listProductStatusInPeriod", {200, R"j({"success":false,"data":[]})j", "", false});
  auto failed = m.ListStatus(cursor_, 7);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().Text(), "Failed to list status of AlibabaCloud");
  EXPECT_EQ(failed.error().Code(), 1006);
}

}  // namespace
}  // namespace nurv::offer::provider
