#include "bill/manager.h"

#include <gtest/gtest.h>

#include "base/contract/bill_ops_api.h"
#include "base/contract/bill_request.h"
#include "base/contract/bill_response.h"
#include "base/contract/export_api.h"
#include "base/contract/fake/fake_provider.h"
#include "base/contract/resource_dims.h"
#include "base/db/nurvdb_accounts.h"
#include "bill/peak_test_util.h"
#include "error/nerr.h"
#include "rbac/rbac_fixture_test_util.h"
#include "base/model/abill.h"
#include "base/contract/bill_views_api.h"
#include "base/contract/usage_v2.h"
#include "base/model/pbill.h"
#include "base/model/sankey.h"

#include <atomic>
#include <map>
#include <mutex>
#include <chrono>
#include <thread>

namespace nurv::bill {
namespace {

using namespace base;

// Accounts of the admin: a USD account of the registered fake type and a CNY
// account of a type nobody registered; "other" is a stranger to both.
class ManagerPg : public rbac::testing::RbacPg {
 protected:
  void SetUp() override {
    RbacPg::SetUp();
    bills = NewManager(nullptr, nurv);
    fake = FakeProvider::FromYaml("name: BillFake\nindex: 90\ngroups: [total, service]");
    ASSERT_NE(fake, nullptr);
    usd = MakeAccount("BillFake", "USD", "service");
    unregistered = MakeAccount("NoSuchCloud", "CNY", "");
  }

  Account MakeAccount(const std::string& type, const std::string& currency, const std::string& group_by) {
    Account a;
    a.UserId = admin.Id;
    a.Name = "acct-" + type;
    a.Type = type;
    a.Currency = currency;
    a.DefaultGroupBy = group_by;
    EXPECT_TRUE(CreateAccount(*nurv, a));
    return a;
  }

