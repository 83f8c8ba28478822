#include "cloud/aws/s3.h"

#include <gtest/gtest.h>

#include <thread>

#include "cloud/objstore/test_peer.h"
#include "http/client.h"
#include "http/outbound_guard.h"

namespace nurv::cloud::aws {
namespace {

using namespace objstore;

// The examples of the S3 Signature Version 4 documentation.
const Credentials kExampleKeys{"AKIAIOSFODNN7EXAMPLE", "wJalrXUtnFEMI/K7MDENG/bPxRfiCYEXAMPLEKEY"};
const SysTime kExampleTime = std::chrono::sys_days{std::chrono::year{2013} / 5 / 24};
const std::string kEmptyHash = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";

TEST(SigV4, PublishedExamples) {
  V4Input get{"GET", "/test.txt", {}, {}, kEmptyHash};
  get.headers = {{"Host", "examplebucket.s3.amazonaws.com"},
                 {"Range", "bytes=0-9"},
                 {"x-amz-content-sha256", kEmptyHash},
                 {"x-amz-date", "20130524T000000Z"}};
  auto g = SignV4(kSigV4, get, kExampleKeys, "us-east-1", kExampleTime);
  EXPECT_EQ(g.signature, "f0e8bdb87c964420e857bd35b5d6ed310bd44f0170aba48dd91039c6036bdb41");
  EXPECT_EQ(g.signed_headers, "host;range;x-amz-content-sha256;x-amz-date");
  EXPECT_EQ(g.authorization,
            "AWS4-HMAC-SHA256 Credential=AKIAIOSFODNN7EXAMPLE/20130524/us-east-1/s3/aws4_request, "
            "SignedHeaders=host;range;x-amz-content-sha256;x-amz-date, "
            "Signature=f0e8bdb87c964420e857bd35b5d6ed310bd44f0170aba48dd91039c6036bdb41");

  std::string body = "Welcome to Amazon S3.";
  V4Input put{"PUT", "/" + UriEncode("test$file.text", true), {}, {}, Hex(Sha256(body))};
  EXPECT_EQ(put.payload_hash, "44ce7dd67c959e0d3524ffac1771dfbba87d2b6b4b4e99e42034a8b803f8b072");
  put.headers = {{"Host", "examplebucket.s3.amazonaws.com"},
                 {"Date", "Fri, 24 May 2013 00:00:00 GMT"},
                 {"x-amz-date", "20130524T000000Z"},
                 {"x-amz-storage-class", "REDUCED_REDUNDANCY"},
                 {"x-amz-content-sha256", put.payload_hash}};
  EXPECT_EQ(SignV4(kSigV4, put, kExampleKeys, "us-east-1", kExampleTime).signature,
            "98ad721746da40c64f1a55b78f14c238d841ea1380cd77a1b5971af0ece108bd");

  V4Input list{"GET", "/", {{"prefix", "J"}, {"max-keys", "2"}}, {}, kEmptyHash};
  list.headers = {{"Host", "examplebucket.s3.amazonaws.com"},
                  {"x-amz-content-sha256", kEmptyHash},
                  {"x-amz-date", "20130524T000000Z"}};
  EXPECT_EQ(SignV4(kSigV4, list, kExampleKeys, "us-east-1", kExampleTime).signature,
            "34b48302e7b5fa45bde8084f4b7868a86f0a534bc59db6670ed5711ef69dc6f7");

  std::string q = PresignV4Query(kSigV4, "X-Amz-", false, "GET", "/test.txt", "examplebucket.s3.amazonaws.com",
                                 kExampleKeys, "us-east-1", kExampleTime, 86400);
  EXPECT_EQ(q,
            "X-Amz-Algorithm=AWS4-HMAC-SHA256&X-Amz-Credential=AKIAIOSFODNN7EXAMPLE%2F20130524%2Fus-east-1%2Fs3%2F"
            "aws4_request&X-Amz-Date=20130524T000000Z&X-Amz-Expires=86400&X-Amz-SignedHeaders=host&X-Amz-Signature="
            "aeeed9bbccd4d02ee5c0109b86d86835f995330da4c265957d157751f604d404");
}

TEST(S3, RefusesNamesThatWouldBuildAnotherHost) {
  for (auto [region, bucket] : {std::pair{"us-east-1/../x", "b-ok"}, {"evil.com#", "b-ok"}, {"", "b-ok"},
                                {"us-east-1", "Bad_Bucket"}, {"us-east-1", "a"}, {"us-east-1", "x@evil.com"},
                                {"127.0.0.1:80/", "bucket"}}) {
    EXPECT_FALSE(NewS3({"a", "b"}, region, bucket)) << region << " " << bucket;
  }
  EXPECT_EQ(S3Host("cn-north-1"), "s3.cn-north-1.amazonaws.com.cn");
  EXPECT_EQ(S3Host("eu-west-1"), "s3.eu-west-1.amazonaws.com");
}

// Against moto, a local S3 peer.
TEST(S3, UploadListAndLinkAgainstMoto) {
  int port = testing::FreePort();
  testing::ChildProcess moto({"moto_server", "-H", "127.0.0.1", "-p", std::to_string(port)});
  std::string base = "http://127.0.0.1:" + std::to_string(port);
  http::Client plain;
  bool up = false;
  for (int i = 0; i < 150 && !up; ++i) {
    ASSERT_TRUE(moto.Running()) << "moto_server is not installed or did not start (pip install 'moto[server]')";
    up = static_cast<bool>(plain.Get(base + "/moto-api/"));
    if (!up) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  ASSERT_TRUE(up) << "moto_server did not answer on " << base;
  ASSERT_TRUE(http::SetAllowedPrivateNetworks({"127.0.0.1/32"}));
  SetEndpointOverrideForTesting(base);

  http::ClientRequest mk;
  mk.method = "PUT";
  mk.url = base + "/nurv-exports";
  ASSERT_EQ(plain.Do(mk)->status, 200);

  auto s3 = NewS3({"AKIDTEST", "secret"}, "us-east-1", "nurv-exports");
  ASSERT_TRUE(s3);
  std::string zip("PK\x03\x04 binary \x00\xff body", 19);
  ASSERT_TRUE((*s3)->Put("bills/acct1/2024-05.csv.zip", zip));
  ASSERT_TRUE((*s3)->Put("bills/acct1/2024-06.csv.zip", "second"));

  auto first = (*s3)->List("bills/acct1", 1, "");
  ASSERT_TRUE(first) << first.error().Text();
  ASSERT_EQ(first->objects.size(), 1u);
  EXPECT_EQ(first->objects[0].key, "bills/acct1/2024-05.csv.zip");
  EXPECT_EQ(first->objects[0].size, 19);
  EXPECT_FALSE(first->objects[0].etag.empty());
  ASSERT_FALSE(first->next_token.empty());
  auto second = (*s3)->List("bills/acct1", 1, first->next_token);
  ASSERT_TRUE(second);
  ASSERT_EQ(second->objects.size(), 1u);
  EXPECT_EQ(second->objects[0].key, "bills/acct1/2024-06.csv.zip");
  EXPECT_EQ(second->next_token, "");

  // Anonymous reads are refused; the presigned link reads it back byte for byte.
  EXPECT_EQ(plain.Get(base + "/nurv-exports/bills/acct1/2024-05.csv.zip")->status, 403);

  auto link = (*s3)->PresignGet("bills/acct1/2024-05.csv.zip");
  ASSERT_TRUE(link);
  EXPECT_NE(link->find("X-Amz-Expires=900"), std::string::npos);
  auto fetched = plain.Get(*link);
  ASSERT_TRUE(fetched);
  EXPECT_EQ(fetched->status, 200);
  EXPECT_EQ(fetched->body, zip);

  auto missing = NewS3({"AKIDTEST", "secret"}, "us-east-1", "no-such-bucket").value()->Put("k", "v");
  ASSERT_FALSE(missing);
  EXPECT_NE(missing.error().Text().find("NoSuchBucket"), std::string::npos) << missing.error().Text();

  // Without the allow-list the loopback peer is refused before anything is sent.
  ASSERT_TRUE(http::SetAllowedPrivateNetworks({}));
  auto refused = (*s3)->Put("k", "v");
  ASSERT_FALSE(refused);
  EXPECT_NE(refused.error().Text().find("refused"), std::string::npos);
  SetEndpointOverrideForTesting("");
}

}  // namespace
}  // namespace nurv::cloud::aws
