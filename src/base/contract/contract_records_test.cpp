#include <gtest/gtest.h>

#include "base/contract/domain_api.h"

#include <string>
#include <vector>

#include "base/contract/account_api.h"
#include "base/contract/allocation_api.h"
#include "base/contract/bill_ops_api.h"
#include "base/contract/bill_request.h"
#include "base/contract/bill_views_api.h"
#include "base/contract/discount_api.h"
#include "base/contract/exchange_api.h"
#include "base/contract/export_api.h"
#include "base/contract/job_api.h"
#include "base/contract/pelta_api.h"
#include "base/contract/provider_results.h"
#include "base/contract/request_checks.h"
#include "base/contract/resource_api.h"
#include "base/contract/resource_dims.h"
#include "base/contract/user_api.h"
#include "base/contract/vtag_api.h"

namespace nurv::base {
namespace {

TEST(SubscriptionCalendarReq, ValidateInOrder) {
  struct Case {
    const char* start;
    const char* end;
    const char* mode;
    const char* sort;
    const char* date;
    int64_t page_size;
    const char* error;  // "" when valid
  };
  const Case cases[] = {
      {"2024-01-01", "2024-01-01", "", "", "", 0, ""},
      {"2024-01-01", "2024-04-02", "", "", "", 0, ""},
      {"2024-01-01", "2024-04-03", "", "", "", 0, "subscription calendar range must be between 1 and 93 days"},
      {"2024-01-02", "2024-01-01", "", "", "", 0, "subscription calendar range must be between 1 and 93 days"},
      {"2024-1-01", "2024-01-01", "", "", "", 0, "invalid start date"},
      {"2024-02-01", "2024-02-30", "", "", "", 0, "invalid end date"},
      {"2024-01-01", "2024-01-31", "monthly", "", "", 0, "invalid subscription calendar mode"},
      {"2024-01-01", "2024-01-31", "", "invoice", "", 0, ""},
      {"2024-01-01", "2024-01-31", "", "Invoice", "", 0, "invalid resource amount sort"},
      {"2024-01-01", "2024-01-31", "summary", "", "", 101, ""},
      {"2024-01-01", "2024-01-31", "resources", "", "2024-01-15", 101, "invalid resource pagination"},
      {"2024-01-01", "2024-01-31", "estimate", "", "2024-02-01", 10, "resource date must be within calendar range"},
      {"2024-01-01", "2024-01-31", "resources", "payment", "2024-01-31", 100, ""},
  };
  for (const auto& c : cases) {
    SubscriptionCalendarReq req;
    req.Start = c.start;
    req.End = c.end;
    req.Mode = c.mode;
    req.SortBy = c.sort;
    req.Date = c.date;
    req.PageSize = c.page_size;
    auto st = req.Validate();
    if (*c.error == '\0') {
      EXPECT_TRUE(st) << c.start << " " << c.end << " " << c.mode << ": " << st.error().Text();
    } else {
      ASSERT_FALSE(st) << c.error;
      EXPECT_EQ(st.error().Text(), c.error);
      EXPECT_FALSE(st.error().IsCoded());
    }
  }
}

TEST(RequestChecks, TrimNameAndMappingChecks) {
  const std::pair<const char*, const char*> names[] = {
      {"  /team-a/  ", "team-a"}, {"a/b/", "a/b"}, {"//a//", "/a/"}, {"/", ""}, {"", ""}};
  for (const auto& [in, want] : names) {
    CreateUnitReq r;
    r.Name = in;
    r.TrimName();
    EXPECT_EQ(r.Name, want) << in;
  }
  SetResourceMappingReq set{"d", "r", "a", "", "", "", {}};
  EXPECT_FALSE(set.Valid());
  auto st = CheckValid(set);
  ASSERT_FALSE(st);
  EXPECT_EQ(st.error().Code(), 4006);
  set.Month = "2024-08";
  EXPECT_TRUE(CheckValid(set));
  EXPECT_FALSE((TransferResourceMappingReq{"d", "r", "old", ""}.Valid()));
  EXPECT_TRUE((DeleteResourceMappingReq{"d", "r"}.Valid()));
  EXPECT_FALSE((DeleteResourceMappingReq{"", "r"}.Valid()));
}

TEST(RequestChecks, FilterStringCutsAtAWholeCharacter) {
  NotifyViaWebhookReq req;
  EXPECT_EQ(req.FilterString(), "-");
  req.Payload.Dims = {Dimension{"service", {"a", "b"}}};
  req.Payload.Tag = Tags{"env", std::vector<std::string>{"prod"}};
  EXPECT_EQ(req.FilterString(), "service=[a b],env=[prod]");
  req.Payload.Tag = Tags{"env", std::nullopt};
  req.Payload.Dims.push_back(Dimension{"region", {}});
  EXPECT_EQ(req.FilterString(), "service=[a b],region=[],env=[]");

  // 250 ASCII bytes then three-byte characters: the cut never splits one.
  req.Payload.Tag.reset();
  req.Payload.Dims = {Dimension{std::string(245, 'k'), {"\xE4\xB8\xAD\xE6\x96\x87"}}};
  std::string text = req.FilterString();
  EXPECT_LE(text.size(), 256u);
  EXPECT_EQ(text, std::string(245, 'k') + "=[\xE4\xB8\xAD\xE6\x96\x87]");  // 254 bytes: whole
  req.Payload.Dims = {Dimension{std::string(252, 'k'), {"\xE4\xB8\xAD"}}};
  EXPECT_EQ(req.FilterString(), std::string(252, 'k') + "=[");  // the character would end at byte 257
  req.Payload.Dims = {Dimension{std::string(300, 'k'), {}}};
  EXPECT_EQ(req.FilterString().size(), 256u);
  EXPECT_EQ(CutUtf8("ab\xC3\xA9", 3), "ab");
  EXPECT_EQ(CutUtf8("ab\xC3\xA9", 4), "ab\xC3\xA9");
}

TEST(RequestChecks, ExchangeChartSharesDates) {
  ListExchangeResp resp;
  auto& set = resp.Data.DataPlane.ExchangeSet;
  set.BaseCode = "USD";
  set.ByDate = {ExchangeByDate{"2024-08-01", {Rate{"USD", 1, false, 0}, Rate{"CNY", 7.1234, false, 0}}, false},
                ExchangeByDate{"2024-08-02", {Rate{"CNY", 7.2, false, 0}, Rate{"EUR", 0.9, false, 0}}, false}};
  resp.Finish();
  const auto& h = resp.Data.ChartPlane.History;
  ASSERT_EQ(h.size(), 2u);
  for (const auto& g : h) {
    ASSERT_EQ(g.Metrics.Timestamps.size(), 2u) << g.GroupName;
    const std::vector<double> want = g.GroupName == "CNY" ? std::vector<double>{7.12, 7.2} : std::vector<double>{0, 0.9};
    EXPECT_EQ(g.Metrics.Values, want) << g.GroupName;
  }
}

TEST(ResourceDims, TagPaginatorsPageAndGroup) {
  EditTagReq req;
  for (int i = 0; i < 250; ++i) {
    req.ResourceList.push_back(EditResourceReqElement{"a", "xrn" + std::to_string(i), "", "", "",
                                                      i % 2 == 0 ? "ap-1" : "ap-2"});
  }
  auto p = req.Paginator(100);
  ASSERT_TRUE(p);
  std::vector<size_t> pages;
  while (p->HasNext()) pages.push_back(p->Next().size());
  EXPECT_EQ(pages, (std::vector<size_t>{100, 100, 50}));
  EXPECT_TRUE(p->Next().empty());
  EXPECT_FALSE(req.Paginator(0));
  EXPECT_FALSE(req.Paginator(101));
  auto by_region = req.PaginatorGroupByRegion(100);
  ASSERT_TRUE(by_region);
  ASSERT_EQ(by_region->size(), 2u);
  for (const auto& pr : *by_region) {
    EXPECT_EQ(pr.ElementList.size(), 125u);
    EXPECT_EQ(pr.ElementList[0].RegionCode, pr.RegionCode);
  }
  req.Tags = {Tag{"b", "1", ""}, Tag{"a", "2", ""}, Tag{"b", "3", ""}};
  EXPECT_EQ(req.TagToJsonMap(), R"({"a":"2","b":"3"})");
  ASSERT_NE(req.GetElementFromXRN("xrn7"), nullptr);
  EXPECT_EQ(req.GetElementFromXRN("xrn"), nullptr);
}

TEST(ResourceDims, StateMapSharesStatesAndDimsSort) {
  EditTagReq req;
  req.ResourceList = {{"", "x1", "r1", "cvm", "", "ap-1"}, {"", "x2", "r2", "cvm", "", "ap-1"},
                      {"", "x1", "r3", "cvm", "", "ap-2"}};
  EditTagResourceStateMap m("acc", req);
  m.MarkTaggingSuccessAll();
  m.AddUntaggingError(false, Error::Plain("denied"), {"x2", "missing"});
  m.AddTaggingError(true, std::nullopt, {"x1"});  // no error: nothing changes
  auto list = m.ToList();
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0].AccountId, "acc");
  EXPECT_TRUE(list[1].Tagging.Success);
  EXPECT_EQ(list[1].Untagging.Errors, (std::vector<std::string>{"denied"}));
  // The two elements of one XRN: the map holds the later state only.
  EXPECT_TRUE(list[2].Tagging.Success);
  EXPECT_FALSE(list[0].Tagging.Success);
  EXPECT_EQ(common::ToJson(EditTagResourceState{}).find("\"errors\":[]") != std::string::npos, true);

