#include "audit/manager.h"

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include <utility>

#include "base/alloc/domain.h"
#include "base/alloc/unit_path.h"
#include "base/contract/account_api.h"
#include "base/contract/anomaly_api.h"
#include "base/contract/anomaly_routes_api.h"
#include "base/core/core_records.h"
#include "base/core/user.h"
#include "base/db/nurvdb_accounts.h"
#include "base/db/nurvdb_delivery.h"
#include "base/model/account.h"
#include "common/record.h"
#include "http/worker_pool.h"

namespace nurv::audit {

namespace {

// The notice texts, Chinese and English; placeholders in the order the
// operations pass them.
struct Text {
  std::string_view zh;
  std::string_view en;
};
constexpr Text kCreateAccount{"🆕 云账号 {}({}, {}) 被创建", "🆕 Account {}({}, {}) has been created"};
constexpr Text kUpdateAccount{"📝 云账号 {}({}, {}) 被更新", "📝 Account {}({}, {}) has been updated"};
constexpr Text kDeleteAccount{"🗑️ 云账号 {}({}, {}) 被删除", "🗑️ Account {}({}, {}) has been deleted"};
constexpr Text kCreateABill{
    "🆕 异常通知被创建\n- 云账号: {}({}, {})\n- 异常通知: {} ({})\n",
    "🆕 Anomaly subscription has been created\n- Cloud Account: {}({}, {})\n- Subscription: {} ({})\n"};
constexpr Text kUpdateABill{
    "📝 异常通知被修改\n- 云账号: {}({}, {})\n- 异常通知: {} ({})\n",
    "📝 Anomaly subscirption has been updated\n- Cloud Account: {}({}, {})\n- Subscription: {} ({})\n"};
constexpr Text kDeleteABill{
    "🗑️ 异常通知被删除\n- 云账号: {}({}, {})\n- 异常通知: {} ({})\n",
    "🗑️ Anomaly subscription has been deleted\n- Cloud Account: {}({}, {})\n- Subscription: {} ({})\n"};
constexpr Text kCreateUBill{"🆕 异常通知被创建\n- 集合: {} ({})\n- 异常通知: {} ({})\n",
                            "🆕 Anomaly subscription has been created\n- Domain: {} ({})\n- Subscription: {} ({})\n"};
constexpr Text kUpdateUBill{"📝 异常通知被修改\n- 集合: {} ({})\n- 异常通知: {} ({})\n",
                            "📝 Anomaly subscription has been updated\n- Domain: {} ({})\n- Subscription: {} ({})\n"};
constexpr Text kDeleteUBill{"🗑️ 异常通知被删除\n- 集合: {} ({})\n- 异常通知: {} ({})\n",
                            "🗑️ Anomaly subscription has been deleted\n- Domain: {} ({})\n- Subscription: {} ({})\n"};

template <class... A>
std::string Compose(const base::User& user, const Text& t, const A&... args) {
  return fmt::vformat(user.Language == "en" ? t.en : t.zh, fmt::make_format_args(args...));
}

template <class... A>
std::string AccountText(const base::User& user, const Text& t, const base::Account& a, const A&... more) {
  return Compose(user, t, a.Name, a.Id, a.Type, more...);
}

void Mask(std::map<std::string, std::string>& credentials) {
  for (auto& [key, value] : credentials) value = std::string(kCredentialMask);
}

// A background pool shared by every manager: a few threads and a bounded
// queue, so that a burst of failing webhooks costs memory only up to a point.
bool SubmitShared(std::function<void()> task) {
  static http::WorkerPool pool(2, 256);
  return pool.TryPost(std::move(task));
}

}  // namespace

Manager::Manager(std::shared_ptr<base::NurvDB> db, base::SmtpSource system_smtp, Hooks hooks)
    : db_(std::move(db)), system_smtp_(std::move(system_smtp)), hooks_(std::move(hooks)) {
  if (!hooks_.submit) hooks_.submit = SubmitShared;
  if (!hooks_.send) {
    hooks_.send = [smtp = system_smtp_](const base::Webhook& w, std::string_view text, std::string_view language) {
      base::Sent sent = base::Dispatcher::Process().SendMsgWfd(w, text, "", "", language, smtp);
      if (sent.error) spdlog::default_logger()->warn("audit notice not sent: {}", sent.error->Text());
    };
  }
}

Status Manager::Record(const base::User& user, std::string_view type, std::string text, std::string payload_json) {
  base::AuditLog row;
  row.Type = std::string(type);
  row.UserId = user.Id;
  row.Name = text;
  row.Payload = common::RawJson{std::move(payload_json)};
  if (auto st = base::CreateAuditLog(*db_, row); !st) return st;
  return Notify(user, text);
}

Status Manager::Notify(const base::User& user, std::string_view text) {
  auto hooks = base::ListWebhooks(*db_, user.Id);
  if (!hooks) return Fail(hooks.error());
  for (const auto& w : *hooks) {
    if (!w.Notify.value_or(false)) continue;
    bool queued = hooks_.submit([send = hooks_.send, w, text = std::string(text), lang = user.Language] {
      send(w, text, lang);
    });
    if (!queued) spdlog::default_logger()->warn("audit notice dropped, the send queue is full: webhook={}", w.Id);
  }
  return Ok();
}

Status Manager::CreateAccount(const base::User& user, const base::Account& account,
                              const base::CreateAccountReq& req) {
  base::CreateAccountReq stored = req;
  Mask(stored.Credential);
  return Record(user, "CreateAccount", AccountText(user, kCreateAccount, account), common::ToJson(stored));
}

Status Manager::UpdateAccount(const base::User& user, const base::Account& account,
                              const base::UpdateAccountReq& req) {
  base::UpdateAccountReq stored = req;
  Mask(stored.Credential);
  return Record(user, "UpdateAccount", AccountText(user, kUpdateAccount, account), common::ToJson(stored));
}

Status Manager::DeleteAccount(const base::User& user, const base::Account& account) {
  base::Account stored = account;
  Mask(stored.Credentials);
  return Record(user, "DeleteAccount", AccountText(user, kDeleteAccount, account), common::ToJson(stored));
}

Status Manager::CreateABillAnomalySubs(const base::User& user, const base::Account& account,
                                       std::string_view subs_id, const base::SubscribeABillAnomalyReq& req) {
  return Record(user, "CreateABillAnomaly", AccountText(user, kCreateABill, account, req.Title, subs_id),
                common::ToJson(req));
}

Status Manager::UpdateABillAnomalySubs(const base::User& user, const base::Account& account,
                                       std::string_view subs_id, const base::UpdateAnomalySubscriptionABillReq& req) {
  return Record(user, "UpdateABillAnomaly", AccountText(user, kUpdateABill, account, req.Title, subs_id),
                common::ToJson(req));
}

Status Manager::DeleteABillAnomalySubs(const base::User& user, const base::Account& account,
                                       std::string_view subs_id, const base::SubscribeABillAnomalyReq& req) {
  return Record(user, "DeleteABillAnomaly", AccountText(user, kDeleteABill, account, req.Title, subs_id),
                common::ToJson(req));
}

Status Manager::RecordUnit(const base::User& user, std::string_view type, std::string_view zh, std::string_view en,
                           std::string_view domain_id, std::string_view unit_id, std::string_view title,
                           std::string_view subs_id, std::string payload_json) {
  auto domain = base::GetDomainById(*db_, user.Id, domain_id);
  if (!domain) return Fail(domain.error());
  // The caller has just worked with the domain; should it be gone by now,
  // the notice still names the change by the domain's id.
  std::string name(domain_id);
  std::string id(domain_id);
  if (*domain) {
    const base::Domain& d = **domain;
    name = d.Name;
    id = d.Id;
    if (auto it = d.UnitsById.find(std::string(unit_id)); !unit_id.empty() && it != d.UnitsById.end()) {
      name = base::PathJoin(d.Name, it->second.GetFullName());
      id = it->second.Id;
    }
  }
  return Record(user, type, Compose(user, Text{zh, en}, name, id, title, subs_id), std::move(payload_json));
}

Status Manager::CreateUBillAnomalySubs(const base::User& user, std::string_view domain_id, std::string_view unit_id,
                                       std::string_view subs_id, const base::SubscribeUBillAnomalyReq& req) {
  return RecordUnit(user, "CreateUBillAnomaly", kCreateUBill.zh, kCreateUBill.en, domain_id, unit_id, req.Title,
                    subs_id, common::ToJson(req));
}

Status Manager::UpdateUBillAnomalySubs(const base::User& user, std::string_view domain_id, std::string_view unit_id,
                                       std::string_view subs_id, const base::UpdateAnomalySubscriptionUBillReq& req) {
  return RecordUnit(user, "UpdateUBillAnomaly", kUpdateUBill.zh, kUpdateUBill.en, domain_id, unit_id, req.Title,
                    subs_id, common::ToJson(req));
}

Status Manager::DeleteUBillAnomalySubs(const base::User& user, std::string_view domain_id, std::string_view unit_id,
                                       std::string_view subs_id, const base::SubscribeUBillAnomalyReq& req) {
  return RecordUnit(user, "DeleteUBillAnomaly", kDeleteUBill.zh, kDeleteUBill.en, domain_id, unit_id, req.Title,
                    subs_id, common::ToJson(req));
}

}  // namespace nurv::audit
