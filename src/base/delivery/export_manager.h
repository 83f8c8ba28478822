// The export Manager: a user's bill-export targets (create, list, read,
// update, delete) and, for one target, its exported files and download
// links. Every answer carries the secret key masked.
//
// Thread safety: holds no mutable state; calls may run concurrently.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/contract/export_api.h"
#include "base/core/crypto.h"
#include "base/core/req_meta.h"
#include "base/delivery/bill_export.h"

namespace nurv::base {

class NurvDB;

// The bill-export operations the Manager needs of the main database. Failures
// are coded 1003; a missing row of GetBillExport is a plain not-found error.
class BillExportStore {
 public:
  virtual ~BillExportStore() = default;
  // Runs the record's BeforeCreate (a fresh id), then inserts.
  virtual Status CreateBillExport(BillExport& e) = 0;
  virtual Result<BillExportList> ListBillExport(std::string_view user_id) = 0;
  virtual Result<BillExport> GetBillExport(std::string_view user_id, std::string_view id) = 0;
  // Sparse: empty texts keep their stored value; the account list is always written.
  virtual Status UpdateBillExport(const BillExport& e) = 0;
  // Missing is success.
  virtual Status DeleteBillExport(std::string_view user_id, std::string_view id) = 0;
};

// The bill_exports table of a NurvDB, which must outlive it.
class NurvDBBillExports final : public BillExportStore {
 public:
  explicit NurvDBBillExports(NurvDB& db) : db_(db) {}
  Status CreateBillExport(BillExport& e) override;
  Result<BillExportList> ListBillExport(std::string_view user_id) override;
  Result<BillExport> GetBillExport(std::string_view user_id, std::string_view id) override;
  Status UpdateBillExport(const BillExport& e) override;
  Status DeleteBillExport(std::string_view user_id, std::string_view id) override;

 private:
  NurvDB& db_;
};

// The answers of the export routes that carry targets (secret keys masked).
struct BillExportData {
  bool Success = false;
  base::BillExport BillExport;
  static void Describe(common::RecordBuilder<BillExportData>& b);
};

struct ListBillExportData {
  base::BillExportList BillExportList;
  static void Describe(common::RecordBuilder<ListBillExportData>& b);
};

using CreateBillExportResp = Envelope<BillExportData>;
using UpdateBillExportResp = Envelope<BillExportData>;
using ListBillExportResp = Envelope<ListBillExportData>;

class ExportManager {
 public:
  // store: the main database's bill-export operations; ring: the key ring.
  ExportManager(BillExportStore& store, KeyRing* ring) : nurvDB_(store), crypto_(ring) {}

  Result<BillExport> CreateBillExport(const ReqMeta& meta, const CreateBillExportReq& req);
  Result<BillExportList> ListBillExport(const ReqMeta& meta);
  Result<BillExport> GetBillExport(const ReqMeta& meta, std::string_view id);
  Result<BillExport> UpdateBillExport(const ReqMeta& meta, std::string_view id, const UpdateBillExportReq& req);
  Status DeleteBillExport(const ReqMeta& meta, std::string_view id);
  Result<std::pair<BillExportFileList, std::string>> ListBillExportFiles(const ReqMeta& meta, std::string_view id,
                                                                        const ListBillExportFilesReq& req);
  Result<std::string> GetLink(const ReqMeta& meta, std::string_view id, std::string_view key);

 private:
  // The stored record (key sealed); failures coded as the operation pointer does.
  Result<BillExport> Load(const ReqMeta& meta, std::string_view id);

  BillExportStore& nurvDB_;
  KeyRing* crypto_;
};

}  // namespace nurv::base
