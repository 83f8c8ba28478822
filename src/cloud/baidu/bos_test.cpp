#include "cloud/baidu/bos.h"

#include <gtest/gtest.h>

#include "cloud/objstore/test_peer.h"

namespace nurv::cloud::baidu {
namespace {

using namespace objstore;

// The authentication example of the BOS documentation.
TEST(BosSign, PublishedExample) {
  BosSignInput in;
  in.method = "PUT";
  in.path = "/v1/test/myfolder/readme.txt";
  in.query = {{"partNumber", "9"}, {"uploadId", "a44cc9bab11cbd156984767aad637851"}};
  in.headers = {{"Host", "bj.bcebos.com"},
                {"Content-Type", "text/plain"},
                {"Content-Length", "8"},
                {"Content-Md5", "NFzcPqhviddjRNnSOGo4rw=="},
                {"x-bce-date", "2015-04-27T08:23:49Z"}};
  in.expiration_seconds = 1800;
  SysTime at = std::chrono::sys_days{std::chrono::year{2015} / 4 / 27} + std::chrono::hours(8) +
               std::chrono::minutes(23) + std::chrono::seconds(49);
  auto sig = SignBos(in, {std::string(32, 'a'), std::string(32, 'b')}, at);
  EXPECT_EQ(sig.signature, "d74a04362e6a848f5b39b15421cb449427f419c95a480fd6b8cf9fc783e2999e");
  EXPECT_EQ(sig.authorization, "bce-auth-v1/" + std::string(32, 'a') +
                                   "/2015-04-27T08:23:49Z/1800/content-length;content-md5;content-type;host;x-bce-date/"
                                   "d74a04362e6a848f5b39b15421cb449427f419c95a480fd6b8cf9fc783e2999e");
}

TEST(Bos, PutListAndLinkAgainstAFakeStore) {
  const SysTime at = std::chrono::sys_days{std::chrono::year{2024} / 5 / 1};
  testing::FakeStore store([](const testing::FakeStore::Seen& s) -> testing::FakeStore::Answer {
    if (s.method == "GET") {
      return {200, R"({"isTruncated":true,"nextMarker":"bills/acct1/a.zip","contents":[{"key":"bills/acct1/a.zip","lastModified":"2024-05-01T02:03:04Z","eTag":"e1","size":12345,"storageClass":"STANDARD"}]})"};
    }
    return {200, ""};
  });
  Credentials keys{"AKBOS", "bos-secret"};
  auto bos = NewBos(keys, "bj", "nurv-bucket", [&] { return at; });
  ASSERT_TRUE(bos);
  ASSERT_TRUE((*bos)->Put("bills/acct1/a.zip", "zip"));
  auto page = (*bos)->List("bills/acct1", 1, "");
  ASSERT_TRUE(page) << page.error().Text();
  ASSERT_EQ(page->objects.size(), 1u);
  EXPECT_EQ(page->objects[0].size, 12345);
  EXPECT_EQ(page->next_token, "bills/acct1/a.zip");
  auto link = (*bos)->PresignGet("bills/acct1/a.zip");
  ASSERT_TRUE(link);
  EXPECT_NE(link->find("?authorization=bce-auth-v1%2FAKBOS%2F2024-05-01T00%3A00%3A00Z%2F900%2Fhost%2F"), std::string::npos)
      << *link;
  auto seen = store.seen();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_FALSE(seen[0].has_content_type);
  BosSignInput expect{"PUT", "/nurv-bucket/bills/acct1/a.zip", {}, {{"host", store.host()}, {"x-bce-date", "2024-05-01T00:00:00Z"}}};
  EXPECT_EQ(seen[0].Header("Authorization"), SignBos(expect, keys, at).authorization);
  EXPECT_EQ(seen[1].query, "maxKeys=1&prefix=bills%2Facct1");
}

}  // namespace
}  // namespace nurv::cloud::baidu
