#include "base/delivery/export_manager.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <source_location>

#include "base/db/nurvdb_delivery.h"
#include "error/nerr.h"
#include "platform/boot/cursor.h"

namespace nurv::base {

namespace {

std::string UserId(const ReqMeta& meta) { return meta.User ? meta.User->Id : std::string(); }

// The operation of one manager call: every failure passes through its
// ObserveError (counted; a plain error becomes code 1006).
class Op {
 public:
  explicit Op(const ReqMeta& meta, std::source_location loc = std::source_location::current()) {
    if (meta.Cursor) op_.emplace(meta.Cursor->Click(loc));
  }
  Error Observe(const Error& err) { return op_ ? op_->ObserveError(err) : nerr::Wrap(err); }

 private:
  std::optional<platform::Operation> op_;
};

}  // namespace

Status NurvDBBillExports::CreateBillExport(BillExport& e) { return base::CreateBillExport(db_, e); }
Result<BillExportList> NurvDBBillExports::ListBillExport(std::string_view user_id) {
  return base::ListBillExport(db_, user_id);
}
Result<BillExport> NurvDBBillExports::GetBillExport(std::string_view user_id, std::string_view id) {
  return base::GetBillExport(db_, user_id, id);
}
Status NurvDBBillExports::UpdateBillExport(const BillExport& e) { return base::UpdateBillExport(db_, e); }
Status NurvDBBillExports::DeleteBillExport(std::string_view user_id, std::string_view id) {
  return base::DeleteBillExport(db_, user_id, id);
}

Result<BillExport> ExportManager::Load(const ReqMeta& meta, std::string_view id) {
  Op op(meta);
  auto e = nurvDB_.GetBillExport(UserId(meta), id);
  if (!e) return Fail(op.Observe(e.error()));
  return e;
}

Result<BillExport> ExportManager::CreateBillExport(const ReqMeta& meta, const CreateBillExportReq& req) {
  Op op(meta);
  BillExport e;
  e.UserId = UserId(meta);
  e.Provider = req.Provider;
  e.Name = req.Name;
  e.Region = req.Region;
  e.Bucket = req.Bucket;
  e.FilePrefix = req.FilePrefix;
  e.FolderName = req.FolderName;
  e.AccessKey = req.AccessKey;
  e.SecretKey = req.SecretKey;
  if (auto st = EncryptSensitive(e, crypto_); !st) return Fail(op.Observe(st.error()));
  if (auto st = nurvDB_.CreateBillExport(e); !st) return Fail(op.Observe(st.error()));
  RemoveSensitive(e);
  return e;
}

Result<BillExportList> ExportManager::ListBillExport(const ReqMeta& meta) {
  Op op(meta);
  auto list = nurvDB_.ListBillExport(UserId(meta));
  if (!list) return Fail(op.Observe(list.error()));
  for (auto& e : *list) RemoveSensitive(e);
  return list;
}

Result<BillExport> ExportManager::GetBillExport(const ReqMeta& meta, std::string_view id) {
  auto e = Load(meta, id);
  if (e) RemoveSensitive(*e);
  return e;
}

Result<BillExport> ExportManager::UpdateBillExport(const ReqMeta& meta, std::string_view id,
                                                   const UpdateBillExportReq& req) {
  Op op(meta);
  auto loaded = nurvDB_.GetBillExport(UserId(meta), id);
  if (!loaded) return Fail(op.Observe(loaded.error()));
  BillExport e = std::move(*loaded);
  e.Name = req.Name;
  e.Provider = req.Provider;
  // The mask sent back, or an empty key, means the stored key: an empty key
  // would otherwise be sealed and replace it.
  if (req.SecretKey != kMaskedSecret && !req.SecretKey.empty()) {
    e.SecretKey = req.SecretKey;
    if (auto st = EncryptSensitive(e, crypto_); !st) return Fail(op.Observe(st.error()));
  }
  e.Region = req.Region;
  e.Bucket = req.Bucket;
  e.FilePrefix = req.FilePrefix;
  e.FolderName = req.FolderName;
  e.AccessKey = req.AccessKey;
  e.AccountIds.clear();
  for (const auto& a : req.AccountIds) {
    if (std::find(e.AccountIds.begin(), e.AccountIds.end(), a) == e.AccountIds.end()) e.AccountIds.push_back(a);
  }
  if (auto st = nurvDB_.UpdateBillExport(e); !st) return Fail(op.Observe(st.error()));
  RemoveSensitive(e);
  return e;
}

Status ExportManager::DeleteBillExport(const ReqMeta& meta, std::string_view id) {
  Op op(meta);
  if (auto st = nurvDB_.DeleteBillExport(UserId(meta), id); !st) return Fail(op.Observe(st.error()));
  return Ok();
}

Result<std::pair<BillExportFileList, std::string>> ExportManager::ListBillExportFiles(
    const ReqMeta& meta, std::string_view id, const ListBillExportFilesReq& req) {
  auto e = Load(meta, id);
  if (!e) return Fail(e.error());
  if (auto st = DecryptSensitive(*e, crypto_); !st) return Fail(st.error());
  const int pages = static_cast<int>(std::clamp<int64_t>(req.PageCount, std::numeric_limits<int>::min(),
                                                        std::numeric_limits<int>::max()));
  return ListFilesFromRemoteStorage(*e, req.Prefix, pages, req.NextToken, req.AccountId);
}

Result<std::string> ExportManager::GetLink(const ReqMeta& meta, std::string_view id, std::string_view key) {
  auto e = Load(meta, id);
  if (!e) return Fail(e.error());
  if (auto st = DecryptSensitive(*e, crypto_); !st) return Fail(st.error());
  return GetLinkFromRemoteStorage(*e, key);
}

void BillExportData::Describe(common::RecordBuilder<BillExportData>& b) {
  NURV_FIELD(b, Success, "success");
  NURV_FIELD(b, BillExport, "billExport");
}

void ListBillExportData::Describe(common::RecordBuilder<ListBillExportData>& b) {
  NURV_FIELD(b, BillExportList, "billExportList");
}

}  // namespace nurv::base
