#include "base/delivery/bill_export.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>

#include "base/core/crypto_util.h"
#include "base/core/date_text.h"
#include "base/delivery/secret.h"
#include "cloud/alibaba/oss.h"
#include "cloud/aws/s3.h"
#include "cloud/baidu/bos.h"
#include "cloud/huawei/obs.h"
#include "cloud/tencent/cos.h"
#include "cloud/volcengine/tos.h"

namespace nurv::base {

namespace {

constexpr std::array<std::string_view, 6> kStores = {"AWS", "AlibabaCloud", "TencentCloud",
                                                     "HuaweiCloud", "Volcengine", "BaiduCloud"};

bool IsStore(std::string_view p) { return std::find(kStores.begin(), kStores.end(), p) != kStores.end(); }
bool IsSealable(std::string_view p) { return IsStore(p) || p == "UCloud"; }

Error Unsupported() { return Error::Plain("unsupported provider"); }

// Go's path.Clean.
std::string CleanPath(std::string_view p) {
  if (p.empty()) return ".";
  bool rooted = p.front() == '/';
  std::vector<std::string_view> parts;
  size_t i = 0;
  while (i <= p.size()) {
    size_t j = p.find('/', i);
    if (j == std::string_view::npos) j = p.size();
    std::string_view el = p.substr(i, j - i);
    if (el.empty() || el == ".") {
    } else if (el == "..") {
      if (!parts.empty() && parts.back() != "..") {
        parts.pop_back();
      } else if (!rooted) {
        parts.push_back(el);
      }
    } else {
      parts.push_back(el);
    }
    i = j + 1;
  }
  std::string out = rooted ? "/" : "";
  for (size_t k = 0; k < parts.size(); ++k) {
    if (k) out += '/';
    out += parts[k];
  }
  return out.empty() ? "." : out;
}

}  // namespace

Status EncryptSensitive(BillExport& e, KeyRing* ring) {
  if (!IsSealable(e.Provider)) return Fail(Unsupported());
  if (ring == nullptr) return Fail(Error::Plain("no crypto key"));
  auto sealed = ring->Encrypt(e.SecretKey);
  if (!sealed) return Fail(sealed.error());
  e.SecretKey = Base64Encode(*sealed);
  return Ok();
}

Status DecryptSensitive(BillExport& e, KeyRing* ring) {
  if (!IsStore(e.Provider)) return Fail(Unsupported());
  auto bytes = Base64Decode(e.SecretKey);
  if (!bytes) return Fail(bytes.error());
  if (ring == nullptr) return Fail(Error::Plain("no crypto key"));
  auto plain = ring->Decrypt(*bytes);
  if (!plain) return Fail(plain.error());
  e.SecretKey = std::move(*plain);
  return Ok();
}

void RemoveSensitive(BillExport& e) {
  if (!e.SecretKey.empty()) e.SecretKey = kMaskedSecret;
}

bool HasAccountId(const BillExportList& list, std::string_view account_id) {
  return !ListWithAccountId(list, account_id).empty();
}

BillExportList ListWithAccountId(const BillExportList& list, std::string_view account_id) {
  BillExportList out;
  for (const auto& e : list) {
    for (const auto& id : e.AccountIds) {
      if (id == account_id) out.push_back(e);
    }
  }
  return out;
}

std::string CleanJoin(std::string_view a, std::string_view b) {
  if (a.empty() && b.empty()) return "";
  if (a.empty()) return CleanPath(b);
  if (b.empty()) return CleanPath(a);
  return CleanPath(std::string(a) + "/" + std::string(b));
}

Result<std::unique_ptr<cloud::objstore::ObjectStore>> NewObjectStore(const BillExport& e) {
  cloud::objstore::Credentials keys{e.AccessKey, e.SecretKey};
  if (e.Provider == "AWS") return cloud::aws::NewS3(keys, e.Region, e.Bucket);
  if (e.Provider == "AlibabaCloud") return cloud::alibaba::NewOss(keys, e.Region, e.Bucket);
  if (e.Provider == "TencentCloud") return cloud::tencent::NewCos(keys, e.Region, e.Bucket);
  if (e.Provider == "HuaweiCloud") return cloud::huawei::NewObs(keys, e.Region, e.Bucket);
  if (e.Provider == "Volcengine") return cloud::volcengine::NewTos(keys, e.Region, e.Bucket);
  if (e.Provider == "BaiduCloud") return cloud::baidu::NewBos(keys, e.Region, e.Bucket);
  return Fail(Unsupported());
}

Status UploadToRemoteStorage(const BillExport& e, std::string_view file_name, std::string_view contents) {
  auto store = NewObjectStore(e);
  if (!store) return Fail(store.error());
  return (*store)->Put(CleanJoin(e.FolderName, file_name), contents);
}

Result<std::pair<BillExportFileList, std::string>> ListFilesFromRemoteStorage(const BillExport& e,
                                                                              std::string_view prefix,
                                                                              int page_count,
                                                                              std::string_view next_token,
                                                                              std::string_view account_id) {
  auto store = NewObjectStore(e);
  if (!store) return Fail(store.error());
  std::string folder = CleanJoin(e.FolderName, account_id) + "/";
  std::string listing_prefix = CleanJoin(folder, prefix);
  auto page = (*store)->List(listing_prefix, page_count, next_token);
  if (!page) return Fail(page.error());
  BillExportFileList files;
  for (const auto& o : page->objects) {
    BillExportFile f;
    f.Provider = e.Provider;
    f.BillExportId = e.Id;
    f.BillExportName = e.Name;
    f.Key = o.key;
    f.ShortKey = o.key.starts_with(folder) ? o.key.substr(folder.size()) : o.key;
    f.Bucket = e.Bucket;
    f.Region = e.Region;
    f.LastModified = StringToTimeStd(o.last_modified);
    f.Size = SiSize(o.size);
    f.StorageClass = o.storage_class;
    f.ETag = TrimETag(o.etag);
    files.push_back(std::move(f));
  }
  return std::pair{std::move(files), page->next_token};
}

Result<std::string> GetLinkFromRemoteStorage(const BillExport& e, std::string_view key) {
  auto store = NewObjectStore(e);
  if (!store) return Fail(store.error());
  return (*store)->PresignGet(key);
}

std::string SiSize(int64_t bytes) {
  static constexpr std::array<std::string_view, 11> kUnits = {"B",  "kB", "MB", "GB", "TB", "PB",
                                                              "EB", "ZB", "YB", "RB", "QB"};
  if (bytes < 10) return fmt::format("{} B", bytes);
  int64_t q = bytes;
  int64_t rem = 0;
  size_t exp = 0;
  while (q >= 1000 && exp < 10) {
    rem = q % 1000;
    q /= 1000;
    ++exp;
  }
  double value = static_cast<double>(q) + static_cast<double>(rem) / 1000.0;
  if (value < 10) return fmt::format("{:.1f} {}", value, kUnits[exp]);
  return fmt::format("{:.0f} {}", value, kUnits[exp]);
}

std::string TrimETag(std::string_view etag) {
  if (etag.starts_with('"')) etag.remove_prefix(1);
  if (etag.ends_with('"')) etag.remove_suffix(1);
  return std::string(etag);
}

}  // namespace nurv::base
