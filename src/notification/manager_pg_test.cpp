// The notification Manager over the main database's webhooks table.
#include "notification/manager.h"

#include <gtest/gtest.h>

#include "base/db/nurvdb_delivery.h"
#include "base/db/nurvdb_inventory.h"
#include "base/db/security_pg_fixture_test_util.h"
#include "base/delivery/chat_capture_test_util.h"

namespace nurv::notification {
namespace {

base::ReqMeta As(const std::string& user_id) {
  base::User u;
  u.Id = user_id;
  return base::NewReqMeta(nullptr).CopyWithUser(u);
}

// Rates of an empty reference set: every conversion at 1.
Manager::Options WithRates(base::KeyRing* ring) {
  Manager::Options opt{ring, nullptr, {}, {}};
  opt.rates = [](const base::ReqMeta&) { return base::ToExchangeRatePub(nullptr, {}, common::ZonedTime::Now()); };
  return opt;
}

class NotificationManagerPg : public base::testing::SecurityDbTest {};

TEST_F(NotificationManagerPg, ChannelsSealedMaskedAndGuarded) {
  auto ring = base::KeyRing::New("0123456789abcdef").value();
  base::Dispatcher::Hooks hooks;
  hooks.pause = [](std::chrono::nanoseconds) {};
  base::Dispatcher d(hooks);
  Manager m(*nurv, {ring.get(), &d, {}, {}});
  const auto alice = As("alice"), bob = As("bob");
  base::CaptureServer peer;  // also allows 127.0.0.1 for the test

  base::CreateWebhookReq req;
  req.Type = "Slack";
  req.Name = "ops";
  req.URL = peer.Channel("/ok", "Slack").Url;
  req.Secret = "sig-1";
  req.Language = "pt_BR";
  auto created = m.CreateWebhook(alice, req);
  ASSERT_TRUE(created) << created.error().Text();
  EXPECT_EQ(created->Secret, base::kMaskedSecret);
  EXPECT_EQ(created->Language, "pt-BR");
  EXPECT_EQ(created->Version, "v1");
  const std::string id = created->Id;
  auto raw = base::GetWebhook(*nurv, "alice", id);
  ASSERT_TRUE(raw);
  EXPECT_NE(raw->Secret, "sig-1");  // stored sealed
  EXPECT_FALSE(m.GetWebhook(bob, id));

  // A masked secret sent back keeps the stored one.
  base::UpdateWebhookReq up;
  up.Name = "ops2";
  up.Secret = std::string(base::kMaskedSecret);
  ASSERT_TRUE(m.UpdateWebhook(alice, id, up));
  auto stored = base::GetWebhook(*nurv, "alice", id);
  ASSERT_TRUE(stored);
  base::DecryptWebhookSecrets(*stored, ring.get());
  EXPECT_EQ(stored->Secret, "sig-1");
  EXPECT_EQ(stored->Name, "ops2");

  ASSERT_TRUE(m.DisableWebhook(alice, id));
  ASSERT_TRUE(m.EnableWebhookNotify(alice, id));
  stored = base::GetWebhook(*nurv, "alice", id);
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->Enabled, std::optional<bool>(false));
  EXPECT_EQ(stored->Notify, std::optional<bool>(true));

  // The test message goes out once, in the channel's language, even disabled.
  auto st = m.TestWebhook(alice, id);
  ASSERT_TRUE(st) << st.error().Text();
  ASSERT_EQ(peer.posts().size(), 1u);
  EXPECT_NE(peer.posts()[0].body.find("Mensagem de teste do Nurv"), std::string::npos);

  // Addresses of the server's own networks are refused at save.
  for (std::string url : {"http://169.254.169.254/latest/meta-data", "http://10.0.0.5/hook", "http://[::1]:80/x"}) {
    base::CreateWebhookReq bad = req;
    bad.URL = url;
    auto r = m.CreateWebhook(alice, bad);
    ASSERT_FALSE(r) << url;
    EXPECT_EQ(r.error().Text(), "webhook address is not allowed");
  }
  base::CreateWebhookReq invalid = req;
  invalid.Type = "Pelta";
  auto r = m.CreateWebhook(alice, invalid);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().Text(), "invalid webhook");

  ASSERT_TRUE(m.DeleteWebhook(alice, id));
  auto left = m.ListWebhooks(alice);
  ASSERT_TRUE(left);
  EXPECT_TRUE(left->empty());
}

