#include <gtest/gtest.h>

#include <mutex>
#include <set>

#include "base/alloc/domain.h"
#include "base/alloc/rbac.h"
#include "base/alloc/stored_mappings.h"
#include "base/alloc/vtag.h"
#include "base/core/core_records.h"
#include "base/core/user.h"
#include "base/db/delivery_records.h"
#include "base/db/inventory_record.h"
#include "base/db/nurv_db.h"
#include "base/db/shared_db_state.h"
#include "base/model/account.h"
#include "base/model/anomaly_records.h"
#include "base/model/budget.h"
#include "testing/test_db.h"

namespace nurv::base {
namespace {

// Collects the schema-changing statements a handle runs.
class DdlLog : public StatementLogger {
 public:
  void Trace(const StmtTrace& t) override {
    std::string sql(t.sql);
    if (sql.starts_with("CREATE") || sql.starts_with("ALTER")) {
      std::lock_guard lk(mu);
      ddl.push_back(sql);
    }
  }
  std::mutex mu;
  std::vector<std::string> ddl;
};

class MainSchemaPg : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetSharedDbStateForTest();
    auto d = Db::Open(tdb.dsn(), DbOptions{"Nurv", false, log});
    ASSERT_TRUE(d) << d.error().Text();
    db = *d;
    nurv = NewNurvDB(db);
    ASSERT_FALSE(MigrationFailure()) << *MigrationFailure();
  }
  void TearDown() override { ResetSharedDbStateForTest(); }

  std::set<std::string> Names(SqlText sql) {
    std::set<std::string> out;
    auto r = db.Exec(sql);
    EXPECT_TRUE(r) << r.error().Text();
    if (!r) return out;
    for (size_t i = 0; i < r->size(); ++i) out.emplace(r->Text(i, 0));
    return out;
  }
  std::vector<std::string> Columns(const std::string& table) {
    std::vector<std::string> out;
    auto r = db.Exec(
        "SELECT column_name FROM information_schema.columns WHERE table_schema = current_schema() AND table_name = ? "
        "ORDER BY ordinal_position",
        table);
    EXPECT_TRUE(r);
    for (size_t i = 0; r && i < r->size(); ++i) out.emplace_back(r->Text(i, 0));
    return out;
  }
  int64_t Count(SqlText sql, const std::string& arg) {
    auto r = db.Exec(sql, arg);
    EXPECT_TRUE(r) << r.error().Text();
    return r ? r->Int(0, 0).value_or(-1) : -1;
  }

  std::shared_ptr<DdlLog> log = std::make_shared<DdlLog>();
  testing::TestDatabase tdb;
  Db db;
  std::shared_ptr<NurvDB> nurv;
};