  std::shared_ptr<Manager> bills;
  std::shared_ptr<FakeProvider> fake;
  Account usd, unregistered;
};

using rbac::testing::CodeOf;

// The checks answer in the order account, adapter, month.
TEST_F(ManagerPg, GetABillRefusalOrder) {
  ScopedProvider registered(fake);
  GetABillReq bad_month;
  bad_month.Month = "2024-13";
  struct Case {
    const char* name;
    ReqMeta meta;
    std::string account_id;
    int64_t code;
  } cases[] = {
      {"missing account", As(admin), "account-none", 3003},
      {"foreign account", As(other), usd.Id, 3003},
      {"unregistered type", As(admin), unregistered.Id, 2006},
      {"bad month", As(admin), usd.Id, 1002},
  };
  for (auto& c : cases) {
    EXPECT_EQ(CodeOf(bills->GetABill(c.meta, c.account_id, bad_month)), c.code) << c.name;
  }
  EXPECT_EQ(fake->CountOf("ListBills"), 0u);
}

// Nothing found: an empty monthly bill in CNY even for a USD account; a
// found bill stays in its own currency whatever ToCurrency asks.
TEST_F(ManagerPg, GetABillEmptyAndUnconverted) {
  ScopedProvider registered(fake);
  GetABillReq req;
  req.Month = "2024-02";
  req.GroupBy = "service";
  req.ToCurrency = "USD";
  req.SkipRows = true;
  fake->OnListBills = [](const ReqMeta&, const Account&, const ListABillReq&) -> Result<ABillList> {
    return ABillList{};
  };
  auto empty = bills->GetABill(As(admin), usd.Id, req);
  ASSERT_TRUE(empty) << empty.error().Code() << " " << empty.error().PublicMsg();
  EXPECT_EQ(empty->Bill.Currency, "CNY");
  EXPECT_EQ(empty->Bill.Granularity, "monthly");
  EXPECT_EQ(empty->Bill.Timestamp, "2024-02");
  EXPECT_EQ(empty->GroupBy, "service");
  EXPECT_EQ(empty->Id, usd.Id);
  EXPECT_TRUE(empty->Groups.empty());

  ListABillReq seen;
  fake->OnListBills = [&](const ReqMeta&, const Account& a, const ListABillReq& r) -> Result<ABillList> {
    seen = r;
    ABill b = NewABill(a, "2024-02", "monthly", "CNY", r.Query.GroupBy);
    b.UserDiscount = 12.5;
    return ABillList{b};
  };
  auto found = bills->GetABill(As(admin), usd.Id, req);
  ASSERT_TRUE(found) << found.error().Text();
  EXPECT_EQ(found->Bill.Currency, "CNY");
  EXPECT_DOUBLE_EQ(found->UserDiscount, 12.5);
  EXPECT_EQ(seen.Query.Granularity, "monthly");
  EXPECT_EQ(seen.Query.TimePeriod.Start, "2024-02-01");
  EXPECT_EQ(seen.Query.TimePeriod.End, "2024-02-29");
  EXPECT_TRUE(seen.SkipRows);
  EXPECT_TRUE(seen.ToCurrency.empty());
}

TEST_F(ManagerPg, ListABillsFillsDefaultGroupBy) {
  ScopedProvider registered(fake);
  std::string asked;
  fake->OnListBills = [&](const ReqMeta&, const Account& a, const ListABillReq& r) -> Result<ABillList> {
    asked = r.Query.GroupBy;
    ABill b = NewABill(a, "2024-02", "monthly", "CNY", r.Query.GroupBy);
    b.UserDiscount = 7;
    return ABillList{b};
  };
  ListABillReq req;
  req.Query.Granularity = "monthly";
  req.Query.TimePeriod = {"2024-01-01", "2024-02-29"};
  auto list = bills->ListABills(As(admin), usd.Id, req);
  ASSERT_TRUE(list) << list.error().Text();
  EXPECT_EQ(asked, "service");
  EXPECT_EQ(req.Query.GroupBy, "service");
  ASSERT_EQ(list->size(), 1u);
  EXPECT_DOUBLE_EQ((*list)[0].UserDiscount, 7);
}

TEST_F(ManagerPg, DimsOfForeignAccountAreEmpty) {
  ScopedProvider registered(fake);
  GetABillGroupDimReq req;
  req.AccountId = usd.Id;
  auto dims = bills->ListABillDims(As(other), req);
  ASSERT_TRUE(dims);
  EXPECT_TRUE(dims->empty());
  EXPECT_EQ(fake->CountOf("ListBillGroupDims"), 0u);
}

TEST_F(ManagerPg, SankeyTypeCheckedBeforeAccount) {
  GetABillSankeyReq req;
  req.BillType = "Invoice";
  auto chart = bills->GetSankeyChart(As(admin), "account-none", req);
  ASSERT_FALSE(chart);
  EXPECT_EQ(chart.error().Code(), 0);
  EXPECT_EQ(chart.error().Text(), "unsupported Sankey bill type: Invoice");
}

// Cloud texts that a spreadsheet would run as formulas stay text.
TEST_F(ManagerPg, UntaggedCsvNamedAndGuarded) {
  ScopedProvider registered(fake);
  fake->OnListUntaggedResource = [](const ReqMeta&, const Account&,
                                    const ListUntaggedResourceAsCsvReq&) -> Result<std::vector<ResourceWithoutTag>> {
    ResourceWithoutTag r;
    r.ResourceId = "=HYPERLINK(\"x\")";
    r.ServiceCode = "-1";
    r.ServiceName = "plain";
    r.RegionCode = "@a";
    return std::vector<ResourceWithoutTag>{r};
  };
  auto csv = bills->ListUntaggedResourceAsCsv(As(admin), usd.Id, {});
  ASSERT_TRUE(csv) << csv.error().Text();
  EXPECT_EQ(csv->FileName, "BillFake-acct-BillFake-untagged-resource-list.csv");
  const std::string& text = csv->Content;
  EXPECT_EQ(text.substr(0, text.find('\n')),
            "resourceId,serviceCode,serviceName,regionCode,regionName,chargeType,ownerId,ownerName,extra1,extra2,"
            "extra3,extra4,extra5");
  EXPECT_NE(text.find("\"'=HYPERLINK(\"\"x\"\")\",'-1,plain,'@a,"), std::string::npos) << text;
}

// One model usage group: the raw name, an invoice and a token quantity.
UsageByGroupRef ModelGroup(const std::string& name, double invoice, double tokens, bool with_bill = true) {
  auto g = std::make_shared<UsageByGroup>();
  g->GroupKey.Key = name;
  if (with_bill) {
    g->Bill.Currency = "CNY";
    g->Bill.Invoice.Curr = NewAmount("CNY");
    g->Bill.Invoice.Curr->Total = invoice;
  }
  auto pair = std::make_shared<UnitValuePair>();
  pair->Unit = "token";
  pair->Curr = tokens;
  g->UsageByUnit.push_back(pair);
  return g;
}

UsageV2Ref Period(const std::string& ts, std::vector<UsageByGroupRef> groups) {
  auto u = std::make_shared<UsageV2>();
  u->Granularity = "monthly";
  u->Timestamp = ts;
  for (auto& g : groups) u->ByGroup.push_back(std::move(g));
  return u;
}

// Three spellings of one model from three providers become one group shown
// by the spelling that sorts first; a failing account is left out; a
// period only a later account has comes last.
TEST_F(ManagerPg, AiUsageMergesSpellings) {
  auto openai = FakeProvider::FromYaml("name: OpenAI\nindex: 91\ngroups: [total, model]");
  auto tencent = FakeProvider::FromYaml("name: TencentCloud\nindex: 92\ngroups: [total]");
  auto gcp = FakeProvider::FromYaml("name: GCP\nindex: 93\ngroups: [total]");
  ASSERT_TRUE(openai && tencent && gcp);
  ScopedProvider r1(openai), r2(tencent), r3(gcp);
  std::string asked_openai, asked_tencent;
  openai->OnListUsageV2 = [&](const ReqMeta&, const Account&, const ListUsageReqV2& r) -> Result<UsageV2List> {
    asked_openai = r.GroupBy;
    return UsageV2List{Period("2024-01", {ModelGroup("gpt_4o", 10, 100), ModelGroup("-_/", 1, 1)}),
                       Period("2024-02", {ModelGroup("gpt_4o", 1, 10)})};
  };
  tencent->OnListUsageV2 = [&](const ReqMeta&, const Account&, const ListUsageReqV2& r) -> Result<UsageV2List> {
    asked_tencent = r.GroupBy;
    return UsageV2List{Period("2024-01", {ModelGroup("gpt 4o", 20, 200), ModelGroup("GPT-4o", 0, 0, false)}),
                       Period("2024-03", {ModelGroup("hunyuan", 5, 50)})};
  };
  gcp->FailWith("ListUsageV2", nerr::SysError(Error::Plain("quota")));
  const Account a1 = MakeAccount("OpenAI", "CNY", "");
  const Account a2 = MakeAccount("TencentCloud", "CNY", "");
  (void)MakeAccount("GCP", "CNY", "");
  (void)MakeAccount("Azure", "CNY", "");

  ListAiUsageAggReq req;
  req.TimePeriod = {"2024-01-01", "2024-03-31"};
  auto resp = bills->ListAiUsageAgg(As(admin), req);
  ASSERT_TRUE(resp) << resp.error().Text();
  EXPECT_EQ(asked_openai, "model");
  EXPECT_EQ(asked_tencent, "ai:model");
  const auto& list = resp->Data.UsageList;
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0]->Timestamp, "2024-01");
  EXPECT_EQ(list[1]->Timestamp, "2024-02");
  EXPECT_EQ(list[2]->Timestamp, "2024-03");
  ASSERT_EQ(list[0]->ByGroup.size(), 1u);
  const auto& g = *list[0]->ByGroup[0];
  EXPECT_EQ(g.GroupKey.Key, "GPT-4o");
  EXPECT_EQ(g.ChargeItemName, "GPT-4o");
  EXPECT_EQ(g.ChargeType, "PayAsYouGo");
  EXPECT_DOUBLE_EQ(g.Bill.Invoice.Curr->Total, 30);
  ASSERT_EQ(g.UsageByUnit.size(), 1u);
  EXPECT_DOUBLE_EQ(g.UsageByUnit[0]->Curr, 300);
  ASSERT_EQ(g.ByAccount.size(), 2u);
  EXPECT_EQ(g.ByAccount[0].AccountId, a1.Id);
  EXPECT_EQ(g.ByAccount[1].AccountId, a2.Id);
  EXPECT_DOUBLE_EQ(g.ByAccount[1].Bill.Invoice.Curr->Total, 20);