  ResourceDims dims;
  ServiceDim cvm{"cvm", "CVM", "instance", "Instance"};
  ServiceDim cvm_again{"cvm", "Other", "instance", "Instance"};
  ServiceDim cbs{"cbs", "CBS", "disk", "Disk"};
  dims.AddService(&cvm);
  dims.AddService(&cvm_again);
  dims.AddService(&cbs);
  dims.AddService(nullptr);
  dims.AddTagKey("");
  dims.AddTagKey("b");
  dims.AddTagKey("a");
  RegionDim r{"ap-2", "Two"};
  dims.AddRegion(&r);
  dims.Finish();
  EXPECT_EQ(dims.TagKeys, (std::vector<std::string>{"a", "b"}));
  ASSERT_EQ(dims.ServiceList.size(), 2u);
  EXPECT_EQ(dims.ServiceList[0].ServiceCode, "cbs");
  EXPECT_EQ(dims.GetService("cvm-instance")->ServiceName, "CVM");
  EXPECT_FALSE(dims.GetProject("x"));
  EXPECT_EQ(common::ToJson(dims),
            R"({"serviceList":[{"serviceCode":"cbs","serviceName":"CBS","resourceTypeCode":"disk","resourceTypeName":"Disk"},)"
            R"({"serviceCode":"cvm","serviceName":"CVM","resourceTypeCode":"instance","resourceTypeName":"Instance"}],)"
            R"("regionList":[{"code":"ap-2","name":"Two"}],"projectType":"","projectList":[],"tagKeys":["a","b"]})");

