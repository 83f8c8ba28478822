// The export Manager over the main database's bill_exports table.
#include <gtest/gtest.h>

#include "base/db/nurvdb_delivery.h"
#include "base/db/security_pg_fixture_test_util.h"
#include "base/delivery/export_manager.h"

namespace nurv::base {
namespace {

ReqMeta As(const std::string& user_id) {
  User u;
  u.Id = user_id;
  return NewReqMeta(nullptr).CopyWithUser(u);
}

class ExportManagerPg : public testing::SecurityDbTest {};

TEST_F(ExportManagerPg, KeysMasksAndOwners) {
  auto ring = KeyRing::New("0123456789abcdef").value();
  NurvDBBillExports store(*nurv);
  ExportManager m(store, ring.get());
  ReqMeta alice = As("alice");
  ReqMeta bob = As("bob");

  auto created = m.CreateBillExport(alice, {"n", "AWS", "AK", "secret-1", "us-east-1", "b-1", "p", "bills"});
  ASSERT_TRUE(created) << created.error().Text();
  EXPECT_EQ(created->SecretKey, kMaskedSecret);
  std::string id = created->Id;
  ASSERT_TRUE(id.starts_with("billexport"));
  // The stored form is sealed, never the clear key.
  auto raw = GetBillExport(*nurv, "alice", id);
  ASSERT_TRUE(raw);
  EXPECT_NE(raw->SecretKey, "secret-1");

  for (const std::string& keep : {std::string(kMaskedSecret), std::string()}) {
    auto updated = m.UpdateBillExport(alice, id, {"AWS", "n2", "us-east-1", "b-1", "", "", {"a", "a"}, "AK", keep});
    ASSERT_TRUE(updated) << updated.error().Text();
    EXPECT_EQ(updated->SecretKey, kMaskedSecret);
    auto stored = GetBillExport(*nurv, "alice", id);
    ASSERT_TRUE(stored);
    ASSERT_TRUE(DecryptSensitive(*stored, ring.get()));
    EXPECT_EQ(stored->SecretKey, "secret-1") << "update with \"" << keep << "\"";
    EXPECT_EQ(stored->Name, "n2");
    EXPECT_EQ(stored->FolderName, "bills");  // empty texts keep the stored value
    EXPECT_EQ(stored->AccountIds, std::vector<std::string>{"a"});
  }
  auto fresh = m.UpdateBillExport(alice, id, {"AWS", "n2", "us-east-1", "b-1", "", "", {}, "AK", "secret-2"});
  ASSERT_TRUE(fresh);
  auto stored = GetBillExport(*nurv, "alice", id);
  ASSERT_TRUE(stored);
  ASSERT_TRUE(DecryptSensitive(*stored, ring.get()));
  EXPECT_EQ(stored->SecretKey, "secret-2");
  EXPECT_TRUE(stored->AccountIds.empty());  // an empty list empties it

  auto list = m.ListBillExport(alice);
  ASSERT_TRUE(list);
  ASSERT_EQ(list->size(), 1u);
  EXPECT_EQ(list->front().SecretKey, kMaskedSecret);
  auto got = m.GetBillExport(alice, id);
  ASSERT_TRUE(got);
  EXPECT_EQ(got->SecretKey, kMaskedSecret);

  auto theirs = m.GetBillExport(bob, id);
  ASSERT_FALSE(theirs);
  EXPECT_EQ(theirs.error().Code(), 1006);
  auto bob_list = m.ListBillExport(bob);
  ASSERT_TRUE(bob_list);
  EXPECT_TRUE(bob_list->empty());
  ASSERT_TRUE(m.DeleteBillExport(bob, id));
  EXPECT_TRUE(GetBillExport(*nurv, "alice", id));

  ASSERT_TRUE(m.DeleteBillExport(alice, id));
  EXPECT_FALSE(GetBillExport(*nurv, "alice", id));
}

}  // namespace
}  // namespace nurv::base
