#include <gtest/gtest.h>

#include "base/alloc/domain.h"
#include "base/alloc/rbac.h"
#include "base/alloc/stored_mappings.h"
#include "base/db/delivery_records.h"
#include "base/db/nurvdb_budget.h"
#include "base/db/nurvdb_cascade.h"
#include "base/db/nurvdb_vtag.h"
#include "base/db/orm/trace.h"
#include "base/db/security_pg_fixture_test_util.h"
#include "base/model/account.h"

namespace nurv::base {
namespace {

// The owner u1 shares unit unitA (and account acc1) of domain d1 with u2,
// who mounted the unit into d2 and built budgets, notifications, panels and
// subscriptions on it.
class CascadePg : public testing::SecurityDbTest {
 protected:
  void SetUp() override {
    SecurityDbTest::SetUp();
    RbacUser ru;
    ru.AdminId = "u1";
    ru.UserId = "u2";
    ASSERT_TRUE(db.Create(ru));
    grant_unit = Grant(ru, "unitA@root", "unit");
    grant_domain = Grant(ru, "d1", "unit");
    grant_account = Grant(ru, "acc1", "account");

    Domain d1;
    d1.Id = "d1";
    d1.UserId = "u1";
    d1.Name = "one";
    d1.UnitsById = {{"unitA", Unit{"unitA", "/a", ""}}, {"unitB", Unit{"unitB", "/a/b", ""}},
                    {"unitC", Unit{"unitC", "/c", ""}}};
    ASSERT_TRUE(db.Create(d1));
    Domain d2;
    d2.Id = "d2";
    d2.UserId = "u2";
    d2.Name = "two";
    MountPoint m1;
    m1.Id = "mnt1";
    m1.DomainIdRemote = "d1";
    m1.UnitIdRemote = "unitA";
    m1.UserIdRemote = "u1";
    m1.RbacAccessId = grant_unit;
    MountPoint mx = m1;
    mx.Id = "mntX";
    mx.DomainIdRemote = "dZ";
    mx.UnitIdRemote = "uZ";
    mx.UserIdRemote = "u3";
    mx.RbacAccessId = "ruaZ";
    d2.MountPointsById = {{"mnt1", m1}, {"mntX", mx}};
    ASSERT_TRUE(db.Create(d2));

    Budget b2;
    b2.UserId = "u2";
    b2.TargetType = "unit";
    b2.TargetId = "mnt1-sub";
    b2.Attributes.text = R"({"domainId":"d2"})";
    ASSERT_TRUE(db.Create(b2));
    mounted_budget = b2.ID;

    Notification n2;
    n2.UserId = "u2";
    n2.Payload.Domain.DomainId = "d2";
    n2.Payload.Domain.UnitId = "mnt1";
    ASSERT_TRUE(db.Create(n2));
    mounted_notification = n2.Id;

    Dashboard dash;
    dash.UserId = "u2";
    dash.Panels =
        R"([{"dataSource":{"domainId":"d2","unitId":"mnt1-x"}},{"dataSource":{"unitId":"own"}},{"title":"t","a":1}])";
    ASSERT_TRUE(db.Create(dash));
    dashboard = dash.ID;

    AnomalySubscription sub;
    sub.UserId = "u1";
    sub.TargetType = "unit";
    sub.TargetId = "d1";
    ASSERT_TRUE(db.Create(sub));
    subscription = sub.Id;
  }

  std::string Grant(const RbacUser& ru, std::string target, std::string type) {
    RbacUserAccess g;
    g.AdminId = "u1";
    g.UserId = "u2";
    g.TargetId = std::move(target);
    g.TargetType = std::move(type);
    g.Role = "viewer";
    g.RbacUserId = ru.RbacUserId;
    EXPECT_TRUE(db.Create(g));
    return g.Id;
  }

