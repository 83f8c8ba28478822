#include "api/resource/handlers.h"

#include <gtest/gtest.h>

#include <set>

#include "api/util/api_pg_test_util.h"
#include "base/contract/fake/fake_provider.h"
#include "base/db/nurvdb_inventory.h"
#include "base/db/nurvdb_users.h"
#include "common/zoned_time.h"
#include "api/resource/details.h"
#include "api/resource/stats.h"
#include "api/resource/metrics.h"
#include "base/contract/rbill.h"
#include "error/nerr.h"

namespace nurv::api::resource {
namespace {

using nlohmann::json;

class ResourceApiPg : public util::testing::ApiPgTest {
 protected:
  void SetUp() override {
    ApiPgTest::SetUp();
    owner = NewUser("owner@example.com").Id;
    other = NewUser("other@example.com").Id;
    acc = NewAccount(owner, "NoSuchProviderType", "current name");
  }

  base::ResourceInventory Row(std::string native_id, std::string_view type, std::string name = {}) {
    base::ResourceInventory r;
    r.UserId = owner;
    r.Provider = "AWS";
    r.AccountId = acc;
    r.AccountName = "synced name";
    r.Type = std::string(type);
    r.RegionCode = "us-east-1";
    r.NativeId = std::move(native_id);
    r.Name = name.empty() ? r.NativeId : std::move(name);
    return r;
  }
  void Replace(std::vector<base::ResourceInventory> rows, std::string_view type) {
    ASSERT_TRUE(base::ReplaceResourceInventoryForAccountType(*nurv, acc, type, rows));
  }
  json Post(const std::string& path, const std::string& user, const std::string& body = {}) {
    auto r = Send("POST", "/v1/nurv/prov/resources" + path, user, body);
    EXPECT_EQ(r.status, 200);
    return Json(r);
  }
  static std::vector<std::string> Ids(const json& list) {
    std::vector<std::string> out;
    for (const auto& row : list) out.push_back(row.at("id").get<std::string>());
    return out;
  }

