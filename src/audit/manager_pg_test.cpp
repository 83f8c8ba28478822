// The audit manager over a fresh main database: rows, texts, masking and
// which webhooks receive a notice.
#include <gtest/gtest.h>

#include <mutex>
#include <set>

#include "audit/manager.h"
#include "base/alloc/domain.h"
#include "base/contract/account_api.h"
#include "base/contract/anomaly_api.h"
#include "base/contract/anomaly_routes_api.h"
#include "base/db/nurvdb_accounts.h"
#include "base/db/nurvdb_delivery.h"
#include "base/db/security_pg_fixture_test_util.h"
#include "base/model/account.h"

namespace nurv::audit {
namespace {

class AuditPg : public base::testing::SecurityDbTest {
 protected:
  struct SentNotice {
    std::string webhook;
    std::string text;
    std::string language;
  };

  Manager NewManager(bool accept = true) {
    Manager::Hooks hooks;
    hooks.send = [this](const base::Webhook& w, std::string_view text, std::string_view lang) {
      std::lock_guard lock(mu);
      sent.push_back({w.Id, std::string(text), std::string(lang)});
    };
    hooks.submit = [accept](std::function<void()> task) {
      if (!accept) return false;
      task();
      return true;
    };
    return Manager(nurv, {}, hooks);
  }

  base::User Acting(std::string language) {
    base::User u = NewUser("u" + std::to_string(++users) + "@x.test");
    u.Language = std::move(language);
    return u;
  }

  std::string AddWebhook(const base::User& u, std::optional<bool> notify) {
    base::Webhook w;
    w.UserId = u.Id;
    w.Type = "Slack";
    w.Name = "w";
    w.Url = "http://127.0.0.1:9/hook";
    w.Notify = notify;
    w.Enabled = false;  // not consulted
    EXPECT_TRUE(base::CreateWebhook(*nurv, w));
    return w.Id;
  }

  std::vector<base::AuditLog> Rows() {
    auto rows = base::ListAuditLog(*nurv);
    EXPECT_TRUE(rows);
    return rows ? *rows : std::vector<base::AuditLog>{};
  }

  static base::Account Prod() {
    base::Account a;
    a.Id = "acc1";
    a.Name = "prod";
    a.Type = "FakeCloud";
    a.Credentials = {{"accessKey", "AK"}, {"secretKey", "sealed-secret"}};
    return a;
  }

