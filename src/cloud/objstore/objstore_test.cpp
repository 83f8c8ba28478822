#include "cloud/objstore/objstore.h"

#include <gtest/gtest.h>

namespace nurv::cloud::objstore {
namespace {

TEST(ObjStore, XmlListings) {
  auto page = ParseXmlListing(R"(<?xml version="1.0"?><ListBucketResult><IsTruncated>true</IsTruncated>
    <Contents><Key>a/1</Key><LastModified>2024-05-01T02:03:04.000Z</LastModified><ETag>"abc"</ETag><Size>12</Size>
    <StorageClass>STANDARD</StorageClass></Contents><Contents><Key>a/2</Key><Size>3</Size></Contents></ListBucketResult>)",
                              "NextMarker");
  ASSERT_TRUE(page);
  ASSERT_EQ(page->objects.size(), 2u);
  EXPECT_EQ(page->objects[0].etag, "\"abc\"");
  EXPECT_EQ(page->objects[0].size, 12);
  EXPECT_EQ(page->objects[0].storage_class, "STANDARD");
  EXPECT_EQ(page->next_token, "a/2");  // truncated marker listing without NextMarker
  auto last = ParseXmlListing("<ListBucketResult><IsTruncated>false</IsTruncated><NextMarker>x</NextMarker></ListBucketResult>",
                              "NextMarker");
  ASSERT_TRUE(last);
  EXPECT_EQ(last->next_token, "");
  EXPECT_FALSE(ParseXmlListing("not xml <", "NextMarker"));
}

TEST(ObjStore, Encoding) {
  EXPECT_EQ(UriEncode("a b/c~d$(e)"), "a%20b%2Fc~d%24%28e%29");
  EXPECT_EQ(UriEncode("a b/c", true), "a%20b/c");
  EXPECT_EQ(CanonicalQuery({{"prefix", "J"}, {"max-keys", "2"}, {"a", ""}}), "a=&max-keys=2&prefix=J");
  EXPECT_TRUE(CheckBucket("my.bucket-1", true));
  EXPECT_FALSE(CheckBucket("my.bucket-1", false));
  EXPECT_FALSE(CheckBucket("a..b", true));
  EXPECT_TRUE(CheckRegion("cn-hangzhou"));
  EXPECT_FALSE(CheckRegion("cn-hangzhou.evil.com"));
}

}  // namespace
}  // namespace nurv::cloud::objstore
