#include "base/delivery/bill_export.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "cloud/objstore/test_peer.h"

namespace nurv::base {
namespace {

TEST(BillExport, KeysAndSizes) {
  struct Key {
    const char* folder;
    const char* file;
    const char* key;
  };
  for (const Key& k : {Key{"bills", "acct1/2024-05.csv.zip", "bills/acct1/2024-05.csv.zip"},
                       Key{"", "acct1/2024-05.csv.zip", "acct1/2024-05.csv.zip"},
                       Key{"a//b/", "acct1/2024-05.csv.zip", "a/b/acct1/2024-05.csv.zip"},
                       Key{"/x", "acct1/2024-05.csv.zip", "/x/acct1/2024-05.csv.zip"},
                       Key{"a/../b", "acct1/2024-05.csv.zip", "b/acct1/2024-05.csv.zip"},
                       Key{"bills/acct1/", "", "bills/acct1"}, Key{"bills/acct1/", "/2024", "bills/acct1/2024"}}) {
    EXPECT_EQ(CleanJoin(k.folder, k.file), k.key) << k.folder << " + " << k.file;
  }
  struct Size {
    int64_t bytes;
    const char* text;
  };
  for (const Size& s : {Size{7, "7 B"}, Size{999, "999 B"}, Size{1000, "1.0 kB"}, Size{1536, "1.5 kB"},
                        Size{9999, "10.0 kB"}, Size{12345, "12 kB"}, Size{999999, "1000 kB"},
                        Size{1234567, "1.2 MB"}, Size{0, "0 B"}}) {
    EXPECT_EQ(SiSize(s.bytes), s.text) << s.bytes;
  }
  EXPECT_EQ(TrimETag("\"abc\""), "abc");
  EXPECT_EQ(TrimETag("abc"), "abc");
  EXPECT_EQ(TrimETag("\""), "");
}

TEST(BillExport, SealingByProvider) {
  auto ring = KeyRing::New("0123456789abcdef").value();
  BillExport e;
  e.Provider = "UCloud";
  e.SecretKey = "sk";
  ASSERT_TRUE(EncryptSensitive(e, ring.get()));
  std::string stored = e.SecretKey;
  EXPECT_NE(stored, "sk");
  auto dec = DecryptSensitive(e, ring.get());
  ASSERT_FALSE(dec);
  EXPECT_EQ(dec.error().Text(), "unsupported provider");
  EXPECT_EQ(e.SecretKey, stored);
  EXPECT_EQ(UploadToRemoteStorage(e, "a/b.zip", "x").error().Text(), "unsupported provider");
  EXPECT_EQ(ListFilesFromRemoteStorage(e, "", 10, "", "a").error().Text(), "unsupported provider");
  EXPECT_EQ(GetLinkFromRemoteStorage(e, "k").error().Text(), "unsupported provider");

  BillExport lower;
  lower.Provider = "aws";
  lower.SecretKey = "sk";
  EXPECT_EQ(EncryptSensitive(lower, ring.get()).error().Text(), "unsupported provider");
  EXPECT_EQ(lower.SecretKey, "sk");
  RemoveSensitive(lower);  // every answer is masked, whatever the provider
  EXPECT_EQ(lower.SecretKey, "**********");

  e.Provider = "AWS";
  ASSERT_TRUE(DecryptSensitive(e, ring.get()));
  EXPECT_EQ(e.SecretKey, "sk");
  e.SecretKey = "not base64 !!";
  EXPECT_FALSE(DecryptSensitive(e, ring.get()));
  EXPECT_EQ(e.SecretKey, "not base64 !!");
}

TEST(BillExport, AccountFilters) {
  BillExportList list(3);
  list[0].Id = "a";
  list[0].AccountIds = {"x", "y"};
  list[1].Id = "b";
  list[2].Id = "c";
  list[2].AccountIds = {"y"};
  auto with_y = ListWithAccountId(list, "y");
  ASSERT_EQ(with_y.size(), 2u);
  EXPECT_EQ(with_y[0].Id, "a");
  EXPECT_EQ(with_y[1].Id, "c");
  EXPECT_TRUE(ListWithAccountId(list, "z").empty());
  EXPECT_TRUE(ListWithAccountId({}, "y").empty());
  EXPECT_TRUE(HasAccountId(list, "x"));
  EXPECT_FALSE(HasAccountId(list, "z"));
}

TEST(BillExport, ListsAndLinksThroughTheStore) {
  setenv("TZ", "Asia/Shanghai", 1);
  tzset();
  cloud::testing::FakeStore store([](const cloud::testing::FakeStore::Seen& s) -> cloud::testing::FakeStore::Answer {
    if (s.method == "PUT") return {200, ""};
    return {200, "<ListBucketResult><IsTruncated>false</IsTruncated>"
                 "<Contents><Key>bills/acct1/2024-05.csv.zip</Key><LastModified>2024-05-01T02:03:04.000Z</LastModified>"
                 "<ETag>\"e1\"</ETag><Size>999999</Size><StorageClass>STANDARD</StorageClass></Contents>"
                 "<Contents><Key>bills/acct10/x.zip</Key><LastModified>bad time</LastModified><ETag>e2</ETag>"
                 "<Size>7</Size></Contents></ListBucketResult>"};
  });
  BillExport e;
  e.Id = "billexport1";
  e.Name = "n";
  e.Provider = "AWS";
  e.AccessKey = "AK";
  e.SecretKey = "SK";
  e.Region = "us-east-1";
  e.Bucket = "nurv-exports";
  e.FolderName = "bills";
  ASSERT_TRUE(UploadToRemoteStorage(e, "acct1/2024-05.csv.zip", "zip"));
  auto listed = ListFilesFromRemoteStorage(e, "", 2, "", "acct1");
  ASSERT_TRUE(listed) << listed.error().Text();
  auto& [files, token] = *listed;
  ASSERT_EQ(files.size(), 2u);
  EXPECT_EQ(token, "");
  EXPECT_EQ(files[0].ShortKey, "2024-05.csv.zip");
  EXPECT_EQ(files[0].Size, "1000 kB");
  EXPECT_EQ(files[0].ETag, "e1");
  EXPECT_EQ(files[0].LastModified, "2024-05-01 10:03:04");
  EXPECT_EQ(files[1].ShortKey, "bills/acct10/x.zip");  // outside the account folder
  EXPECT_EQ(files[1].LastModified, "bad time");
  EXPECT_EQ(common::ToJson(files[0]),
            R"({"provider":"AWS","billExportId":"billexport1","billExportName":"n","key":"bills/acct1/2024-05.csv.zip",)"
            R"("shortKey":"2024-05.csv.zip","bucket":"nurv-exports","region":"us-east-1","lastModified":"2024-05-01 10:03:04",)"
            R"("size":"1000 kB","storageClass":"STANDARD","eTag":"e1"})");
  ASSERT_TRUE(ListFilesFromRemoteStorage(e, "2024", 2, "", "acct1"));
  auto seen = store.seen();
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0].path, "/nurv-exports/bills/acct1/2024-05.csv.zip");
  EXPECT_TRUE(seen[1].query.ends_with("prefix=bills%2Facct1")) << seen[1].query;
  EXPECT_NE(seen[2].query.find("prefix=bills%2Facct1%2F2024"), std::string::npos) << seen[2].query;
  auto link = GetLinkFromRemoteStorage(e, "bills/acct1/2024-05.csv.zip");
  ASSERT_TRUE(link);
  EXPECT_NE(link->find("X-Amz-Expires=900"), std::string::npos);

  e.Region = "us-east-1.evil.test";
  EXPECT_FALSE(UploadToRemoteStorage(e, "acct1/x.zip", "zip"));
  EXPECT_EQ(store.seen().size(), 3u);
}

}  // namespace
}  // namespace nurv::base