  std::mutex mu;
  std::vector<SentNotice> sent;
  int users = 0;
};

TEST_F(AuditPg, AccountChangesAreRecordedMaskedAndNotified) {
  Manager m = NewManager();
  base::User u = Acting("en");
  std::string on = AddWebhook(u, true);
  AddWebhook(u, false);
  AddWebhook(u, std::nullopt);

  base::CreateAccountReq create;
  create.Name = "prod";
  create.Credential = {{"accessKey", "AK"}, {"secretKey", "S3CRET"}};
  ASSERT_TRUE(m.CreateAccount(u, Prod(), create));
  EXPECT_EQ(create.Credential.at("secretKey"), "S3CRET");  // the caller's request is not changed
  base::UpdateAccountReq update;
  update.Credential = {{"secretKey", "NEW-SECRET"}};
  ASSERT_TRUE(m.UpdateAccount(u, Prod(), update));
  ASSERT_TRUE(m.DeleteAccount(u, Prod()));

  auto rows = Rows();
  ASSERT_EQ(rows.size(), 3u);
  std::set<std::string> ids;
  std::map<std::string, base::AuditLog> by_type;
  for (const auto& r : rows) {
    EXPECT_EQ(r.Id.size(), 46u);
    EXPECT_TRUE(r.Id.starts_with("audit-"));
    ids.insert(r.Id);
    EXPECT_EQ(r.UserId, u.Id);
    for (const char* secret : {"S3CRET", "NEW-SECRET", "sealed-secret", "\"AK\""}) {
      EXPECT_EQ(r.Payload.text.find(secret), std::string::npos) << r.Type << ": " << r.Payload.text;
    }
    EXPECT_NE(r.Payload.text.find("**********"), std::string::npos) << r.Type;
    by_type[r.Type] = r;
  }
  EXPECT_EQ(ids.size(), 3u);
  EXPECT_EQ(by_type["CreateAccount"].Name, "🆕 Account prod(acc1, FakeCloud) has been created");
  EXPECT_EQ(by_type["UpdateAccount"].Name, "📝 Account prod(acc1, FakeCloud) has been updated");
  EXPECT_EQ(by_type["DeleteAccount"].Name, "🗑️ Account prod(acc1, FakeCloud) has been deleted");

  // Only the webhook with notices switched on, once per change.
  ASSERT_EQ(sent.size(), 3u);
  for (const auto& s : sent) {
    EXPECT_EQ(s.webhook, on);
    EXPECT_EQ(s.language, "en");
  }
  EXPECT_EQ(sent[2].text, by_type["DeleteAccount"].Name);
}

TEST_F(AuditPg, LanguageOtherThanExactlyEnIsChinese) {
  Manager m = NewManager();
  for (const char* lang : {"EN", "en-US", "zh", ""}) {
    ASSERT_TRUE(m.DeleteAccount(Acting(lang), Prod()));
  }
  auto rows = Rows();
  ASSERT_EQ(rows.size(), 4u);
  for (const auto& r : rows) EXPECT_EQ(r.Name, "🗑️ 云账号 prod(acc1, FakeCloud) 被删除");
  EXPECT_TRUE(sent.empty());  // no webhooks
}

TEST_F(AuditPg, SubscriptionTexts) {
  Manager m = NewManager();
  base::User en = Acting("en");
  base::User zh = Acting("zh");
  base::Domain d;
  d.Id = "dom1";
  d.Name = "Prod";
  d.UserId = zh.Id;
  d.UnitsById["unit1"] = base::Unit{"unit1", "/team-a//web/../api", ""};
  ASSERT_TRUE(base::CreateDomain(*nurv, d));

  base::UpdateAnomalySubscriptionABillReq ua;
  ua.Title = "weekly";
  ASSERT_TRUE(m.UpdateABillAnomalySubs(en, Prod(), "sub1", ua));
  base::SubscribeUBillAnomalyReq su;
  su.Title = "周报";
  ASSERT_TRUE(m.CreateUBillAnomalySubs(zh, d.Id, "unit1", "sub1", su));
  ASSERT_TRUE(m.DeleteUBillAnomalySubs(zh, d.Id, "nosuch", "sub1", su));
  base::UpdateAnomalySubscriptionUBillReq uu;
  uu.Title = "t";
  ASSERT_TRUE(m.UpdateUBillAnomalySubs(zh, d.Id, "", "sub2", uu));
  base::SubscribeABillAnomalyReq sa;
  sa.Title = "daily";
  ASSERT_TRUE(m.CreateABillAnomalySubs(en, Prod(), "sub3", sa));
  ASSERT_TRUE(m.DeleteABillAnomalySubs(en, Prod(), "sub3", sa));

  std::map<std::string, std::string> by_type;
  for (const auto& r : Rows()) by_type[r.Type] = r.Name;
  EXPECT_EQ(by_type["UpdateABillAnomaly"],
            "📝 Anomaly subscirption has been updated\n- Cloud Account: prod(acc1, FakeCloud)\n"
            "- Subscription: weekly (sub1)\n");
  EXPECT_EQ(by_type["CreateUBillAnomaly"], "🆕 异常通知被创建\n- 集合: Prod/team-a/api (unit1)\n- 异常通知: 周报 (sub1)\n");
  EXPECT_EQ(by_type["DeleteUBillAnomaly"], "🗑️ 异常通知被删除\n- 集合: Prod (dom1)\n- 异常通知: 周报 (sub1)\n");
  EXPECT_EQ(by_type["UpdateUBillAnomaly"], "📝 异常通知被修改\n- 集合: Prod (dom1)\n- 异常通知: t (sub2)\n");
  EXPECT_EQ(by_type["CreateABillAnomaly"],
            "🆕 Anomaly subscription has been created\n- Cloud Account: prod(acc1, FakeCloud)\n"
            "- Subscription: daily (sub3)\n");
  EXPECT_EQ(by_type["DeleteABillAnomaly"],
            "🗑️ Anomaly subscription has been deleted\n- Cloud Account: prod(acc1, FakeCloud)\n"
            "- Subscription: daily (sub3)\n");
}

TEST_F(AuditPg, FailuresAndAFullQueue) {
  base::User u = Acting("en");
  AddWebhook(u, true);

  // A full queue drops the send; the row stands and the call succeeds.
  ASSERT_TRUE(NewManager(false).DeleteAccount(u, Prod()));
  EXPECT_EQ(Rows().size(), 1u);
  EXPECT_TRUE(sent.empty());

  Manager m = NewManager();
  ASSERT_TRUE(db.Exec("DROP TABLE webhooks"));
  auto listed = m.DeleteAccount(u, Prod());
  ASSERT_FALSE(listed);
  EXPECT_EQ(listed.error().Code(), 1003);
  EXPECT_EQ(Rows().size(), 2u);  // stored before the listing failed

  ASSERT_TRUE(db.Exec("DROP TABLE audit_log"));
  EXPECT_FALSE(m.DeleteAccount(u, Prod()));
  EXPECT_TRUE(sent.empty());
}

}  // namespace
}  // namespace nurv::audit
