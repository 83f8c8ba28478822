// The audit manager: one audit_log row per change of a cloud account or an
// anomaly subscription, and a short notice of it, in the acting user's
// language, to each of the user's webhooks with notices switched on.
//
// Credential values never reach a row in clear: every value of a credential
// map in a stored payload is replaced by the mask (the caller's value is not
// changed).
//
// The row is written on the caller's thread; the sends go to a bounded
// background pool and never hold the request (a failing webhook retries for
// about 50 s). When the pool is full the send is dropped and logged.
//
// Thread safety: a Manager holds no mutable state; use it from any thread.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "base/delivery/channel.h"
#include "error/error.h"

namespace nurv::base {
class NurvDB;
struct Account;
struct User;
struct Webhook;
struct CreateAccountReq;
struct UpdateAccountReq;
struct SubscribeABillAnomalyReq;
struct UpdateAnomalySubscriptionABillReq;
struct SubscribeUBillAnomalyReq;
struct UpdateAnomalySubscriptionUBillReq;
}  // namespace nurv::base

namespace nurv::audit {

inline constexpr std::string_view kCredentialMask = "**********";

class Manager {
 public:
  struct Hooks {
    // One send of a notice to one webhook (with the sender's retries); the
    // process dispatcher when empty.
    std::function<void(const base::Webhook&, std::string_view text, std::string_view language)> send;
    // Runs a task in the background without waiting; false when refused.
    // A small shared bounded pool when empty.
    std::function<bool(std::function<void()>)> submit;
  };

  // `system_smtp` is what an e-mail webhook using the system relay reads.
  Manager(std::shared_ptr<base::NurvDB> db, base::SmtpSource system_smtp, Hooks hooks = {});

  Status CreateAccount(const base::User& user, const base::Account& account, const base::CreateAccountReq& req);
  Status UpdateAccount(const base::User& user, const base::Account& account, const base::UpdateAccountReq& req);
  // The payload is the account as read, its credentials masked.
  Status DeleteAccount(const base::User& user, const base::Account& account);

  Status CreateABillAnomalySubs(const base::User& user, const base::Account& account, std::string_view subs_id,
                                const base::SubscribeABillAnomalyReq& req);
  Status UpdateABillAnomalySubs(const base::User& user, const base::Account& account, std::string_view subs_id,
                                const base::UpdateAnomalySubscriptionABillReq& req);
  Status DeleteABillAnomalySubs(const base::User& user, const base::Account& account, std::string_view subs_id,
                                const base::SubscribeABillAnomalyReq& req);

  Status CreateUBillAnomalySubs(const base::User& user, std::string_view domain_id, std::string_view unit_id,
                                std::string_view subs_id, const base::SubscribeUBillAnomalyReq& req);
  Status UpdateUBillAnomalySubs(const base::User& user, std::string_view domain_id, std::string_view unit_id,
                                std::string_view subs_id, const base::UpdateAnomalySubscriptionUBillReq& req);
  Status DeleteUBillAnomalySubs(const base::User& user, std::string_view domain_id, std::string_view unit_id,
                                std::string_view subs_id, const base::SubscribeUBillAnomalyReq& req);

  // Lists the user's webhooks now (a listing failure is returned) and hands
  // a send to each with notices switched on to the background.
  Status Notify(const base::User& user, std::string_view text);

 private:
  Status Record(const base::User& user, std::string_view type, std::string text, std::string payload_json);
  // A unit-bill change: the notice names the domain, or the domain and the
  // unit's path when the domain holds the unit.
  Status RecordUnit(const base::User& user, std::string_view type, std::string_view zh, std::string_view en,
                    std::string_view domain_id, std::string_view unit_id, std::string_view title,
                    std::string_view subs_id, std::string payload_json);

  std::shared_ptr<base::NurvDB> db_;
  base::SmtpSource system_smtp_;
  Hooks hooks_;
};

}  // namespace nurv::audit