  // A named account of a provider that bills no models answers nothing.
  req.AccountId = unregistered.Id;
  auto none = bills->ListAiUsageAgg(As(admin), req);
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->Data.UsageList.empty());
}

// Five accounts fan out over the pool of four: never more at once.
TEST_F(ManagerPg, FanOutRunsAtMostFourAtOnce) {
  auto openai = FakeProvider::FromYaml("name: OpenAI\nindex: 91\ngroups: [total, model]");
  ASSERT_TRUE(openai);
  ScopedProvider r1(openai);
  testing::PeakGauge gauge;
  std::atomic<int> calls{0};
  openai->OnListUsageV2 = [&](const ReqMeta&, const Account&, const ListUsageReqV2&) -> Result<UsageV2List> {
    gauge.Hold(std::chrono::milliseconds(50));
    ++calls;
    return UsageV2List{};
  };
  for (int i = 0; i < 5; ++i) (void)MakeAccount("OpenAI", "CNY", "");
  auto resp = bills->ListAiUsageAgg(As(admin), {});
  ASSERT_TRUE(resp) << resp.error().Text();
  EXPECT_EQ(calls.load(), 5);
  EXPECT_LE(gauge.peak.load(), 4);
}

// Two mappings of one account: the owner's own and the guest's grant, each
// answered under its own identity and narrowing; a grant that is not the
// caller's fails the fan-out.
TEST_F(ManagerPg, FanOutPerMapping) {
  ScopedProvider registered(fake);
  std::mutex mu;
  std::map<std::string, std::string> tag_by_user;
  fake->OnListNrn = [&](const ReqMeta& m, const Account&, std::string_view, const std::vector<Dimension>&,
                        const Tags* tag) -> Result<std::vector<std::string>> {
    std::lock_guard lock(mu);
    tag_by_user[m.Claim->UserId] = tag ? tag->Key : "";
    return std::vector<std::string>{"nrn:" + m.Claim->UserId};
  };
  const std::string rua = GrantUser(admin, guest, "account", usd.Id, R"({"tag":{"key":"env","values":["prod"]}})");
  AccountMap accounts{{{usd.Id, ""}, usd}, {{usd.Id, rua}, usd}, {{"gone", ""}, std::nullopt},
                      {{unregistered.Id, ""}, unregistered}};
  auto nrns = bills->listNRNs(As(guest), "2024-05", accounts);
  ASSERT_TRUE(nrns) << nrns.error().Text();
  ASSERT_EQ(nrns->size(), 2u);
  EXPECT_EQ(nrns->at({usd.Id, ""}), std::vector<std::string>{"nrn:" + guest.Id});
  EXPECT_EQ(nrns->at({usd.Id, rua}), std::vector<std::string>{"nrn:" + admin.Id});
  EXPECT_EQ(tag_by_user[admin.Id], "env");
  EXPECT_EQ(tag_by_user[guest.Id], "");

  // The grant is the guest's, not the stranger's.
  auto foreign = bills->listNRNs(As(other), "2024-05", {{{usd.Id, rua}, usd}});
  ASSERT_FALSE(foreign);
  EXPECT_EQ(foreign.error().Code(), 12001);
  auto team = bills->listNRNs(As(guest), "2024-05", {{{usd.Id, "rtanone"}, usd}});
  ASSERT_FALSE(team);
  EXPECT_EQ(team.error().Code(), 12003);
}

