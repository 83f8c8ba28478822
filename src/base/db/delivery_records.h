// Stored records of outbound delivery: notification channels (webhooks),
// notifications sent through them, chat-robot connections with their scope,
// chat bindings and gateway credential, and bill-export targets.
//
// The serialised Webhook and RobotWebhook are what the API answers (secrets
// masked by the routes with Masked). Secrets, SMTP passwords and robot
// tokens are stored encrypted with the key ring by their writers.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/model/budget.h"
#include "base/model/dimension.h"
#include "base/model/includes.h"
#include "common/record.h"
#include "error/error.h"

namespace nurv::base {

// What an API answer shows in place of a stored secret.
inline constexpr std::string_view kMaskedSecret = "**********";

struct WebhookEmailProp {
  bool UseSystemSmpt = false;
  std::string SmtpHost;
  int64_t SmtpPort = 0;
  std::string SmtpUsername;
  std::string SmtpPassword;
  std::string From;
  std::string To;
  std::vector<std::string> Cc;
  std::vector<std::string> Bcc;
  static void Describe(common::RecordBuilder<WebhookEmailProp>& b);
};

struct Webhook {
  ModelBase Base;
  std::string Id;
  std::string UserId;
  std::string Version;
  std::string Type;  // "DingTalk", "LarkSuite", "Slack", "WeChatWork", "Email"
  std::string Name;
  std::string Desc;
  std::string Language;
  std::string Url;
  std::optional<bool> Enabled;
  std::string Secret;
  std::optional<bool> Notify;
  // A stored null reads as the empty record, with empty cc and bcc lists.
  WebhookEmailProp EmailProps;
  static void Describe(common::RecordBuilder<Webhook>& b);
  void BeforeCreate();
  // A copy for answers: the signing secret and SMTP password masked when set.
  Webhook Masked() const;
};

struct NFPayloadAccountItem {
  std::string AccountId;
  std::string GroupBy;
  bool Enabled = false;
  static void Describe(common::RecordBuilder<NFPayloadAccountItem>& b);
};

struct NFPayloadAccount {
  std::string AccountId;
  std::string GroupBy;
  static void Describe(common::RecordBuilder<NFPayloadAccount>& b);
};

struct NFPayloadDomain {
  std::string DomainId;
  std::string UnitId;
  std::string Ruleset;
  static void Describe(common::RecordBuilder<NFPayloadDomain>& b);
};

struct NFPayload {
  std::vector<NFPayloadAccountItem> Accounts;
  NFPayloadAccount Account;
  NFPayloadDomain Domain;
  std::string RbacAccessId;
  std::string ToCurrency;
  static void Describe(common::RecordBuilder<NFPayload>& b);
};

struct NFLog {
  std::string Timestamp;
  bool Success = false;
  std::string Content;
  static void Describe(common::RecordBuilder<NFLog>& b);
};

struct Notification {
  ModelBase Base;
  std::string Id;
  std::string WebhookId;
  std::string Language;
  std::string UserId;
  std::string Name;
  std::string Type;
  NFPayload Payload;
  std::optional<bool> Enabled;
  std::string Spec;
  std::optional<bool> Scheduled;
  std::vector<NFLog> Logs;
  static void Describe(common::RecordBuilder<Notification>& b);
  static constexpr bool kUpsertOnInsert = true;
  void BeforeCreate();
};

struct RobotWebhook {
  ModelBase Base;
  std::string Id;
  std::string UserId;
  std::string Name;
  std::string Platform;
  std::string ConnectionMode;
  std::string HookId;  // the public identifier in the gateway's inbound path
  std::string Status;
  common::RawJson AppConfig;
  std::optional<common::Time> LastReceivedAt;
  std::string WebhookUrl;  // composed for answers, not stored
  static void Describe(common::RecordBuilder<RobotWebhook>& b);
  nurv::Status BeforeCreate();
};

// "hook" + 20 lower-case base-32 characters from a cryptographic source: the
// inbound path must not be guessable.
Result<std::string> NewRobotHookId();

struct RobotWebhookScope {
  ModelBase Base;
  std::string ID;
  std::string RobotWebhookID;
  std::vector<std::string> Domains;
  std::vector<std::string> Units;
  std::vector<std::string> Accounts;
  bool AutoAuthorizeChats = false;
  static void Describe(common::RecordBuilder<RobotWebhookScope>& b);
  void BeforeCreate();
};

struct RobotChatBinding {
  ModelBase Base;
  std::string ID;
  std::string RobotWebhookID;
  std::string Platform;
  std::string ChatId;
  std::string ChatType;
  std::string ChatName;
  std::string ChatAlias;
  std::string ChatRawName;
  std::string Status;
  std::vector<std::string> Domains;
  std::vector<std::string> Units;
  std::vector<std::string> Accounts;
  std::vector<Dimension> Dimensions;
  std::optional<base::Tags> Tags;
  std::string Source;
  static void Describe(common::RecordBuilder<RobotChatBinding>& b);
  void BeforeCreate();
  // The bill filter of the chat: its dimensions and tag filter.
  base::Includes Includes() const;
};

struct RobotWebhookCredential {
  ModelBase Base;
  std::string UserId;
  std::string AccessToken;
  std::string RefreshToken;
  int64_t ExpiresAt = 0;  // milliseconds since the Unix epoch
  static void Describe(common::RecordBuilder<RobotWebhookCredential>& b);
};

struct BillExport {
  ModelBase Base;
  std::string Id;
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
  static void Describe(common::RecordBuilder<BillExport>& b);
  void BeforeCreate();
};

}  // namespace nurv::base
