#include "offer/offer_entry.h"

#include <gtest/gtest.h>
#include <yaml-cpp/yaml.h>

#include <cstdlib>
#include <thread>

#include "offer/builtin.h"
#include "offer/offer_test_util.h"
#include "offer/public_source.h"
#include "platform/boot/app.h"
#include "platform/boot/log_entries.h"

namespace nurv::offer {
namespace {

using testing::FakeClock;
using testing::FakeDataService;
using testing::Gzip;
using testing::Reply;
using testing::TempDir;
using testing::WriteAll;

constexpr const char* kAws = "regions/aws_regions.json";
constexpr const char* kExchange = "exchange/exchange.json";
constexpr const char* kAlibabaChina = "status/v2/alibaba/status_china.json.gz";

common::Time At(int64_t secs) { return common::Time(std::chrono::seconds(secs)); }
constexpr int64_t kBinaryTime = 1'700'000'000;

// An entry with an injected clock and built-in time.
struct Harness {
  explicit Harness(BootConfigE c, std::shared_ptr<const Clock> clock = nullptr) {
    OfferOptions o;
    o.now = [this] { return At(now.load()); };
    o.binary_time = At(kBinaryTime);
    o.clock = std::move(clock);
    o.request_timeout = std::chrono::seconds(10);
    entry = std::make_shared<OfferEntry>(std::move(c), platform::StdoutLoggerEntry(), nullptr, o);
  }
  std::atomic<int64_t> now{kBinaryTime + 100};
  std::shared_ptr<OfferEntry> entry;
};

BootConfigE Config(std::string source, std::vector<std::string> urls = {}, std::string cache = {}) {
  BootConfigE c;
  c.Enabled = true;
  c.Source = std::move(source);
  c.DisableRefresh = true;
  c.BaseUrls = std::move(urls);
  c.CacheDir = std::move(cache);
  return c;
}

std::optional<SyncItem> Item(const SyncStatus& s, std::string_view key) {
  for (const auto& i : s.Items) {
    if (i.Key == key) return i;
  }
  return std::nullopt;
}

void WriteCache(const TempDir& dir, const std::string& key, std::string_view bytes, int64_t synced) {
  WriteAll(dir.path() / key, bytes);
  WriteAll(dir.path() / (key + ".meta.json"), common::ToJson(CacheMeta{"e1", At(synced), "http://x/" + key}));
}

// Waits (bounded) for the background sync to end.
bool WaitIdle(const OfferEntry& e) {
  for (int i = 0; i < 4000; ++i) {
    if (!e.GetSyncStatus().Syncing) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

TEST(OfferEntry, IdentityAndLocalSource) {
  Harness h(Config("local"));
  OfferEntry& e = *h.entry;
  EXPECT_EQ(e.GetName(), "nurv-offer-entry");
  EXPECT_EQ(e.GetType(), "NurvOfferEntry");
  EXPECT_EQ(e.GetDescription(), "nurv offer client entry");
  EXPECT_EQ(e.String(), "{}");
  auto before = e.GetExchangeSet();
  EXPECT_EQ(before.BaseCode, "USD");
  EXPECT_TRUE(before.ByDate.empty());

  ASSERT_TRUE(e.Bootstrap());
  SyncStatus s = e.GetSyncStatus();
  EXPECT_EQ(s.Source, "local");
  EXPECT_FALSE(s.Syncing);
  ASSERT_EQ(s.Items.size(), 13u);
  for (size_t i = 0; i < s.Items.size(); ++i) {
    EXPECT_EQ(s.Items[i].Source, "builtin") << s.Items[i].Key;
    EXPECT_TRUE(s.Items[i].OK) << s.Items[i].Key << ": " << s.Items[i].Error;
    EXPECT_EQ(s.Items[i].DataAt, At(kBinaryTime));
    if (i) {
      EXPECT_LT(s.Items[i - 1].Key, s.Items[i].Key);
    }
  }
  auto status = e.StatusAlibaba("china");
  EXPECT_EQ(status->Provider, "AlibabaCloud");
  EXPECT_EQ(status->Location, "china");
  EXPECT_TRUE(status->ServiceList.empty());
  EXPECT_TRUE(e.WebStatus(true)->empty());
  e.Interrupt();
}

TEST(OfferEntry, BuiltInDocumentsHoldTheAnchors) {
  Harness h(Config("local"));
  OfferEntry& e = *h.entry;
  ASSERT_TRUE(e.Bootstrap());

  auto aws = e.RegionsAws();
  EXPECT_EQ(aws.size(), 36u);
  EXPECT_EQ(aws.ByLocation("global").size(), 34u);
  EXPECT_EQ(aws.ByLocation("china").size(), 2u);
  ASSERT_NE(aws.ByCode("us-east-1"), nullptr);
  EXPECT_EQ(aws.ByCode("us-east-1")->Id, "global::us-east-1");
  EXPECT_EQ(aws.ByCode("us-east-1")->RegionName, "US East (N. Virginia)");

  auto ali = e.RegionsAlibaba();
  ASSERT_EQ(ali.size(), 70u);
  EXPECT_EQ(ali.ByLocation("china").size(), 35u);
  EXPECT_EQ(ali[0].Location, "china");
  EXPECT_EQ(ali.ByCode("cn-hangzhou")->Location, "china");
  EXPECT_EQ(ali.ByCode("CN-HANGZHOU"), nullptr);
  ASSERT_NE(ali.ByName("China(Beijing)"), nullptr);
  EXPECT_EQ(ali.ByName("China(Beijing)")->Id, "global::cn-beijing");

  auto tencent = e.RegionsTencent();
  auto [gz, found] = tencent.ById("1");
  ASSERT_TRUE(found);
  EXPECT_EQ(gz->Id, "1::china::ap-guangzhou");

  auto azure = e.RegionsAzure();
  ASSERT_NE(azure.ByCode("eastus"), nullptr);
  EXPECT_EQ(azure.ByCode("eastus")->RegionName, "East US");
  auto skus = e.SkuVmsAzure();
  for (const auto& r : azure) EXPECT_TRUE(skus->contains(r.RegionCode)) << r.RegionCode;
  const auto* d2 = skus->GetSku("eastus", "Standard_D2s_v3");
  ASSERT_NE(d2, nullptr);
  EXPECT_EQ(d2->VCpus, 2);
  EXPECT_EQ(d2->MemGB, 8);
  EXPECT_EQ(d2->RegionCode, "eastus");
  EXPECT_EQ(skus->GetSku("EastUS", "Standard_D2s_v3"), nullptr);

  EXPECT_NE(e.RegionsHuawei().ByCode("cn-north-4"), nullptr);
  EXPECT_TRUE(e.RegionsHuawei().ByLocation("global").empty());
  EXPECT_EQ(e.RegionsUCloud().ByCode("cn-bj2")->RegionAlias, "北京二");
  EXPECT_NE(e.RegionsVolc().ByCode("cn-beijing"), nullptr);
  EXPECT_EQ(e.ServicesMapHuawei().GetResourceTypeName("ecs", "cloudservers"), "云服务器");
  auto types = e.ResourceTypeMapAlibaba();
  ASSERT_TRUE(types.contains("ACS::ECS::Instance"));
  EXPECT_EQ(types["ACS::ECS::Instance"].ServiceCode, "ecs");
  EXPECT_EQ(types["ACS::ECS::Instance"].Code, "instance");
  EXPECT_NE(e.ResourceTypeListVolcengine().GetServiceByCode("ECS", "Instance"), nullptr);
  EXPECT_FALSE(e.ServicesForTagMapHuawei().empty());

  auto fx = e.GetExchangeSet();
  EXPECT_EQ(fx.BaseCode, "USD");
  ASSERT_GT(fx.ByDate.size(), 70u);
  EXPECT_GT(fx.ByDate[0].Date, fx.ByDate[1].Date);
  EXPECT_EQ(fx.ByDate.back().Date, "2020-01-31");
  EXPECT_EQ(fx.ByDate[0].RateList[0].CurrencyCode, "USD");
  EXPECT_EQ(fx.ByDate[0].RateList[0].Rate, 1);
  EXPECT_EQ(fx.ByDate[0].RateList.size(), 10u);  // RUB is no longer published
  EXPECT_EQ(fx.ByDate.back().RateList.size(), 11u);
}

TEST(OfferEntry, AccessorsHandOutCopiesAndSharedValuesAsDocumented) {
  Harness h(Config("local"));
  OfferEntry& e = *h.entry;
  ASSERT_TRUE(e.Bootstrap());
  auto aws = e.RegionsAws();
  aws[0].RegionName = "changed";
  aws.clear();
  EXPECT_EQ(e.RegionsAws().size(), 36u);
  EXPECT_NE(e.RegionsAws()[0].RegionName, "changed");
  auto fx = e.GetExchangeSet();
  fx.ByDate[0].RateList[1].Rate = -1;
  EXPECT_NE(e.GetExchangeSet().ByDate[0].RateList[1].Rate, -1);
  auto services = e.ServicesMapHuawei();
  services["ecs"].ResourceTypes.clear();
  EXPECT_FALSE(e.ServicesMapHuawei()["ecs"].ResourceTypes.empty());
  EXPECT_EQ(e.SkuVmsAzure().get(), e.SkuVmsAzure().get());  // shared, read-only
  EXPECT_EQ(e.ListStatus("AlibabaCloud", "china").get(), e.ListStatus("AlibabaCloud", "china").get());
}

TEST(OfferEntry, ListStatusChoosesByExactProviderAndLocation) {
  Harness h(Config("local"));
  OfferEntry& e = *h.entry;
  ASSERT_TRUE(e.Bootstrap());
  struct Case {
    const char* provider;
    const char* location;
    const char* want_provider;
    const char* want_location;
  };
  for (const auto& c : {Case{"HuaweiCloud", "china", "HuaweiCloud", "china"},
                        Case{"HuaweiCloud", "global", "HuaweiCloud", "global"},
                        Case{"AlibabaCloud", "China", "AlibabaCloud", "global"},
                        Case{"TencentCloud", "china", "TencentCloud", "china"},
                        Case{"TencentCloud", "", "TencentCloud", "global"},
                        Case{"AWS", "china", "unknown", "unknown"}}) {
    auto s = e.ListStatus(c.provider, c.location);
    EXPECT_EQ(s->Provider, c.want_provider) << c.provider << "/" << c.location;
    EXPECT_EQ(s->Location, c.want_location) << c.provider << "/" << c.location;
  }
  EXPECT_EQ(common::ToJson(*e.ListStatus("AWS", "china")),
            R"({"provider":"unknown","location":"unknown","serviceList":[],"eventList":[]})");
  EXPECT_EQ(e.StatusHuawei("china")->Provider, "HuaweiCloud");
}

TEST(OfferEntry, StartUpLoadPrefersACacheNewerThanTheBuiltInCopies) {
  std::string one = R"([{"id":"global::xx-1","regionCode":"xx-1","regionName":"X","location":"global"}])";
  struct Case {
    const char* name;
    int64_t synced;
    const char* origin;
    size_t regions;
  };
  for (const auto& c : {Case{"newer", kBinaryTime + 10, "cache", 1}, Case{"older", kBinaryTime - 10, "builtin", 36}}) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    WriteCache(dir, kAws, one, c.synced);
    Harness h(Config("public", {"http://127.0.0.1:1"}, dir.str()));
    ASSERT_TRUE(h.entry->Bootstrap());
    EXPECT_EQ(h.entry->RegionsAws().size(), c.regions);
    auto item = Item(h.entry->GetSyncStatus(), kAws);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->Source, c.origin);
    EXPECT_EQ(item->DataAt, std::string(c.origin) == "cache" ? At(c.synced) : At(kBinaryTime));
    EXPECT_EQ(h.entry->GetSyncStatus().Source, "public");
  }
}

TEST(OfferEntry, CachedStatusIsUsedAtStartWhateverItsAge) {
  TempDir dir;
  WriteCache(dir, kAlibabaChina, Gzip(R"({"provider":"AlibabaCloud","location":"china","serviceList":[)"
                                      R"({"serviceCode":"ecs","serviceName":"ECS","regionList":[]}],"eventList":[]})"),
             10);
  WriteCache(dir, "status/web/clouds.json", R"({"en":true})", 10);
  Harness h(Config("public", {"http://127.0.0.1:1"}, dir.str()));
  ASSERT_TRUE(h.entry->Bootstrap());
  EXPECT_NE(h.entry->StatusAlibaba("china")->GetCloudStatusService("ecs"), nullptr);
  EXPECT_EQ(*h.entry->WebStatus(false), R"({"en":true})");
  EXPECT_TRUE(h.entry->WebStatus(true)->empty());
  auto s = h.entry->GetSyncStatus();
  EXPECT_EQ(s.Items.size(), 15u);  // 13 built-in copies and the two cached status documents
  EXPECT_EQ(Item(s, kAlibabaChina)->Source, "cache");
  EXPECT_EQ(Item(s, kAlibabaChina)->DataAt, At(10));
}

TEST(OfferEntry, BrokenCachedDocumentIsDroppedAndTheBuiltInCopyLoads) {
  TempDir dir;
  WriteCache(dir, kExchange, "{broken", kBinaryTime + 50);
  Harness h(Config("public", {"http://127.0.0.1:1"}, dir.str()));
  ASSERT_TRUE(h.entry->Bootstrap());
  EXPECT_FALSE(std::filesystem::exists(dir.path() / kExchange));
  EXPECT_FALSE(std::filesystem::exists(dir.path() / (std::string(kExchange) + ".meta.json")));
  auto item = Item(h.entry->GetSyncStatus(), kExchange);
  ASSERT_TRUE(item);
  EXPECT_EQ(item->Source, "builtin");
  EXPECT_TRUE(item->OK);
  EXPECT_FALSE(h.entry->GetExchangeSet().ByDate.empty());
}

TEST(OfferEntry, UnreachableSourceKeepsEachItemsOriginWithTheError) {
  Harness h(Config("public", {"http://127.0.0.1:1"}));
  OfferEntry& e = *h.entry;
  ASSERT_TRUE(e.Bootstrap());
  h.now = kBinaryTime + 200;
  EXPECT_FALSE(e.RefreshAll("public"));
  SyncStatus s = e.GetSyncStatus();
  ASSERT_EQ(s.Items.size(), 21u);
  for (const auto& item : s.Items) {
    SCOPED_TRACE(item.Key);
    EXPECT_FALSE(item.OK);
    EXPECT_NE(item.Error.find("offer " + item.Key + ": "), std::string::npos) << item.Error;
    bool builtin = Builtin(item.Key).has_value();
    EXPECT_EQ(item.Source, builtin ? "builtin" : "");
    EXPECT_EQ(item.At, At(builtin ? kBinaryTime + 100 : kBinaryTime + 200));
  }
  EXPECT_EQ(e.RegionsAws().size(), 36u);  // the data stays

  h.now = kBinaryTime + 300;
  EXPECT_FALSE(e.RefreshRegions("public"));
  auto again = Item(e.GetSyncStatus(), kAws);
  EXPECT_EQ(again->Source, "");
  EXPECT_EQ(again->At, At(kBinaryTime + 300));
  EXPECT_EQ(again->DataAt, At(kBinaryTime + 300));
}

TEST(OfferEntry, PublicRefreshSwapsInFetchedDocumentsAndSkipsBadOnes) {
  FakeDataService svc;
  svc.SetDefault({500, "", "", false});
  svc.Set(kAws, {200, R"([{"id":"global::zz-1","regionCode":"zz-1","regionName":"Z","location":"global"}])", "", false});
  svc.Set(kExchange, {200, R"({"baseCode":"USD","byDate":"not a list"})", "", false});
  svc.Set(kAlibabaChina, {200, Gzip(R"({"provider":"AlibabaCloud","location":"china","serviceList":[],)"
                                    R"("eventList":[{"id":"1","meta":{"date":"2024-05-01","serviceCode":"ecs"}}]})"),
                          "", false});
  svc.Set("status/web/clouds-zh.json", {200, R"({"zh":1})", "", false});
  TempDir dir;
  Harness h(Config("public", {svc.base()}, dir.str()));
  OfferEntry& e = *h.entry;
  ASSERT_TRUE(e.Bootstrap());
  auto st = e.RefreshAll("public");
  ASSERT_FALSE(st);  // the keys answering 500, and the exchange document that does not decode
  EXPECT_EQ(e.RegionsAws().size(), 1u);
  EXPECT_FALSE(e.GetExchangeSet().ByDate.empty());
  EXPECT_EQ(e.StatusAlibaba("china")->ListEventsByService("2024-05-01", "ecs").size(), 1u);
  EXPECT_EQ(*e.WebStatus(true), R"({"zh":1})");
  auto s = e.GetSyncStatus();
  EXPECT_EQ(Item(s, kAws)->Source, svc.base() + "/" + kAws);
  EXPECT_TRUE(Item(s, kAws)->OK);
  EXPECT_FALSE(Item(s, kExchange)->OK);
  EXPECT_EQ(Item(s, kExchange)->Source, "builtin");
  EXPECT_TRUE(e.RefreshStatus("local"));

  // A restart comes up from the fetched copies in the cache folder.
  Harness again(Config("public", {"http://127.0.0.1:1"}, dir.str()));
  again.now = kBinaryTime + 500;
  ASSERT_TRUE(again.entry->Bootstrap());
  EXPECT_EQ(again.entry->RegionsAws().size(), 1u);
  EXPECT_EQ(Item(again.entry->GetSyncStatus(), kAlibabaChina)->Source, "cache");
}

TEST(OfferEntry, UnknownSourceIsAnError) {
  Harness h(Config("local"));
  auto st = h.entry->RefreshExchange("nowhere");
  ASSERT_FALSE(st);
  EXPECT_EQ(st.error().Text(), "unknown offer source \"nowhere\"");
  EXPECT_EQ(Item(h.entry->GetSyncStatus(), kExchange)->Source, "nowhere");
  auto pub = h.entry->RefreshExchange("public");
  ASSERT_FALSE(pub);
  EXPECT_EQ(pub.error().Text(), "public source not configured");
}

TEST(OfferEntry, OneBackgroundSyncAtATimeAndInterruptEndsIt) {
  FakeDataService svc;
  svc.SetDefault({500, "", "", true});
  Harness h(Config("public", {svc.base()}));
  OfferEntry& e = *h.entry;
  ASSERT_TRUE(e.Bootstrap());
  e.SyncNow();
  EXPECT_TRUE(e.GetSyncStatus().Syncing);
  ASSERT_TRUE(svc.WaitForRequests(1));
  e.SyncNow();  // returns at once: a sync runs
  EXPECT_TRUE(e.GetSyncStatus().Syncing);
  std::thread stop([&] { e.Interrupt(); });
  svc.Release();
  stop.join();
  EXPECT_LT(svc.Requests().size(), 21u);  // ended between requests
  EXPECT_EQ(svc.Count(std::string("regions/alibaba_regions.json")), 1u);
}

TEST(OfferEntry, SyncNowRunsWithRefreshDisabledOnlyForThePublicSource) {
  FakeDataService svc;
  svc.SetDefault({500, "", "", false});
  Harness h(Config("public", {svc.base()}));
  ASSERT_TRUE(h.entry->Bootstrap());
  EXPECT_TRUE(svc.Requests().empty());  // disableRefresh: no sync at start
  h.entry->SyncNow();
  ASSERT_TRUE(WaitIdle(*h.entry));
  EXPECT_EQ(svc.Requests().size(), 21u);

  Harness local(Config("local", {svc.base()}));
  ASSERT_TRUE(local.entry->Bootstrap());
  local.entry->SyncNow();
  EXPECT_FALSE(local.entry->GetSyncStatus().Syncing);
  EXPECT_EQ(svc.Requests().size(), 21u);
}

TEST(OfferEntry, ScheduleSyncsAtStartThenStatusEveryPeriodAndTheRestAtMidnight) {
  ::setenv("TZ", "UTC", 1);
  ::tzset();
  FakeDataService svc;
  svc.SetDefault({500, "", "", false});
  // 2024-05-01 23:00:00 UTC.
  auto clock = std::make_shared<FakeClock>(WallTime(std::chrono::seconds(1714604400)));
  BootConfigE c = Config("public", {svc.base()});
  c.DisableRefresh = false;
  Harness h(c, clock);
  OfferEntry& e = *h.entry;
  ASSERT_TRUE(e.Bootstrap());
  ASSERT_TRUE(svc.WaitForRequests(21));  // the background sync at start
  ASSERT_TRUE(WaitIdle(e));
  EXPECT_EQ(svc.Count(kAlibabaChina), 1u);

  clock->Advance(std::chrono::seconds(1800));  // 23:30: a status tick
  ASSERT_TRUE(svc.WaitForRequests(29));
  EXPECT_EQ(svc.Count(kAlibabaChina), 2u);
  EXPECT_EQ(svc.Count(kAws), 1u);

  clock->Advance(std::chrono::seconds(1800));  // 00:00: the daily job and a status tick
  ASSERT_TRUE(svc.WaitForRequests(29 + 13 + 8)) << svc.Requests().size();
  EXPECT_EQ(svc.Count(kAws), 2u);
  EXPECT_EQ(svc.Count(kExchange), 2u);
  EXPECT_EQ(svc.Count(kAlibabaChina), 3u);
  e.Interrupt();
  size_t seen = svc.Requests().size();
  clock->Advance(std::chrono::seconds(86400));
  EXPECT_EQ(svc.Requests().size(), seen);
}

TEST(OfferEntry, SectionItemsChooseTheDomainSpecificOne) {
  struct Case {
    const char* name;
    const char* section;
    const char* domain;
    const char* want_source;  // empty: no entry
  };
  for (const auto& c : {
           Case{"specific first", "[{domain: prod, enabled: true, source: local}, {domain: '*', enabled: true, source: a}]",
                "prod", "local"},
           Case{"specific last", "[{domain: '*', enabled: true, source: a}, {domain: prod, enabled: true, source: local}]",
                "prod", "local"},
           Case{"two wildcards: the first", "[{enabled: true, source: a}, {domain: '*', enabled: true, source: b}]", "prod",
                "a"},
           Case{"two specific: the later", "[{domain: prod, enabled: true, source: a}, {domain: prod, enabled: true, source: b}]",
                "prod", "b"},
           Case{"other domain and disabled", "[{domain: test, enabled: true, source: a}, {enabled: false, source: b}]",
                "prod", ""},
           Case{"a map is one item", "{domain: '*', enabled: true, source: local, baseUrls: [http://127.0.0.1:1/]}",
                "prod", "local"},
       }) {
    SCOPED_TRACE(c.name);
    ::setenv("DOMAIN", c.domain, 1);
    platform::App app;
    platform::RegisterStandardKinds(app);
    RegisterOfferEntryKind(app);
    ASSERT_TRUE(app.LoadDocument(std::string("offer: ") + c.section));
    auto e = app.FindAs<OfferEntry>(kOfferEntryKind, kOfferEntryName);
    if (std::string(c.want_source).empty()) {
      EXPECT_EQ(e, nullptr);
      continue;
    }
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->config().Source, c.want_source);
    EXPECT_EQ(e->config().Name, "nurv-offer-entry");
  }
  ::unsetenv("DOMAIN");
}

TEST(OfferEntry, AnySourceButLocalIsPublic) {
  for (const char* source : {"", "cache", "public"}) {
    Harness h(Config(source, {"http://127.0.0.1:1"}));
    ASSERT_TRUE(h.entry->Bootstrap());
    EXPECT_EQ(h.entry->GetSyncStatus().Source, "public") << source;
    EXPECT_EQ(h.entry->GetSyncStatus().Items.size(), 13u);
  }
}

TEST(OfferEntry, SyncStatusJson) {
  SyncStatus s{"public", false, {}};
  EXPECT_EQ(common::ToJson(s), R"({"source":"public","syncing":false,"items":[]})");
  s.Items.push_back({"k", "builtin", At(0), At(1), true, ""});
  EXPECT_EQ(common::ToJson(s), R"({"source":"public","syncing":false,"items":[{"key":"k","source":"builtin",)"
                               R"("at":"1970-01-01T00:00:00Z","dataAt":"1970-01-01T00:00:01Z","ok":true}]})");
}

}  // namespace
}  // namespace nurv::offer
