#include "cloud/alibaba/oss.h"

#include <gtest/gtest.h>

#include "cloud/objstore/test_peer.h"

namespace nurv::cloud::alibaba {
namespace {

using namespace objstore;

// Goldens computed once with the ali-oss npm SDK 6.23.0 (lib/common/signUtils
// authorizationV4 and signatureUrlV4), clock frozen at 2024-05-01T02:03:04Z,
// endpoint 127.0.0.1.
const Credentials kKeys = testing::kGoldenKeys;
const SysTime kAt = testing::kGoldenTime;
const std::string kKey = "bills/acct1/2024-05.csv.zip";

TEST(OssV4, MatchesTheSdk) {
  OssSignInput put{"PUT", "nurv-bucket", kKey, {}, {{"x-oss-date", "20240501T020304Z"}, {"x-oss-content-sha256", "UNSIGNED-PAYLOAD"}}};
  EXPECT_EQ(SignOssV4(put, kKeys, "cn-hangzhou", kAt).authorization,
            "OSS4-HMAC-SHA256 Credential=AKIDGOLDEN/20240501/cn-hangzhou/oss/aliyun_v4_request,"
            "Signature=0f1b7e127524e1adce2efacff34842e697ff543dec8a70749c2511262e54d04b");
  OssSignInput list{"GET", "nurv-bucket", "", {{"list-type", "2"}, {"max-keys", "1"}, {"prefix", "bills/acct1"}, {"continuation-token", ""}},
                    {{"x-oss-date", "20240501T020304Z"}, {"x-oss-content-sha256", "UNSIGNED-PAYLOAD"}}};
  EXPECT_EQ(SignOssV4(list, kKeys, "cn-hangzhou", kAt).signature,
            "8cb0d33c38204a935a50b8ac5c4da7db1c79f13971e5ba41d7dab9176f4c9b21");
}

TEST(Oss, PutListAndLinkAgainstAFakeStore) {
  testing::FakeStore store([](const testing::FakeStore::Seen& s) -> testing::FakeStore::Answer {
    if (s.method == "GET") {
      return {200, "<ListBucketResult><IsTruncated>true</IsTruncated><NextContinuationToken>tok2</NextContinuationToken>"
                   "<Contents><Key>bills/acct1/2024-05.csv.zip</Key><LastModified>2024-05-01T02:03:04.000Z</LastModified>"
                   "<ETag>\"E1\"</ETag><Size>999999</Size><StorageClass>Standard</StorageClass></Contents></ListBucketResult>"};
    }
    return {200, ""};
  });
  auto oss = NewOss(kKeys, "oss-cn-hangzhou", "nurv-bucket", [] { return kAt; });
  ASSERT_TRUE(oss);
  ASSERT_TRUE((*oss)->Put(kKey, std::string("zip\0body", 8)));
  auto page = (*oss)->List("bills/acct1", 1, "");
  ASSERT_TRUE(page) << page.error().Text();
  ASSERT_EQ(page->objects.size(), 1u);
  EXPECT_EQ(page->next_token, "tok2");
  auto link = (*oss)->PresignGet(kKey);
  ASSERT_TRUE(link);
  EXPECT_NE(link->find("x-oss-signature=aefe5a35847858233cada1c13df62856c3ee1e25dc2cf3aa0db80cfac74fe747"),
            std::string::npos)
      << *link;

  auto seen = store.seen();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].method, "PUT");
  EXPECT_EQ(seen[0].path, "/nurv-bucket/" + kKey);
  EXPECT_EQ(seen[0].body, std::string("zip\0body", 8));
  EXPECT_FALSE(seen[0].has_content_type);
  EXPECT_EQ(seen[0].Header("Authorization"), SignOssV4({"PUT", "nurv-bucket", kKey, {}, {{"x-oss-date", "20240501T020304Z"}, {"x-oss-content-sha256", "UNSIGNED-PAYLOAD"}}}, kKeys, "cn-hangzhou", kAt).authorization);
  EXPECT_EQ(seen[1].query, "continuation-token=&list-type=2&max-keys=1&prefix=bills%2Facct1");

  EXPECT_FALSE(NewOss(kKeys, "cn-hangzhou.evil", "nurv-bucket"));
  EXPECT_FALSE(NewOss(kKeys, "cn-hangzhou", "bad.bucket"));
}

}  // namespace
}  // namespace nurv::cloud::alibaba
