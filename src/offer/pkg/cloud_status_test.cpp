#include "offer/pkg/cloud_status.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "offer/pkg/files.h"

namespace nurv::offer::pkg {
namespace {

Event Ev(std::string id, std::string date, std::string service, std::string region) {
  Event e;
  e.Id = std::move(id);
  e.Meta.Date = std::move(date);
  e.Meta.ServiceCode = std::move(service);
  e.Meta.RegionCode = std::move(region);
  return e;
}

std::vector<std::string> Ids(const std::vector<const Event*>& events) {
  std::vector<std::string> out;
  for (const auto* e : events) out.push_back(e->Id);
  return out;
}

TEST(CloudStatus, LookupsAreExact) {
  CloudStatus s;
  s.ServiceList = {{"ecs", "first", {}}, {"ecs", "second", {}}, {"oss", "storage", {}}};
  s.EventList = {Ev("1", "2024-05-01", "ecs", "cn-hangzhou"), Ev("2", "2024-05-01", "oss", "cn-hangzhou"),
                 Ev("3", "2024-05-02", "ecs", "cn-hangzhou"), Ev("4", "2024-05-01", "ecs", "cn-beijing")};
  ASSERT_NE(s.GetCloudStatusService("ecs"), nullptr);
  EXPECT_EQ(s.GetCloudStatusService("ecs")->ServiceName, "first");
  EXPECT_EQ(s.GetCloudStatusService("ECS"), nullptr);
  EXPECT_EQ(s.GetCloudStatusService("rds"), nullptr);
  EXPECT_EQ(Ids(s.ListEventsByService("2024-05-01", "ecs")), (std::vector<std::string>{"1", "4"}));
  EXPECT_TRUE(s.ListEventsByService("2024-05-01", "ECS").empty());
  EXPECT_EQ(Ids(s.ListEventsByServiceAndRegion("2024-05-01", "ecs", "cn-beijing")), (std::vector<std::string>{"4"}));
  CloudStatus empty{"AlibabaCloud", "china", {}, {}};
  EXPECT_EQ(empty.GetCloudStatusService("ecs"), nullptr);
  EXPECT_TRUE(empty.ListEventsByService("2024-05-01", "ecs").empty());
}

TEST(CloudStatus, JsonKeysInFieldOrder) {
  CloudStatus s{"TencentCloud", "global", {{"cvm", "CVM", {{"ap-guangzhou", "Guangzhou"}}}}, {}};
  Event e = Ev("7", "2024-05-01", "cvm", "ap-guangzhou");
  e.Updates = {{"1", "2024-05-01 08:30:00", "fixed"}};
  s.EventList.push_back(e);
  std::string json = common::ToJson(s);
  EXPECT_EQ(json,
            R"({"provider":"TencentCloud","location":"global","serviceList":[{"serviceCode":"cvm","serviceName":"CVM",)"
            R"("regionList":[{"regionCode":"ap-guangzhou","regionName":"Guangzhou"}]}],"eventList":[{"id":"7","title":"",)"
            R"("level":"","startTime":"","recoveryTime":"","publishTime":"","updates":[{"id":"1",)"
            R"("publishTime":"2024-05-01 08:30:00","content":"fixed"}],"meta":{"date":"2024-05-01","serviceCode":"cvm",)"
            R"("serviceName":"","regionCode":"ap-guangzhou","regionName":""}}]})");
  auto back = common::FromJson<CloudStatus>(json);
  ASSERT_TRUE(back);
  EXPECT_EQ(common::ToJson(*back), json);
  EXPECT_EQ(common::ToJson(CloudStatus{"unknown", "unknown", {}, {}}),
            R"({"provider":"unknown","location":"unknown","serviceList":[],"eventList":[]})");
}

TEST(AtomicWriteFile, ReplacesWholeWithMode0644AndLeavesNoTemporary) {
  auto dir = std::filesystem::temp_directory_path() / ("offer-files-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  std::string path = (dir / "doc.json").string();
  ASSERT_TRUE(AtomicWriteFile(path, "old"));
  ASSERT_TRUE(AtomicWriteFile(path, "new"));
  std::ifstream in(path);
  std::stringstream ss;
  ss << in.rdbuf();
  EXPECT_EQ(ss.str(), "new");
  auto perms = std::filesystem::status(path).permissions();
  EXPECT_EQ(perms & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                std::filesystem::perms::group_read | std::filesystem::perms::others_read);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1);
  EXPECT_FALSE(AtomicWriteFile((dir / "missing" / "x").string(), "y"));
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace nurv::offer::pkg