TEST_F(MainSchemaPg, AllTablesIndexesAndKeysAndASecondStartAltersNothing) {
  size_t total = 0;
  for (const auto& batch : MainTableBatches()) total += batch.size();
  EXPECT_EQ(total, 39u);
  auto tables = Names("SELECT tablename FROM pg_tables WHERE schemaname = current_schema()");
  for (const char* t :
       {"users", "refresh_tokens", "accounts", "dashboards", "domains", "webhooks", "robot_webhooks",
        "robot_webhook_scopes", "robot_chat_bindings", "robot_webhook_credentials", "notifications", "bill_exports",
        "budgets", "account_anomaly_params", "unit_anomaly_params", "anomaly_subscription", "anomaly_alert_event",
        "anomaly_summary", "resource_mapping", "monthly_mapping_v2", "resource_inventory", "settings", "mcp_tokens",
        "mcpo_auth_clients", "mcpo_auth_sessions", "nodes", "rbac_user", "rbac_team", "budget_periods",
        "budget_alert_rules", "rbac_user_access", "rbac_team_access", "rbac_team_member", "budget_alert_events",
        "audit_log", "v_tag_key", "v_tag_mapping_group", "v_tag_resource_mark", "v_tag_dim_mark"}) {
    EXPECT_TRUE(tables.count(t)) << t;
  }
  EXPECT_EQ(tables.size(), 39u);

  auto indexes = Names("SELECT indexname FROM pg_indexes WHERE schemaname = current_schema()");
  for (const char* ix : {"robot_chat_binding_identity", "idx_admin_user", "idx_target_user", "idx_target_team",
                         "idx_rbac_user_team", "idx_budget_period_date_range", "idx_robot_webhooks_hook_id"}) {
    EXPECT_TRUE(indexes.count(ix)) << ix;
  }
  EXPECT_TRUE(indexes.count("idx_resource_inventory_month_payment"));
  EXPECT_TRUE(indexes.count("idx_users_deleted_at"));

  // The multi-column ones over their columns in order, unique where said.
  auto def = [&](const std::string& name) {
    auto r = db.Exec("SELECT indexdef FROM pg_indexes WHERE indexname = ?", name);
    return r && !r->empty() ? std::string(r->Text(0, 0)) : std::string();
  };
  EXPECT_NE(def("idx_target_user").find("UNIQUE INDEX idx_target_user ON public.rbac_user_access USING btree "
                                        "(target_id, user_id, target_type)"),
            std::string::npos)
      << def("idx_target_user");
  EXPECT_NE(def("robot_chat_binding_identity").find("UNIQUE"), std::string::npos);
  EXPECT_NE(def("idx_budget_period_date_range").find("(budget_period_start_date, budget_period_end_date)"),
            std::string::npos);
  EXPECT_EQ(def("idx_budget_period_date_range").find("UNIQUE"), std::string::npos);

  auto fks = Names(
      "SELECT conname || ':' || confupdtype::text || confdeltype::text FROM pg_constraint WHERE contype = 'f' AND "
      "connamespace = current_schema()::regnamespace");
  EXPECT_EQ(fks, (std::set<std::string>{"fk_rbac_user_access_rbac_user:cc", "fk_rbac_team_access_rbac_team:cc",
                                        "fk_rbac_team_member_rbac_team:cc", "fk_rbac_team_member_rbac_user:cc"}));

  // Types the declarations give.
  auto type = [&](const std::string& table, const std::string& column) {
    auto r = db.Exec(
        "SELECT format_type(a.atttypid, a.atttypmod) FROM pg_attribute a WHERE a.attrelid = ?::regclass AND "
        "a.attname = ?",
        table, column);
    return r && !r->empty() ? std::string(r->Text(0, 0)) : std::string();
  };
  EXPECT_EQ(type("refresh_tokens", "id"), "bigint");
  EXPECT_EQ(type("mcpo_auth_sessions", "payload"), "bytea");
  EXPECT_EQ(type("rbac_user_access", "target_id"), "character varying(255)");
  EXPECT_EQ(type("rbac_team_access", "attributes"), "json");
  EXPECT_EQ(type("resource_inventory", "mem_gb"), "numeric");
  EXPECT_EQ(type("resource_inventory", "tags"), "jsonb");
  EXPECT_EQ(type("budget_alert_rules", "threshold_percentage"), "numeric(5,2)");
  EXPECT_EQ(type("monthly_mapping_v2", "monthly_mapping"), "jsonb");

  // Stamps lead the tables that have them, the accounts table included.
  auto accounts = Columns("accounts");
  ASSERT_GE(accounts.size(), 3u);
  EXPECT_EQ(accounts[0], "created_at");
  EXPECT_EQ(accounts[1], "updated_at");
  EXPECT_EQ(accounts[2], "id");
  auto users = Columns("users");
  EXPECT_EQ(users[2], "deleted_at");
  EXPECT_EQ(Columns("mcp_tokens")[0], "id");
  auto scopes = Columns("robot_webhook_scopes");
  EXPECT_NE(std::find(scopes.begin(), scopes.end(), "domains_json"), scopes.end());

  // A second start finds nothing to change.
  {
    std::lock_guard lk(log->mu);
    log->ddl.clear();
  }
  ResetSharedDbStateForTest();
  auto again = NewNurvDB(db);
  EXPECT_FALSE(MigrationFailure());
  std::lock_guard lk(log->mu);
  EXPECT_TRUE(log->ddl.empty()) << log->ddl.front();
}

