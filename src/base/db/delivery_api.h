// The bodies of the notification-channel, notification and chat-robot
// routes, the answers of the chat platforms to a send, and the views of a
// robot's scope and chat bindings. Webhook and RobotWebhook travel as their
// stored records (delivery_records.h); answers mask their secrets.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/core/api_resp.h"
#include "base/db/delivery_records.h"
#include "base/model/includes.h"
#include "common/record.h"

namespace nurv::base {

// ---- webhooks ----

struct CreateWebhookReq {
  std::optional<std::string> Language;
  std::string Type;
  std::string Name;
  std::string Desc;
  std::string URL;  // the key is upper case in this request only
  std::string Secret;
  WebhookEmailProp EmailProps;
  static void Describe(common::RecordBuilder<CreateWebhookReq>& b);
};

// A secret or SMTP password of kMaskedSecret stands for the stored value;
// absent e-mail properties keep the stored ones.
struct UpdateWebhookReq {
  std::optional<std::string> Language;
  std::string Type;
  std::string Name;
  std::string Desc;
  std::string Url;
  std::string Secret;
  std::optional<WebhookEmailProp> EmailProps;
  static void Describe(common::RecordBuilder<UpdateWebhookReq>& b);
};

struct WebhookResult {
  bool Success = false;
  base::Webhook Webhook;
  static void Describe(common::RecordBuilder<WebhookResult>& b);
};
using CreateWebhookResp = ApiResp<WebhookResult>;
using UpdateWebhookResp = ApiResp<WebhookResult>;

struct WebhookListData {
  std::vector<Webhook> WebhookList;
  static void Describe(common::RecordBuilder<WebhookListData>& b);
};
using ListWebhookResp = ApiResp<WebhookListData>;

struct DefaultSmtp {
  bool Enabled = false;
  std::string Host;
  int64_t Port = 0;
  std::string Username;  // always masked
  std::string Password;  // always masked
  std::string From;
  static void Describe(common::RecordBuilder<DefaultSmtp>& b);
};
struct DefaultSmtpData {
  DefaultSmtp Smtp;
  static void Describe(common::RecordBuilder<DefaultSmtpData>& b);
};
using GetDefaultSmtpResp = ApiResp<DefaultSmtpData>;

// ---- notifications ----

struct CreateNotificationReq {
  std::optional<std::string> Language;
  std::string Type;
  std::string Name;
  std::string Spec;
  NFPayload Payload;
  static void Describe(common::RecordBuilder<CreateNotificationReq>& b);
};
using UpdateNotificationReq = CreateNotificationReq;

struct NotificationListData {
  std::vector<Notification> NotificationList;
  static void Describe(common::RecordBuilder<NotificationListData>& b);
};
using ListNotificationResp = ApiResp<NotificationListData>;

// ---- answers of the chat platforms to a send ----

struct DingResp {
  int64_t Errcode = 0;
  std::string Errmsg;
  static void Describe(common::RecordBuilder<DingResp>& b);
};

struct LarkResp {
  int64_t StatusCode = 0;
  std::string StatusMessage;
  int64_t Code = 0;
  std::string Msg;
  static void Describe(common::RecordBuilder<LarkResp>& b);
};

struct WechatResp {
  int64_t Errcode = 0;
  std::string Errmsg;
  std::string Type;
  std::string MediaId;
  std::string CreatedAt;
  static void Describe(common::RecordBuilder<WechatResp>& b);
};

// ---- chat robots ----

struct RobotWebhookScopeView {
  std::string RobotWebhookId;
  std::vector<std::string> Domains;
  std::vector<std::string> Units;
  std::vector<std::string> Accounts;
  bool AutoAuthorizeChats = false;
  static void Describe(common::RecordBuilder<RobotWebhookScopeView>& b);
  static RobotWebhookScopeView Of(const RobotWebhookScope& s);
};

struct RobotChatBindingView {
  std::string Id;
  std::string Platform;
  std::string ChatId;
  std::string ChatType;
  std::string ChatName;
  std::string ChatAlias;
  std::string ChatRawName;
  std::string Status;
  std::string Source;
  std::vector<std::string> Domains;
  std::vector<std::string> Units;
  std::vector<std::string> Accounts;
  base::Includes Includes;  // the chat's dimension and tag filters
  static void Describe(common::RecordBuilder<RobotChatBindingView>& b);
  static RobotChatBindingView Of(const RobotChatBinding& c);
};

struct CreateRobotWebhookReq {
  std::string Name;
  std::string Platform;
  std::string ConnectionMode;
  std::map<std::string, std::string> AppConfig;
  static void Describe(common::RecordBuilder<CreateRobotWebhookReq>& b);
};
using UpdateRobotWebhookReq = CreateRobotWebhookReq;

struct RobotWebhookResult {
  bool Success = false;
  base::RobotWebhook RobotWebhook;
  static void Describe(common::RecordBuilder<RobotWebhookResult>& b);
};
using CreateRobotWebhookResp = ApiResp<RobotWebhookResult>;
using UpdateRobotWebhookResp = ApiResp<RobotWebhookResult>;

struct RobotWebhookListData {
  std::vector<RobotWebhook> RobotWebhookList;
  static void Describe(common::RecordBuilder<RobotWebhookListData>& b);
};
using ListRobotWebhookResp = ApiResp<RobotWebhookListData>;

struct RobotScopeData {
  RobotWebhookScopeView Scope;
  static void Describe(common::RecordBuilder<RobotScopeData>& b);
};
using GetRobotWebhookScopeResp = ApiResp<RobotScopeData>;

struct UpsertRobotWebhookScopeReq {
  std::vector<std::string> Domains;
  std::vector<std::string> Units;
  std::vector<std::string> Accounts;
  bool AutoAuthorizeChats = false;
  static void Describe(common::RecordBuilder<UpsertRobotWebhookScopeReq>& b);
};

struct RobotScopeResult {
  bool Success = false;
  RobotWebhookScopeView Scope;
  static void Describe(common::RecordBuilder<RobotScopeResult>& b);
};
using UpsertRobotWebhookScopeResp = ApiResp<RobotScopeResult>;

struct RobotBindingList {
  std::vector<RobotChatBindingView> Items;
  static void Describe(common::RecordBuilder<RobotBindingList>& b);
};
using ListRobotChatBindingsResp = ApiResp<RobotBindingList>;

struct RobotBindingData {
  RobotChatBindingView Binding;
  static void Describe(common::RecordBuilder<RobotBindingData>& b);
};
using GetRobotChatBindingResp = ApiResp<RobotBindingData>;

struct UpsertRobotChatBindingReq {
  std::string Status;
  std::string ChatAlias;
  std::vector<std::string> Domains;
  std::vector<std::string> Units;
  std::vector<std::string> Accounts;
  base::Includes Includes;
  static void Describe(common::RecordBuilder<UpsertRobotChatBindingReq>& b);
};

struct RobotBindingResult {
  bool Success = false;
  RobotChatBindingView Binding;
  static void Describe(common::RecordBuilder<RobotBindingResult>& b);
};
using UpsertRobotChatBindingResp = ApiResp<RobotBindingResult>;

struct ResolveRobotWebhookByPlatformReq {
  std::string Platform;
  std::map<std::string, std::string> Lookup;
  static void Describe(common::RecordBuilder<ResolveRobotWebhookByPlatformReq>& b);
};

}  // namespace nurv::base
