// The notification Manager: a user's channels (webhooks) and the channel
// test. Every lookup is narrowed to the request's user. Channel credentials
// are stored sealed by the key ring and opened only to sign or send; answers
// carry them masked. A chat address must not lead to the server's own
// networks, checked when it is saved and again on every connection.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/core/req_meta.h"
#include "base/contract/request_checks.h"
#include "base/db/delivery_api.h"
#include "base/delivery/channel.h"
#include "base/model/exchange.h"

namespace nurv::base {
class NurvDB;
}

namespace nurv::notification {

// Refuses a chat address whose host is, or resolves to, an address the
// outbound guard does not permit.
Status CheckWebhookAddress(std::string_view url);

class Manager {
 public:
  struct Options {
    base::KeyRing* ring = nullptr;           // null: the process's
    base::Dispatcher* dispatcher = nullptr;  // null: the process's
    base::SmtpSource systemSmtp;
    // The exchange set of the request's user; reports that convert money
    // fail without it.
    std::function<Result<base::ExchangeSet>(const base::ReqMeta&)> rates;
  };
  Manager(base::NurvDB& db, Options options);

  Result<base::Webhook> CreateWebhook(const base::ReqMeta& meta, const base::CreateWebhookReq& req);
  Result<std::vector<base::Webhook>> ListWebhooks(const base::ReqMeta& meta);
  Result<base::Webhook> GetWebhook(const base::ReqMeta& meta, std::string_view id);
  Result<base::Webhook> UpdateWebhook(const base::ReqMeta& meta, std::string_view id,
                                      const base::UpdateWebhookReq& req);
  Status EnableWebhook(const base::ReqMeta& meta, std::string_view id) { return SetFlag(meta, id, true, true); }
  Status DisableWebhook(const base::ReqMeta& meta, std::string_view id) { return SetFlag(meta, id, true, false); }
  Status EnableWebhookNotify(const base::ReqMeta& meta, std::string_view id) { return SetFlag(meta, id, false, true); }
  Status DisableWebhookNotify(const base::ReqMeta& meta, std::string_view id) {
    return SetFlag(meta, id, false, false);
  }
  Status DeleteWebhook(const base::ReqMeta& meta, std::string_view id);
  // One attempt of the test message in the channel's language.
  Status TestWebhook(const base::ReqMeta& meta, std::string_view id);

  // Scheduled reports bound to a channel.
  Result<base::Notification> CreateNotification(const base::ReqMeta& meta, std::string_view webhookId,
                                                const base::CreateNotificationReq& req);
  Result<std::vector<base::Notification>> ListNotificationByWebhook(const base::ReqMeta& meta,
                                                                    std::string_view webhookId);
  Result<base::Notification> GetNotification(const base::ReqMeta& meta, std::string_view id);
  Result<base::Notification> UpdateNotification(const base::ReqMeta& meta, std::string_view id,
                                                const base::UpdateNotificationReq& req);
  Result<base::Notification> EnableNotification(const base::ReqMeta& meta, std::string_view id) {
    return SetNotificationEnabled(meta, id, true);
  }
  Result<base::Notification> DisableNotification(const base::ReqMeta& meta, std::string_view id) {
    return SetNotificationEnabled(meta, id, false);
  }
  Status DeleteNotification(const base::ReqMeta& meta, std::string_view id);

  // A report on demand, by the request's topic ("ABill", "ABillGroup",
  // "ABillHistory", "PBill", "PBillHistory", "UBill", "UBillHistory").
  Status NotifyViaWebhook(const base::ReqMeta& meta, const base::NotifyViaWebhookReq& req);
  // A stored notification now: "webhook is disabled" for a disabled channel.
  Status SendViaWebhookNow(const base::ReqMeta& meta, std::string_view nfId);
  // A scheduled run: nothing is sent, and no error, unless both the channel
  // and the notification are enabled.
  Status CronViaWebhook(const base::ReqMeta& meta, std::string_view nfId);

  // Sends the resource report of a stored notification through its channel
  // (the webhook as stored; its credentials are opened here).
  Status DoResourceNF(const base::ReqMeta& meta, const base::Webhook& webhook, const base::Notification& nf);

 private:
  Status DispatchNF(const base::ReqMeta& meta, const base::Webhook& webhook, const base::Notification& nf);
  Result<base::Notification> SetNotificationEnabled(const base::ReqMeta& meta, std::string_view id, bool value);
  Status SetFlag(const base::ReqMeta& meta, std::string_view id, bool enabled, bool value);
  // Valid, permitted address, sealed; then written.
  Status Save(base::Webhook& w, bool create);

  base::NurvDB& db_;
  Options opt_;
};

}  // namespace nurv::notification
