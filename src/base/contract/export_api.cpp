#include "base/contract/export_api.h"

namespace nurv::base {

void CreateBillExportReq::Describe(common::RecordBuilder<CreateBillExportReq>& b) {
  NURV_FIELD(b, Name, "name");
  NURV_FIELD(b, Provider, "provider");
  NURV_FIELD(b, AccessKey, "accessKey");
  NURV_FIELD(b, SecretKey, "secretKey");
  NURV_FIELD(b, Region, "region");
  NURV_FIELD(b, Bucket, "bucket");
  NURV_FIELD(b, FilePrefix, "filePrefix");
  NURV_FIELD(b, FolderName, "folderName");
}

void UpdateBillExportReq::Describe(common::RecordBuilder<UpdateBillExportReq>& b) {
  NURV_FIELD(b, Provider, "provider");
  NURV_FIELD(b, Name, "name");
  NURV_FIELD(b, Region, "region");
  NURV_FIELD(b, Bucket, "bucket");
  NURV_FIELD(b, FilePrefix, "filePrefix");
  NURV_FIELD(b, FolderName, "folderName");
  NURV_FIELD(b, AccountIds, "accountIds");
  NURV_FIELD(b, AccessKey, "accessKey");
  NURV_FIELD(b, SecretKey, "secretKey");
}

void ListBillExportFilesReq::Describe(common::RecordBuilder<ListBillExportFilesReq>& b) {
  NURV_FIELD(b, PageCount, "pageCount");
  NURV_FIELD(b, NextToken, "nextToken");
  NURV_FIELD(b, Prefix, "prefix");
  NURV_FIELD(b, AccountId, "accountId");
}

void BillExportFile::Describe(common::RecordBuilder<BillExportFile>& b) {
  NURV_FIELD(b, Provider, "provider");
  NURV_FIELD(b, BillExportId, "billExportId");
  NURV_FIELD(b, BillExportName, "billExportName");
  NURV_FIELD(b, Key, "key");
  NURV_FIELD(b, ShortKey, "shortKey");
  NURV_FIELD(b, Bucket, "bucket");
  NURV_FIELD(b, Region, "region");
  NURV_FIELD(b, LastModified, "lastModified");
  NURV_FIELD(b, Size, "size");
  NURV_FIELD(b, StorageClass, "storageClass");
  NURV_FIELD(b, ETag, "eTag");
}

void TeamShareOnly::Describe(common::RecordBuilder<TeamShareOnly>& b) {
  NURV_FIELD(b, Enabled, "enabled");
  NURV_FIELD(b, TeamId, "teamId");
}

void GetProvBillAsExcelReq::Describe(common::RecordBuilder<GetProvBillAsExcelReq>& b) {
  NURV_FIELD(b, Month, "month");
  NURV_FIELD(b, ToCurrency, "toCurrency");
  NURV_FIELD(b, UserShareOnly, "userShareOnly");
  NURV_FIELD(b, TeamShareOnly, "teamShareOnly");
}

void ListUntaggedResourceAsCsvReq::Describe(common::RecordBuilder<ListUntaggedResourceAsCsvReq>& b) {
  NURV_FIELD(b, Granularity, "granularity");
  NURV_FIELD(b, TagKey, "tagKey");
  NURV_FIELD(b, Timestamp, "timestamp");
  NURV_FIELD(b, Includes, "includes");
}

void ListBillExportFilesData::Describe(common::RecordBuilder<ListBillExportFilesData>& b) {
  NURV_FIELD(b, BillExportFileList, "billExportFileList");
  NURV_FIELD(b, NextToken, "nextToken");
}

void GetBillExportFileUrlData::Describe(common::RecordBuilder<GetBillExportFileUrlData>& b) {
  NURV_FIELD(b, Url, "url");
}

}  // namespace nurv::base
