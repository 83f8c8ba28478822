#include "base/db/delivery_records.h"

#include "base/core/crypto_util.h"
#include "common/uid.h"

namespace nurv::base {

void WebhookEmailProp::Describe(common::RecordBuilder<WebhookEmailProp>& b) {
  NURV_FIELD(b, UseSystemSmpt, "useSystemSmpt");
  NURV_FIELD(b, SmtpHost, "smtpHost");
  NURV_FIELD(b, SmtpPort, "smtpPort");
  NURV_FIELD(b, SmtpUsername, "smtpUsername");
  NURV_FIELD(b, SmtpPassword, "smtpPassword");
  NURV_FIELD(b, From, "from");
  NURV_FIELD(b, To, "to");
  NURV_FIELD(b, Cc, "cc");
  NURV_FIELD(b, Bcc, "bcc");
}

void Webhook::Describe(common::RecordBuilder<Webhook>& b) {
  NURV_EMBED(b, Base);
  NURV_FIELD(b, Id, "id").PrimaryKey();
  NURV_FIELD(b, UserId, "userId").Index();
  NURV_FIELD(b, Version, "version").Index();
  NURV_FIELD(b, Type, "type").Index();
  NURV_FIELD(b, Name, "name").Index();
  NURV_FIELD(b, Desc, "desc");
  NURV_FIELD(b, Language, "language").Default("''");
  NURV_FIELD(b, Url, "url").Index();
  NURV_FIELD(b, Enabled, "enabled").Index();
  NURV_FIELD(b, Secret, "secret");
  NURV_FIELD(b, Notify, "notify").Index();
  NURV_FIELD(b, EmailProps, "emailProps");
  b.Table("webhooks");
}

void Webhook::BeforeCreate() { Id = "webhook" + common::NewUid(); }

Webhook Webhook::Masked() const {
  Webhook out = *this;
  if (!out.Secret.empty()) out.Secret = kMaskedSecret;
  if (!out.EmailProps.SmtpPassword.empty()) out.EmailProps.SmtpPassword = kMaskedSecret;
  return out;
}

void NFPayloadAccountItem::Describe(common::RecordBuilder<NFPayloadAccountItem>& b) {
  NURV_FIELD(b, AccountId, "accountId");
  NURV_FIELD(b, GroupBy, "groupBy");
  NURV_FIELD(b, Enabled, "enabled");
}

void NFPayloadAccount::Describe(common::RecordBuilder<NFPayloadAccount>& b) {
  NURV_FIELD(b, AccountId, "accountId");
  NURV_FIELD(b, GroupBy, "groupBy");
}

void NFPayloadDomain::Describe(common::RecordBuilder<NFPayloadDomain>& b) {
  NURV_FIELD(b, DomainId, "domainId");
  NURV_FIELD(b, UnitId, "unitId");
  NURV_FIELD(b, Ruleset, "ruleset");
}

void NFPayload::Describe(common::RecordBuilder<NFPayload>& b) {
  NURV_FIELD(b, Accounts, "accounts");
  NURV_FIELD(b, Account, "account");
  NURV_FIELD(b, Domain, "domain");
  NURV_FIELD(b, RbacAccessId, "rbacAccessId");
  NURV_FIELD(b, ToCurrency, "toCurrency");
}

void NFLog::Describe(common::RecordBuilder<NFLog>& b) {
  NURV_FIELD(b, Timestamp, "timestamp");
  NURV_FIELD(b, Success, "success");
  NURV_FIELD(b, Content, "content");
}

void Notification::Describe(common::RecordBuilder<Notification>& b) {
  NURV_EMBED(b, Base);
  NURV_FIELD(b, Id, "id").PrimaryKey();
  NURV_FIELD(b, WebhookId, "webhookId").Index();
  NURV_FIELD(b, Language, "language").Default("''");
  NURV_FIELD(b, UserId, "userId").Index();
  NURV_FIELD(b, Name, "name").Index();
  NURV_FIELD(b, Type, "type").Index();
  NURV_FIELD(b, Payload, "payload");
  NURV_FIELD(b, Enabled, "enabled");
  NURV_FIELD(b, Spec, "spec");
  NURV_FIELD(b, Scheduled, "scheduled");
  NURV_FIELD(b, Logs, "logs");
  b.Table("notifications");
}

void Notification::BeforeCreate() { Id = "notification" + common::NewUid(); }

void RobotWebhook::Describe(common::RecordBuilder<RobotWebhook>& b) {
  NURV_EMBED(b, Base);
  NURV_FIELD(b, Id, "id").PrimaryKey();
  NURV_FIELD(b, UserId, "userId").Index();
  NURV_FIELD(b, Name, "name").Index();
  NURV_FIELD(b, Platform, "platform").Index();
  NURV_FIELD(b, ConnectionMode, "connectionMode").Index();
  NURV_FIELD(b, HookId, "hookId").Unique();
  NURV_FIELD(b, Status, "status").Index();
  NURV_FIELD(b, AppConfig, "appConfig");
  NURV_FIELD(b, LastReceivedAt, "lastReceivedAt").OmitEmpty();
  NURV_FIELD(b, WebhookUrl, "webhookUrl").OmitEmpty().NoColumn();
  b.Table("robot_webhooks");
}

Result<std::string> NewRobotHookId() {
  static constexpr char kAlphabet[] = "0123456789abcdefghijklmnopqrstuv";
  auto raw = RandomBytes(20);
  if (!raw) return Fail(raw.error());
  // 256 is a multiple of 32, so the low five bits of each byte are uniform.
  std::string out = "hook";
  for (unsigned char c : *raw) out += kAlphabet[c & 31];
  return out;
}

nurv::Status RobotWebhook::BeforeCreate() {
  if (Id.empty()) Id = "robotwh" + common::NewUid();
  if (HookId.empty()) {
    auto hook = NewRobotHookId();
    if (!hook) return Fail(hook.error());
    HookId = std::move(*hook);
  }
  if (Status.empty()) Status = "active";
  if (ConnectionMode.empty()) ConnectionMode = "webhook";
  if (common::Codec<common::RawJson>::Empty(AppConfig)) AppConfig.text = "{}";
  return Ok();
}

void RobotWebhookScope::Describe(common::RecordBuilder<RobotWebhookScope>& b) {
  NURV_EMBED(b, Base);
  NURV_FIELD(b, ID, "id").PrimaryKey();
  NURV_FIELD(b, RobotWebhookID, "robotWebhookId").Unique();
  NURV_FIELD(b, Domains, "domains").Column("domains_json");
  NURV_FIELD(b, Units, "units").Column("units_json");
  NURV_FIELD(b, Accounts, "accounts").Column("accounts_json");
  NURV_FIELD(b, AutoAuthorizeChats, "autoAuthorizeChats").Default("false");
  b.Table("robot_webhook_scopes");
}

void RobotWebhookScope::BeforeCreate() {
  if (ID.empty()) ID = "rws" + common::NewUid();
}

void RobotChatBinding::Describe(common::RecordBuilder<RobotChatBinding>& b) {
  NURV_EMBED(b, Base);
  NURV_FIELD(b, ID, "id").PrimaryKey();
  NURV_FIELD(b, RobotWebhookID, "robotWebhookId").Unique("robot_chat_binding_identity");
  NURV_FIELD(b, Platform, "platform").Unique("robot_chat_binding_identity").Index();
  NURV_FIELD(b, ChatId, "chatId").Unique("robot_chat_binding_identity");
  NURV_FIELD(b, ChatType, "chatType").Index();
  NURV_FIELD(b, ChatName, "chatName").Index();
  NURV_FIELD(b, ChatAlias, "chatAlias").Index();
  NURV_FIELD(b, ChatRawName, "chatRawName").Index();
  NURV_FIELD(b, Status, "status").Index();
  NURV_FIELD(b, Domains, "domains").Column("domains_json");
  NURV_FIELD(b, Units, "units").Column("units_json");
  NURV_FIELD(b, Accounts, "accounts").Column("accounts_json");
  NURV_FIELD(b, Dimensions, "dimensions").Column("dimensions_json");
  NURV_FIELD(b, Tags, "tag").Column("tags_json");
  NURV_FIELD(b, Source, "source").Index();
  b.Table("robot_chat_bindings");
}

void RobotChatBinding::BeforeCreate() {
  if (ID.empty()) ID = "rcb" + common::NewUid();
  if (Status.empty()) Status = "pending";
  if (Source.empty()) Source = "discovered";
  if (ChatRawName.empty()) ChatRawName = ChatName;
}

Includes RobotChatBinding::Includes() const {
  base::Includes out;
  out.Dimensions = Dimensions;
  out.Tag = Tags;
  return out;
}

void RobotWebhookCredential::Describe(common::RecordBuilder<RobotWebhookCredential>& b) {
  NURV_EMBED(b, Base);
  NURV_FIELD(b, UserId, "userId").PrimaryKey();
  NURV_FIELD(b, AccessToken, "accessToken");
  NURV_FIELD(b, RefreshToken, "refreshToken");
  NURV_FIELD(b, ExpiresAt, "expiresAt").Index();
  b.Table("robot_webhook_credentials");
}

void BillExport::Describe(common::RecordBuilder<BillExport>& b) {
  NURV_EMBED(b, Base);
  NURV_FIELD(b, Id, "id").PrimaryKey();
  NURV_FIELD(b, UserId, "userId").Index();
  NURV_FIELD(b, Name, "name").Index();
  NURV_FIELD(b, Provider, "provider").Index();
  NURV_FIELD(b, AccessKey, "accessKey").Index();
  NURV_FIELD(b, SecretKey, "secretKey").Index();
  NURV_FIELD(b, Region, "region").Index();
  NURV_FIELD(b, Bucket, "bucket").Index();
  NURV_FIELD(b, FilePrefix, "filePrefix").Index();
  NURV_FIELD(b, FolderName, "folderName").Index();
  NURV_FIELD(b, AccountIds, "accountIds");
  b.Table("bill_exports");
}

void BillExport::BeforeCreate() { Id = "billexport" + common::NewUid(); }

}  // namespace nurv::base
