#include "cloud/tencent/cos.h"

#include <gtest/gtest.h>

#include "cloud/objstore/test_peer.h"

namespace nurv::cloud::tencent {
namespace {

using namespace objstore;

// The request-signature example of the COS documentation.
TEST(CosSign, PublishedPutExample) {
  CosSignInput in;
  in.method = "PUT";
  in.path = "/exampleobject(腾讯云)";
  in.key_time = "1557989151;1557996351";
  in.headers = {{"Date", "Thu, 16 May 2019 06:45:51 GMT"},
                {"Host", "examplebucket-1250000000.cos.ap-beijing.myqcloud.com"},
                {"Content-Type", "text/plain"},
                {"Content-Length", "13"},
                {"Content-MD5", "mQ/fVh815F3k6TAUm8m0eg=="},
                {"x-cos-acl", "private"},
                {"x-cos-grant-read", "uin=\"100000000011\""}};
  auto sig = SignCos(in, {"AKIDQjz3ltompVjBni5LitkWHFlFpwkn9U5q", "BQYIM75p8x0iWVFSIgqEKwFprpRSVHlz"});
  EXPECT_EQ(sig.signature, "3b8851a11a569213c17ba8fa7dcf2abec6935172");
  EXPECT_EQ(sig.authorization,
            "q-sign-algorithm=sha1&q-ak=AKIDQjz3ltompVjBni5LitkWHFlFpwkn9U5q&q-sign-time=1557989151;1557996351&"
            "q-key-time=1557989151;1557996351&q-header-list=content-length;content-md5;content-type;date;host;"
            "x-cos-acl;x-cos-grant-read&q-url-param-list=&q-signature=3b8851a11a569213c17ba8fa7dcf2abec6935172");
}

TEST(Cos, PutListAndLinkAgainstAFakeStore) {
  const SysTime at = std::chrono::sys_days{std::chrono::year{2024} / 5 / 1};
  testing::FakeStore store([](const testing::FakeStore::Seen& s) -> testing::FakeStore::Answer {
    if (s.method == "GET") {
      return {200, "<ListBucketResult><IsTruncated>true</IsTruncated><NextMarker>m2</NextMarker><Contents>"
                   "<Key>bills/acct1/a.zip</Key><LastModified>2024-05-01T02:03:04.000Z</LastModified><ETag>\"e\"</ETag>"
                   "<Size>7</Size></Contents></ListBucketResult>"};
    }
    return {200, ""};
  });
  Credentials keys{"AKIDCOS", "cos-secret"};
  auto cos = NewCos(keys, "ap-guangzhou", "exports-1250000000", [&] { return at; });
  ASSERT_TRUE(cos);
  ASSERT_TRUE((*cos)->Put("bills/acct1/a b.zip", "body"));
  auto page = (*cos)->List("bills/acct1", 5, "m1");
  ASSERT_TRUE(page) << page.error().Text();
  EXPECT_EQ(page->next_token, "m2");
  auto link = (*cos)->PresignGet("bills/acct1/a.zip");
  ASSERT_TRUE(link);
  EXPECT_NE(link->find("q-sign-algorithm=sha1&q-ak=AKIDCOS&"), std::string::npos);

  auto seen = store.seen();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].path, "/exports-1250000000/bills/acct1/a b.zip");
  EXPECT_FALSE(seen[0].has_content_type);
  std::string key_time = "1714521540;1714525200";
  EXPECT_EQ(seen[0].Header("Authorization"),
            SignCos({"PUT", "/exports-1250000000/bills/acct1/a b.zip", {}, {{"host", store.host()}}, key_time}, keys).authorization);
  EXPECT_EQ(seen[1].Header("Authorization"),
            SignCos({"GET", "/exports-1250000000/", {{"prefix", "bills/acct1"}, {"max-keys", "5"}, {"marker", "m1"}},
                     {{"host", store.host()}}, key_time},
                    keys)
                .authorization);
}

}  // namespace
}  // namespace nurv::cloud::tencent
