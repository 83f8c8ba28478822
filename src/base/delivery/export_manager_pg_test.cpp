// The export manager against the real bill_exports table. Not built yet: the
// table and NurvDB's bill-export operations land with the stored records;
// then NurvDB implements BillExportStore and this joins PG_TESTS.
#include <gtest/gtest.h>

#include "base/db/nurv_db.h"
#include "base/delivery/channel.h"
#include "base/delivery/export_manager.h"
#include "testing/test_db.h"

namespace nurv::base {
namespace {

TEST(ExportManagerPg, KeysMasksAndOwners) {
  auto db = testing::TestDb::Create("export_manager");  // migrates the main tables
  ASSERT_TRUE(db);
  auto ring = KeyRing::New("0123456789abcdef").value();
  ExportManager m(db->Nurv(), ring.get());
  ReqMeta alice;
  alice.User = std::make_shared<User>(User{.Id = "alice"});
  ReqMeta bob;
  bob.User = std::make_shared<User>(User{.Id = "bob"});

  auto created = m.CreateBillExport(alice, {"n", "AWS", "AK", "secret-1", "us-east-1", "b-1", "p", "bills"});
  ASSERT_TRUE(created);
  std::string id = created->ID;
  for (const std::string& keep : {std::string(kMask), std::string()}) {
    ASSERT_TRUE(m.UpdateBillExport(alice, id, {"AWS", "n2", "us-east-1", "b-1", "", "", {"a", "a"}, "AK", keep}));
  }
  auto stored = db->Nurv().GetBillExport("alice", id);
  ASSERT_TRUE(stored);
  ASSERT_TRUE(DecryptSensitive(*stored, ring.get()));
  EXPECT_EQ(stored->SecretKey, "secret-1");
  EXPECT_EQ(stored->FolderName, "bills");
  EXPECT_EQ(stored->AccountIds, std::vector<std::string>{"a"});

  auto list = m.ListBillExport(alice);
  ASSERT_TRUE(list);
  for (const auto& e : *list) EXPECT_EQ(e.SecretKey, kMask);

  EXPECT_EQ(m.GetBillExport(bob, id).error().Code(), 1006);
  ASSERT_TRUE(m.DeleteBillExport(bob, id));
  EXPECT_TRUE(db->Nurv().GetBillExport("alice", id));
}

}  // namespace
}  // namespace nurv::base