// The caller's own accounts: one failing account leaves the others' bills
// and answers its error; the unregistered type is left out.
TEST_F(ManagerPg, ProviderBillPartial) {
  ScopedProvider registered(fake);
  const Account second = MakeAccount("BillFake", "CNY", "");
  std::mutex mu;
  std::vector<std::string> group_bys;
  fake->OnListBills = [&](const ReqMeta&, const Account& a, const ListABillReq& r) -> Result<ABillList> {
    {
      std::lock_guard lock(mu);
      group_bys.push_back(r.Query.GroupBy);
    }
    if (a.Id == second.Id) return Fail(nerr::SysError(Error::Plain("bill tables unreadable")));
    return ABillList{NewABill(a, "2024-05", "monthly", "CNY", r.Query.GroupBy)};
  };
  GetProvBillReq req;
  req.Month = "2024-05";
  auto pbill = bills->GetPBill(As(admin), req);
  ASSERT_TRUE(pbill) << pbill.error().Text();
  ASSERT_EQ(pbill->Bill->ABills.size(), 1u);
  EXPECT_EQ(pbill->Bill->ABills[0].Id, usd.Id);
  ASSERT_TRUE(pbill->Err);
  EXPECT_EQ(pbill->Err->Code(), 1006);
  std::sort(group_bys.begin(), group_bys.end());
  EXPECT_EQ(group_bys, (std::vector<std::string>{"service", "total"}));

  // Nothing of the stranger's: an empty bill and no error.
  auto none = bills->GetPBill(As(other), req);
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->Bill->ABills.empty());
  EXPECT_FALSE(none->Err);
}

