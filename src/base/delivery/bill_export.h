// Bill-export targets: the sealed stored form of a target's secret key, the
// filters over a user's targets, and the upload, listing and download links
// of bill files in the target's bucket on one of six object stores.
//
// Store hosts are built only from a region and bucket that match the store's
// naming rules, always over https, through the outbound guard (see
// src/cloud/objstore).
//
// Thread safety: the operations only read the record, except Encrypt-,
// Decrypt- and RemoveSensitive, which change it in place.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/contract/export_api.h"
#include "base/core/crypto.h"
#include "base/db/delivery_records.h"
#include "common/record.h"

namespace nurv::cloud::objstore {
class ObjectStore;
}

namespace nurv::base {

using BillExportList = std::vector<BillExport>;

// Seven providers ("UCloud" included) for Encrypt and Remove; six for
// Decrypt. Others: "unsupported provider", record unchanged.
Status EncryptSensitive(BillExport& e, KeyRing* ring = GlobalCrypto());
Status DecryptSensitive(BillExport& e, KeyRing* ring = GlobalCrypto());
// The mask in place of any set key, whatever the provider, so no answer
// carries the stored form.
void RemoveSensitive(BillExport& e);

bool HasAccountId(const BillExportList& list, std::string_view account_id);
BillExportList ListWithAccountId(const BillExportList& list, std::string_view account_id);

// Joins with "/" and cleans as a slash-separated path.
std::string CleanJoin(std::string_view a, std::string_view b);

// The store client of a (decrypted) target; "unsupported provider" outside
// the six.
Result<std::unique_ptr<cloud::objstore::ObjectStore>> NewObjectStore(const BillExport& e);

Status UploadToRemoteStorage(const BillExport& e, std::string_view file_name, std::string_view contents);

using BillExportFileList = std::vector<BillExportFile>;

// The list and the next-page token.
Result<std::pair<BillExportFileList, std::string>> ListFilesFromRemoteStorage(const BillExport& e,
                                                                              std::string_view prefix,
                                                                              int page_count,
                                                                              std::string_view next_token,
                                                                              std::string_view account_id);
Result<std::string> GetLinkFromRemoteStorage(const BillExport& e, std::string_view key);

// Bytes in SI units: "999 B", "1.0 kB", "1000 kB", "1.2 MB".
std::string SiSize(int64_t bytes);
// One leading and one trailing double quote removed.
std::string TrimETag(std::string_view etag);

}  // namespace nurv::base
