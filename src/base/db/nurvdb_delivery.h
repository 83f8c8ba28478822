// Storage of the outbound-delivery records: webhooks, robot connections with
// their scopes, chat bindings and gateway credentials, notifications, bill
// export targets and the audit log; and the monthly anomaly summaries.
//
// Database failures are 1003 with the database's error as cause, except the
// audit log's, which are returned unchanged. Missing rows: a plain
// "… not found" error for the webhook, robot connection, notification and
// export lookups; 1003 for the credential and chat-binding lookups; the
// store's record-not-found error for GetRobotWebhookScope.
//
// Thread safety: as NurvDB, any number of threads.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/core/core_records.h"
#include "base/db/delivery_records.h"
#include "base/db/nurv_db.h"
#include "base/model/anomaly_records.h"
#include "error/error.h"

namespace nurv::base {

// ---- webhooks (cc and bcc lose their empty entries before every write) ----
Status CreateWebhook(NurvDB& db, Webhook& webhook);
Result<std::vector<Webhook>> ListWebhooks(NurvDB& db, std::string_view user_id);
Result<Webhook> GetWebhook(NurvDB& db, std::string_view user_id, std::string_view webhook_id);
Result<Webhook> GetWebhookAdmin(NurvDB& db, std::string_view webhook_id);
Status UpdateWebhook(NurvDB& db, Webhook& webhook);
Status DeleteWebhook(NurvDB& db, std::string_view user_id, std::string_view webhook_id);
void ClearWebhooks(NurvDB& db, const std::vector<std::string>& ids, std::string_view user_id);

// ---- robot connections ----
Status CreateRobotWebhook(NurvDB& db, RobotWebhook& robot);
// Newest first.
Result<std::vector<RobotWebhook>> ListRobotWebhooks(NurvDB& db, std::string_view user_id);
Result<RobotWebhook> GetRobotWebhook(NurvDB& db, std::string_view user_id, std::string_view robot_id);
Result<RobotWebhook> GetRobotWebhookByHookId(NurvDB& db, std::string_view hook_id);
Result<RobotWebhook> GetRobotWebhookById(NurvDB& db, std::string_view robot_id);
Result<std::vector<RobotWebhook>> ListRobotWebhooksByPlatform(NurvDB& db, std::string_view platform);
Status UpdateRobotWebhook(NurvDB& db, const RobotWebhook& robot);
Status DeleteRobotWebhook(NurvDB& db, std::string_view user_id, std::string_view robot_id);

// The upserts never fail on their unique key: a conflicting row keeps its id
// and creation time (which the caller's record takes back) and takes the
// listed columns of the new one.
Status UpsertRobotWebhookCredential(NurvDB& db, RobotWebhookCredential& cred);
Result<RobotWebhookCredential> GetRobotWebhookCredential(NurvDB& db, std::string_view user_id);
Status DeleteRobotWebhookCredential(NurvDB& db, std::string_view user_id);
Status UpsertRobotWebhookScope(NurvDB& db, RobotWebhookScope& scope);
Result<RobotWebhookScope> GetRobotWebhookScope(NurvDB& db, std::string_view robot_id);
// The stored scope, or the unrestricted default (never stored) when none.
Result<RobotWebhookScope> GetRobotWebhookScopeOrDefault(NurvDB& db, std::string_view robot_id);
// Most recently updated first.
Result<std::vector<RobotChatBinding>> ListRobotChatBindings(NurvDB& db, std::string_view robot_id);
Result<RobotChatBinding> GetRobotChatBinding(NurvDB& db, std::string_view robot_id, std::string_view binding_id);
Result<RobotChatBinding> GetRobotChatBindingByChat(NurvDB& db, std::string_view robot_id, std::string_view platform,
                                                   std::string_view chat_id);
Status UpsertRobotChatBinding(NurvDB& db, RobotChatBinding& binding);

// ---- notifications ----
Status CreateNotification(NurvDB& db, Notification& nf);
Result<std::vector<Notification>> ListNotification(NurvDB& db, std::string_view user_id);
Result<std::vector<Notification>> ListNotificationByWebhook(NurvDB& db, std::string_view user_id,
                                                            std::string_view webhook_id);
Result<Notification> GetNotification(NurvDB& db, std::string_view user_id, std::string_view nf_id);
// Sparse update, and an empty language clears the stored one; one transaction.
Status UpdateNotification(NurvDB& db, const Notification& nf);
Status DeleteNotification(NurvDB& db, std::string_view user_id, std::string_view nf_id);
void ClearNotification(NurvDB& db, const std::vector<std::string>& ids, std::string_view user_id);

// ---- bill exports ----
Status CreateBillExport(NurvDB& db, BillExport& be);
Result<std::vector<BillExport>> ListBillExport(NurvDB& db, std::string_view user_id);
Result<BillExport> GetBillExport(NurvDB& db, std::string_view user_id, std::string_view export_id);
// Sparse: empty texts keep their stored value; the account list is always
// written, so an empty one empties it. One transaction.
Status UpdateBillExport(NurvDB& db, const BillExport& be);
Status DeleteBillExport(NurvDB& db, std::string_view user_id, std::string_view export_id);
void ClearBillExport(NurvDB& db, const std::vector<std::string>& ids, std::string_view user_id);

// ---- audit log (errors unwrapped) ----
Status CreateAuditLog(NurvDB& db, AuditLog& log);
Result<std::vector<AuditLog>> ListAuditLog(NurvDB& db);

// ---- anomaly summaries ----
// Keys the summary by user, account and month, stamps it now and replaces
// any stored summary of that key.
Status UpsertAnomalySummary(NurvDB& db, AnomalySummary& summary);
Result<std::vector<AnomalySummary>> ListAnomalySummaries(NurvDB& db, std::string_view user_id,
                                                         std::string_view month);

}  // namespace nurv::base