// Shared accounts are read as their owner would, narrowed to the grant; a
// grant whose filter does not read shares nothing.
TEST_F(ManagerPg, ProviderBillShared) {
  ScopedProvider registered(fake);
  std::mutex mu;
  std::map<std::string, std::string> tag_by_account;
  fake->OnListBills = [&](const ReqMeta& m, const Account& a, const ListABillReq& r) -> Result<ABillList> {
    EXPECT_EQ(m.Claim->UserId, admin.Id);
    std::lock_guard lock(mu);
    tag_by_account[a.Id] = r.Query.Includes.Tag ? r.Query.Includes.Tag->Key : "";
    return ABillList{NewABill(a, "2024-05", "monthly", "CNY", r.Query.GroupBy)};
  };
  const Account broken = MakeAccount("BillFake", "CNY", "");
  (void)GrantUser(admin, guest, "account", usd.Id, R"({"tag":{"key":"env","values":["prod"]}})");
  (void)GrantUser(admin, guest, "account", broken.Id, R"({"tag":"not a filter"})");
  GetProvBillReq req;
  req.Month = "2024-05";
  req.Option.UserShareOnly = true;
  auto pbill = bills->GetPBill(As(guest), req);
  ASSERT_TRUE(pbill) << pbill.error().Text();
  ASSERT_EQ(pbill->Bill->ABills.size(), 1u);
  EXPECT_EQ(pbill->Bill->ABills[0].Id, usd.Id);
  EXPECT_EQ(tag_by_account[usd.Id], "env");
  EXPECT_EQ(tag_by_account.count(broken.Id), 0u);
  ASSERT_TRUE(pbill->Err);

  req.Option.UserShareOnly = false;
  req.Option.TeamShareOnly = {true, "rbacteamnone"};
  auto team = bills->GetPBill(As(guest), req);
  ASSERT_FALSE(team);
  EXPECT_EQ(team.error().Code(), 12003);
}