TEST_F(MainSchemaPg, GoldenIdsAndCreationHooks) {
  Domain d;
  d.Id = "domain0001";
  d.UserId = "user0001";
  d.Name = "first";
  ASSERT_TRUE(db.Create(d));
  ASSERT_EQ(d.RulesetById.size(), 1u);
  EXPECT_EQ(d.RulesetById.begin()->first, "rsuser0001domain0001default");
  EXPECT_EQ(d.RulesetById.begin()->second.Name, "default");
  // Inserting the same id again replaces the row.
  Domain d2 = d;
  d2.Name = "second";
  ASSERT_TRUE(db.Create(d2));
  auto rows = db.Find<Domain>(Query().Eq("id", "domain0001"));
  ASSERT_TRUE(rows);
  ASSERT_EQ(rows->size(), 1u);
  EXPECT_EQ(rows->front().Name, "second");
  EXPECT_EQ(rows->front().RulesetById.count("rsuser0001domain0001default"), 1u);

  Domain fresh;
  fresh.UserId = "u";
  ASSERT_TRUE(db.Create(fresh));
  EXPECT_TRUE(fresh.Id.starts_with("domain"));
  EXPECT_EQ(fresh.Id.size(), 26u);

  ResourceMapping rm;
  rm.UserId = "u";
  rm.DomainId = "d";
  rm.RulesetId = "rs";
  rm.AccountId = "acc";
  rm.RbacAccessId = "rua1";
  rm.Month = "2024-08";
  ASSERT_TRUE(db.Create(rm));
  EXPECT_EQ(rm.Id, "u::d::rs::acc::rua1::2024-08");

  MonthlyMappingV2 mm;
  mm.UserId = "u";
  mm.DomainId = "d";
  mm.RulesetId = "rs";
  mm.Month = "2024-08";
  ASSERT_TRUE(db.Create(mm));
  EXPECT_EQ(mm.Id, "mm-u-d-rs-2024-08");

  ResourceInventory inv;
  inv.Provider = "AWS";
  inv.AccountId = "acc1";
  inv.Type = "compute.instance";
  inv.RegionCode = "us-east-1";
  inv.NativeId = "i-123";
  inv.MemGB = 7.5;
  inv.Flags = {"idle"};
  ASSERT_TRUE(db.Create(inv));
  EXPECT_EQ(inv.Id, "AWS:acc1:compute.instance:us-east-1:i-123");
  inv.Name = "again";
  ASSERT_TRUE(db.Create(inv));  // an upsert
  auto inv_rows = db.Find<ResourceInventory>(Query().Eq("id", inv.Id));
  ASSERT_TRUE(inv_rows);
  ASSERT_EQ(inv_rows->size(), 1u);
  EXPECT_EQ(inv_rows->front().Name, "again");
  EXPECT_EQ(inv_rows->front().MemGB, 7.5);
  EXPECT_EQ(inv_rows->front().Flags, std::vector<std::string>{"idle"});

  // Hex ids decode to a 20-character unique id.
  AnomalySubscription sub;
  sub.Id = "caller";
  AnomalyAlertEvent ev;
  AuditLog audit;
  ASSERT_TRUE(db.Create(sub));
  ASSERT_TRUE(db.Create(ev));
  ASSERT_TRUE(db.Create(audit));
  for (auto [id, prefix] : {std::pair{sub.Id, "aas-"}, {ev.Id, "aae-"}, {audit.Id, "audit-"}}) {
    ASSERT_TRUE(id.starts_with(prefix)) << id;
    std::string hex = id.substr(std::string_view(prefix).size());
    ASSERT_EQ(hex.size(), 40u) << id;
    std::string decoded;
    for (size_t i = 0; i < hex.size(); i += 2) decoded += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    EXPECT_EQ(decoded.find_first_not_of("0123456789abcdefghijklmnopqrstuv"), std::string::npos) << decoded;
  }

  // New ids on every insert for these; kept ids for the robot records.
  User u;
  u.Id = "mine";
  Account a;
  a.Id = "mine";
  Webhook w;
  w.Id = "mine";
  BillExport be;
  be.Id = "mine";
  Dashboard dash;
  dash.ID = "mine";
  ASSERT_TRUE(db.Create(u));
  ASSERT_TRUE(db.Create(a));
  ASSERT_TRUE(db.Create(w));
  ASSERT_TRUE(db.Create(be));
  ASSERT_TRUE(db.Create(dash));
  EXPECT_TRUE(u.Id.starts_with("user"));
  EXPECT_TRUE(a.Id.starts_with("account"));
  EXPECT_TRUE(w.Id.starts_with("webhook"));
  EXPECT_TRUE(be.Id.starts_with("billexport"));
  EXPECT_NE(dash.ID, "mine");

  RobotWebhook rw;
  rw.Id = "robotwh-kept";
  ASSERT_TRUE(db.Create(rw));
  EXPECT_EQ(rw.Id, "robotwh-kept");
  EXPECT_EQ(rw.Status, "active");
  EXPECT_EQ(rw.ConnectionMode, "webhook");
  EXPECT_EQ(rw.AppConfig.text, "{}");
  ASSERT_EQ(rw.HookId.size(), 24u);
  EXPECT_TRUE(rw.HookId.starts_with("hook"));
  EXPECT_EQ(rw.HookId.find_first_not_of("0123456789abcdefghijklmnopqrstuv", 4), std::string::npos);
  RobotWebhook rw2;
  ASSERT_TRUE(db.Create(rw2));
  EXPECT_NE(rw2.HookId, rw.HookId);

  RobotWebhookScope scope;
  scope.ID = "rws-kept";
  scope.RobotWebhookID = rw.Id;
  ASSERT_TRUE(db.Create(scope));
  EXPECT_EQ(scope.ID, "rws-kept");

  RobotChatBinding bind;
  bind.ID = "rcb-kept";
  bind.RobotWebhookID = rw.Id;
  bind.Platform = "lark";
  bind.ChatId = "c1";
  bind.ChatName = "team";
  ASSERT_TRUE(db.Create(bind));
  EXPECT_EQ(bind.ID, "rcb-kept");
  EXPECT_EQ(bind.Status, "pending");
  EXPECT_EQ(bind.Source, "discovered");
  EXPECT_EQ(bind.ChatRawName, "team");
  RobotChatBinding dup = bind;
  dup.ID = "";
  auto st = db.Create(dup);
  ASSERT_FALSE(st);
  EXPECT_EQ(SqlState(st.error()), "23505");
}

