#include "cloud/volcengine/tos.h"

#include <gtest/gtest.h>

#include "cloud/objstore/test_peer.h"

namespace nurv::cloud::volcengine {
namespace {

using namespace objstore;

const Credentials kKeys = testing::kGoldenKeys;
const SysTime kAt = testing::kGoldenTime;

// Golden from @volcengine/tos-sdk 2.9.1: putObject to 127.0.0.1:39999 with the
// clock frozen at 2024-05-01T02:03:04Z (its header signer, path-style).
TEST(Tos4, MatchesTheSdk) {
  V4Input put{"PUT", "/nurv-bucket/bills/acct1/2024-05.csv.zip", {}, {}, "UNSIGNED-PAYLOAD"};
  put.headers = {{"host", "127.0.0.1:39999"}, {"x-tos-date", "20240501T020304Z"}, {"x-tos-content-sha256", "UNSIGNED-PAYLOAD"}};
  EXPECT_EQ(SignV4(kTos4, put, kKeys, "cn-beijing", kAt).authorization,
            "TOS4-HMAC-SHA256 Credential=AKIDGOLDEN/20240501/cn-beijing/tos/request, "
            "SignedHeaders=host;x-tos-content-sha256;x-tos-date, "
            "Signature=1f5a3d366e6baa01de227c77decc1ac1ee5f8232c5399306ff1211fd35c52e30");
}

TEST(Tos, TopsUpShortTruncatedPages) {
  int calls = 0;
  testing::FakeStore store([&](const testing::FakeStore::Seen& s) -> testing::FakeStore::Answer {
    if (s.method != "GET") return {200, ""};
    ++calls;
    if (s.query.find("continuation-token=t1") == std::string::npos) {
      return {200, R"({"IsTruncated":true,"NextContinuationToken":"t1","Contents":[{"Key":"k1","Size":1,"ETag":"\"a\"","LastModified":"2024-05-01T02:03:04.000Z","StorageClass":"STANDARD"}]})"};
    }
    return {200, R"({"IsTruncated":true,"NextContinuationToken":"t2","Contents":[{"Key":"k2","Size":2}]})"};
  });
  auto tos = NewTos(kKeys, "cn-beijing", "nurv-bucket", [] { return kAt; });
  ASSERT_TRUE(tos);
  auto page = (*tos)->List("k", 2, "");
  ASSERT_TRUE(page) << page.error().Text();
  ASSERT_EQ(page->objects.size(), 2u);
  EXPECT_EQ(page->objects[1].key, "k2");
  EXPECT_EQ(page->next_token, "t2");  // the token of the page after the answered objects
  EXPECT_EQ(calls, 2);
  ASSERT_TRUE((*tos)->Put("bills/acct1/2024-05.csv.zip", "zip"));
  auto seen = store.seen();
  EXPECT_EQ(seen.back().path, "/nurv-bucket/bills/acct1/2024-05.csv.zip");
  EXPECT_FALSE(seen.back().has_content_type);
  V4Input expect{"PUT", "/nurv-bucket/bills/acct1/2024-05.csv.zip", {}, {}, "UNSIGNED-PAYLOAD"};
  expect.headers = {{"host", store.host()}, {"x-tos-date", "20240501T020304Z"}, {"x-tos-content-sha256", "UNSIGNED-PAYLOAD"}};
  EXPECT_EQ(seen.back().Header("Authorization"), SignV4(kTos4, expect, kKeys, "cn-beijing", kAt).authorization);
  auto link = (*tos)->PresignGet("a.zip");
  ASSERT_TRUE(link);
  EXPECT_NE(link->find("X-Tos-Expires=3600"), std::string::npos);
}

}  // namespace
}  // namespace nurv::cloud::volcengine
