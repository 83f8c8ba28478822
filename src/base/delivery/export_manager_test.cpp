#include "base/delivery/export_manager.h"

#include <gtest/gtest.h>

#include <map>

#include "base/delivery/channel.h"

namespace nurv::base {
namespace {

// An in-memory stand-in of the main database's bill-export operations with
// its sparse-update rule.
class MemoryStore : public BillExportStore {
 public:
  Status CreateBillExport(BillExport& e) override {
    e.BeforeCreate();
    rows_[e.Id] = e;
    return Ok();
  }
  Result<BillExportList> ListBillExport(std::string_view user_id) override {
    BillExportList out;
    for (auto& [id, e] : rows_) {
      if (e.UserId == user_id) out.push_back(e);
    }
    return out;
  }
  Result<BillExport> GetBillExport(std::string_view user_id, std::string_view id) override {
    auto it = rows_.find(std::string(id));
    if (it == rows_.end() || it->second.UserId != user_id) return Fail(Error::Plain("record not found"));
    return it->second;
  }
  Status UpdateBillExport(const BillExport& e) override {
    auto& row = rows_.at(e.Id);
    for (auto [dst, src] : {std::pair{&row.Name, &e.Name}, {&row.Provider, &e.Provider}, {&row.AccessKey, &e.AccessKey},
                            {&row.SecretKey, &e.SecretKey}, {&row.Region, &e.Region}, {&row.Bucket, &e.Bucket},
                            {&row.FilePrefix, &e.FilePrefix}, {&row.FolderName, &e.FolderName}}) {
      if (!src->empty()) *dst = *src;
    }
    row.AccountIds = e.AccountIds;
    return Ok();
  }
  Status DeleteBillExport(std::string_view user_id, std::string_view id) override {
    auto it = rows_.find(std::string(id));
    if (it != rows_.end() && it->second.UserId == user_id) rows_.erase(it);
    return Ok();
  }
  std::map<std::string, BillExport, std::less<>> rows_;
};

ReqMeta As(const std::string& user_id) {
  User u;
  u.Id = user_id;
  return NewReqMeta(nullptr).CopyWithUser(u);
}

TEST(ExportManager, KeysStayStoredAndAnswersAreMasked) {
  auto ring = KeyRing::New("0123456789abcdef").value();
  MemoryStore db;
  ExportManager m(db, ring.get());
  auto alice = As("alice");
  auto created = m.CreateBillExport(alice, {"n", "AWS", "AK", "secret-1", "us-east-1", "b-1", "p", "bills"});
  ASSERT_TRUE(created);
  EXPECT_EQ(created->SecretKey, kMaskedSecret);
  std::string id = created->Id;
  std::string stored = db.rows_.at(id).SecretKey;
  EXPECT_NE(stored, "secret-1");

  for (const std::string& keep : {std::string(kMaskedSecret), std::string()}) {
    auto updated = m.UpdateBillExport(alice, id, {"HuaweiCloud", "n2", "cn-north-4", "b-2", "", "", {"a", "b", "a"}, "AK2", keep});
    ASSERT_TRUE(updated) << updated.error().Text();
    EXPECT_EQ(updated->SecretKey, kMaskedSecret);
    EXPECT_EQ(updated->FolderName, "");
    EXPECT_EQ(db.rows_.at(id).SecretKey, stored);
    EXPECT_EQ(db.rows_.at(id).FolderName, "bills");
    EXPECT_EQ(db.rows_.at(id).AccountIds, (std::vector<std::string>{"a", "b"}));
  }
  BillExport opened = db.rows_.at(id);
  ASSERT_TRUE(DecryptSensitive(opened, ring.get()));
  EXPECT_EQ(opened.SecretKey, "secret-1");

  auto bad = m.UpdateBillExport(alice, id, {"Nope", "n3", "", "", "", "", {}, "", "new-key"});
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().Code(), 1006);
  EXPECT_EQ(db.rows_.at(id).Name, "n2");

  auto list = m.ListBillExport(alice);
  ASSERT_TRUE(list);
  ASSERT_EQ(list->size(), 1u);
  EXPECT_EQ((*list)[0].SecretKey, kMaskedSecret);

  auto bob = As("bob");
  auto other = m.GetBillExport(bob, id);
  ASSERT_FALSE(other);
  EXPECT_EQ(other.error().Code(), 1006);
  EXPECT_EQ(m.ListBillExportFiles(bob, id, {}).error().Code(), 1006);
  EXPECT_EQ(m.GetLink(bob, id, "k").error().Code(), 1006);
  ASSERT_TRUE(m.DeleteBillExport(bob, id));
  EXPECT_EQ(db.rows_.count(id), 1u);
  ASSERT_TRUE(m.DeleteBillExport(alice, id));
  EXPECT_EQ(db.rows_.count(id), 0u);

  auto rejected = m.CreateBillExport(alice, {"n", "aws", "AK", "sk", "", "", "", ""});
  ASSERT_FALSE(rejected);
  EXPECT_EQ(rejected.error().Code(), 1006);
  EXPECT_TRUE(db.rows_.empty());

  auto ucloud = m.CreateBillExport(alice, {"u", "UCloud", "AK", "sk", "", "", "", ""});
  ASSERT_TRUE(ucloud);
  auto files = m.ListBillExportFiles(alice, ucloud->Id, {});
  ASSERT_FALSE(files);
  EXPECT_EQ(files.error().Text(), "unsupported provider");
  EXPECT_FALSE(files.error().IsCoded());
}

TEST(ExportManager, TargetAnswersCarryTheMaskedRecord) {
  CreateBillExportResp created;
  created.Data.Success = true;
  created.Data.BillExport.Id = "billexport1";
  created.Data.BillExport.SecretKey = kMaskedSecret;
  std::string json = common::ToJson(created);
  EXPECT_EQ(json.find(R"({"code":0,"data":{"success":true,"billExport":{"id":"billexport1",)"), 0u) << json;
  EXPECT_NE(json.find(R"("secretKey":"**********")"), std::string::npos) << json;
  EXPECT_EQ(common::ToJson(ListBillExportResp{}), R"({"code":0,"data":{"billExportList":[]},"error":{}})");
}

}  // namespace
}  // namespace nurv::base
