// PENDING: stand-ins for the stored records of notification channels,
// notifications, chat robots and bill-export targets. The database layer
// declares these records and their tables on its own branch; when that lands,
// this header is deleted and the behaviour in this package takes those
// records instead (same type and field names, so only the include changes).
// Only the fields the behaviour here reads or writes are declared.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "error/error.h"


namespace nurv::base {

struct WebhookEmailProp {
  bool UseSystemSmpt = false;
  std::string SmtpHost;
  int SmtpPort = 0;
  std::string SmtpUsername;
  std::string SmtpPassword;
  std::string From;
  std::string To;
  std::vector<std::string> Cc;
  std::vector<std::string> Bcc;
};

struct Webhook {
  std::string Id;
  std::string UserId;
  std::string Version;
  std::string Type;
  std::string Name;
  std::string Desc;
  std::string Language;
  std::string URL;
  std::optional<bool> Enabled;
  std::string Secret;
  std::optional<bool> Notify;
  std::optional<WebhookEmailProp> EmailProps;
};

struct UpdateWebhookReq {
  std::optional<std::string> Language;
  std::string Type;
  std::string Name;
  std::string Desc;
  std::string URL;
  std::string Secret;
  std::optional<WebhookEmailProp> EmailProps;
};

struct Notification {
  std::string Id;
  std::string WebhookId;
  std::string UserId;
};

struct RobotWebhook {
  std::string Id;
  std::string UserId;
  std::string Name;
  std::string Platform;
  std::string ConnectionMode;
  std::string HookId;
  std::string Status;
  std::string AppConfig;  // the JSON text of an object; empty when unset
  std::string WebhookURL;
};

struct RobotWebhookScope {
  std::string ID;
  std::string RobotWebhookID;
  std::vector<std::string> Domains;
  std::vector<std::string> Units;
  std::vector<std::string> Accounts;
  bool AutoAuthorizeChats = false;
};

// A dimension filter of a chat binding: a group-by key and its values.
struct RobotDimension {
  std::string Key;
  std::vector<std::string> Values;
};
// A tag filter of a chat binding.
struct RobotTags {
  std::string Key;
  std::vector<std::string> Values;
};

struct RobotChatBinding {
  std::string ID;
  std::string RobotWebhookID;
  std::string Platform;
  std::string ChatID;
  std::string ChatType;
  std::string ChatName;
  std::string ChatAlias;
  std::string ChatRawName;
  std::string Status;
  std::vector<std::string> Domains;
  std::vector<std::string> Units;
  std::vector<std::string> Accounts;
  std::vector<RobotDimension> Dimensions;
  std::optional<RobotTags> Tags;
  std::string Source;
};

struct RobotWebhookCredential {
  std::string UserId;
  std::string AccessToken;
  std::string RefreshToken;
  int64_t ExpiresAt = 0;
};

struct BillExport {
  std::string ID;
  std::string UserId;
  std::string Name;
  std::string Provider;
  std::string AccessKey;
  std::string SecretKey;
  std::string Region;
  std::string Bucket;
  std::string FilePrefix;
  std::string FolderName;
  std::vector<std::string> AccountIds;
};
using BillExportList = std::vector<BillExport>;

}  // namespace nurv::base

namespace nurv::base {

// PENDING: the bill-export operations of NurvDB (the main database). Failures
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

}  // namespace nurv::base
