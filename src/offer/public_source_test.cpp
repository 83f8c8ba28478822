#include "offer/public_source.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "offer/offer_test_util.h"

namespace nurv::offer {
namespace {

using testing::FakeDataService;
using testing::Gzip;
using testing::ReadAll;
using testing::Reply;
using testing::TempDir;
using testing::WriteAll;

constexpr const char* kKey = "regions/aws_regions.json";
constexpr const char* kGzKey = "status/v2/alibaba/status_china.json.gz";

common::Time At(int64_t secs) { return common::Time(std::chrono::seconds(secs)); }

PublicSourceOptions Clocked(int64_t* now) {
  PublicSourceOptions o;
  o.now = [now] { return At(*now); };
  o.timeout = std::chrono::seconds(10);
  return o;
}

TEST(PublicSource, BaseAddressesLoseTrailingSlashes) {
  FakeDataService svc;
  svc.Set(kKey, {200, "[]", "", false});
  PublicSource src({svc.base() + "//"}, "");
  auto got = src.Get(kKey);
  ASSERT_TRUE(got) << got.error().Text();
  EXPECT_EQ(got->origin, svc.base() + "/" + kKey);
  ASSERT_EQ(svc.Requests().size(), 1u);
  EXPECT_EQ(svc.Requests()[0].path, std::string("/") + kKey);
  EXPECT_EQ(PublicSource({}, "").urls(), std::vector<std::string>{std::string(kDefaultPublicEndpoint)});
}

TEST(PublicSource, FailingAddressesFallThroughAndTheAnsweringOneIsPreferred) {
  struct Case {
    const char* name;
    const char* key;
    Reply first;
  };
  std::string bad_gz = Gzip("{not json");
  for (const Case& c : {Case{"500", kKey, {500, "oops", "", false}},
                        Case{"invalid JSON", kKey, {200, "{not json", "", false}},
                        Case{"invalid JSON after gunzip", kGzKey, {200, bad_gz, "", false}},
                        Case{"not gzip", kGzKey, {200, "{}", "", false}},
                        Case{"304 with nothing cached", kKey, {304, "", "", false}}}) {
    SCOPED_TRACE(c.name);
    FakeDataService a, b;
    std::string good = std::string(c.key).ends_with(".gz") ? Gzip(R"({"provider":"AlibabaCloud"})") : "[1]";
    a.SetDefault(c.first);
    b.SetDefault({200, good, "", false});
    TempDir dir;
    PublicSource src({a.base(), b.base()}, dir.str());
    auto got = src.Get(c.key);
    ASSERT_TRUE(got) << got.error().Text();
    EXPECT_EQ(got->bytes, good);
    EXPECT_EQ(got->origin, b.base() + "/" + c.key);
    EXPECT_EQ(src.preferred(), 1u);
    EXPECT_EQ(ReadAll(dir.path() / c.key), good);  // stored as served
    ASSERT_TRUE(src.Get(c.key));
    EXPECT_EQ(a.Requests().size(), 1u);  // the next get starts with the second address
  }
}

TEST(PublicSource, EveryAddressFailingNamesKeyAndFailuresInOrder) {
  FakeDataService a, b;
  a.SetDefault({500, "", "", false});
  b.SetDefault({200, "nope", "", false});
  PublicSource src({a.base(), b.base()}, "");
  auto got = src.Get(kKey);
  ASSERT_FALSE(got);
  EXPECT_EQ(got.error().Text(), "offer regions/aws_regions.json: " + a.base() + "/" + kKey + ": HTTP 500; " +
                                    b.base() + "/" + kKey + ": not valid JSON");
  // The address that answered (with a body that failed the check) is preferred.
  EXPECT_EQ(src.preferred(), 1u);
}

TEST(PublicSource, ConditionalRequestAndNotModified) {
  FakeDataService svc;
  svc.Set(kKey, {200, "[1,2]", "abc", false});
  TempDir dir;
  int64_t now = 1000;
  PublicSource src({svc.base()}, dir.str(), Clocked(&now));
  auto first = src.Get(kKey);
  ASSERT_TRUE(first);
  auto meta = common::FromJson<CacheMeta>(ReadAll(dir.path() / (std::string(kKey) + ".meta.json")));
  ASSERT_TRUE(meta);
  EXPECT_EQ(meta->ETag, "abc");
  EXPECT_EQ(meta->SyncedAt, At(1000));
  EXPECT_EQ(meta->URL, svc.base() + "/" + kKey);

  // The server now has other bytes under the same tag: 304 proves the cache served.
  svc.Set(kKey, {200, "[9]", "abc", false});
  now = 2000;
  PublicSource other({"http://127.0.0.1:1", svc.base() + "/"}, dir.str(), Clocked(&now));
  auto second = other.Get(kKey);
  ASSERT_TRUE(second) << second.error().Text();
  EXPECT_EQ(second->bytes, "[1,2]");
  EXPECT_EQ(second->origin, svc.base() + "/" + kKey);
  EXPECT_EQ(svc.Requests().back().if_none_match, "abc");
  meta = common::FromJson<CacheMeta>(ReadAll(dir.path() / (std::string(kKey) + ".meta.json")));
  ASSERT_TRUE(meta);
  EXPECT_EQ(meta->ETag, "abc");
  EXPECT_EQ(meta->SyncedAt, At(2000));
  EXPECT_EQ(meta->URL, svc.base() + "/" + kKey);
}

TEST(PublicSource, CacheWithoutMetaSendsNoTagAndIsDatedByTheFile) {
  FakeDataService svc;
  svc.Set(kKey, {200, "[3]", "abc", false});
  TempDir dir;
  WriteAll(dir.path() / kKey, "[0]");
  PublicSource src({svc.base()}, dir.str());
  auto cached = src.GetCached(kKey);
  ASSERT_TRUE(cached);
  EXPECT_FALSE(cached->has_meta);
  struct stat st {};
  ASSERT_EQ(::stat((dir.path() / kKey).c_str(), &st), 0);
  EXPECT_EQ(std::chrono::duration_cast<std::chrono::seconds>(cached->meta.SyncedAt.time_since_epoch()).count(),
            st.st_mtim.tv_sec);
  auto got = src.Get(kKey);
  ASSERT_TRUE(got);
  EXPECT_EQ(got->bytes, "[3]");
  EXPECT_EQ(svc.Requests()[0].if_none_match, "");
}

TEST(PublicSource, NoCacheFolderWritesNothingAndSendsNoTag) {
  FakeDataService svc;
  svc.Set(kKey, {200, "[]", "abc", false});
  PublicSource src({svc.base()}, "");
  ASSERT_TRUE(src.Get(kKey));
  ASSERT_TRUE(src.Get(kKey));
  EXPECT_EQ(svc.Requests()[1].if_none_match, "");
  EXPECT_FALSE(src.GetCached(kKey));
}

TEST(PublicSource, CacheFilesAndFoldersHaveTheirModesAndNoTemporaryRemains) {
  FakeDataService svc;
  svc.SetDefault({200, Gzip("{}"), "t1", false});
  TempDir dir;
  ::umask(077);
  PublicSource src({svc.base()}, (dir.path() / "cache").string());
  ASSERT_TRUE(src.Get(kGzKey));
  ::umask(022);
  auto mode = [](const std::filesystem::path& p) {
    struct stat st {};
    ::stat(p.c_str(), &st);
    return st.st_mode & 0777;
  };
  EXPECT_EQ(mode(dir.path() / "cache"), 0755u);
  EXPECT_EQ(mode(dir.path() / "cache/status/v2/alibaba"), 0755u);
  EXPECT_EQ(mode(dir.path() / "cache" / kGzKey), 0644u);
  EXPECT_EQ(mode(dir.path() / "cache" / (std::string(kGzKey) + ".meta.json")), 0644u);
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir.path() / "cache/status/v2/alibaba")) {
    names.push_back(e.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"status_china.json.gz", "status_china.json.gz.meta.json"}));
  src.Drop(kGzKey);
  EXPECT_FALSE(src.GetCached(kGzKey));
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "cache" / (std::string(kGzKey) + ".meta.json")));
}