TEST_F(NotificationManagerPg, ScheduledReports) {
  auto ring = base::KeyRing::New("0123456789abcdef").value();
  Manager m(*nurv, {ring.get(), nullptr, {}, {}});
  const auto alice = As("alice"), bob = As("bob");
  base::CreateNotificationReq req;
  req.Type = "aBill";
  req.Name = "monthly";
  req.Spec = "0 9 1 * *";
  req.Language = "ja";
  auto nf = m.CreateNotification(alice, "webhookX", req);
  ASSERT_TRUE(nf) << nf.error().Text();
  EXPECT_EQ(nf->Enabled, std::optional<bool>(true));
  EXPECT_EQ(nf->Language, "ja");
  const std::string id = nf->Id;
  EXPECT_FALSE(m.GetNotification(bob, id));

  // No language in the request keeps the stored one; a blank one clears it.
  base::UpdateNotificationReq up;
  up.Type = "aBill";
  up.Spec = "0 8 1 * *";
  auto u = m.UpdateNotification(alice, id, up);
  ASSERT_TRUE(u) << u.error().Text();
  EXPECT_EQ(u->Language, "ja");
  EXPECT_EQ(u->Name, "monthly");
  EXPECT_EQ(u->Spec, "0 8 1 * *");
  up.Language = " ";
  u = m.UpdateNotification(alice, id, up);
  ASSERT_TRUE(u);
  EXPECT_EQ(u->Language, "");

  auto off = m.DisableNotification(alice, id);
  ASSERT_TRUE(off);
  EXPECT_EQ(m.GetNotification(alice, id)->Enabled, std::optional<bool>(false));
  auto list = m.ListNotificationByWebhook(alice, "webhookX");
  ASSERT_TRUE(list);
  EXPECT_EQ(list->size(), 1u);
  ASSERT_TRUE(m.DeleteNotification(alice, id));
  EXPECT_FALSE(m.GetNotification(alice, id));
}

TEST_F(NotificationManagerPg, ResourceReportThroughItsChannel) {
  auto ring = base::KeyRing::New("0123456789abcdef").value();
  Manager m(*nurv, WithRates(ring.get()));
  const auto alice = As("alice");
  base::CaptureServer peer;
  base::Webhook w = peer.Channel("/ok", "Slack");
  w.Language = "de";
  base::Notification nf;
  nf.Type = "resource";

  auto none = m.DoResourceNF(alice, w, nf);
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error().Text(), "no resource for report");

  std::vector<base::ResourceInventory> rows(2);
  for (size_t i = 0; i < rows.size(); ++i) {
    rows[i].Id = "r" + std::to_string(i);
    rows[i].NRN = "nrn:" + std::to_string(i);
    rows[i].UserId = "alice";
    rows[i].AccountId = "acc1";
    rows[i].AccountName = "shop";
    rows[i].Type = "db.rds";
    rows[i].MonthPayment = 2.5;
    rows[i].PaymentCurrency = "USD";
    rows[i].Flags = {"stopped"};
  }
  auto st = base::ReplaceResourceInventoryForAccountType(*nurv, "acc1", "db.rds", rows);
  ASSERT_TRUE(st) << st.error().Text();

  st = m.DoResourceNF(alice, w, nf);
  ASSERT_TRUE(st) << st.error().Text();
  ASSERT_EQ(peer.posts().size(), 1u);
  const std::string body = peer.posts()[0].body;
  EXPECT_NE(body.find("Datenbank"), std::string::npos) << body;
  EXPECT_NE(body.find("$5.00"), std::string::npos) << body;

  w.Type = "Pelta";
  auto bad = m.DoResourceNF(alice, w, nf);
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().Text(), "unsupported webhook type");
  EXPECT_EQ(peer.posts().size(), 1u);
}

TEST_F(NotificationManagerPg, DispatchByFlagsTypeAndTopic) {
  auto ring = base::KeyRing::New("0123456789abcdef").value();
  Manager m(*nurv, WithRates(ring.get()));
  const auto alice = As("alice");
  base::CaptureServer peer;

  base::CreateWebhookReq wreq;
  wreq.Type = "WeChatWork";
  wreq.Name = "ops";
  wreq.URL = peer.Channel("/ok", "WeChatWork").Url;
  auto w = m.CreateWebhook(alice, wreq);
  ASSERT_TRUE(w) << w.error().Text();
  base::CreateNotificationReq nreq;
  nreq.Type = "resource";
  nreq.Name = "inventory";
  auto nf = m.CreateNotification(alice, w->Id, nreq);
  ASSERT_TRUE(nf);

  std::vector<base::ResourceInventory> rows(1);
  rows[0].Id = "r0";
  rows[0].NRN = "nrn:0";
  rows[0].UserId = "alice";
  rows[0].AccountId = "acc1";
  rows[0].AccountName = "shop";
  rows[0].Type = "net.eip";
  ASSERT_TRUE(base::ReplaceResourceInventoryForAccountType(*nurv, "acc1", "net.eip", rows));

  ASSERT_TRUE(m.SendViaWebhookNow(alice, nf->Id));
  EXPECT_EQ(peer.posts().size(), 1u);

  ASSERT_TRUE(m.DisableNotification(alice, nf->Id));
  ASSERT_TRUE(m.CronViaWebhook(alice, nf->Id));  // disabled: nothing sent, no error
  EXPECT_EQ(peer.posts().size(), 1u);
  ASSERT_TRUE(m.SendViaWebhookNow(alice, nf->Id));  // ignores the notification's flag
  EXPECT_EQ(peer.posts().size(), 2u);

  ASSERT_TRUE(m.DisableWebhook(alice, w->Id));
  auto off = m.SendViaWebhookNow(alice, nf->Id);
  ASSERT_FALSE(off);
  EXPECT_EQ(off.error().Text(), "webhook is disabled");
  EXPECT_EQ(peer.posts().size(), 2u);

  base::NotifyViaWebhookReq req;
  req.WebhookId = w->Id;
  for (std::string topic : {"abill", "Budget", ""}) {
    req.Payload.Topic = topic;
    auto r = m.NotifyViaWebhook(alice, req);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().Text(), "unsupported topic") << topic;
  }
}

}  // namespace
}  // namespace nurv::notification