  ResourceWithoutTag row;
  row.ResourceId = "ins-1";
  row.ServiceName = "Cloud, \"VM\"";
  EXPECT_EQ(ResourceWithoutTagCsv({row}),
            "resourceId,serviceCode,serviceName,regionCode,regionName,chargeType,ownerId,ownerName,extra1,extra2,"
            "extra3,extra4,extra5\nins-1,,\"Cloud, \"\"VM\"\"\",,,,,,,,,,\n");
}

TEST(JobLimits, Bounds) {
  EXPECT_TRUE(ValidateJobLimits({5, 1440}));
  auto ops = ValidateJobLimits({4, 60});
  ASSERT_FALSE(ops);
  EXPECT_EQ(ops.error().Code(), 1000);
  EXPECT_NE(ops.error().Cause()->Text().find("opsMinutes must be 5 to 360"), std::string::npos);
  auto sync = ValidateJobLimits({360, 1441});
  ASSERT_FALSE(sync);
  EXPECT_NE(sync.error().Cause()->Text().find("syncMinutes must be 30 to 1440"), std::string::npos);
}

// The JSON of catalogue records built from the examples: keys, order and
// omissions.
TEST(CatalogueRecords, JsonKeysOrderAndOmissions) {
  DeleteAccountResp del;
  del.Data.Success = true;
  LoginResp login;
  login.Data.AccessToken = "a";
  SubscriptionCalendarEntry entry;
  entry.Id = "e1";
  SubscriptionCalendarDay day;
  day.Date = "2024-08-01";
  AllocationCoverage cov;
  cov.Month = "2024-08";
  VTagResource res;
  res.Nrn = "nrn:1";
  UpdateVTagMappingGroupResp upd;
  upd.Data.GroupId = "vtmg-1";
  upd.Data.Success = true;
  upd.Data.JobId = "r12";
  CheckAccountHealthResp health;
  health.Data.Health = CredHealth{"UNSUPPORTED", "UNSUPPORTED", "UNSUPPORTED"};
  SyncBillsReq sync;
  sync.AccountIds = {"account1"};
  const std::pair<std::string, std::string> cases[] = {
      {common::ToJson(del), R"({"code":0,"data":{"success":true},"error":{}})"},
      {common::ToJson(login), R"({"code":0,"data":{"accessToken":"a","refreshToken":"","mfaRequired":false},"error":{}})"},
      {common::ToJson(OverrideExchangeResp{}), R"({"code":0,"error":{}})"},
      {common::ToJson(day),
       R"({"date":"2024-08-01","currency":"","invoice":0,"payment":0,"previousDate":"","previousInvoice":0,)"
       R"("previousPayment":0,"previousAvailable":false,"repeated":false})"},
      {common::ToJson(entry).substr(0, 45), R"({"recurrenceStatus":"","history":[],"id":"e1")"},
      {common::ToJson(SubscriptionCalendar{}),
       R"({"total":0,"page":0,"pageSize":0,"entries":[],"asOf":"","dataStatus":"","termsAvailable":false})"},
      {common::ToJson(cov), R"({"month":"2024-08","count":0,"unassigned":0})"},
      {common::ToJson(res),
       R"({"accountId":"","accountName":"","accountType":"","nrn":"nrn:1","resourceId":"","alias":"","dimList":[],)"
       R"("dimListId":"","vTagList":[],"tagList":[]})"},
      {common::ToJson(upd), R"({"code":0,"data":{"groupId":"vtmg-1","success":true,"jobId":"r12"},"error":{}})"},
      {common::ToJson(health),
       R"({"code":0,"data":{"health":{"code":"UNSUPPORTED","message":"UNSUPPORTED","data":"UNSUPPORTED"}},"error":{}})"},
      {common::ToJson(sync),
       R"({"accountIds":["account1"],"timePeriod":{"start":"","end":""},"persistFullTimeRange":false,"isSyncAll":false,)"
       R"("exportBills":false})"},
      {common::ToJson(ActionReq{"AWS", "refresh", {{"k", "v"}}}),
       R"({"provider":"AWS","action":"refresh","payload":{"k":"v"}})"},
      {common::ToJson(GetAccountSyncStateResp{}),
       R"({"code":0,"data":{"latestBillsJob":null,"latestCostJob":null,"latestResourceJob":null,"latestOptJob":null},"error":{}})"},
      {common::ToJson(VTagCoverage{}), R"({"total":0,"assigned":0})"},
      {common::ToJson(AllocationAccount{"a", "", "dim", "", std::nullopt}),
       R"({"accountId":"a","rbacAccessId":"","mode":"dim","key":""})"},
      {common::ToJson(ListRBillRangeSummaryResp{}), R"({"code":0,"data":{"summaries":[],"total":0},"error":{}})"},
  };
  for (const auto& [got, want] : cases) EXPECT_EQ(got, want);
}

}  // namespace
}  // namespace nurv::base