// Wanted ids are trimmed and empty ones ignored; bills are joined per month.
TEST_F(ManagerPg, ProviderBillsOfPeriod) {
  ScopedProvider registered(fake);
  const Account second = MakeAccount("BillFake", "CNY", "");
  fake->OnListBills = [&](const ReqMeta&, const Account& a, const ListABillReq& r) -> Result<ABillList> {
    EXPECT_TRUE(r.SkipRows);
    return ABillList{NewABill(a, "2024-04", "monthly", "CNY", r.Query.GroupBy),
                     NewABill(a, "2024-05", "monthly", "CNY", r.Query.GroupBy)};
  };
  ListProvBillReq req;
  req.Granularity = "monthly";
  req.TimePeriod = {"2024-05", "2024-05"};
  auto all = bills->ListPBills(As(admin), req, {}, {});
  ASSERT_TRUE(all) << all.error().Text();
  ASSERT_EQ(all->size(), 2u);
  for (const auto& p : *all) EXPECT_EQ(p->ABills.size(), 2u);

  req.AccountIds = {"  " + second.Id + " ", ""};
  auto one = bills->ListPBills(As(admin), req, {}, {});
  ASSERT_TRUE(one);
  ASSERT_EQ(one->size(), 2u);
  ASSERT_EQ((*one)[0]->ABills.size(), 1u);
  EXPECT_EQ((*one)[0]->ABills[0].Id, second.Id);

  req.AccountIds.clear();
  auto skipped = bills->ListPBills(As(admin), req, {}, {usd.Id, second.Id});
  ASSERT_TRUE(skipped);
  EXPECT_TRUE(skipped->empty());

  // "server": left out without virtual servers, else narrowed to their service.
  req.Filters = {"server"};
  fake->OnIsAccountServerSupported = [](const ReqMeta&) { return AccountServerSupport{}; };
  auto no_servers = bills->ListPBills(As(admin), req, {}, {});
  ASSERT_TRUE(no_servers);
  EXPECT_TRUE(no_servers->empty());
  fake->OnIsAccountServerSupported = [](const ReqMeta&) { return AccountServerSupport{true, "cvm", "CVM"}; };
  fake->OnListBills = [&](const ReqMeta&, const Account& a, const ListABillReq& r) -> Result<ABillList> {
    EXPECT_EQ(r.Query.Includes.Dimensions.size(), 1u);
    if (!r.Query.Includes.Dimensions.empty()) {
      EXPECT_EQ(r.Query.Includes.Dimensions[0].Key, "service_code");
      EXPECT_EQ(r.Query.Includes.Dimensions[0].Values, std::vector<std::string>{"cvm"});
    }
    return ABillList{NewABill(a, "2024-05", "monthly", "CNY", r.Query.GroupBy)};
  };
  auto servers = bills->ListPBills(As(admin), req, {}, {});
  ASSERT_TRUE(servers);
  ASSERT_EQ(servers->size(), 1u);
}

// Usage of all accounts: the registered account's groups, and 2006 for the
// account whose type has no adapter.
TEST_F(ManagerPg, ProviderUsage) {
  ScopedProvider registered(fake);
  fake->OnListUsageV2 = [](const ReqMeta&, const Account&, const ListUsageReqV2& r) -> Result<UsageV2List> {
    EXPECT_EQ(r.GroupBy, "service");
    return UsageV2List{Period("2024-05", {ModelGroup("cvm", 12.345, 3)})};
  };
  ListProvUsageReq req;
  req.Month = "2024-05";
  auto usage = bills->ListProvUsage(As(admin), req);
  ASSERT_TRUE(usage) << usage.error().Text();
  ASSERT_EQ(usage->Usage.Accounts.size(), 1u);
  EXPECT_EQ(usage->Usage.Accounts[0].AccountId, usd.Id);
  ASSERT_EQ(usage->Usage.Accounts[0].ByGroup.size(), 1u);
  ASSERT_TRUE(usage->Err);
  EXPECT_EQ(usage->Err->Code(), 2006);
}

TEST_F(ManagerPg, ResolveGroupBy) {
  ScopedProvider registered(fake);
  fake->OnListBillGroups = [](const ReqMeta&) -> Result<std::vector<std::string>> {
    return std::vector<std::string>{"total", "service", "vtag"};
  };
  const Account plain = MakeAccount("BillFake", "CNY", "");
  struct Case {
    const Account* account;
    std::string asked, want;
  } cases[] = {
      {&usd, "", "service"},          {&plain, "", "total"},       {&usd, "vtag::team", "vtag::team"},
      {&usd, "tag::env", "total"},    {&usd, "region", "total"},   {&unregistered, "service", "total"},
  };
  for (const auto& c : cases) EXPECT_EQ(bills->resolveGroupBy(As(admin), *c.account, c.asked), c.want) << c.asked;
}