TEST_F(MainSchemaPg, OnlyDeletedUsersShareAnAddressAndRbacDeletesCascade) {
  User a, b, c;
  a.Email = b.Email = c.Email = "same@x.test";
  ASSERT_TRUE(db.Create(a));
  auto dup = db.Create(b);
  ASSERT_FALSE(dup);
  EXPECT_EQ(SqlState(dup.error()), "23505");
  ASSERT_TRUE(db.Exec("UPDATE users SET deleted_at = now() WHERE id = ?", a.Id));
  ASSERT_TRUE(db.Create(c));

  RbacUser ru;
  ru.AdminId = "admin";
  ru.UserId = "u1";
  ASSERT_TRUE(db.Create(ru));
  RbacTeam team;
  team.AdminId = "admin";
  team.TeamName = "t";
  ASSERT_TRUE(db.Create(team));
  RbacUserAccess ua;
  ua.AdminId = "admin";
  ua.UserId = "u1";
  ua.TargetId = "acc";
  ua.TargetType = "account";
  ua.Role = "viewer";
  ua.RbacUserId = ru.RbacUserId;
  ASSERT_TRUE(db.Create(ua));
  RbacTeamAccess ta;
  ta.AdminId = "admin";
  ta.TargetId = "acc";
  ta.TargetType = "account";
  ta.Role = "viewer";
  ta.RbacTeamId = team.RbacTeamId;
  ASSERT_TRUE(db.Create(ta));
  RbacTeamMember m;
  m.RbacTeamId = team.RbacTeamId;
  m.RbacUserId = ru.RbacUserId;
  m.UserId = "u1";
  ASSERT_TRUE(db.Create(m));
  EXPECT_TRUE(ru.RbacUserId.starts_with("ru"));
  EXPECT_TRUE(ua.Id.starts_with("rua"));
  EXPECT_TRUE(ta.Id.starts_with("rta"));

  ASSERT_TRUE(db.Delete<RbacUser>(Query().Eq("rbac_user_id", ru.RbacUserId)));
  EXPECT_EQ(Count("SELECT count(*) FROM rbac_user_access WHERE rbac_user_id = ?", ru.RbacUserId), 0);
  EXPECT_EQ(Count("SELECT count(*) FROM rbac_team_member WHERE rbac_team_id = ?", team.RbacTeamId), 0);
  EXPECT_EQ(Count("SELECT count(*) FROM rbac_team_access WHERE rbac_team_id = ?", team.RbacTeamId), 1);
  ASSERT_TRUE(db.Delete<RbacTeam>(Query().Eq("rbac_team_id", team.RbacTeamId)));
  EXPECT_EQ(Count("SELECT count(*) FROM rbac_team_access WHERE rbac_team_id = ?", team.RbacTeamId), 0);
}

TEST_F(MainSchemaPg, AMultiRowUpsertKeepsTheLastOfEachKey) {
  std::vector<ResourceMapping> rows(3);
  for (auto& r : rows) {
    r.UserId = "u";
    r.Month = "2024-01";
  }
  rows[0].Filters["a"].UnitId = "first";
  rows[1].AccountId = "other";
  rows[2].Filters["a"].UnitId = "last";
  ASSERT_TRUE(db.Upsert(rows));
  auto stored = db.Find<ResourceMapping>(Query().Eq("account_id", ""));
  ASSERT_TRUE(stored);
  ASSERT_EQ(stored->size(), 1u);
  EXPECT_EQ(stored->front().Filters.at("a").UnitId, "last");
  EXPECT_EQ(Count("SELECT count(*) FROM resource_mapping WHERE user_id = ?", "u"), 2);
}

}  // namespace
}  // namespace nurv::base