  std::string owner, other, acc;
};

TEST_F(ResourceApiPg, ListsPageSortAndKeepToTheCaller) {
  std::vector<base::ResourceInventory> rows;
  for (int i = 0; i < 30; ++i) {
    auto r = Row("i-" + std::to_string(100 + i), base::kInvCompute, "same");
    r.Detail.text = i == 0 ? "" : R"({"alias":"a","cpuCores":2})";
    rows.push_back(std::move(r));
  }
  rows[1].Detail.text = R"({"cpuCores":"two"})";  // not a server record
  Replace(rows, base::kInvCompute);
  Serve(RegisterHandlers);

  // An empty body, and one that does not bind, answer every row.
  for (std::string body : {"", "{", R"({"paginator":"x"})"}) {
    auto all = Post("/servers", owner, body);
    ASSERT_EQ(all["code"], 0) << body << all.dump();
    EXPECT_EQ(all["data"]["total"], 30);
    EXPECT_EQ(all["data"]["servers"].size(), 30u);
    EXPECT_EQ(all["data"]["servers"][0]["accountName"], "current name") << all.dump().substr(0, 1500);
  }
  // Three pages of ten over rows that tie on every sort key.
  std::set<std::string> seen;
  for (int page = 1; page <= 3; ++page) {
    auto got = Post("/servers", owner, R"({"paginator":{"pageSize":10,"page":)" + std::to_string(page) + "}}");
    for (const auto& id : Ids(got["data"]["servers"])) seen.insert(id);
  }
  EXPECT_EQ(seen.size(), 30u);
  auto zero = Post("/servers", owner, R"({"paginator":{"pageSize":0,"page":0}})");
  EXPECT_EQ(zero["data"]["servers"].size(), 10u);
  // An unknown sort column is the default order and reaches no SQL.
  auto hostile = Post("/servers", owner, R"({"sort":{"column":"name; DROP TABLE users","desc":true}})");
  auto plain = Post("/servers", owner, "{}");
  EXPECT_EQ(Ids(hostile["data"]["servers"]), Ids(plain["data"]["servers"]));
  EXPECT_TRUE(base::GetUserById(*nurv, owner));
  // A detail that is empty or does not decode still gives its row.
  for (const auto& s : plain["data"]["servers"]) {
    if (s["id"] == rows[0].GenId() || s["id"] == rows[1].GenId()) {
      EXPECT_EQ(s["cpuCores"], 0);
    }
  }

  auto stranger = Post("/servers", other, "{}");
  EXPECT_EQ(stranger["data"]["total"], 0);
  EXPECT_TRUE(stranger["data"]["servers"].is_array());
  EXPECT_TRUE(stranger["data"]["servers"].empty());
}

TEST_F(ResourceApiPg, KindRowsReadTheirDetail) {
  auto lb = Row("lb-1", base::kInvLb);
  lb.InstanceFamily = "alb";
  lb.Detail.text = R"({"backendTotal":3})";
  Replace({lb}, base::kInvLb);
  auto bucket = Row("b-1", base::kInvOss);
  bucket.ChargeType = "Standard";
  bucket.Detail.text = R"({"storageBytes":5000000000,"acl":"private"})";
  Replace({bucket}, base::kInvOss);
  auto nat = Row("nat-1", base::kInvNat);
  nat.ChargeType = "PostPaid";
  Replace({nat}, base::kInvNat);
  auto plain_disk = Row("d-attached", base::kInvVolume);
  plain_disk.AttachedTo = "i-1";
  plain_disk.Detail.text = R"({"iops":3000})";
  auto sys_disk = Row("d-system", base::kInvVolume);
  sys_disk.AttachedTo = "i-1";
  sys_disk.Detail.text = R"({"isSystem":true})";
  Replace({plain_disk, sys_disk}, base::kInvVolume);
  Serve(RegisterHandlers);

  auto lbs = Post("/loadbalancers", owner)["data"]["lbs"];
  ASSERT_EQ(lbs.size(), 1u);
  EXPECT_EQ(lbs[0]["backendTotal"], 3);
  EXPECT_EQ(lbs[0]["backendAvailable"], -1);
  EXPECT_EQ(lbs[0]["lbType"], "alb");
  EXPECT_TRUE(lbs[0]["flags"].is_null());
  auto buckets = Post("/oss", owner)["data"]["buckets"];
  ASSERT_EQ(buckets.size(), 1u);
  EXPECT_EQ(buckets[0]["storageClass"], "Standard");
  EXPECT_EQ(buckets[0]["storageBytes"], 5000000000LL);
  EXPECT_EQ(Post("/nats", owner)["data"]["nats"][0]["chargeType"], "PostPaid");
  // An attached disk is left out only when its detail says it is a system
  // disk; the list and the summary agree.
  auto disks = Post("/disks", owner)["data"];
  EXPECT_EQ(Ids(disks["disks"]), std::vector<std::string>{plain_disk.GenId()});
  EXPECT_EQ(disks["disks"][0]["iops"], 3000);
  // No server rows: no sync time.
  EXPECT_EQ(disks["syncedAt"], "");

  auto summary = Json(Send("GET", "/v1/nurv/prov/resources/summary", owner));
  ASSERT_EQ(summary["code"], 0) << summary.dump();
  std::map<std::string, json> by_category;
  for (const auto& item : summary["data"]["summary"]) by_category[item["category"]] = item;
  EXPECT_EQ(by_category["block"]["count"], 1);
  EXPECT_EQ(by_category["lb"]["count"], 1);
  // An account type without an adapter adds no cost.
  EXPECT_EQ(by_category["lb"]["currency"], "");

  auto facets = Json(Send("GET", "/v1/nurv/prov/resources/facets?type=lb.instance", owner));
  ASSERT_EQ(facets["code"], 0);
  EXPECT_EQ(facets["data"]["instanceFamilies"], json::array({"alb"}));
  EXPECT_EQ(facets["data"]["accounts"][0]["accountName"], "current name");
}

base::Amount Amt(double total) {
  base::Amount a;
  a.Total = total;
  return a;
}

// A bill of the month with the given charge items (code, name, payment).
base::RBillList Bills(std::vector<std::tuple<std::string, std::string, double>> items) {
  auto bill = std::make_shared<base::RBill>();
  bill->Bill.Granularity = "monthly";
  bill->Bill.Currency = "USD";
  double sum = 0;
  for (auto& [code, name, pay] : items) {
    auto item = std::make_shared<base::ChargeItem>();
    item->Code = code;
    item->Name = name;
    item->Bill.Currency = "USD";
    item->Bill.Price = Amt(pay);
    item->Bill.Invoice.Curr = Amt(pay);
    item->Bill.Payment.Curr = Amt(pay);
    sum += pay;
    bill->ChargeItems.push_back(std::move(item));
  }
  bill->Bill.Price = Amt(sum);
  bill->Bill.Payment.Curr = Amt(sum);
  return base::RBillList{bill};
}

TEST_F(ResourceApiPg, ServerDetailSplitsItsCost) {
  auto fake = base::FakeProvider::Of("AlibabaCloud");
  fake->OnListRBills = [](const base::ReqMeta&, const base::Account&, const base::ListRBillsReq& req)
      -> Result<base::RBillList> {
    if (req.Nrn.ends_with(":i-1")) return Bills({{"InstanceType", "实例", 10}, {"InternetOut", "", 3}, {"x", "公网流量", 2}});
    if (req.Nrn.ends_with(":d-1")) return Bills({{"Storage", "", 4}});
    if (req.Nrn.ends_with(":eip-1")) return Bills({{"Bandwidth", "", 1}});
    return base::RBillList{};
  };
  base::ScopedProvider registered(fake);
  acc = NewAccount(owner, "AlibabaCloud", "ali");
  auto server = Row("i-1", base::kInvCompute);
  server.NRN = "nurv:" + owner + ":AlibabaCloud:" + acc + "::ecs:cn-hangzhou::::i-1";
  server.Detail.text = R"({"attr":[{"key":"InternetChargeType","value":"PayByTraffic"}]})";
  Replace({server}, base::kInvCompute);
  auto disk = Row("d-1", base::kInvVolume);
  disk.AttachedTo = "i-1";
  disk.SizeGB = 40;
  disk.Detail.text = R"({"isSystem":true,"serialNumber":"sn-1"})";
  Replace({disk}, base::kInvVolume);
  auto eip = Row("eip-1", base::kInvEip);
  eip.AttachedTo = "i-1";
  eip.PublicIp = "1.2.3.4";
  Replace({eip}, base::kInvEip);
  Serve(RegisterHandlers);

  auto got = Post("/servers/detail", owner, json{{"id", server.GenId()}}.dump());
  ASSERT_EQ(got["code"], 0) << got.dump();
  const auto& d = got["data"];
  EXPECT_EQ(d["computeCost"]["payment"], 10);
  EXPECT_EQ(d["diskCost"]["payment"], 4);
  EXPECT_EQ(d["netCost"]["payment"], 6);  // 3 + 2 of the instance, 1 of the address
  EXPECT_EQ(d["netCost"]["chargeItems"].size(), 3u);
  EXPECT_EQ(d["totalCost"]["payment"], 20);
  EXPECT_TRUE(d["totalCost"]["chargeItems"].empty());
  EXPECT_EQ(d["currency"], "USD");
  EXPECT_EQ(d["netChargeType"], "PayByTraffic");
  EXPECT_EQ(d["hasEip"], true);
  ASSERT_EQ(d["disks"].size(), 1u);
  EXPECT_EQ(d["disks"][0]["serialNumber"], "sn-1");
  EXPECT_EQ(d["disks"][0]["isSystem"], true);
  EXPECT_EQ(d["trendMetricIds"]["cpu"], "acs_ecs_dashboard::CPUUtilization");
  // The attached disk's NRN is built from the account and the server's owner.
  bool asked = false;
  for (const auto& call : fake->CallsOf("ListRBills")) {
    asked = asked || call.Request.find("nurv:" + owner + ":AlibabaCloud:" + acc + "::yundisk:us-east-1::::d-1") !=
                         std::string::npos;
  }
  EXPECT_TRUE(asked);

  auto disk_detail = Post("/disks/detail", owner, json{{"id", disk.GenId()}}.dump());
  EXPECT_EQ(disk_detail["data"]["cost"]["payment"], 4);
  EXPECT_EQ(disk_detail["data"]["cost"]["discountRate"], 1);

  // Refusals: no id, another user's row, a row of another kind.
  const auto bad = nerr::BadRequest().Code();
  EXPECT_EQ(Post("/servers/detail", owner, "{}")["code"], bad);
  EXPECT_EQ(Post("/servers/detail", other, json{{"id", server.GenId()}}.dump())["code"], bad);
  EXPECT_EQ(Post("/servers/detail", owner, json{{"id", disk.GenId()}}.dump())["code"], bad);
  EXPECT_EQ(Post("/disks/detail", owner, json{{"id", server.GenId()}}.dump())["code"], bad);
}

TEST(ResourceStats, BandsBytesAndCounts) {
  EXPECT_EQ(UtilBand(20), 1);
  EXPECT_EQ(UtilBand(100), 4);
  EXPECT_EQ(UtilBand(-3), 0);
  EXPECT_EQ(UtilBand(19.99), 0);
  EXPECT_EQ(WholeGiB(1073741823), 0);
  EXPECT_EQ(WholeGiB(1073741824), 1);
  auto sorted = sortedCounts({{"a", 1}, {"b", 3}, {"c", 2}});
  ASSERT_EQ(sorted.size(), 3u);
  EXPECT_EQ(sorted[0].Label, "b");
  EXPECT_EQ(sorted[2].Label, "a");
}

TEST_F(ResourceApiPg, StatisticsCards) {
  std::vector<base::ResourceInventory> servers;
  for (int i = 0; i < 3; ++i) {
    auto r = Row("i-" + std::to_string(i), base::kInvCompute);
    r.Active = i != 2;
    r.CpuCores = 2;
    r.SyncedAt = common::ZonedTime::DateUtc(2024, 5, 1).ToTime();
    base::ServerMetricsSnapshot m;
    m.CpuUtil = base::UsageUtil{};
    m.CpuUtil->Available = true;
    m.CpuUtil->P95 = 5 + 40.0 * i;  // 5, 45, 85
    m.MemUtil = base::UsageUtil{};
    m.MemUtil->Available = true;
    m.MemUtil->P95 = 90 - 30.0 * i;  // 90, 60, 30
    r.Metrics = m;
    servers.push_back(std::move(r));
  }
  Replace(servers, base::kInvCompute);
  auto orphan = Row("d-free", base::kInvVolume);
  orphan.SizeGB = 10;
  auto attached = Row("d-data", base::kInvVolume);
  attached.AttachedTo = "i-0";
  attached.SizeGB = 20;
  auto system = Row("d-sys", base::kInvVolume);
  system.AttachedTo = "i-0";
  system.SizeGB = 40;
  system.Detail.text = R"({"isSystem":true,"category":"ssd"})";
  Replace({orphan, attached, system}, base::kInvVolume);
  std::vector<base::ResourceInventory> buckets;
  for (auto [name, bytes] : {std::pair<std::string, int64_t>{"b1", 1073741823}, {"b2", 1}}) {
    auto b = Row(name, base::kInvOss);
    b.Detail.text = R"({"storageBytes":)" + std::to_string(bytes) + "}";
    b.Flags = {"bucketPublic"};
    buckets.push_back(std::move(b));
  }
  Replace(buckets, base::kInvOss);
  Serve(RegisterHandlers);

  auto get = [&](const std::string& kind) {
    auto j = Json(Send("GET", "/v1/nurv/prov/resources/" + kind + "/stats", owner));
    EXPECT_EQ(j["code"], 0) << j.dump();
    return j["data"];
  };
  auto s = get("servers");
  EXPECT_EQ(s["total"], 3);
  EXPECT_EQ(s["running"], 2);
  EXPECT_EQ(s["cpuCores"], 6);
  EXPECT_EQ(s["cpuBands"], json::array({1, 0, 1, 0, 1}));
  EXPECT_EQ(s["memBands"], json::array({0, 1, 0, 1, 1}));
  EXPECT_EQ(s["avgCpu"], 45);
  EXPECT_EQ(s["signals"]["lowCpuCount"], 1);
  EXPECT_EQ(s["signals"]["highMemName"], "i-0");
  EXPECT_EQ(s["signals"]["stoppedNames"], json::array({"i-2"}));
  EXPECT_EQ(s["signals"]["orphanDiskCount"], 1);
  EXPECT_EQ(s["scatter"].size(), 3u);
  EXPECT_EQ(s["distribution"]["charge"][0]["label"], "-");
  EXPECT_EQ(s["currency"], "USD");
  const std::string synced = s["syncedAt"];
  EXPECT_EQ(common::ParseTimeLayout(common::TimeLayout::kRfc3339, synced)->time.ToTime(),
            common::ZonedTime::DateUtc(2024, 5, 1).ToTime())
      << synced;

  auto d = get("disks");
  EXPECT_EQ(d["total"], 2);  // the attached system disk is left out
  EXPECT_EQ(d["running"], 1);
  EXPECT_EQ(d["totalDiskGB"], 30);
  EXPECT_EQ(d["signals"]["orphanDiskCount"], 1);

  auto o = get("oss");
  EXPECT_EQ(o["totalDiskGB"], 1);  // the bytes are summed before the shift
  EXPECT_EQ(o["signals"]["idleEipCount"], 2);

  auto e = get("eips");  // no rows: every key present, bands zero
  EXPECT_EQ(e["total"], 0);
  EXPECT_TRUE(e["distribution"]["bandwidth"].is_array());
  EXPECT_EQ(e["cpuBands"], json::array({0, 0, 0, 0, 0}));
  EXPECT_TRUE(e["scatter"].is_array());
}

TEST_F(ResourceApiPg, DemonstrationMetricsAndAccountRoutes) {
  base::Account mock;
  mock.UserId = owner;
  mock.Type = "NoSuchProviderType";
  mock.Name = "demo";
  mock.Source = "Mock";
  ASSERT_TRUE(base::CreateAccount(*nurv, mock));
  auto fake = base::FakeProvider::Of("AlibabaCloud");
  fake->OnIsAccountServerSupported = [](const base::ReqMeta&) { return base::AccountServerSupport{true, "ecs", "ECS"}; };
  base::ScopedProvider registered(fake);
  const std::string ali = NewAccount(owner, "AlibabaCloud", "ali");
  Serve(RegisterHandlers);
  const std::string base = "/v1/nurv/prov/account/" + mock.Id + "/resource";

  auto series = Json(Send("POST", base + "/metrics/v2", owner,
                          R"({"nrn":"i-demo01","id":"MOCK::CPUUtilization","timePeriod":)"
                          R"({"start":"2024-05-01T00:00:00Z","end":"2024-05-01T01:00:00Z"}})"));
  ASSERT_EQ(series["code"], 0) << series.dump();
  const auto& points = series["data"]["set"]["metricsList"][0]["values"];
  EXPECT_EQ(points, json::array({36.53, 37.72}));
  auto month = Json(Send("POST", base + "/metrics/v2", owner,
                         R"({"nrn":"nurv:u:t:a::ecs:r::::i-demo01","id":"AWS/EC2::NetworkOut","timePeriod":)"
                         R"({"start":"2024-05-01T00:00:00Z","end":"2024-06-10T00:00:00Z"}})"));
  ASSERT_EQ(month["code"], 0) << month.dump().substr(0, 300);
  EXPECT_EQ(month["data"]["set"]["unit"], "bytes");
  EXPECT_EQ(month["data"]["set"]["metricsList"][0]["key"], "i-demo01");
  EXPECT_EQ(month["data"]["set"]["metricsList"][0]["values"].size(), 744u);
  auto same = Json(Send("POST", base + "/metrics/v2", owner,
                        R"({"nrn":"x","id":"cpu","timePeriod":{"start":"2024-05-01T00:00:00Z","end":"2024-05-01T00:00:00Z"}})"));
  EXPECT_EQ(same["code"], nerr::BadRequest().Code());

  auto last = Json(Send("POST", "/v1/nurv/prov/account/unknown/resource/metrics/last/v2", owner, R"({"nrn":"x"})"));
  EXPECT_EQ(last["code"], 0);
  EXPECT_EQ(last["data"]["metrics"], json::array());
  auto mock_last = Json(Send("POST", base + "/metrics/last/v2", owner, R"({"nrn":"i-demo01","metricsId":"mem"})"));
  ASSERT_EQ(mock_last["data"]["metrics"].size(), 1u);
  EXPECT_EQ(mock_last["data"]["metrics"][0]["provider"], "MOCK");
  auto meta = Json(Send("GET", base + "/metrics/meta/ignored", owner));
  ASSERT_EQ(meta["data"]["list"].size(), 5u);
  auto user = base::GetUserById(*nurv, owner);
  ASSERT_TRUE(user);
  EXPECT_EQ(meta["data"]["list"][1]["name"], user->Language == "en" ? "Memory utilization" : "内存利用率");
  // The demonstration account's type has no adapter: its server list is 2006.
  EXPECT_EQ(Json(Send("GET", base + "/servers/v2", owner))["code"], nerr::BadProvider().Code());

  // Accounts without an adapter set 2006; the list still holds the others.
  auto accounts = Json(Send("GET", "/v1/nurv/prov/resource/servers/accounts", owner));
  EXPECT_EQ(accounts["code"], nerr::BadProvider().Code());
  ASSERT_EQ(accounts["data"]["list"].size(), 1u);
  EXPECT_EQ(accounts["data"]["list"][0]["accountId"], ali);
}

TEST_F(ResourceApiPg, EveryRouteIsDescribedAndServedInDemoMode) {
  Serve(RegisterHandlers, /*demo=*/true);
  auto docs = ApiDocs();
  size_t described = 0;
  for (const auto& [path, methods] : docs["paths"].items()) {
    if (path.find("/resource") != std::string::npos) described += methods.size();
  }
  EXPECT_EQ(described, 28u);
  EXPECT_EQ(Routes().size(), 28u);
  // Read-only routes carry no demo guard.
  EXPECT_EQ(Post("/servers", owner)["code"], 0);
  EXPECT_EQ(Json(Send("GET", "/v1/nurv/prov/resources/servers/stats", owner))["code"], 0);
}

TEST(ResourceCostSplit, NetworkItemsAndBuiltNames) {
  struct Case {
    std::string code, name;
    bool network;
  } cases[] = {{"bandwidth", "x", false}, {"InternetOut", "", true}, {"x", "公网流量", true},
               {"Bandwidth", "", true},   {"y", "带宽", true},         {"InternetOutX", "", false}};
  for (const auto& c : cases) EXPECT_EQ(isNetworkChargeItem(c.code, c.name), c.network) << c.code << c.name;
  base::Account a;
  a.UserId = "U";
  a.Type = "AlibabaCloud";
  a.Id = "A";
  EXPECT_EQ(buildResourceNrn(a, "", "yundisk", "cn-hangzhou", "d-1"), "nurv:U:AlibabaCloud:A::yundisk:cn-hangzhou::::d-1");
  EXPECT_EQ(buildResourceNrn(a, "", "", "cn-hangzhou", "d-1"), "");
  EXPECT_EQ(buildResourceNrn(a, "", "yundisk", "cn-hangzhou", ""), "");
}

}  // namespace
}  // namespace nurv::api::resource