  int64_t Count(SqlText sql) { return db.Exec(sql)->Int(0, 0).value(); }
  bool Has(SqlText sql, std::string_view id) {
    auto r = db.Exec(sql, id);
    return r && !r->empty();
  }
  std::string Text(SqlText sql, std::string_view id) {
    auto r = db.Exec(sql, id);
    return r && !r->empty() ? std::string(r->Text(0, 0)) : std::string("none");
  }
  // Every row of the tables a cascade touches, as text.
  std::string Snapshot() {
    auto r = db.Exec(
        "SELECT concat_ws('#', (SELECT string_agg(t::text, '|' ORDER BY t::text) FROM rbac_user_access t), "
        "(SELECT string_agg(t::text, '|' ORDER BY t::text) FROM domains t), "
        "(SELECT string_agg(t::text, '|' ORDER BY t::text) FROM budgets t), "
        "(SELECT string_agg(t::text, '|' ORDER BY t::text) FROM notifications t), "
        "(SELECT string_agg(t::text, '|' ORDER BY t::text) FROM dashboards t), "
        "(SELECT string_agg(t::text, '|' ORDER BY t::text) FROM anomaly_subscription t))");
    return std::string(r->Text(0, 0));
  }

  std::string grant_unit, grant_domain, grant_account, mounted_budget, mounted_notification, dashboard, subscription;
};

TEST_F(CascadePg, DomainReachesTheUserWhoMountedIt) {
  ASSERT_TRUE(DeleteDomainCascade(db, "u1", "d1"));
  EXPECT_FALSE(Has("SELECT 1 FROM rbac_user_access WHERE id = ?", grant_unit));
  EXPECT_FALSE(Has("SELECT 1 FROM rbac_user_access WHERE id = ?", grant_domain));
  EXPECT_TRUE(Has("SELECT 1 FROM rbac_user_access WHERE id = ?", grant_account));
  auto mounts = Text("SELECT mount_points_by_id::text FROM domains WHERE id = ?", "d2");
  EXPECT_EQ(mounts.find("mnt1"), std::string::npos) << mounts;
  EXPECT_NE(mounts.find("mntX"), std::string::npos) << mounts;
  EXPECT_FALSE(Has("SELECT 1 FROM budgets WHERE id = ?", mounted_budget));
  EXPECT_FALSE(Has("SELECT 1 FROM notifications WHERE id = ?", mounted_notification));
  EXPECT_EQ(Text("SELECT panels FROM dashboards WHERE id = ?", dashboard),
            R"([{"dataSource":{"unitId":"own"}},{"title":"t","a":1}])");
  EXPECT_FALSE(Has("SELECT 1 FROM anomaly_subscription WHERE id = ?", subscription));
  EXPECT_FALSE(Has("SELECT 1 FROM domains WHERE id = ?", "d1"));

  auto again = DeleteDomainCascade(db, "u1", "d1");
  ASSERT_FALSE(again);
  EXPECT_TRUE(IsRecordNotFound(again.error()));
  EXPECT_EQ(DeleteDomainCascade(db, "u1", "").error().Code(), 4006);
}

TEST_F(CascadePg, AFailedLastDeletionLeavesEveryTableAsItWas) {
  ASSERT_TRUE(db.Exec("CREATE FUNCTION refuse() RETURNS trigger LANGUAGE plpgsql AS "
                      "$$ BEGIN RAISE EXCEPTION 'refused'; END $$"));
  ASSERT_TRUE(db.Exec("CREATE TRIGGER refuse_domain BEFORE DELETE ON domains FOR EACH ROW EXECUTE FUNCTION refuse()"));
  const auto before = Snapshot();
  auto st = DeleteDomainCascade(db, "u1", "d1");
  ASSERT_FALSE(st);
  EXPECT_NE(st.error().Text().find("refused"), std::string::npos);
  EXPECT_EQ(Snapshot(), before);

  // A dashboard that cannot be read but names the domain stops the cascade.
  ASSERT_TRUE(db.Exec("DROP TRIGGER refuse_domain ON domains"));
  ASSERT_TRUE(db.Exec("UPDATE dashboards SET panels = 'not json d1', user_id = 'u1' WHERE id = ?", dashboard));
  auto bad = DeleteDomainCascade(db, "u1", "d1");
  ASSERT_FALSE(bad);
  EXPECT_NE(bad.error().Text().find("has invalid panels"), std::string::npos);
  EXPECT_TRUE(Has("SELECT 1 FROM domains WHERE id = ?", "d1"));
}

TEST_F(CascadePg, UnitTakesItsDescendantsAndSparesTheDomainGrant) {
  ASSERT_TRUE(DeleteUnitCascade(db, "u1", "d1", "unitA"));
  EXPECT_FALSE(Has("SELECT 1 FROM rbac_user_access WHERE id = ?", grant_unit));
  EXPECT_TRUE(Has("SELECT 1 FROM rbac_user_access WHERE id = ?", grant_domain));
  auto units = Text("SELECT units_by_id::text FROM domains WHERE id = ?", "d1");
  EXPECT_EQ(units.find("unitA"), std::string::npos) << units;
  EXPECT_EQ(units.find("unitB"), std::string::npos) << units;
  EXPECT_NE(units.find("unitC"), std::string::npos) << units;
  EXPECT_EQ(Text("SELECT mount_points_by_id::text FROM domains WHERE id = ?", "d2").find("mnt1"), std::string::npos);
  EXPECT_EQ(DeleteUnitCascade(db, "u1", "d1", "nope").error().Code(), 4000);
}

TEST_F(CascadePg, AccountCleansBudgetsExportsRobotsAndNotifications) {
  Budget b;
  b.UserId = "u1";
  b.TargetType = "account";
  b.TargetId = "acc1";
  std::vector<BudgetPeriod> periods(1);
  ASSERT_TRUE(CreateBudgetWithPeriods(*nurv, b, periods));
  BudgetAlertRule rule;
  rule.BudgetId = b.ID;
  rule.UserId = "u1";
  ASSERT_TRUE(CreateBudgetAlertRule(*nurv, rule));
  BudgetAlertEvent ev;
  ev.Event.UserId = "u1";
  ev.Event.BudgetId = b.ID;
  ev.Event.AlertRuleId = rule.ID;
  ev.Event.Status = "sent";
  ASSERT_TRUE(CreateBudgetAlertEvent(*nurv, ev));

  BillExport only, more;
  only.UserId = more.UserId = "u1";
  only.AccountIds = {"acc1"};
  more.AccountIds = {"acc1", "acc2"};
  ASSERT_TRUE(db.Create(only));
  ASSERT_TRUE(db.Create(more));

  RobotWebhook restricted, open;
  restricted.UserId = open.UserId = "u1";
  ASSERT_TRUE(db.Create(restricted));
  ASSERT_TRUE(db.Create(open));
  RobotWebhookScope rs, os;
  rs.RobotWebhookID = restricted.Id;
  rs.Accounts = {"acc1"};
  os.RobotWebhookID = open.Id;
  ASSERT_TRUE(db.Create(rs));
  ASSERT_TRUE(db.Create(os));

  Notification keeps, loses;
  keeps.UserId = loses.UserId = "u1";
  keeps.Payload.Accounts = {{"acc1", "service", true}, {"acc2", "service", true}};
  loses.Payload.Accounts = {{"acc1", "service", true}, {"acc2", "service", false}};
  ASSERT_TRUE(db.Create(keeps));
  ASSERT_TRUE(db.Create(loses));

  ASSERT_TRUE(db.Transaction([&](Tx& tx) { return deleteAccountReferences(tx, "u1", "acc1"); }));
  EXPECT_FALSE(Has("SELECT 1 FROM budgets WHERE id = ?", b.ID));
  EXPECT_EQ(Text("SELECT count(*) FROM budget_periods WHERE budget_id = ? AND deleted_at IS NULL", b.ID), "0");
  EXPECT_EQ(Text("SELECT count(*) FROM budget_alert_rules WHERE budget_id = ? AND deleted_at IS NULL", b.ID), "0");
  EXPECT_EQ(Text("SELECT status FROM budget_alert_events WHERE budget_id = ?", b.ID), "rule_deleted");
  EXPECT_FALSE(Has("SELECT 1 FROM bill_exports WHERE id = ?", only.Id));
  EXPECT_EQ(Text("SELECT account_ids::text FROM bill_exports WHERE id = ?", more.Id), R"(["acc2"])");
  EXPECT_EQ(Text("SELECT status FROM robot_webhooks WHERE id = ?", restricted.Id), "disabled");
  EXPECT_EQ(Text("SELECT status FROM robot_webhooks WHERE id = ?", open.Id), open.Status);
  EXPECT_FALSE(Has("SELECT 1 FROM notifications WHERE id = ?", loses.Id));
  EXPECT_EQ(Text("SELECT payload::text FROM notifications WHERE id = ?", keeps.Id).find("acc1"), std::string::npos);
  EXPECT_FALSE(Has("SELECT 1 FROM rbac_user_access WHERE id = ?", grant_account));
}

TEST_F(CascadePg, LockedAndMonthSpecificMappingsStay) {
  auto mapping = [](const std::string& acc) {
    MonthlyMapping m;
    m.Month = "2024-05";
    AccountMapping a;
    a.AccountId = acc;
    a.GroupBy = "service";
    m.AccountMappingList = {a};
    AccountMapping other;
    other.AccountId = "acc2";
    m.AccountMappingList.push_back(other);
    return m;
  };
  MonthlyMappingV2 open, locked;
  open.Id = "mm-open";
  locked.Id = "mm-locked";
  open.UserId = locked.UserId = "u1";
  open.DomainId = locked.DomainId = "d1";
  open.Month = locked.Month = "2024-05";
  open.MonthlyMapping = locked.MonthlyMapping = mapping("acc1");
  locked.Locked = true;
  ASSERT_TRUE(db.Create(open));
  ASSERT_TRUE(db.Create(locked));
  ResourceMapping def, month;
  def.Id = "rm-default";
  month.Id = "rm-month";
  def.UserId = month.UserId = "u1";
  def.AccountId = month.AccountId = "acc1";
  def.Month = "default";
  month.Month = "2024-05";
  ASSERT_TRUE(db.Create(def));
  ASSERT_TRUE(db.Create(month));

  ASSERT_TRUE(db.Transaction([&](Tx& tx) { return deleteAccountReferences(tx, "u1", "acc1"); }));
  auto edited = Text("SELECT monthly_mapping::text FROM monthly_mapping_v2 WHERE id = ?", "mm-open");
  EXPECT_EQ(edited.find("acc1"), std::string::npos) << edited;
  EXPECT_NE(edited.find("acc2"), std::string::npos) << edited;
  EXPECT_NE(Text("SELECT monthly_mapping::text FROM monthly_mapping_v2 WHERE id = ?", "mm-locked").find("acc1"),
            std::string::npos);
  EXPECT_FALSE(Has("SELECT 1 FROM resource_mapping WHERE id = ?", "rm-default"));
  EXPECT_TRUE(Has("SELECT 1 FROM resource_mapping WHERE id = ?", "rm-month"));
}

TEST_F(CascadePg, VirtualTagValueThenKey) {
  ASSERT_TRUE(CreateVTagKey(*nurv, "u1", "team", {"blue", "red"}));
  auto k = GetVTagsWithKeyName(*nurv, "u1", "team").value().value();
  ASSERT_TRUE(db.Exec("INSERT INTO accounts (id, user_id, ext) VALUES ('acc9', 'u1', "
                      "jsonb_build_object('vtagKeyMode', jsonb_build_object(?::text, 'dim', 'other', 'resource')))",
                      k.KeyId));
  Dashboard dash;
  dash.UserId = "u1";
  dash.Panels = R"([{"filter":{"key":"vtag::team","values":["blue","red"]}}])";
  ASSERT_TRUE(db.Create(dash));

  ASSERT_TRUE(DeleteVTagVal(*nurv, "u1", k.KeyId, k.Values[0].Id));
  auto left = GetVTagsKey(*nurv, "u1", k.KeyId).value();
  ASSERT_EQ(left.Values.size(), 1u);
  EXPECT_EQ(left.Values[0].Value, "red");
  EXPECT_EQ(Text("SELECT panels FROM dashboards WHERE id = ?", dash.ID),
            R"([{"filter":{"key":"vtag::team","values":["red"]}}])");
  EXPECT_EQ(DeleteVTagVal(*nurv, "u1", k.KeyId, "vtvalnope").error().Code(), 1000);

  ASSERT_TRUE(DeleteVTagKey(*nurv, "u1", k.KeyId));
  EXPECT_FALSE(GetVTags(*nurv, "u1", k.KeyId).value().has_value());
  EXPECT_EQ(Text("SELECT ext::text FROM accounts WHERE id = ?", "acc9"), R"({"vtagKeyMode": {"other": "resource"}})");
  EXPECT_EQ(Text("SELECT panels FROM dashboards WHERE id = ?", dash.ID), "[]");
}

}  // namespace
}  // namespace nurv::base
