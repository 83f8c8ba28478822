#include "base/db/nurv_db.h"

#include <spdlog/spdlog.h>

#include <atomic>
#include <cctype>
#include <mutex>

#include "base/alloc/domain.h"
#include "base/alloc/rbac.h"
#include "base/alloc/stored_mappings.h"
#include "base/alloc/vtag.h"
#include "base/core/core_records.h"
#include "base/core/heartbeat.h"
#include "base/core/mcp_token.h"
#include "base/core/user.h"
#include "base/db/delivery_records.h"
#include "base/db/inventory_record.h"
#include "base/db/shared_db_state.h"
#include "base/model/account.h"
#include "base/model/anomaly_records.h"
#include "base/model/budget.h"
#include "common/round.h"
#include "error/nerr.h"

namespace nurv::base {

void Setting::Describe(common::RecordBuilder<Setting>& b) {
  b.Table("settings");
  NURV_FIELD(b, Key, "key").PrimaryKey();
  NURV_FIELD(b, Value, "value");
  NURV_FIELD(b, UpdatedAt, "updatedAt");
}

std::vector<std::vector<const common::RecordDesc*>> MainTableBatches() {
  using common::DescOf;
  return {
      {&DescOf<User>(), &DescOf<RefreshToken>(), &DescOf<Account>(), &DescOf<Dashboard>(), &DescOf<Domain>(),
       &DescOf<Webhook>(), &DescOf<RobotWebhook>(), &DescOf<RobotWebhookScope>(), &DescOf<RobotChatBinding>(),
       &DescOf<RobotWebhookCredential>(), &DescOf<Notification>(), &DescOf<BillExport>(), &DescOf<Budget>(),
       &DescOf<AccountAnomalyParams>(), &DescOf<UnitAnomalyParams>(), &DescOf<AnomalySubscription>(),
       &DescOf<AnomalyAlertEvent>(), &DescOf<AnomalySummary>(), &DescOf<ResourceMapping>(),
       &DescOf<MonthlyMappingV2>(), &DescOf<ResourceInventory>(), &DescOf<Setting>(), &DescOf<MCPToken>(),
       &DescOf<MCPOAuthClient>(), &DescOf<MCPOAuthSession>(), &DescOf<Node>()},
      // Grants and memberships refer to rbac users and teams; budget
      // periods and alert rules to budgets, alert events to both.
      {&DescOf<RbacUser>(), &DescOf<RbacTeam>(), &DescOf<BudgetPeriod>(), &DescOf<BudgetAlertRule>()},
      {&DescOf<RbacUserAccess>(), &DescOf<RbacTeamAccess>(), &DescOf<RbacTeamMember>(), &DescOf<BudgetAlertEvent>()},
      {&DescOf<AuditLog>()},
      {&DescOf<VTagKey>(), &DescOf<VTagMappingGroup>(), &DescOf<VTagResourceMark>(), &DescOf<VTagDimMark>()},
  };
}

namespace {
std::mutex g_mu;
std::shared_ptr<NurvDB> g_nurv_db;

common::Time Now() {
  return std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now());
}

Status UpsertSetting(Session& s, std::string_view key, std::string_view value) {
  Setting row{std::string(key), std::string(value), Now()};
  return s.Upsert(row);
}

Result<StoredSetting> ReadSetting(Session& s, std::string_view key) {
  auto row = s.Take<Setting>(Query().Eq("key", key));
  if (!row) return Fail(row.error());
  if (!row->has_value()) return StoredSetting{};
  return StoredSetting{std::move((*row)->Value), (*row)->UpdatedAt};
}

class TxSettings : public SettingsTx {
 public:
  explicit TxSettings(Tx& tx) : tx_(tx) {}
  Result<StoredSetting> GetSetting(std::string_view key) override { return ReadSetting(tx_, key); }
  Status SetSetting(std::string_view key, std::string_view value) override { return setSettingTx(tx_, key, value); }

 private:
  Tx& tx_;
};
}  // namespace

std::shared_ptr<NurvDB> NewNurvDB(Db db) { return NewNurvDB(std::move(db), MainTableBatches()); }

std::shared_ptr<NurvDB> NewNurvDB(Db db, const std::vector<std::vector<const common::RecordDesc*>>& batches) {
  auto nurv = std::make_shared<NurvDB>(db);
  InitSkipMigrate(db);
  if (!db.DryRun() && !SkipMigrate()) {
    for (size_t i = 0; i < batches.size(); ++i) {
      if (batches[i].empty()) continue;
      if (auto st = db.MigrateTables(batches[i]); !st) {
        RecordMigrationFailure("main database batch " + std::to_string(i + 1), st.error());
      }
    }
  }
  std::lock_guard lk(g_mu);
  g_nurv_db = nurv;
  return nurv;
}

std::shared_ptr<NurvDB> GlobalNurvDB() {
  std::lock_guard lk(g_mu);
  return g_nurv_db;
}

Result<StoredSetting> NurvDB::GetSetting(std::string_view key) {
  auto r = ReadSetting(db_, key);
  if (!r) return Fail(nerr::DbError(r.error()));
  return r;
}

Status NurvDB::SetSetting(std::string_view key, std::string_view value) {
  if (auto st = UpsertSetting(db_, key, value); !st) return Fail(nerr::DbError(st.error()));
  return Ok();
}

Result<bool> NurvDB::InitSetting(std::string_view key, std::string_view value) {
  Setting row{std::string(key), std::string(value), Now()};
  auto n = db_.CreateIfAbsent(row);
  if (!n) return Fail(nerr::DbError(n.error()));
  return *n == 1;
}

Status NurvDB::InTransaction(const std::function<Status(SettingsTx&)>& fn) {
  return db_.Transaction([&](Tx& tx) -> Status {
    TxSettings s(tx);
    return fn(s);
  });
}

Result<bool> NurvDB::SignupDomainAllowed(std::string_view email) {
  auto list = GetSetting("signup_domains");
  if (!list) return Fail(list.error());
  return EmailInDomains(email, list->Value);
}

Status setSettingTx(Session& tx, std::string_view key, std::string_view value) {
  return UpsertSetting(tx, key, value);
}

bool EmailInDomains(std::string_view email, std::string_view list) {
  if (common::TrimAsciiSpace(list).empty()) return true;
  auto at = email.rfind('@');
  if (at == std::string_view::npos) return false;
  std::string domain = common::AsciiLower(common::TrimAsciiSpace(email.substr(at + 1)));
  size_t start = 0;
  while (start <= list.size()) {
    size_t comma = list.find(',', start);
    std::string piece =
        common::AsciiLower(common::TrimAsciiSpace(list.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start)));
    if (!piece.empty()) {
      if (domain == piece) return true;
      if (domain.size() > piece.size() + 1 && domain.ends_with(piece) &&
          domain[domain.size() - piece.size() - 1] == '.') {
        return true;
      }
    }
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  return false;
}

}  // namespace nurv::base