namespace nurv::base {
namespace {

TEST(BillViews, RequestDefaultsAndAllAccountAnswers) {
  const auto now = common::ZonedTime::Date(2024, 8, 15, 12, 0, 0, 0, common::TimeZone::Utc());
  ListUBillReq u;
  Normalise(u, now);
  EXPECT_EQ(u.Granularity, "monthly");
  EXPECT_EQ(u.TimePeriod.Start, "2024-05-01");
  EXPECT_EQ(u.TimePeriod.End, "2024-08-15");
  ListDBillReq d;
  d.TimePeriod = {"2024-01", "2024-02"};
  d.Granularity = "daily";
  Normalise(d, now);
  EXPECT_EQ(d.TimePeriod.Start, "2024-01");
  GetDBillAsExcelReq x;
  Normalise(x, now);
  EXPECT_EQ(x.Month, "2024-08");
  ListUBillRBillSummaryReq s;
  s.Timestamp = "2024-08";
  EXPECT_EQ(GetTimePeriod(s), (common::TimePeriod{"2024-08", "2024-08"}));

  auto bill_of = [](std::string id, double invoice, double payment) {
    ABill a;
    a.Id = std::move(id);
    a.Bill = NewBill("monthly", "2024-08", "USD");
    a.Bill.Invoice.Curr->Total = invoice;
    a.Bill.Payment.Curr->Total = payment;
    return a;
  };
  PBillList list;
  for (const char* ts : {"2024-07", "2024-08"}) {
    auto p = PBill::New("monthly", ts);
    p->Bill.Currency = "USD";
    p->ABills = {bill_of("a", 1, 9), bill_of("b", 5, 2)};
    list.push_back(p);
  }
  ListProvBillResp l;
  l.Finish(list);
  ASSERT_EQ(l.Data.DataPlane.Bills.size(), 2u);
  EXPECT_EQ(l.Data.DataPlane.Bills[0]->Timestamp(), "2024-08");
  EXPECT_EQ(l.Data.DataPlane.Bills[0]->ABills[0].Id, "b");  // by invoice
  EXPECT_EQ(l.ExtractDomainMeta().at("timePeriod"), "2024-07 ~ 2024-08");
  EXPECT_EQ(ListProvBillResp{}.ExtractDomainMeta().at("currency"), "");
  GetProvBillResp g;
  g.Finish(list[1]);
  EXPECT_EQ(g.Data.DataPlane.Bill->ABills[0].Id, "a");  // by payment
  std::string json = common::ToJson(GetProvBillResp{});
  EXPECT_EQ(json, R"({"code":0,"data":{"chartPlane":{},"dataPlane":{"bill":null},"botPlane":{}},"error":{}})");
  GetProvBillReq req;
  req.Option.TeamShareOnly = {true, "t1"};
  EXPECT_EQ(common::ToJson(req),
            R"({"month":"","toCurrency":"","groupBy":"","userShareOnly":false,"teamShareOnly":{"enabled":true,"teamId":"t1"}})");
  ListProvUsageReq usage;
  usage.Month = "2024-08";
  usage.Option.UserShareOnly = true;
  EXPECT_EQ(common::ToJson(usage),
            R"({"month":"2024-08","toCurrency":"","groupBy":"","hasLimit":false,"userShareOnly":true,)"
            R"("teamShareOnly":{"enabled":false,"teamId":""}})");
  EXPECT_EQ(common::ToJson(ListUsageResp{}), R"({"code":0,"data":{"usageList":[]},"error":{}})");
  EXPECT_EQ(GetUBillUsageAllResp{}.ExtractAccountMeta().at("timePeriod"), "");
  SunBurstChild leaf{"g", 1.5, {}};
  SunBurstChild root{"AWS", std::nullopt, {leaf}};
  EXPECT_EQ(common::ToJson(root), R"({"name":"AWS","children":[{"name":"g","value":1.5}]})");
}

TEST(DomainAnswers, CarryTheOrganisationRecordsUnderTheirKeys) {
  GetDomainDetailResp detail;
  detail.Data.DomainDetail.DomainId = "d1";
  detail.Data.DomainDetail.Ruleset.push_back(RulesetExt{"rs1", "default", {}});
  std::string json = common::ToJson(detail);
  EXPECT_NE(json.find(R"({"domainDetail":{"domainId":"d1","domainName":"","userId":"","ruleset":[{"id":"rs1","name":"default",)"),
            std::string::npos) << json;
  EXPECT_NE(json.find(R"("unit":{"list":[],"tree":{"id":"")"), std::string::npos) << json;
  // The unit routes answer the tree first, the list after it.
  EXPECT_EQ(common::ToJson(ListUnitResp{}).find(R"({"code":0,"data":{"tree":{)"), 0u);
  EXPECT_NE(common::ToJson(ListUnitResp{}).find(R"(},"list":[]},"error":{}})"), std::string::npos);
  ListRulesetResp rulesets;
  rulesets.Data.DomainName = "org";
  EXPECT_EQ(common::ToJson(rulesets), R"({"code":0,"data":{"domainId":"","domainName":"org","list":[]},"error":{}})");
  EXPECT_NE(common::ToJson(UpdateRulesetMonthlyMappingResp{}).find(R"({"code":0,"data":{"success":false,"ruleset":{"id":"")"),
            std::string::npos);
  EXPECT_EQ(common::ToJson(ListDomainResp{}), R"({"code":0,"data":{"domainList":[]},"error":{}})");
  EXPECT_EQ(common::ToJson(UpdateRulesetMonthlyMappingReq{}), R"({"mappings":[]})");
}

}  // namespace
}  // namespace nurv::base
