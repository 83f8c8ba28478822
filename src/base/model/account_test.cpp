#include "base/model/account.h"

#include <gtest/gtest.h>

#include "base/model/payment_override.h"

namespace nurv::base {
namespace {

using common::Decimal;

Decimal Dec(const char* s) { return Decimal::Parse(s).value(); }

TEST(Account, IdentityAndCurrency) {
  Account a;
  a.Id = "mine";
  a.BeforeCreate();
  EXPECT_EQ(a.Id.size(), 27u);
  EXPECT_TRUE(a.Id.starts_with("account"));
  a.Location = "china";
  a.Currency = "USD";
  EXPECT_EQ(a.GetCurrency(), "CNY");
  a.Location = "global";
  EXPECT_EQ(a.GetCurrency(), "USD");
  a.Location = "";
  EXPECT_EQ(a.GetCurrency(), "CNY");
}

TEST(Account, VtagKeyModeOverrides) {
  Account a;
  EXPECT_FALSE(a.VtagKeyModeOverrides().has_value());
  struct Case {
    const char* ext;
    std::optional<std::map<std::string, std::string>> want;
  } cases[] = {
      {R"({"vtagKeyMode":{"k1":"resource","k2":3}})", std::map<std::string, std::string>{{"k1", "resource"}}},
      {R"({"vtagKeyMode":{}})", std::nullopt},
      {R"({"vtagKeyMode":{"k":1}})", std::nullopt},
      {R"({"vtagKeyMode":"resource"})", std::nullopt},
      {R"({"other":1})", std::nullopt},
      {"null", std::nullopt},
  };
  for (const auto& c : cases) {
    a.Ext.text = c.ext;
    EXPECT_EQ(a.VtagKeyModeOverrides(), c.want) << c.ext;
  }
}

TEST(Account, BillLocks) {
  Account a;
  ASSERT_TRUE(a.LockBill("2024-05").has_value());
  ASSERT_TRUE(a.LockBill("2024-05").has_value());
  ASSERT_TRUE(a.LockBill("2024-07-17").has_value());
  EXPECT_EQ(a.BillLockMonthly, (std::vector<std::string>{"2024-07", "2024-05"}));
  EXPECT_TRUE(a.IsBillLocked("2024-05-31"));
  EXPECT_TRUE(a.IsBillLocked("2024-07"));
  EXPECT_FALSE(a.IsBillLocked("2024-06"));

  // An unreadable month must not become an empty entry that locks everything.
  for (const char* bad : {"", "May", "2024/05"}) {
    auto st = a.LockBill(bad);
    ASSERT_FALSE(st.has_value()) << bad;
    EXPECT_EQ(st.error().Code(), 1002);
    EXPECT_FALSE(a.UnlockBill(bad).has_value());
  }
  EXPECT_FALSE(a.IsBillLocked("2024-06"));
  EXPECT_EQ(a.BillLockMonthly.size(), 2u);

  a.BillLockMonthly = {"2024-01", "2024-05", "2024-01"};
  ASSERT_TRUE(a.UnlockBill("2023-03").has_value());  // not locked: only dedupe and sort
  EXPECT_EQ(a.BillLockMonthly, (std::vector<std::string>{"2024-05", "2024-01"}));
  ASSERT_TRUE(a.UnlockBill("2024-05-02").has_value());
  EXPECT_EQ(a.BillLockMonthly, (std::vector<std::string>{"2024-01"}));
}

AccountBillOverrideV2 Override(std::string key, const char* pay, Includes inc = {}, bool disabled = false) {
  return AccountBillOverrideV2{std::move(key), Dec(pay), std::move(inc), disabled};
}

Includes Region(std::string r) {
  Includes in;
  in.Dimensions = {Dimension{"region", {std::move(r)}}};
  return in;
}

TEST(Account, BillOverrides) {
  Account a;
  a.SetBillOverride("2024-08", "", {Override("ecs", "10")});
  a.SetBillOverride("", "service", {Override("ecs", "10")});
  EXPECT_FALSE(a.BillOverrideV2.has_value());

  a.SetBillOverride("2024-08", "service", {Override("ecs", "10", Region("r1")), Override("ecs", "20", Region("r2")),
                                          Override("rds", "5", {}, true)});
  const auto& list = a.BillOverrideV2->at("2024-08::service");
  EXPECT_EQ(list.size(), 2u);  // disabled entries are removed
  // Two overrides of one group under different filters are separate.
  EXPECT_EQ(a.GetBillOverride("2024-08", "service", "ecs", Region("r2"))->Payment.String(), "20");
  // The filter is compared after the group is added to both sides.
  Includes with_group = Region("r1");
  with_group.AddGroup("service", "ecs");
  EXPECT_EQ(a.GetBillOverride("2024-08", "service", "ecs", with_group)->Payment.String(), "10");
  EXPECT_EQ(a.GetBillOverride("2024-08", "service", "ecs", {}), nullptr);
  EXPECT_EQ(a.GetBillOverride("2024-08", "region", "ecs", Region("r1")), nullptr);

  // A matching entry takes the new payment; a disabled one deletes its match;
  // a new disabled one adds nothing.
  a.SetBillOverride("2024-08", "service", {Override("ecs", "11", Region("r1")), Override("ecs", "0", Region("r2"), true),
                                          Override("cdn", "1", {}, true)});
  const auto& after = a.BillOverrideV2->at("2024-08::service");
  ASSERT_EQ(after.size(), 1u);
  EXPECT_EQ(after[0].Payment.String(), "11");
  EXPECT_EQ(common::ToJson(*a.BillOverrideV2),
            R"({"2024-08::service":[{"groupKey":"ecs","payment":11,"includes":{"dimensions":[{"key":"region",)"
            R"("values":["r1"]}],"tag":null},"disabled":false}]})");
}

TEST(Account, JsonAndViews) {
  Account a;
  a.Id = "account1";
  a.Name = "n";
  a.Type = "AWS";
  a.UserId = "u";
  a.Credentials = {{"ak", "x"}};
  a.SkipBillDims = Region("r1");
  a.BillOverrideV2.emplace();
  const std::string json = common::ToJson(a);
  EXPECT_EQ(json.find("billOverrideV2"), std::string::npos);
  EXPECT_EQ(json.find("skipBillDims"), std::string::npos);
  EXPECT_TRUE(json.starts_with(R"({"id":"account1","userId":"u","version":"","name":"n","desc":"","type":"AWS",)"));
  EXPECT_NE(json.find(R"("locked":null,"billLockMonthly":[],"cronSpec":{"enabled":false,"spec":"","scheduled":false})"),
            std::string::npos)
      << json;
  EXPECT_TRUE(json.ends_with(R"("groups":[],"isFilterSupported":false,"hasResourceBill":false})")) << json;

  AccountPub pub = a.ToPub();
  EXPECT_FALSE(pub.Locked);
  EXPECT_NE(common::ToJson(pub).find(R"("billOverrideV2":{})"), std::string::npos);
  EXPECT_EQ(common::ToJson(a.ToSlim()), R"({"id":"account1","name":"n","userId":"u","type":"AWS"})");

  AccountWithRbacAccess shared{a, "rua1", "o", "o@x", "O"};
  const std::string sj = common::ToJson(shared);
  EXPECT_TRUE(sj.starts_with(R"({"id":"account1",)"));
  EXPECT_TRUE(sj.ends_with(R"("rbacAccessId":"rua1","ownerId":"o","ownerEmail":"o@x","ownerName":"O"})"));

  const auto& desc = common::DescOf<Account>();
  EXPECT_EQ(desc.table, "accounts");
  EXPECT_NE(desc.FindColumn("bill_override_v2"), nullptr);
  EXPECT_NE(desc.FindColumn("skip_bill_dims"), nullptr);
  EXPECT_EQ(desc.FindColumn("groups"), nullptr);
  EXPECT_EQ(desc.FindColumn("id"), desc.PrimaryKey().front());
}

TEST(Account, PermissionCopy) {
  AccountPermission p;
  p.Code = "c";
  p.Desc = "d";
  p.DescEN = "en";
  p.IfMissing = "m";
  p.API = AccountPermissionApi{"n", "docs", "den", "dcn"};
  p.Policy = AccountPolicy{"pol", "{}", true};
  const common::Time now = common::Time(std::chrono::seconds(1700000000));
  AccountPermission c = p.Copy(true, now);
  EXPECT_TRUE(c.Enabled);
  EXPECT_EQ(c.UpdatedAt, now);
  EXPECT_EQ(c.Desc, "");
  EXPECT_EQ(c.IfMissing, "");
  EXPECT_EQ(c.API.Docs, "");
  EXPECT_EQ(c.API.DocsEN, "den");
  EXPECT_EQ(c.DescEN, "en");
  EXPECT_TRUE(c.Policy.has_value());
  const std::string json = common::ToJson(c);
  EXPECT_NE(json.find(R"("policy":{"name":"pol")"), std::string::npos);
  EXPECT_EQ(json.find("extra"), std::string::npos);
}

ABillGroup Group(std::string key, std::string ts) {
  ABillGroup g = NewABillGroup(key, "", "monthly", ts, "CNY");
  g.Bill.Payment.Curr->Total = 100;
  g.Bill.Payment.Curr->OnDemand = 100;
  g.Bill.Payment.Prev->Total = 90;
  return g;
}

TEST(PaymentOverride, CurrentAndPreviousMonth) {
  Account a;
  a.SetBillOverride("2024-08", "service", {Override("ecs", "12.3456789")});
  a.SetBillOverride("2024-07", "service", {Override("ecs", "50")});
  ABillGroup g = Group("ecs", "2024-08");
  OverridePayment(a, "2024-08", "service", g, {});
  OverridePayment(a, "2024-07", "service", g, {});
  EXPECT_EQ(g.Bill.Payment.Curr->Total, 12.345679);
  EXPECT_TRUE(g.Bill.Payment.Curr->Overridden);
  EXPECT_EQ(g.Bill.Payment.Curr->OnDemand, 100);  // parts are not touched
  EXPECT_EQ(g.Bill.Payment.Est->Total, 12.345679);
  EXPECT_EQ(g.Bill.Payment.Prev->Total, 50);
  EXPECT_FALSE(g.Bill.Payment.Prev->Overridden);

  ABillGroup other = Group("rds", "2024-08");
  OverridePayment(a, "2024-08", "service", other, {});
  EXPECT_EQ(other.Bill.Payment.Curr->Total, 100);
}

TEST(PaymentOverride, View) {
  Account a;
  a.SetBillOverride("2024-08", "service", {Override("ecs", "10")});
  Account owner;
  owner.Id = "account1";
  ABill b = NewABill(owner, "2024-08", "monthly", "CNY", "service");
  b.Groups = {Group("ecs", "2024-08"), Group("rds", "2024-08")};
  ABillOverride v = ToABillOverride(a, b, {});
  ASSERT_EQ(v.Groups.size(), 2u);
  EXPECT_TRUE(v.Groups[0].PaymentOverride.Exist);
  EXPECT_EQ(v.Groups[0].PaymentOverride.Value.String(), "10");
  EXPECT_FALSE(v.Groups[1].PaymentOverride.Exist);
  const std::string json = common::ToJson(v);
  EXPECT_TRUE(json.starts_with(R"({"groupBy":"service","granularity":"monthly","timestamp":"2024-08","groups":[{"origin":{)"));
  EXPECT_TRUE(json.ends_with(R"("paymentOverride":{"value":0,"exist":false}}]})")) << json;
}

}  // namespace
}  // namespace nurv::base
