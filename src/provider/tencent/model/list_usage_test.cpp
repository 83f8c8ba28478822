// Lists of Tencent rows as usage, dimension values, resource summaries and
// tag-bill account bills.
#include <gtest/gtest.h>

#include "provider/common/usage_list.h"
#include "provider/tencent/model/conversions.h"
#include "provider/tencent/model/group_bill_list.h"

namespace nurv::provider::tencent::model {
namespace {

namespace pc = nurv::provider::common;
using nurv::common::ZonedTime;

const ZonedTime kNow = ZonedTime::DateUtc(2024, 6, 10);

Decimal D(std::string_view s) { return Decimal::Parse(s).value(); }

TencentDim Dim(std::string service_name, std::string service_code, std::string charge_type = "按量计费") {
  return TencentDim{"100001", "alice", "100002", "ops", "ap-guangzhou", "广州", std::move(service_code),
                    std::move(service_name), "默认项目", std::move(charge_type)};
}

// A spec with one amounts entry of `type` (invoice = payment = cost).
TencentBillChargeItemBySpec Spec(std::string spec, std::string detail, std::string type, std::string_view cost) {
  TencentBillChargeItemBySpec s;
  s.Spec = std::move(spec);
  s.Detail = std::move(detail);
  s.ChargeType = "按量计费";
  TencentBill b;
  b.OriginalCost = D(cost);
  b.RealCost = D(cost);
  b.CashPayAmount = D(cost);
  s.AmountsByType.push_back({std::move(type), b});
  return s;
}

TencentBillChargeItem Item(std::string name, std::string code, std::vector<TencentBillChargeItemBySpec> specs) {
  return TencentBillChargeItem{std::move(name), std::move(code), std::move(specs)};
}

template <class Row>
void Stamp(Row& r, std::string_view ts) {
  r.Base.AccountId = "account0001";
  r.Base.AccountType = "TencentCloud";
  r.Base.UserId = "user0001";
  r.Base.Granularity = ts.size() == 7 ? "monthly" : "daily";
  r.Base.Timestamp = ts;
  r.Base.Currency = "CNY";
}

TencentGroupBill GroupRow(std::string_view ts, TencentDim dim, std::vector<TencentBillChargeItem> items,
                          int64_t resources = 1) {
  TencentGroupBill g;
  Stamp(g, ts);
  g.Dim = std::move(dim);
  g.ChargeItems = std::move(items);
  g.Bill = Sum(g.ChargeItems);
  g.ResourceCount = resources;
  return g;
}

TencentResourceBill ResourceRow(std::string_view ts, std::string id, TencentDim dim,
                                std::vector<TencentBillChargeItem> items) {
  TencentResourceBill r;
  Stamp(r, ts);
  r.Dim = std::move(dim);
  r.ResourceId = std::move(id);
  r.ResourceTypeCode = "cvm";
  r.ResourceTypeName = "云服务器";
  r.NRN = r.GenNRN();
  r.ChargeItems = std::move(items);
  r.Bill = Sum(r.ChargeItems);
  return r;
}

double InvoiceTotal(const base::Bill& b) { return b.Invoice.Curr ? b.Invoice.Curr->Total : 0; }

TEST(TencentGroupBillUsage, OrderListsAndChargeItems) {
  using T = TencentGroupBillTraits;
  // Order lines: larger invoice first, then larger count, then type.
  auto a = GroupRow("2024-05", Dim("CVM", "cvm"),
                    {Item("CPU", "c1", {Spec("s1", "", "新购", "5"), Spec("s2", "", "扣费", "9")}),
                     Item("Disk", "d1", {Spec("s1", "", "续费", "2"), Spec("s2", "", "退费", "2"),
                                         Spec("s3", "", "退费", "0"), Spec("s4", "", "退费", "0")})});
  auto b = GroupRow("2024-05", Dim("CVM", "cvm"), {Item("CPU", "c2", {Spec("", "d1", "扣费", "1")})});
  std::vector<TencentGroupBill> rows = {a, b};
  const auto refs = pc::Refs<T>(rows);
  auto orders = T::ToOrder(refs);
  std::vector<std::string> types;
  for (const auto& o : orders) types.push_back(o.Type);
  EXPECT_EQ(types, (std::vector<std::string>{"扣费", "新购", "退费", "续费"}));
  EXPECT_EQ(orders[0].Count, 2);
  EXPECT_DOUBLE_EQ(orders[0].Invoice, 10);

  // One charge item per name with the first code; an empty spec takes the
  // detail as its name.
  rows[0].ChargeItems[0].BySpec[0].PriceByUnit = {{"hour", 2, {}}, {"hour", 3, {}}};
  auto items = T::ToChargeItemList(pc::Refs<T>(rows), kNow);
  ASSERT_EQ(items.size(), 2u);
  const auto& cpu = items[0]->Name == "CPU" ? items[0] : items[1];
  EXPECT_EQ(cpu->Code, "c1");
  EXPECT_DOUBLE_EQ(InvoiceTotal(cpu->Bill), 15);
  bool saw_detail = false;
  for (const auto& e : cpu->Elements) {
    if (e->Spec == "d1") {
      saw_detail = true;
      EXPECT_EQ(e->Key, "d1::按量计费::ap-guangzhou");
    }
    if (e->Spec == "s1") {
      ASSERT_EQ(e->PriceByUnit.size(), 1u);
      EXPECT_EQ(*e->PriceByUnit[0], (base::UnitValuePair{"hour", 5, 0, 5, {}}));
    }
  }
  EXPECT_TRUE(saw_detail);
}

TEST(TencentGroupBillUsage, UsageByServicePerPeriod) {
  using T = TencentGroupBillTraits;
  EXPECT_TRUE(pc::ToUsageList<T>({}, kNow).empty());
  std::vector<TencentGroupBill> rows = {
      GroupRow("2024-05", Dim("CVM", "cvm"), {Item("CPU", "c1", {Spec("s", "", "扣费", "3")})}, 2),
      GroupRow("2024-04", Dim("COS", "cos"), {Item("Store", "st", {Spec("s", "", "扣费", "1")})}),
      GroupRow("2024-05", Dim("CVM", "cvm2"), {}, 4),
      GroupRow("2024-05", Dim("CBS", "cbs"), {Item("Disk", "d", {Spec("s", "", "扣费", "2")})}),
  };
  rows[2].Bill.RealCost = D("1");  // no charge items, still in the service's bill and count
  rows[0].Base.Granularity = "monthly";
  auto usage = pc::ToUsageList<T>(pc::Refs<T>(rows), kNow);
  ASSERT_EQ(usage.size(), 2u);
  EXPECT_EQ(usage[0]->Timestamp, "2024-04");
  EXPECT_EQ(usage[1]->Timestamp, "2024-05");
  ASSERT_EQ(usage[1]->ByService.size(), 2u);
  EXPECT_EQ(usage[1]->ByService[0]->ServiceName, "CBS");
  const auto& cvm = *usage[1]->ByService[1];
  EXPECT_EQ(cvm.ServiceCode, "cvm2");  // the group's description: its last row's code
  EXPECT_EQ(cvm.ResourceCount.Curr, 6);
  EXPECT_DOUBLE_EQ(InvoiceTotal(cvm.Bill), 4);
  ASSERT_EQ(cvm.ChargeItemList.size(), 1u);
  ASSERT_EQ(cvm.OrderList.size(), 1u);
}

TEST(TencentGroupBillUsage, UsageGroupsDetailLeanAndSummary) {
  using T = TencentGroupBillTraits;
  std::vector<TencentGroupBill> rows = {
      GroupRow("2024-05", Dim("CVM", "cvm"), {Item("CPU", "c1", {Spec("s", "", "扣费", "3")})}, 2),
      GroupRow("2024-05", Dim("CVM", "cvm", "包年包月"), {Item("CPU", "c1", {Spec("s", "", "扣费", "5")})}, 3),
      GroupRow("2024-04", Dim("CVM", "cvm"), {Item("CPU", "c1", {Spec("s", "", "扣费", "1")})}, 1),
  };
  const auto refs = pc::Refs<T>(rows);

  auto detail = pc::ToUsageListV2<T>(refs, "service", false, false, kNow);
  ASSERT_EQ(detail.size(), 2u);
  EXPECT_EQ(detail[0]->Timestamp, "2024-04");
  const auto& may = detail[1]->ByGroup;
  ASSERT_EQ(may.size(), 2u);
  EXPECT_DOUBLE_EQ(may[0]->Bill.Payment.Curr->Total, 5);  // largest payment first
  EXPECT_EQ(may[0]->GroupKey, (base::GroupKey{"CVM", "cvm"}));
  EXPECT_EQ(may[0]->DimList.size(), 6u);
  EXPECT_EQ(may[0]->UniqKey, "c1::" + base::GetId(rows[1].Dim.ToABillGroupRowDim()));
  EXPECT_EQ(may[0]->ResourceCount.Curr, 3);
  EXPECT_FALSE(may[0]->OrderList.absent);
  EXPECT_EQ(may[0]->OrderList.size(), 1u);

  auto lean = pc::ToUsageListV2<T>(refs, "service", false, true, kNow);
  for (const auto& g : lean[1]->ByGroup) {
    EXPECT_TRUE(g->OrderList.absent);
    EXPECT_EQ(g->UsageByUnit.absent, false);
  }

  auto summary = pc::ToUsageListV2<T>(refs, "service", true, false, kNow);
  ASSERT_EQ(summary[1]->ByGroup.size(), 1u);
  const auto& s = *summary[1]->ByGroup[0];
  EXPECT_TRUE(s.Summary);
  EXPECT_EQ(s.UniqKey, base::UsageSummaryKey("CVM", "cvm", "cvm", "CVM", "c1", "CPU"));
  EXPECT_DOUBLE_EQ(s.Bill.Payment.Curr->Total, 8);
  EXPECT_EQ(s.ResourceCount.Curr, 5);
  EXPECT_TRUE(s.OrderList.empty());
  // The second period carries the first one's figures as previous values.
  EXPECT_DOUBLE_EQ(s.Bill.Payment.Prev->Total, 1);
}

TEST(TencentResourceBillUsage, ViewsCountRowsAsResources) {
  using T = TencentResourceBillTraits;
  EXPECT_TRUE(pc::ToUsageListV2<T>({}, "service", false, false, kNow).empty());
  std::vector<TencentResourceBill> rows = {
      ResourceRow("2024-05", "ins-a", Dim("CVM", "cvm"), {Item("CPU", "c1", {Spec("s", "", "扣费", "3")})}),
      ResourceRow("2024-05", "ins-b", Dim("CVM", "cvm-x"), {Item("CPU", "c2", {Spec("s", "", "扣费", "2")})}),
      ResourceRow("2024-05", "disk-a", Dim("CBS", "cbs"), {}),
  };
  rows[1].Dim.ServiceCode = "cvm";  // same dimensions as the first row
  rows[1].NRN = rows[1].GenNRN();
  auto first_code = rows;
  first_code[1].Dim.ServiceCode = "cvm-late";
  const auto refs = pc::Refs<T>(first_code);

  auto usage = pc::ToUsageList<T>(refs, kNow);
  ASSERT_EQ(usage.size(), 1u);
  ASSERT_EQ(usage[0]->ByService.size(), 2u);
  const auto& cvm = *usage[0]->ByService[1];
  EXPECT_EQ(cvm.ServiceName, "CVM");
  EXPECT_EQ(cvm.ServiceCode, "cvm");  // the first row's code
  EXPECT_EQ(cvm.ResourceCount.Curr, 2);
  ASSERT_EQ(cvm.ChargeItemList.size(), 1u);
  EXPECT_EQ(cvm.ChargeItemList[0]->Code, "c1");
  EXPECT_DOUBLE_EQ(InvoiceTotal(cvm.ChargeItemList[0]->Bill), 5);
  EXPECT_EQ(usage[0]->ByService[0]->ResourceCount.Curr, 1);

  auto v2 = pc::ToUsageListV2<T>(pc::Refs<T>(rows), "service", false, true, kNow);
  ASSERT_EQ(v2.size(), 1u);
  const auto& groups = v2[0]->ByGroup;
  ASSERT_EQ(groups.size(), 2u);  // the row without charge items adds none
  EXPECT_EQ(groups[0]->DimListId, groups[1]->DimListId);
  EXPECT_EQ(groups[0]->ResourceTypeName, "云服务器");
  for (const auto& g : groups) {
    EXPECT_EQ(g->ResourceCount.Curr, 1);
    EXPECT_TRUE(g->OrderList.absent);
    EXPECT_GT(g->Bill.Payment.Curr->Total, 0);
  }

  std::vector<TencentResourceBill> bare = {ResourceRow("2024-05-01", "x", Dim("CVM", "cvm"), {}),
                                           ResourceRow("2024-05-02", "x", Dim("CVM", "cvm"), {})};
  auto empty_groups = pc::ToUsageListV2<T>(pc::Refs<T>(bare), "service", false, false, kNow);
  ASSERT_EQ(empty_groups.size(), 2u);
  EXPECT_TRUE(empty_groups[0]->ByGroup.empty());
}

TEST(TencentGroupBillList, GroupDimsAndAllDims) {
  using T = TencentGroupBillTraits;
  auto a = GroupRow("2024-05", Dim("CVM", "cvm"), {});
  a.Dim.OwnerName = "A";
  a.TagList = std::vector<base::Tags>{{"env", std::vector<std::string>{"prod", "dev"}},
                                      {"env", std::vector<std::string>{"later"}}};
  auto b = GroupRow("2024-05", Dim("COS", "cos"), {});
  b.Dim.OwnerName = "B";
  std::vector<TencentGroupBill> rows = {a, b};
  const auto refs = pc::Refs<T>(rows);

  EXPECT_EQ(pc::ListGroupDims<T>(refs, "total"), (base::GroupKeyList{{"total", ""}}));
  EXPECT_TRUE(pc::ListGroupDims<T>(refs, "TOTAL").empty());
  EXPECT_TRUE(pc::ListGroupDims<T>(refs, "tag::").empty());
  EXPECT_EQ(pc::ListGroupDims<T>(refs, "owner"), (base::GroupKeyList{{"100001", "B"}}));
  auto tags = pc::ListGroupDims<T>(refs, "tag::env");
  base::SortByKeyAsc(tags);
  EXPECT_EQ(tags, (base::GroupKeyList{{"dev", "env=dev"}, {"prod", "env=prod"}}));

  auto all = pc::ListGroupDimsAll<T>(refs, "Total");
  EXPECT_EQ(all.keys, (base::GroupKeyList{{"total", "total"}}));
  ASSERT_EQ(all.dims["total"].size(), 2u);
  EXPECT_EQ(all.dims["total"][1].size(), 6u);
  auto by_tag = pc::ListGroupDimsAll<T>(refs, "tag::env");
  EXPECT_EQ(by_tag.keys.size(), 2u);
  EXPECT_EQ(by_tag.dims.size(), 2u);
  EXPECT_EQ(by_tag.dims["prod"].size(), 1u);

  auto rd = pc::ToRowsAndDims<T>(refs, true, kNow);
  EXPECT_EQ(rd.rows.size(), 2u);
  ASSERT_EQ(rd.dims.size(), 6u);
  EXPECT_EQ(rd.dims[0].GroupBy, "service");
  EXPECT_EQ(rd.dims[0].Groups, (base::GroupKeyList{{"COS", "cos"}, {"CVM", "cvm"}}));

  // Tag bills across rows: by "k=v", resources by key from the rows' maps.
  rows[0].GetTagBill("env", "prod");
  rows[1].GetTagBill("env", "prod");
  rows[1].GetTagBill("team", "a");
  rows[0].ResourceCountByTagAndRid = ByTag_ByRid{{"env", {{"prod", {{"r1", 0}, {"r2", 0}}}, {"dev", {{"r3", 0}}}}}};
  const auto with_tags = pc::Refs<T>(rows);
  auto env = GroupTagBills(with_tags, "env");
  ASSERT_EQ(env.rows.size(), 1u);
  EXPECT_EQ(env.rows["env=prod"].size(), 2u);
  EXPECT_EQ(env.keys["env=prod"], (base::GroupKey{"prod", "env=prod"}));
  EXPECT_EQ(RCountByTagKey(with_tags, "env"), 3);
  // Group rows list keys by their first tag bill of the key; resource rows
  // have no tag form and fall to "total".
  auto env_keys = pc::GroupBillKey<T>(with_tags, "tag::team");
  EXPECT_EQ(env_keys.at("team=a"), (base::GroupKey{"a", "team=a"}));
  EXPECT_EQ(env_keys.at("team=unassigned"), (base::GroupKey{"unassigned", "team=unassigned"}));
  std::vector<TencentResourceBill> resources = {ResourceRow("2024-05", "x", Dim("CVM", "cvm"), {})};
  resources[0].GetTagBill("team", "a");
  auto resource_keys = pc::GroupBillKey<TencentResourceBillTraits>(pc::Refs<TencentResourceBillTraits>(resources),
                                                                   "tag::team");
  ASSERT_EQ(resource_keys.size(), 1u);
  EXPECT_EQ(resource_keys.begin()->second, (base::GroupKey{"total", ""}));
  EXPECT_EQ(ListTagBills(with_tags, "team").size(), 1u);
  EXPECT_EQ(EstAsAmount(GroupRefs{}, kNow).Currency, "CNY");

  // Exchange sums pick the invoice only for "invoice" exactly.
  EXPECT_EQ(pc::MetricFigure("invoice"), &pc::Figures::Invoice);
  EXPECT_EQ(pc::MetricFigure("Invoice"), &pc::Figures::Payment);
}

TEST(TencentResourceBillList, SummaryWithPreviousPeriodAndName) {
  auto row = ResourceRow("2024-05", "ins-abc:1", Dim("云服务器CVM", "cvm"),
                         {Item("CPU", "c1", {Spec("s", "", "扣费", "3")}), Item("Disk", "d1", {Spec("s", "", "扣费", "1")})});
  row.Dim = TencentDim{"100001", "alice", "100002", "ops<1>", "ap-guangzhou", "华南地区(广州)",
                       "cvm",    "云服务器CVM", "默认项目", "按量计费"};
  EXPECT_EQ(row.GenNRN(),
            "nurv:user0001:TencentCloud:account0001:100001:cvm:ap-guangzhou:cvm:按量计费:默认项目:ins-abc:1");
  row.NRN = row.GenNRN();
  row.BeforeCreate();
  EXPECT_EQ(row.Base.Id, "rbill-c4285980a98584d1ea8d1395834fdf53");

  base::Account account;
  account.Id = "account0001";
  account.Name = "main";
  account.Location = "china";
  auto plain = ToRBillSummary(row, account, nullptr, kNow);
  EXPECT_EQ(plain.DimListId, "dim-cd1045271fc15eec61a95b7cddc51b64");
  EXPECT_EQ(plain.Location, "china");
  EXPECT_DOUBLE_EQ(plain.Bill.Invoice.Prev->Total, 0);

  auto prev = ResourceRow("2024-04", "ins-abc:1", row.Dim, {Item("CPU", "c1", {Spec("s", "", "扣费", "2")})});
  prev.Dim.ChargeType = "包年包月";
  auto summary = ToRBillSummary(row, account, &prev, kNow);
  EXPECT_DOUBLE_EQ(summary.Bill.Invoice.Prev->Total, 2);
  EXPECT_DOUBLE_EQ(summary.Bill.Invoice.Prev->Subscription, 2);  // the previous row's own split
  ASSERT_EQ(summary.ChargeItems.size(), 2u);
  EXPECT_EQ(summary.ChargeItems[0]->Name, "CPU");
  EXPECT_DOUBLE_EQ(summary.ChargeItems[0]->Bill.Invoice.Prev->Total, 2);
  EXPECT_DOUBLE_EQ(summary.ChargeItems[1]->Bill.Invoice.Prev->Total, 0);
  ASSERT_EQ(prev.ChargeItems.size(), 2u);  // the missing item was added empty
  EXPECT_TRUE(prev.ChargeItems[1].BySpec.empty());

  EXPECT_EQ(row.GetTagValue("env"), "");
  row.GetTagBill("env", "prod");
  EXPECT_EQ(row.GetTagValue("env"), "prod");
  EXPECT_NE(row.HasChargeItem("Disk"), nullptr);
  EXPECT_EQ(row.HasChargeItem("GPU"), nullptr);
}

TEST(TencentResourceBillList, TagEntriesAnswerAsResources) {
  auto row = ResourceRow("2024-06", "ins-a", Dim("CVM", "cvm"), {Item("CPU", "c1", {Spec("s", "", "扣费", "9")})});
  row.GetTagBill("env", "prod");
  row.GetTagBill("team", "unassigned@nurv");
  auto& entry = row.TagBills[0];
  auto spec = Spec("s", "", "扣费", "100");
  spec.AmountsByType[0].Bill.OnDemandAmount = D("40");
  entry.ChargeItems = {Item("CPU", "c1", {spec})};
  entry.Bill.OnDemandAmount = D("40");
  entry.Bill.RealCost = D("7");  // stored columns: not the entry's figures
  EXPECT_EQ(Est(entry, kNow), D("180"));
  entry.Dim.ChargeType = "包年包月";
  EXPECT_EQ(Est(entry, kNow), D("100"));
  entry.Dim.ChargeType = "按量计费";

  base::Account account;
  account.Id = "account0001";
  auto simple = ToRBillSimple(entry, account);
  ASSERT_EQ(simple.Tags.size(), 1u);
  EXPECT_EQ(simple.Tags[0].Key, "env");
  EXPECT_DOUBLE_EQ(simple.Payment, 100);
  EXPECT_TRUE(simple.GroupKey.empty());
  EXPECT_EQ(ToRBillSimple(row, account).Tags.size(), 2u);  // the row lists every entry
  EXPECT_EQ(ToRBill(row, account, nullptr, kNow).Tags.size(), 1u);  // but its bill leaves "unassigned@nurv" out

  auto summary = ToRBillSummary(entry, account, nullptr, kNow);
  ASSERT_EQ(summary.DimList.size(), 7u);
  EXPECT_EQ(summary.DimList[6].GroupBy, "tag::env");
  EXPECT_DOUBLE_EQ(summary.Bill.Invoice.Curr->Total, 100);
  EXPECT_DOUBLE_EQ(summary.Bill.Invoice.Prev->Total, 0);

  TencentTagBillResource prev = entry;
  prev.ChargeItems = {Item("CPU", "c1", {Spec("s", "", "扣费", "30")})};
  auto bill = ToRBill(entry, account, &prev, kNow);
  EXPECT_DOUBLE_EQ(bill.Bill.Invoice.Prev->Total, 30);
  EXPECT_DOUBLE_EQ(bill.Bill.Invoice.Prev->OnDemand, 0);  // only the previous totals
  ASSERT_EQ(bill.Tags.size(), 1u);
  EXPECT_DOUBLE_EQ(bill.ChargeItems[0]->Bill.Invoice.Prev->Total, 30);

  // List forms and lookups by resource name.
  auto other = ResourceRow("2024-05", "ins-b", Dim("CVM", "cvm"), {});
  std::vector<TencentResourceBill> rows = {row, other, row};
  rows[2].Base.Timestamp = "2024-05";
  const auto refs = pc::Refs<TencentResourceBillTraits>(rows);
  EXPECT_EQ(pc::GroupByNRN<TencentResourceBillTraits>(refs).at(row.NRN), refs[2]);
  EXPECT_EQ(pc::GroupByNRNs<TencentResourceBillTraits>(refs).at(row.NRN).size(), 2u);
  EXPECT_EQ(pc::NRNs<TencentResourceBillTraits>(refs).size(), 3u);
  EXPECT_EQ(pc::HasTimestamp<TencentResourceBillTraits>(refs, "2024-05"), refs[1]);
  EXPECT_EQ(pc::HasTimestamp<TencentResourceBillTraits>(refs, "2024-07"), nullptr);
  EXPECT_EQ(pc::Currency<TencentResourceBillTraits>({}), "");
  EXPECT_EQ(pc::TagKeys<TencentResourceBillTraits>(refs), (std::vector<std::string>{"env", "team"}));
  std::map<std::string, TencentResourceBill> prev_rows = {{row.NRN, other}};
  auto summaries = ToRBillSummaries(refs, account, prev_rows, kNow);
  ASSERT_EQ(summaries.size(), 3u);
  EXPECT_EQ(prev_rows.at(row.NRN).ChargeItems.size(), 1u);  // gained the empty CPU item
  EXPECT_EQ(ToRBillSimples(refs, account).size(), 3u);
}

TencentTagBill TagBill(std::string key, std::string value, TencentDim dim, std::string_view ts,
                       std::vector<TencentBillChargeItem> items) {
  TencentTagBill t;
  t.TagKey = std::move(key);
  t.TagVal = std::move(value);
  t.Granularity = ts.size() == 7 ? "monthly" : "daily";
  t.Timestamp = ts;
  t.Currency = "CNY";
  t.Dim = std::move(dim);
  t.ChargeItems = std::move(items);
  return t;
}

TEST(TencentTagBillList, EstimatesRowsAndAccountBills) {
  using T = TencentTagBillTraits;
  auto spec = Spec("s", "", "扣费", "100");
  spec.AmountsByType[0].Bill.OnDemandAmount = D("40");
  auto t = TagBill("env", "prod", Dim("CVM", "cvm"), "2024-06", {Item("CPU", "c1", {spec})});
  EXPECT_EQ(Est(t, kNow), D("180"));
  t.Timestamp = "2024-05";
  EXPECT_EQ(Est(t, kNow), D("100"));
  t.Timestamp = "2024-06";
  t.ChargeItems[0].BySpec[0].ChargeType = "包年包月";  // the configuration entry's pay mode decides
  EXPECT_EQ(Est(t, kNow), D("100"));

  auto row = pc::ToABillGroupRow<T>(t, kNow);
  ASSERT_EQ(row.Dims.size(), 7u);
  EXPECT_EQ(row.Dims[6].GroupBy, "tag::env");
  EXPECT_EQ(row.Dims[6].GroupKey, (base::GroupKey{"prod", "env=prod"}));
  EXPECT_TRUE(row.Id.empty());
  auto blank = TagBill("env", "", Dim("CVM", "cvm"), "2024-05", {});
  EXPECT_EQ(pc::RowDims<T>(blank)[6].GroupKey.Desc, "env=");

  std::vector<TencentTagBill> tags = {
      TagBill("env", "prod", Dim("CVM", "cvm"), "2024-05", {Item("CPU", "c1", {Spec("s", "", "扣费", "3")})}),
      TagBill("env", "dev", Dim("CVM", "cvm"), "2024-05", {Item("CPU", "c1", {Spec("s", "", "扣费", "5")})}),
      TagBill("team", "a", Dim("COS", "cos"), "2024-05", {Item("Store", "s", {Spec("s", "", "扣费", "1")})}),
  };
  tags[0].ResourceCount = 2;
  tags[1].ResourceCount = 1;
  const auto refs = pc::Refs<T>(tags);
  base::Account account;
  account.Id = "account0001";
  EXPECT_TRUE(ToABills(refs, account, "service", false, false, kNow).empty());
  auto by_tag = ToABills(refs, account, "tag::env", false, false, kNow);
  ASSERT_EQ(by_tag.size(), 1u);
  ASSERT_EQ(by_tag[0].Groups.size(), 2u);  // team=a is left out
  for (const auto& g : by_tag[0].Groups) {
    ASSERT_TRUE(g.Rows.has_value());
    EXPECT_EQ(g.Rows->size(), 1u);
    EXPECT_EQ((*g.Rows)[0].Dims.size(), 7u);
  }
  auto by_service = ToABills(refs, account, "service", true, true, kNow);
  ASSERT_EQ(by_service.size(), 1u);
  EXPECT_EQ(by_service[0].Groups.size(), 2u);
  EXPECT_FALSE(pc::ToABillGroup<T>({}, "tag::env", "k", "d", false, kNow).has_value());

  EXPECT_EQ(RCount(refs), 3);
  EXPECT_EQ(EstAsAmount(TagRefs{}, kNow).Currency, "XXX");
  EXPECT_EQ(Est(refs, kNow), D("9"));  // May is not the current month: the invoices
  EXPECT_EQ(Group(refs, "env").size(), 2u);
  auto empty = pc::ToRowsAndDims<T>({}, false, kNow);
  EXPECT_TRUE(empty.rows.empty());
  ASSERT_EQ(empty.dims.size(), 6u);
  EXPECT_TRUE(empty.dims[5].Groups.empty());

  auto v2 = pc::ToUsageListV2<T>(refs, "tag::env", false, false, kNow);
  ASSERT_EQ(v2.size(), 1u);
  ASSERT_EQ(v2[0]->ByGroup.size(), 2u);
  EXPECT_EQ(v2[0]->ByGroup[0]->GroupKey, (base::GroupKey{"dev", "env=dev"}));
  EXPECT_EQ(v2[0]->ByGroup[0]->DimList.size(), 7u);
  EXPECT_EQ(v2[0]->ByGroup[0]->ResourceCount.Curr, 1);
  auto usage = pc::ToUsageList<T>(refs, kNow);
  ASSERT_EQ(usage[0]->ByService.size(), 2u);
  EXPECT_EQ(usage[0]->ByService[1]->ResourceCount.Curr, 3);
}

}  // namespace
}  // namespace nurv::provider::tencent::model