Amount Paid(double total) {
  Amount a = NewAmount("CNY");
  a.Total = total;
  return a;
}

// An account brief over a month with data and its previous month.
TEST_F(ManagerPg, AccountCostBrief) {
  ScopedProvider registered(fake);
  fake->OnListBills = [](const ReqMeta&, const Account& a, const ListABillReq& r) -> Result<ABillList> {
    ABill prev = NewABill(a, "2024-04", "monthly", "CNY", r.Query.GroupBy);
    prev.Bill.Payment.Curr = Paid(1000);
    ABill cur = NewABill(a, "2024-05", "monthly", "CNY", r.Query.GroupBy);
    cur.Bill.Payment.Curr = Paid(1234.567);
    cur.Bill.Payment.Prev = Paid(1000);
    auto& g = cur.NewGroup("cvm", "Compute");
    g.Bill.Payment.Curr = Paid(400.004);
    return ABillList{prev, cur};
  };
  CostBriefRequest req;
  req.Scope = "account";
  req.AccountId = usd.Id;
  req.Month = "2024-05";
  req.Currency = "CNY";
  const auto now = common::ZonedTime::Now();
  auto brief = bills->GetCostBrief(As(admin), req, now);
  ASSERT_TRUE(brief) << brief.error().Text();
  EXPECT_TRUE(brief->DataAvailable);
  EXPECT_TRUE(brief->ComparisonAvailable);
  EXPECT_FALSE(brief->PartialMonth);
  EXPECT_DOUBLE_EQ(brief->Amount, 1234.57);
  EXPECT_DOUBLE_EQ(brief->Delta, 234.57);
  ASSERT_TRUE(brief->DeltaPct);
  EXPECT_DOUBLE_EQ(*brief->DeltaPct, 23.46);
  ASSERT_EQ(brief->TopServices.size(), 1u);
  EXPECT_EQ(brief->TopServices[0].Name, "Compute");
  EXPECT_DOUBLE_EQ(brief->TopServices[0].SharePct, 32.4);
  EXPECT_TRUE(brief->TopAccounts.empty());
  // The service breakdown explains a third: the coverage note comes last.
  EXPECT_EQ(brief->Notes.back(), "Service breakdown does not cover all recorded cost for this provider mix.");

  // All accounts: the one account with data leads the top accounts, and the
  // pointer to account scope comes before the closing notes.
  CostBriefRequest all_req;
  all_req.Month = "2024-05";
  all_req.Currency = "CNY";
  auto all = bills->GetCostBrief(As(admin), all_req, now);
  ASSERT_TRUE(all) << all.error().Text();
  EXPECT_EQ(all->Scope, "all");
  EXPECT_TRUE(all->DataAvailable);
  EXPECT_DOUBLE_EQ(all->Amount, 1234.57);
  ASSERT_EQ(all->TopAccounts.size(), 1u);
  EXPECT_EQ(all->TopAccounts[0].Id, usd.Id);
  EXPECT_EQ(all->TopAccounts[0].Provider, "BillFake");
  EXPECT_DOUBLE_EQ(all->TopAccounts[0].SharePct, 100);
  ASSERT_GE(all->Notes.size(), 4u);
  EXPECT_EQ(all->Notes[2], "Resource details are available in account scope.");

  struct Case {
    std::string month, scope, account, text;
  } refusals[] = {
      {"2024-5", "account", usd.Id, "month must be YYYY-MM"},
      {"24-05", "account", usd.Id, "month must be YYYY-MM"},
      {"9999-01", "account", usd.Id, "month cannot be in the future"},
      {"2024-05", "team", usd.Id, "scope must be all or account"},
      {"2024-05", "account", "", "accountId is required for account scope"},
  };
  for (const auto& c : refusals) {
    CostBriefRequest bad{c.scope, c.account, c.month, "CNY", ""};
    auto r = bills->GetCostBrief(As(admin), bad, now);
    ASSERT_FALSE(r) << c.text;
    EXPECT_EQ(r.error().Text(), c.text);
  }
}

}  // namespace
}  // namespace nurv::bill
