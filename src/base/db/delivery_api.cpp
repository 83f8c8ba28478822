#include "base/db/delivery_api.h"

namespace nurv::base {

void CreateWebhookReq::Describe(common::RecordBuilder<CreateWebhookReq>& b) {
  NURV_FIELD(b, Language, "language");
  NURV_FIELD(b, Type, "type");
  NURV_FIELD(b, Name, "name");
  NURV_FIELD(b, Desc, "desc");
  NURV_FIELD(b, URL, "URL");
  NURV_FIELD(b, Secret, "secret");
  NURV_FIELD(b, EmailProps, "emailProps");
}

void UpdateWebhookReq::Describe(common::RecordBuilder<UpdateWebhookReq>& b) {
  NURV_FIELD(b, Language, "language");
  NURV_FIELD(b, Type, "type");
  NURV_FIELD(b, Name, "name");
  NURV_FIELD(b, Desc, "desc");
  NURV_FIELD(b, Url, "url");
  NURV_FIELD(b, Secret, "secret");
  NURV_FIELD(b, EmailProps, "emailProps");
}

void WebhookResult::Describe(common::RecordBuilder<WebhookResult>& b) {
  NURV_FIELD(b, Success, "success");
  NURV_FIELD(b, Webhook, "webhook");
}

void WebhookListData::Describe(common::RecordBuilder<WebhookListData>& b) {
  NURV_FIELD(b, WebhookList, "webhookList");
}

void DefaultSmtp::Describe(common::RecordBuilder<DefaultSmtp>& b) {
  NURV_FIELD(b, Enabled, "enabled");
  NURV_FIELD(b, Host, "host");
  NURV_FIELD(b, Port, "port");
  NURV_FIELD(b, Username, "username");
  NURV_FIELD(b, Password, "password");
  NURV_FIELD(b, From, "from");
}

void DefaultSmtpData::Describe(common::RecordBuilder<DefaultSmtpData>& b) { NURV_FIELD(b, Smtp, "smtp"); }

void CreateNotificationReq::Describe(common::RecordBuilder<CreateNotificationReq>& b) {
  NURV_FIELD(b, Language, "language");
  NURV_FIELD(b, Type, "type");
  NURV_FIELD(b, Name, "name");
  NURV_FIELD(b, Spec, "spec");
  NURV_FIELD(b, Payload, "payload");
}

void NotificationListData::Describe(common::RecordBuilder<NotificationListData>& b) {
  NURV_FIELD(b, NotificationList, "notificationList");
}

void DingResp::Describe(common::RecordBuilder<DingResp>& b) {
  NURV_FIELD(b, Errcode, "errcode");
  NURV_FIELD(b, Errmsg, "errmsg");
}

void LarkResp::Describe(common::RecordBuilder<LarkResp>& b) {
  NURV_FIELD(b, StatusCode, "StatusCode");
  NURV_FIELD(b, StatusMessage, "StatusMessage");
  NURV_FIELD(b, Code, "code");
  NURV_FIELD(b, Msg, "msg");
}

void WechatResp::Describe(common::RecordBuilder<WechatResp>& b) {
  NURV_FIELD(b, Errcode, "errcode");
  NURV_FIELD(b, Errmsg, "errmsg");
  NURV_FIELD(b, Type, "type");
  NURV_FIELD(b, MediaId, "media_id");
  NURV_FIELD(b, CreatedAt, "created_at");
}

void RobotWebhookScopeView::Describe(common::RecordBuilder<RobotWebhookScopeView>& b) {
  NURV_FIELD(b, RobotWebhookId, "robotWebhookId");
  NURV_FIELD(b, Domains, "domains");
  NURV_FIELD(b, Units, "units");
  NURV_FIELD(b, Accounts, "accounts");
  NURV_FIELD(b, AutoAuthorizeChats, "autoAuthorizeChats");
}

RobotWebhookScopeView RobotWebhookScopeView::Of(const RobotWebhookScope& s) {
  return RobotWebhookScopeView{s.RobotWebhookID, s.Domains, s.Units, s.Accounts, s.AutoAuthorizeChats};
}

void RobotChatBindingView::Describe(common::RecordBuilder<RobotChatBindingView>& b) {
  NURV_FIELD(b, Id, "id");
  NURV_FIELD(b, Platform, "platform");
  NURV_FIELD(b, ChatId, "chatId");
  NURV_FIELD(b, ChatType, "chatType");
  NURV_FIELD(b, ChatName, "chatName");
  NURV_FIELD(b, ChatAlias, "chatAlias");
  NURV_FIELD(b, ChatRawName, "chatRawName");
  NURV_FIELD(b, Status, "status");
  NURV_FIELD(b, Source, "source");
  NURV_FIELD(b, Domains, "domains");
  NURV_FIELD(b, Units, "units");
  NURV_FIELD(b, Accounts, "accounts");
  NURV_FIELD(b, Includes, "includes");
}

RobotChatBindingView RobotChatBindingView::Of(const RobotChatBinding& c) {
  RobotChatBindingView v;
  v.Id = c.ID;
  v.Platform = c.Platform;
  v.ChatId = c.ChatId;
  v.ChatType = c.ChatType;
  v.ChatName = c.ChatName;
  v.ChatAlias = c.ChatAlias;
  v.ChatRawName = c.ChatRawName;
  v.Status = c.Status;
  v.Source = c.Source;
  v.Domains = c.Domains;
  v.Units = c.Units;
  v.Accounts = c.Accounts;
  v.Includes = c.Includes();
  return v;
}

void CreateRobotWebhookReq::Describe(common::RecordBuilder<CreateRobotWebhookReq>& b) {
  NURV_FIELD(b, Name, "name");
  NURV_FIELD(b, Platform, "platform");
  NURV_FIELD(b, ConnectionMode, "connectionMode");
  NURV_FIELD(b, AppConfig, "appConfig");
}

void RobotWebhookResult::Describe(common::RecordBuilder<RobotWebhookResult>& b) {
  NURV_FIELD(b, Success, "success");
  NURV_FIELD(b, RobotWebhook, "robotWebhook");
}

void RobotWebhookListData::Describe(common::RecordBuilder<RobotWebhookListData>& b) {
  NURV_FIELD(b, RobotWebhookList, "robotWebhookList");
}

void RobotScopeData::Describe(common::RecordBuilder<RobotScopeData>& b) { NURV_FIELD(b, Scope, "scope"); }

void UpsertRobotWebhookScopeReq::Describe(common::RecordBuilder<UpsertRobotWebhookScopeReq>& b) {
  NURV_FIELD(b, Domains, "domains");
  NURV_FIELD(b, Units, "units");
  NURV_FIELD(b, Accounts, "accounts");
  NURV_FIELD(b, AutoAuthorizeChats, "autoAuthorizeChats");
}

void RobotScopeResult::Describe(common::RecordBuilder<RobotScopeResult>& b) {
  NURV_FIELD(b, Success, "success");
  NURV_FIELD(b, Scope, "scope");
}

void RobotBindingList::Describe(common::RecordBuilder<RobotBindingList>& b) { NURV_FIELD(b, Items, "items"); }

void RobotBindingData::Describe(common::RecordBuilder<RobotBindingData>& b) { NURV_FIELD(b, Binding, "binding"); }

void UpsertRobotChatBindingReq::Describe(common::RecordBuilder<UpsertRobotChatBindingReq>& b) {
  NURV_FIELD(b, Status, "status");
  NURV_FIELD(b, ChatAlias, "chatAlias");
  NURV_FIELD(b, Domains, "domains");
  NURV_FIELD(b, Units, "units");
  NURV_FIELD(b, Accounts, "accounts");
  NURV_FIELD(b, Includes, "includes");
}

void RobotBindingResult::Describe(common::RecordBuilder<RobotBindingResult>& b) {
  NURV_FIELD(b, Success, "success");
  NURV_FIELD(b, Binding, "binding");
}

void ResolveRobotWebhookByPlatformReq::Describe(common::RecordBuilder<ResolveRobotWebhookByPlatformReq>& b) {
  NURV_FIELD(b, Platform, "platform");
  NURV_FIELD(b, Lookup, "lookup");
}

}  // namespace nurv::base
