// The bodies of the bill-export routes (targets in the user's object
// storage and the files written there) and of the download routes, which
// answer a file on success and only a failure as JSON.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/contract/api_envelope.h"
#include "base/model/includes.h"
#include "common/record.h"

namespace nurv::base {

struct CreateBillExportReq {
  std::string Name;
  std::string Provider;
  std::string AccessKey;
  std::string SecretKey;
  std::string Region;
  std::string Bucket;
  std::string FilePrefix;
  std::string FolderName;
  static void Describe(common::RecordBuilder<CreateBillExportReq>& b);
};

struct UpdateBillExportReq {
  std::string Provider;
  std::string Name;
  std::string Region;
  std::string Bucket;
  std::string FilePrefix;
  std::string FolderName;
  std::vector<std::string> AccountIds;
  std::string AccessKey;
  std::string SecretKey;
  static void Describe(common::RecordBuilder<UpdateBillExportReq>& b);
};

struct ListBillExportFilesReq {
  int64_t PageCount = 0;
  std::string NextToken;
  std::string Prefix;
  std::string AccountId;
  static void Describe(common::RecordBuilder<ListBillExportFilesReq>& b);
};

struct BillExportFile {
  std::string Provider;
  std::string BillExportId;
  std::string BillExportName;
  std::string Key;
  std::string ShortKey;
  std::string Bucket;
  std::string Region;
  std::string LastModified;
  std::string Size;
  std::string StorageClass;
  std::string ETag;
  static void Describe(common::RecordBuilder<BillExportFile>& b);
};

// Only the accounts shared with one team.
struct TeamShareOnly {
  bool Enabled = false;
  std::string TeamId;
  static void Describe(common::RecordBuilder<TeamShareOnly>& b);
};

struct GetProvBillAsExcelReq {
  std::string Month;
  std::string ToCurrency;
  bool UserShareOnly = false;
  base::TeamShareOnly TeamShareOnly;
  static void Describe(common::RecordBuilder<GetProvBillAsExcelReq>& b);
};

struct ListUntaggedResourceAsCsvReq {
  std::string Granularity;
  std::string TagKey;
  std::string Timestamp;
  base::Includes Includes;
  static void Describe(common::RecordBuilder<ListUntaggedResourceAsCsvReq>& b);
};

struct ListBillExportFilesData {
  std::vector<base::BillExportFile> BillExportFileList;
  std::string NextToken;
  static void Describe(common::RecordBuilder<ListBillExportFilesData>& b);
};

struct GetBillExportFileUrlData {
  std::string Url;
  static void Describe(common::RecordBuilder<GetBillExportFileUrlData>& b);
};


using DeleteBillExportResp = Envelope<SuccessData>;
using ListBillExportFilesResp = Envelope<ListBillExportFilesData>;
using GetBillExportFileUrlResp = Envelope<GetBillExportFileUrlData>;
using GetABillAsExcelResp = CodeError;
using GetABillUsageAsExcelResp = CodeError;
using GetDBillDetailAsExcelResp = CodeError;
using GetProvBillAsExcelResp = CodeError;
using ListUntaggedResourceAsCsvResp = CodeError;
using DownloadAccountAsYamlResp = CodeError;
using DownloadOrgAsYamlResp = CodeError;
using DownloadRulesetAsYamlResp = CodeError;

}  // namespace nurv::base