TEST(PublicSource, BodiesAndDecompressionAreBounded) {
  FakeDataService svc;
  svc.Set(kKey, {200, "[" + std::string(5000, ' ') + "]", "", false});
  PublicSourceOptions o;
  o.max_document_bytes = 1000;
  PublicSource src({svc.base()}, "", o);
  auto got = src.Get(kKey);
  ASSERT_FALSE(got);
  EXPECT_NE(got.error().Text().find("larger than 1000 bytes"), std::string::npos) << got.error().Text();

  std::string bomb = Gzip(std::string(10 * 1024 * 1024, '0'));
  auto out = PublicSource::MaybeGunzip(kGzKey, bomb, 1024 * 1024);
  ASSERT_FALSE(out);
  EXPECT_NE(out.error().Text().find(kGzKey), std::string::npos);
  EXPECT_NE(out.error().Text().find("larger than 1048576 bytes"), std::string::npos);
  EXPECT_FALSE(PublicSource::MaybeGunzip(kGzKey, "plain", 100));
  EXPECT_FALSE(PublicSource::MaybeGunzip(kGzKey, Gzip("{}").substr(0, 12), 100));
  EXPECT_EQ(*PublicSource::MaybeGunzip(kKey, "plain", 1), "plain");
  EXPECT_EQ(*PublicSource::MaybeGunzip(kGzKey, Gzip("{\"a\":1}"), 100), "{\"a\":1}");
}

TEST(PublicSource, SlowAddressTimesOutAndTheNextAnswers) {
  FakeDataService slow, fast;
  slow.SetDefault({200, "[]", "", true});
  fast.SetDefault({200, "[7]", "", false});
  PublicSourceOptions o;
  o.timeout = std::chrono::milliseconds(200);
  PublicSource src({slow.base(), fast.base()}, "", o);
  auto got = src.Get(kKey);
  ASSERT_TRUE(got) << got.error().Text();
  EXPECT_EQ(got->bytes, "[7]");
  slow.Release();
}

}  // namespace
}  // namespace nurv::offer
