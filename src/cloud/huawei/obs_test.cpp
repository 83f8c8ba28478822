#include "cloud/huawei/obs.h"

#include <gtest/gtest.h>

#include "cloud/objstore/test_peer.h"

namespace nurv::cloud::huawei {
namespace {

using namespace objstore;

const Credentials kKeys = testing::kGoldenKeys;
const SysTime kAt = testing::kGoldenTime;
const std::string kKey = "bills/acct1/2024-05.csv.zip";

TEST(ObsSign, PublishedStringToSign) {
  // GET /object.txt, Host bucket.obs..., Date: Sat, 12 Oct 2015 08:12:38 GMT.
  EXPECT_EQ(ObsStringToSign({"GET", "", "", "Sat, 12 Oct 2015 08:12:38 GMT", {}, "/bucket/object.txt"}),
            "GET\n\n\nSat, 12 Oct 2015 08:12:38 GMT\n/bucket/object.txt");
  // x-obs-date takes the place of Date; x-obs-* headers sorted and lower-cased.
  EXPECT_EQ(ObsStringToSign({"PUT", "", "text/plain", "Tue, 15 Oct 2015 07:20:09 GMT",
                             {{"X-OBS-Meta-B", " 2 "}, {"x-obs-date", "Tue, 15 Oct 2015 07:20:09 GMT"}, {"x-obs-acl", "private"}},
                             "/newbucketname2"}),
            "PUT\n\ntext/plain\n\nx-obs-acl:private\nx-obs-date:Tue, 15 Oct 2015 07:20:09 GMT\nx-obs-meta-b:2\n/newbucketname2");
}

// Goldens from esdk-obs-nodejs 3.26.8 (Utils.doAuth and createSignedUrlSync),
// clock frozen at 2024-05-01T02:03:04Z.
TEST(ObsSign, MatchesTheSdk) {
  EXPECT_EQ(SignObs({"PUT", "", "", "Wed, 01 May 2024 02:03:04 GMT", {}, "/nurv-bucket/" + kKey}, kKeys),
            "pFRvLU5U6LvvjinPgmkDZsLihTM=");
  EXPECT_EQ(SignObs({"GET", "", "", "1714529884", {}, "/nurv-bucket/" + kKey}, kKeys), "zYmzrMyphi5RB7LrImlHBdJXCkk=");
}

TEST(Obs, PutListAndLinkAgainstAFakeStore) {
  testing::FakeStore store([](const testing::FakeStore::Seen& s) -> testing::FakeStore::Answer {
    if (s.method == "GET") {
      return {200, "<ListBucketResult><IsTruncated>false</IsTruncated><Contents><Key>bills/acct1/a.zip</Key>"
                   "<LastModified>2024-05-01T02:03:04.000Z</LastModified><ETag>\"e\"</ETag><Size>7</Size>"
                   "<StorageClass>STANDARD</StorageClass></Contents></ListBucketResult>"};
    }
    return {200, ""};
  });
  auto obs = NewObs(kKeys, "cn-north-4", "nurv-bucket", [] { return kAt; });
  ASSERT_TRUE(obs);
  ASSERT_TRUE((*obs)->Put(kKey, "zip"));
  auto page = (*obs)->List("bills/acct1", 10, "");
  ASSERT_TRUE(page);
  ASSERT_EQ(page->objects.size(), 1u);
  EXPECT_EQ(page->next_token, "");
  auto link = (*obs)->PresignGet(kKey);
  ASSERT_TRUE(link);
  EXPECT_NE(link->find("AccessKeyId=AKIDGOLDEN&Expires=1714529884&Signature=zYmzrMyphi5RB7LrImlHBdJXCkk%3D"),
            std::string::npos)
      << *link;
  auto seen = store.seen();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].Header("Authorization"), "OBS AKIDGOLDEN:pFRvLU5U6LvvjinPgmkDZsLihTM=");
  EXPECT_FALSE(seen[0].has_content_type);
  EXPECT_EQ(seen[1].query, "prefix=bills%2Facct1&max-keys=10&marker=");
}

}  // namespace
}  // namespace nurv::cloud::huawei
