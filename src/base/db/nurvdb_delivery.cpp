#include "base/db/nurvdb_delivery.h"

#include <algorithm>

#include "base/db/nurvdb_util.h"
#include "error/nerr.h"

namespace nurv::base {

using dbutil::OneOr;
using dbutil::Wrap;
using dbutil::WrapDone;

namespace {

void DropEmpty(std::vector<std::string>& list) {
  std::erase_if(list, [](const std::string& s) { return s.empty(); });
}

void CleanEmailLists(Webhook& w) {
  DropEmpty(w.EmailProps.Cc);
  DropEmpty(w.EmailProps.Bcc);
}

// Deletes each listed row of the user; failures are ignored by contract.
template <class T>
void ClearRows(NurvDB& db, const std::vector<std::string>& ids, std::string_view user_id) {
  for (const auto& id : ids) (void)db.GetDBRaw().Delete<T>(Query().Eq("id", id).Eq("user_id", user_id));
}

template <class T>
Status DeleteOwned(NurvDB& db, std::string_view user_id, std::string_view id) {
  return WrapDone(db.GetDBRaw().Delete<T>(Query().Eq("id", id).Eq("user_id", user_id)));
}

}  // namespace

// ---- webhooks ----

Status CreateWebhook(NurvDB& db, Webhook& webhook) {
  CleanEmailLists(webhook);
  return Wrap(db.GetDBRaw().Create(webhook));
}

Result<std::vector<Webhook>> ListWebhooks(NurvDB& db, std::string_view user_id) {
  return Wrap(db.GetDBRaw().Find<Webhook>(Query().Eq("user_id", user_id)));
}

Result<Webhook> GetWebhook(NurvDB& db, std::string_view user_id, std::string_view webhook_id) {
  return OneOr(db.GetDBRaw().Take<Webhook>(Query().Eq("user_id", user_id).Eq("id", webhook_id)),
               "webhook not found");
}

Result<Webhook> GetWebhookAdmin(NurvDB& db, std::string_view webhook_id) {
  return OneOr(db.GetDBRaw().Take<Webhook>(Query().Eq("id", webhook_id)), "webhook not found");
}

Status UpdateWebhook(NurvDB& db, Webhook& webhook) {
  CleanEmailLists(webhook);
  return WrapDone(db.GetDBRaw().Updates(webhook));
}

Status DeleteWebhook(NurvDB& db, std::string_view user_id, std::string_view webhook_id) {
  return DeleteOwned<Webhook>(db, user_id, webhook_id);
}

void ClearWebhooks(NurvDB& db, const std::vector<std::string>& ids, std::string_view user_id) {
  ClearRows<Webhook>(db, ids, user_id);
}

// ---- robot connections ----

Status CreateRobotWebhook(NurvDB& db, RobotWebhook& robot) { return Wrap(db.GetDBRaw().Create(robot)); }

Result<std::vector<RobotWebhook>> ListRobotWebhooks(NurvDB& db, std::string_view user_id) {
  return Wrap(db.GetDBRaw().Find<RobotWebhook>(Query().Eq("user_id", user_id).Order(R"("created_at" DESC, "id")")));
}

Result<RobotWebhook> GetRobotWebhook(NurvDB& db, std::string_view user_id, std::string_view robot_id) {
  return OneOr(db.GetDBRaw().Take<RobotWebhook>(Query().Eq("user_id", user_id).Eq("id", robot_id)),
               "robot webhook not found");
}

Result<RobotWebhook> GetRobotWebhookByHookId(NurvDB& db, std::string_view hook_id) {
  return OneOr(db.GetDBRaw().Take<RobotWebhook>(Query().Eq("hook_id", hook_id)), "robot webhook not found");
}

Result<RobotWebhook> GetRobotWebhookById(NurvDB& db, std::string_view robot_id) {
  return OneOr(db.GetDBRaw().Take<RobotWebhook>(Query().Eq("id", robot_id)), "robot webhook not found");
}

Result<std::vector<RobotWebhook>> ListRobotWebhooksByPlatform(NurvDB& db, std::string_view platform) {
  return Wrap(db.GetDBRaw().Find<RobotWebhook>(Query().Eq("platform", platform)));
}

Status UpdateRobotWebhook(NurvDB& db, const RobotWebhook& robot) { return WrapDone(db.GetDBRaw().Updates(robot)); }

Status DeleteRobotWebhook(NurvDB& db, std::string_view user_id, std::string_view robot_id) {
  return DeleteOwned<RobotWebhook>(db, user_id, robot_id);
}

Status UpsertRobotWebhookCredential(NurvDB& db, RobotWebhookCredential& cred) {
  OnConflict on{{"user_id"}, {"access_token", "refresh_token", "expires_at", "updated_at"}, {}};
  return WrapDone(db.GetDBRaw().UpsertOn(cred, on));
}

Result<RobotWebhookCredential> GetRobotWebhookCredential(NurvDB& db, std::string_view user_id) {
  return Wrap(db.GetDBRaw().First<RobotWebhookCredential>(Query().Eq("user_id", user_id)));
}

Status DeleteRobotWebhookCredential(NurvDB& db, std::string_view user_id) {
  return WrapDone(db.GetDBRaw().Delete<RobotWebhookCredential>(Query().Eq("user_id", user_id)));
}

Status UpsertRobotWebhookScope(NurvDB& db, RobotWebhookScope& scope) {
  OnConflict on{{"robot_webhook_id"},
                {"domains_json", "units_json", "accounts_json", "auto_authorize_chats", "updated_at"},
                {}};
  return WrapDone(db.GetDBRaw().UpsertOn(scope, on));
}

Result<RobotWebhookScope> GetRobotWebhookScope(NurvDB& db, std::string_view robot_id) {
  auto row = db.GetDBRaw().Take<RobotWebhookScope>(Query().Eq("robot_webhook_id", robot_id).ExpectRow());
  if (!row) return Fail(row.error());
  if (!row->has_value()) return Fail(RecordNotFound());
  return std::move(**row);
}

Result<RobotWebhookScope> GetRobotWebhookScopeOrDefault(NurvDB& db, std::string_view robot_id) {
  auto scope = GetRobotWebhookScope(db, robot_id);
  if (scope || !IsRecordNotFound(scope.error())) return scope;
  RobotWebhookScope def;
  def.RobotWebhookID = robot_id;
  return def;
}

Result<std::vector<RobotChatBinding>> ListRobotChatBindings(NurvDB& db, std::string_view robot_id) {
  return Wrap(db.GetDBRaw().Find<RobotChatBinding>(
      Query().Eq("robot_webhook_id", robot_id).Order(R"("updated_at" DESC, "id")")));
}

Result<RobotChatBinding> GetRobotChatBinding(NurvDB& db, std::string_view robot_id, std::string_view binding_id) {
  return Wrap(db.GetDBRaw().First<RobotChatBinding>(Query().Eq("robot_webhook_id", robot_id).Eq("id", binding_id)));
}

Result<RobotChatBinding> GetRobotChatBindingByChat(NurvDB& db, std::string_view robot_id, std::string_view platform,
                                                   std::string_view chat_id) {
  return Wrap(db.GetDBRaw().First<RobotChatBinding>(
      Query().Eq("robot_webhook_id", robot_id).Eq("platform", platform).Eq("chat_id", chat_id)));
}

Status UpsertRobotChatBinding(NurvDB& db, RobotChatBinding& binding) {
  OnConflict on{{"robot_webhook_id", "platform", "chat_id"},
                {"chat_type", "chat_name", "chat_alias", "chat_raw_name", "status", "domains_json", "units_json",
                 "accounts_json", "dimensions_json", "tags_json", "source", "updated_at"},
                {}};
  return WrapDone(db.GetDBRaw().UpsertOn(binding, on));
}

// ---- notifications ----

Status CreateNotification(NurvDB& db, Notification& nf) { return Wrap(db.GetDBRaw().Create(nf)); }

Result<std::vector<Notification>> ListNotification(NurvDB& db, std::string_view user_id) {
  return Wrap(db.GetDBRaw().Find<Notification>(Query().Eq("user_id", user_id)));
}

Result<std::vector<Notification>> ListNotificationByWebhook(NurvDB& db, std::string_view user_id,
                                                            std::string_view webhook_id) {
  return Wrap(db.GetDBRaw().Find<Notification>(Query().Eq("user_id", user_id).Eq("webhook_id", webhook_id)));
}

Result<Notification> GetNotification(NurvDB& db, std::string_view user_id, std::string_view nf_id) {
  return OneOr(db.GetDBRaw().Take<Notification>(Query().Eq("user_id", user_id).Eq("id", nf_id)),
               "notification not found");
}

Status UpdateNotification(NurvDB& db, const Notification& nf) {
  auto st = db.GetDBRaw().Transaction([&](Tx& tx) -> Status {
    if (auto n = tx.Updates(nf); !n) return Fail(n.error());
    if (!nf.Language.empty()) return Ok();
    // A sparse update cannot clear a column: the empty language is written
    // alone, without touching the update time.
    auto cleared = tx.Exec(R"(UPDATE "notifications" SET "language" = '' WHERE "id" = ? AND "user_id" = ?)", nf.Id,
                           nf.UserId);
    if (!cleared) return Fail(cleared.error());
    return Ok();
  });
  return Wrap(std::move(st));
}

Status DeleteNotification(NurvDB& db, std::string_view user_id, std::string_view nf_id) {
  return DeleteOwned<Notification>(db, user_id, nf_id);
}

void ClearNotification(NurvDB& db, const std::vector<std::string>& ids, std::string_view user_id) {
  ClearRows<Notification>(db, ids, user_id);
}

// ---- bill exports ----

Status CreateBillExport(NurvDB& db, BillExport& be) { return Wrap(db.GetDBRaw().Create(be)); }

Result<std::vector<BillExport>> ListBillExport(NurvDB& db, std::string_view user_id) {
  return Wrap(db.GetDBRaw().Find<BillExport>(Query().Eq("user_id", user_id)));
}

Result<BillExport> GetBillExport(NurvDB& db, std::string_view user_id, std::string_view export_id) {
  return OneOr(db.GetDBRaw().Take<BillExport>(Query().Eq("user_id", user_id).Eq("id", export_id)),
               "bill export not found");
}

Status UpdateBillExport(NurvDB& db, const BillExport& be) {
  auto st = db.GetDBRaw().Transaction([&](Tx& tx) -> Status {
    if (auto n = tx.Updates(be); !n) return Fail(n.error());
    // A sparse update skips an empty list, yet an empty account list must
    // empty the stored one: the list is always written.
    common::SqlValue ids;
    common::Codec<std::vector<std::string>>::ToSql(be.AccountIds, ids);
    auto n = tx.UpdateColumns<BillExport>(Query().Eq("id", be.Id), {{"account_ids", ids}});
    if (!n) return Fail(n.error());
    return Ok();
  });
  return Wrap(std::move(st));
}

Status DeleteBillExport(NurvDB& db, std::string_view user_id, std::string_view export_id) {
  return DeleteOwned<BillExport>(db, user_id, export_id);
}

void ClearBillExport(NurvDB& db, const std::vector<std::string>& ids, std::string_view user_id) {
  ClearRows<BillExport>(db, ids, user_id);
}

// ---- audit log ----

Status CreateAuditLog(NurvDB& db, AuditLog& log) { return db.GetDBRaw().Create(log); }

Result<std::vector<AuditLog>> ListAuditLog(NurvDB& db) { return db.GetDBRaw().Find<AuditLog>(); }

// ---- anomaly summaries ----

Status UpsertAnomalySummary(NurvDB& db, AnomalySummary& summary) {
  summary.Id = summary.UserId + "::" + summary.AccountId + "::" + summary.Month;
  summary.At = std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now());
  return Wrap(db.GetDBRaw().Upsert(summary));
}

Result<std::vector<AnomalySummary>> ListAnomalySummaries(NurvDB& db, std::string_view user_id,
                                                         std::string_view month) {
  return Wrap(db.GetDBRaw().Find<AnomalySummary>(Query().Eq("user_id", user_id).Eq("month", month)));
}

}  // namespace nurv::base
