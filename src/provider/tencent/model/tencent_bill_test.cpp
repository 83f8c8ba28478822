#include "provider/tencent/model/tencent_bill.h"

#include <gtest/gtest.h>

#include "common/record.h"
#include "provider/tencent/model/bill_rows.h"

namespace nurv::provider::tencent::model {
namespace {

using nurv::common::ZonedTime;

Decimal D(std::string_view s) { return Decimal::Parse(s).value(); }

TencentDim GoldenDim() {
  return TencentDim{"100001", "alice", "100002", "ops<1>", "ap-guangzhou", "华南地区(广州)",
                    "cvm",    "云服务器CVM", "默认项目", "按量计费"};
}

base::BillBase GoldenBase() {
  base::BillBase b;
  b.AccountId = "account0001";
  b.AccountType = "TencentCloud";
  b.UserId = "user0001";
  b.Granularity = "monthly";
  b.Timestamp = "2024-05";
  b.Currency = "CNY";
  return b;
}

TEST(TencentRows, GoldenIds) {
  TencentGroupBill g;
  g.Base = GoldenBase();
  g.Dim = GoldenDim();
  g.BeforeCreate();
  EXPECT_EQ(g.Base.Id, "gbill-b34576b858a19cc767d19cf30671b44f");
  EXPECT_EQ(base::GetId(g.Dim.ToABillGroupRowDim()), "dim-cd1045271fc15eec61a95b7cddc51b64");

  // NGN, Version, Category and amounts are not part of the key.
  TencentGroupBill other = g;
  other.NGN = "x";
  other.Base.Version = "v9";
  other.Bill.RealCost = D("5");
  other.BeforeCreate();
  EXPECT_EQ(other.Base.Id, g.Base.Id);

  TencentResourceBill r;
  r.Base = GoldenBase();
  r.Dim = GoldenDim();
  r.NRN = "nurv:user0001:TencentCloud:account0001:100001:cvm:ap-guangzhou:cvm:按量计费:默认项目:ins-abc:1";
  r.ResourceTypeCode = "cvm";
  r.ResourceTypeName = "云服务器";
  r.BeforeCreate();
  EXPECT_EQ(r.Base.Id, "rbill-c4285980a98584d1ea8d1395834fdf53");

  TencentResourceBill same = r;
  same.Alias = "a";
  same.ZoneName = "z";
  same.Location = "global";
  same.ResourceId = "ins-other";
  same.BeforeCreate();
  EXPECT_EQ(same.Base.Id, r.Base.Id);
  same.Dim.OwnerName = "bob";
  same.BeforeCreate();
  EXPECT_NE(same.Base.Id, r.Base.Id);
}

TEST(TencentBillRecords, FromBssCompAndAccessors) {
  BillDetailComponent c;
  c.Cost = "1.123456789";
  c.RealCost = "abc";
  EXPECT_EQ(FromBssComp("包年包月", c).OriginalCost, D("1.12345679"));
  EXPECT_EQ(FromBssComp("包年包月", c).RealCost, Decimal());

  c.RealCost = "10";
  EXPECT_EQ(FromBssComp(kOnDemandPayMode, c).OnDemandAmount, D("10"));
  EXPECT_EQ(FromBssComp("包年包月", c).OnDemandAmount, Decimal());
  EXPECT_EQ(FromBssComp("按量计费 ", c).OnDemandAmount, Decimal());  // no trimming

  TencentBill b{D("100"), D("80"), D("5"), D("72"), D("3"), Decimal()};
  EXPECT_EQ(b.Price(), D("100"));
  EXPECT_EQ(b.Discount(), D("-20"));
  EXPECT_EQ(b.Invoice(), D("80"));
  EXPECT_EQ(b.Coupon(), D("-8"));
  EXPECT_EQ(b.Payment(), D("72"));
  EXPECT_EQ(b.Arrears(), Decimal());
}

TEST(TencentBillRecords, Est) {
  const auto day10 = ZonedTime::DateUtc(2024, 6, 10);  // June has 30 days
  TencentBill b;
  b.RealCost = D("100");
  b.OnDemandAmount = D("40");
  struct Case {
    std::string_view ts, gran, charge;
    std::string_view want;
  } cases[] = {
      {"2024-06", "monthly", "按量计费", "180"},
      {"2024-05", "monthly", "按量计费", "100"},
      {"2024-06", "daily", "按量计费", "100"},
      {"2024-06", "monthly", "包年包月", "100"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(b.Est(c.ts, c.gran, c.charge, day10), D(c.want)) << c.ts << " " << c.gran << " " << c.charge;
  }
}

TEST(TencentBillRecords, ResourceId) {
  BillDetail d;
  d.BusinessCode = "p_cos";
  d.RegionId = "ap-shanghai";
  d.OwnerUin = "100001";
  d.OperateUin = "100002";
  EXPECT_EQ(getResourceId(d), "cos-ap-shanghai-100001-100002");
  d.BusinessCode = "p";
  EXPECT_EQ(getResourceId(d), "p-ap-shanghai-100001-100002");
  d.ResourceId = "";
  EXPECT_EQ(getResourceId(d), "");
}

TEST(TencentBillRecords, InDimAndGroupRowDims) {
  const TencentDim dim = GoldenDim();
  struct Case {
    std::vector<base::Dimension> dims;
    bool want;
  } cases[] = {
      {{{"service", {"X"}}, {"region", {"华南地区(广州)"}}}, true},
      {{{"Service", {"云服务器CVM"}}}, true},
      {{{"service_code", {"cvm"}}}, false},
      {{{"region", {"ap-guangzhou"}}}, false},
      {{}, false},
  };
  for (const auto& c : cases) {
    base::Includes inc;
    inc.Dimensions = c.dims;
    EXPECT_EQ(dim.InDim(inc), c.want) << inc.String();
  }
  auto dims = dim.ToABillGroupRowDim();
  ASSERT_EQ(dims.size(), 6u);
  EXPECT_EQ(dims[0].GroupBy, "service");
  EXPECT_EQ(dims[0].GroupKey.Key, "云服务器CVM");
  EXPECT_EQ(dims[3].GroupKey.Desc, "ops<1>");
}

TEST(TencentBillRecords, ChargeItemsFoldAndMerge) {
  BillDetailComponent c;
  c.ItemCodeName = "a|b";
  c.ComponentCodeName = "spec";
  c.ComponentCode = "code";
  c.RealCost = "2";
  c.PriceUnit = "元/小时";
  c.ContractPrice = "";
  c.SinglePrice = "9";
  c.UsedAmount = "3";
  c.UsedAmountUnit = "GB";
  BillDetail on;
  on.PayModeName = "按量计费";
  on.ActionTypeName = "扣费";
  on.ComponentSet = {c};
  BillDetail sub = on;
  sub.PayModeName = "包年包月";
  TencentBillChargeItemList items;
  AddChargeItems(items, {on, sub, on});
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].Name, "a,b");
  EXPECT_EQ(items[0].Code, "unknown");
  ASSERT_EQ(items[0].BySpec.size(), 2u);
  const auto& s = items[0].BySpec[0];
  ASSERT_EQ(s.PriceByUnit.size(), 1u);
  EXPECT_EQ(s.PriceByUnit[0].Value, 0);  // present but empty contract price: no fall-back
  EXPECT_EQ(s.UsageByUnit[0].Value, 6);
  EXPECT_EQ(s.Invoice(), D("4"));
  EXPECT_EQ(s.OnDemand(), D("4"));

  // Prices replace, usage adds, other units append.
  TencentBillChargeItemBySpec a;
  a.MergePrice({{"h", 1.5, {}}});
  a.MergePrice({{"h", 2, {}}});
  a.MergeUsage({{"GB", 3, {}}});
  a.MergeUsage({{"GB", 4, {}}, {"gb", 1, {}}});
  EXPECT_EQ(a.PriceByUnit[0].Value, 2);
  ASSERT_EQ(a.UsageByUnit.size(), 2u);
  EXPECT_EQ(a.UsageByUnit[0].Value, 7);

  TencentBillChargeItem x{"n", "c1", {}};
  TencentBillChargeItem y{"n", "c2", {a}};
  x.Merge(y);
  EXPECT_TRUE(x.BySpec.empty());
}

TEST(TencentRows, JsonColumnsKeepDecimalsAndKeys) {
  TencentResourceBill r;
  TencentBillChargeItemBySpec spec;
  spec.AmountsByType.push_back({"扣费", TencentBill{D("0.00000001"), D("123456789.12345678"), {}, {}, {}, {}}});
  r.ChargeItems.push_back({"n", "c", {spec}});
  const std::string json = nurv::common::ToJson(r.ChargeItems);
  EXPECT_EQ(json,
            R"([{"name":"n","code":"c","bySpec":[{"spec":"","detail":"","chargeType":"","priceByUnit":[],)"
            R"("usageByUnit":[],"runningPeriodByUnit":[],"amountsByType":[{"itemType":"扣费",)"
            R"("originalCost":0.00000001,"realCost":123456789.12345678,"voucherPayAmount":0,"cashPayAmount":0,)"
            R"("incentivePayAmount":0,"onDemandAmount":0}]}]}])");
}

}  // namespace
}  // namespace nurv::provider::tencent::model

#include "provider/tencent/model/group_bill_list.h"

namespace nurv::provider::tencent::model {
namespace {

TEST(TencentGroupBillList, TraitsThroughTheFramework) {
  const auto now = nurv::common::ZonedTime::DateUtc(2024, 6, 10);
  TencentGroupBill on;
  on.Base = GoldenBase();
  on.Dim = GoldenDim();
  on.Bill.RealCost = D("1.0000005");
  TencentGroupBill sub = on;
  sub.Dim.ChargeType = "包年包月";
  sub.Bill.RealCost = D("2");
  EXPECT_DOUBLE_EQ(AsAmount(on, &common::Figures::Invoice).Total, 1.000001);
  EXPECT_DOUBLE_EQ(AsAmount(on, &common::Figures::Invoice).OnDemand, 1.000001);
  EXPECT_DOUBLE_EQ(AsAmount(sub, &common::Figures::Invoice).Subscription, 2);

  std::vector<TencentGroupBill> rows = {on, sub};
  auto bill = common::ToBill<TencentGroupBillTraits>(common::Refs<TencentGroupBillTraits>(rows), now);
  EXPECT_DOUBLE_EQ(bill.Invoice.Curr->Total, 3);
  EXPECT_DOUBLE_EQ(bill.Invoice.Curr->OnDemand, 1);
  EXPECT_DOUBLE_EQ(bill.Invoice.Curr->Subscription, 2);

  // The framework's dimension list is the record's own.
  EXPECT_EQ(base::GetId(common::ToABillGroupRowDim<TencentGroupBillTraits>(on)),
            "dim-cd1045271fc15eec61a95b7cddc51b64");
  auto region = common::GroupBills<TencentGroupBillTraits>(common::Refs<TencentGroupBillTraits>(rows), "Region");
  ASSERT_EQ(region.keys.size(), 1u);
  EXPECT_EQ(region.keys.begin()->second.Desc, "ap-guangzhou");

  TencentGroupBill est;
  est.Base.Granularity = "monthly";
  est.Base.Timestamp = "2024-06";
  est.Dim.ChargeType = "按量计费";
  est.Bill.RealCost = D("100");
  est.Bill.OnDemandAmount = D("40");
  EXPECT_EQ(Est(est, now), D("180"));
  est.Base.Timestamp = "2024-05";
  EXPECT_EQ(Est(est, now), D("100"));
}

}  // namespace
}  // namespace nurv::provider::tencent::model

namespace nurv::provider::tencent::model {
namespace {

TencentResourceBill ResourceRow(std::string ts, std::string charge_type, std::string_view cost) {
  TencentResourceBill r;
  r.Base = GoldenBase();
  r.Base.Granularity = ts.size() == 7 ? "monthly" : "daily";
  r.Base.Timestamp = std::move(ts);
  r.Dim = GoldenDim();
  r.Dim.ChargeType = std::move(charge_type);
  r.NRN = "nrn-ins-abc";
  r.ResourceId = "ins-abc";
  r.Bill.RealCost = D(cost);
  r.Bill.CashPayAmount = D(cost);
  TencentBillChargeItemBySpec spec;
  spec.AmountsByType.push_back({"扣费", r.Bill});
  r.ChargeItems.push_back({"n", "c", {spec}});
  r.GetTagBill("team", "a").Bill.Merge(r.Bill);
  return r;
}

TEST(TencentResourceBillList, FulFillMergesSlotsAndNamesGaps) {
  base::Account account;
  account.Id = "account0001";
  std::vector<TencentResourceBill> rows = {ResourceRow("2024-05-02", "按量计费", "1"),
                                           ResourceRow("2024-05-02", "包年包月", "2"),
                                           ResourceRow("2024-05-04", "按量计费", "4")};
  const auto refs = common::Refs<TencentResourceBillTraits>(rows);
  nurv::common::TimePeriod days{"2024-05-01", "2024-05-04"};
  auto filled = common::FulFill<TencentResourceBillTraits>(refs, account, days, "CNY", "daily");
  ASSERT_EQ(filled.size(), 4u);
  EXPECT_EQ(filled[1].Base.Timestamp, "2024-05-02");
  EXPECT_EQ(filled[1].Bill.RealCost, D("3"));  // both charge types of the slot
  ASSERT_EQ(filled[1].ChargeItems.size(), 1u);
  EXPECT_EQ(filled[1].ChargeItems[0].BySpec[0].Invoice(), D("3"));
  ASSERT_EQ(filled[1].TagBills.size(), 1u);
  EXPECT_EQ(filled[1].TagBills[0].Bill.RealCost, D("3"));
  for (size_t i : {0u, 2u}) {  // daily gaps keep the resource's name
    EXPECT_EQ(filled[i].NRN, "nrn-ins-abc") << i;
    EXPECT_EQ(filled[i].Bill.RealCost, Decimal()) << i;
    EXPECT_TRUE(filled[i].ChargeItems.empty());
  }
  EXPECT_EQ(rows[0].Bill.RealCost, D("1"));  // inputs untouched

  nurv::common::TimePeriod months{"2024-04", "2024-05"};
  auto empty = common::FulFill<TencentResourceBillTraits>({}, account, months, "USD", "monthly");
  ASSERT_EQ(empty.size(), 2u);
  EXPECT_EQ(empty[0].Dim.OwnerId, "unknown");
  EXPECT_EQ(empty[0].Dim.ChargeType, "");
  EXPECT_EQ(empty[0].Base.Currency, "USD");
  auto empty_days = common::FulFill<TencentResourceBillTraits>({}, account, days, "USD", "daily");
  EXPECT_EQ(empty_days[0].Dim.OwnerId, "");

  EXPECT_EQ(GetCurrency({}), "CNY");
  EXPECT_EQ(common::SumAsAmount<TencentResourceBillTraits>({}, &common::Figures::Invoice, "CNY").Currency, "CNY");
}

TEST(TencentResourceBill, HasTag) {
  TencentResourceBill r;
  r.GetTagBill("k", "x");
  struct Case {
    std::optional<base::Tags> filter;
    bool want;
  } cases[] = {
      {std::nullopt, true},
      {base::Tags{"k", std::vector<std::string>{"x"}}, true},
      {base::Tags{"k", std::vector<std::string>{"y"}}, false},
      {base::Tags{"other", std::vector<std::string>{"x"}}, false},
      {base::Tags{"other", std::vector<std::string>{"x", "unassigned"}}, true},
      {base::Tags{"k", std::vector<std::string>{}}, true},
  };
  for (const auto& c : cases) EXPECT_EQ(r.HasTag(c.filter), c.want) << (c.filter ? c.filter->Key : "none");
}

}  // namespace
}  // namespace nurv::provider::tencent::model

namespace nurv::provider::tencent::model {
namespace {

TEST(TencentConfigurations, UniqueAndOrdered) {
  using C = Configuration;
  struct Case {
    std::vector<C> in;
    std::vector<C> want;
  } cases[] = {
      {{{{"b", "1"}}, {{"a", "2"}}}, {{{"a", "2"}}, {{"b", "1"}}}},
      {{{{"a", "1"}}, {{"a", "1"}, {"b", "1"}}}, {{{"a", "1"}, {"b", "1"}}, {{"a", "1"}}}},
      {{{}, {{"a", "1"}}, {{"a", "1"}}}, {{{"a", "1"}}}},
      {{}, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(uniqueTencentConfigurations(c.in), c.want);

  TencentBillChargeItemBySpec spec;
  spec.addConfiguration({{"k", std::nullopt}, {std::nullopt, "v"}});
  EXPECT_TRUE(spec.Configurations.empty());
  spec.addConfiguration({{"k", "1"}, {"k", "2"}, {"e", ""}});
  ASSERT_EQ(spec.Configurations.size(), 1u);
  EXPECT_EQ(spec.Configurations[0], (C{{"e", ""}, {"k", "2"}}));
}

TEST(TencentRows, AddFoldsLines) {
  BillDetailComponent c;
  c.RealCost = "1";
  c.CashPayAmount = "1";
  c.ComponentConfig = {{"cpu", "2"}};
  auto line = [&](std::string rid, std::vector<BillTagInfo> tags) {
    BillDetail d;
    d.PayModeName = "按量计费";
    d.ResourceId = std::move(rid);
    d.ComponentSet = {c};
    d.Tags = std::move(tags);
    return d;
  };
  std::vector<BillDetail> lines;
  for (int i = 0; i < 5; ++i) lines.push_back(line("r1", {{"env", "prod"}, {"team", std::nullopt}}));
  lines.push_back(line("r2", {}));
  lines.push_back(line("r2", {}));

  TencentGroupBill g;
  g.Add(lines);
  EXPECT_EQ(g.ResourceCount, 2);
  EXPECT_EQ((*g.ResourceCountByRid)["r1"], 5);
  EXPECT_EQ(g.TagBills.size(), 2u);
  EXPECT_EQ(g.TagBills[1].TagVal, "");
  EXPECT_EQ(g.Bill.RealCost, D("7"));
  EXPECT_EQ(g.Bill.OnDemandAmount, D("7"));
  EXPECT_TRUE(g.ChargeItems[0].BySpec[0].Configurations.empty());
  g.Add({line("r3", {})});  // a second Add: amounts add up, counts are replaced
  EXPECT_EQ(g.Bill.RealCost, D("8"));
  EXPECT_EQ(g.ResourceCount, 1);

  // Merging rows of one group: resource counts come from the merged maps.
  TencentGroupBill a, b;
  a.Add({line("r1", {{"env", "prod"}})});
  b.Add({line("r2", {{"env", "prod"}}), line("r3", {{"env", "dev"}}), line("r1", {})});
  TencentGroupBill copy = a.CopyBase();
  EXPECT_TRUE(copy.TagBills.empty());
  EXPECT_EQ(copy.ResourceCountByRid->size(), 0u);
  a.Merge({&b});
  EXPECT_EQ(a.Bill.RealCost, D("4"));
  EXPECT_EQ(a.ResourceCount, 3);
  ASSERT_EQ(a.TagBills.size(), 2u);
  EXPECT_EQ(a.TagBills[0].ResourceCount, 2);  // env=prod: r1 and r2
  EXPECT_EQ(a.TagBills[1].ResourceCount, 1);
  EXPECT_EQ(Sum(a.TagBills[0].ChargeItems).RealCost, D("2"));
  EXPECT_EQ(a.TagValues("env"), (std::vector<std::string>{"dev", "prod"}));
  EXPECT_EQ(a.ListTagBills("env").size(), 2u);
  EXPECT_EQ(a.ListTagBills("env", "dev").size(), 1u);
  EXPECT_EQ(b.Bill.RealCost, D("3"));  // the merged row is left alone

  TencentResourceBill r;
  r.Add(lines);
  EXPECT_EQ(r.Bill.RealCost, D("7"));
  ASSERT_EQ(r.TagBills.size(), 2u);
  EXPECT_EQ(r.TagBills[0].Bill.RealCost, D("5"));  // each tag gets the line's full amounts
  EXPECT_EQ(r.TagBills[1].Bill.RealCost, D("5"));
  ASSERT_EQ(r.ChargeItems[0].BySpec[0].Configurations.size(), 1u);
  EXPECT_TRUE(r.TagBills[0].ChargeItems[0].BySpec[0].Configurations.empty());  // only the row keeps them
}

}  // namespace
}  // namespace nurv::provider::tencent::model

namespace nurv::provider::tencent::model {
namespace {

TEST(TencentTagBillList, SumsAndBill) {
  auto tag = [](std::string charge_type, std::string_view cost) {
    TencentTagBill t;
    t.TagKey = "env";
    t.TagVal = "prod";
    t.Granularity = "monthly";
    t.Timestamp = "2024-05";
    t.Currency = "USD";
    t.Dim.ChargeType = std::move(charge_type);
    TencentBillChargeItemBySpec spec;
    spec.AmountsByType.push_back({"扣费", TencentBill{{}, D(cost), {}, {}, {}, {}}});
    t.ChargeItems.push_back({"n", "c", {spec}});
    return t;
  };
  using T = TencentTagBillTraits;
  EXPECT_EQ(common::SumAsAmount<T>({}, &common::Figures::Invoice, T::kNoCurrency).Currency, "XXX");
  std::vector<TencentTagBill> tags = {tag("按量计费", "1.0000005"), tag("包年包月", "2")};
  const auto refs = common::Refs<T>(tags);
  auto amount = common::SumAsAmount<T>(refs, &common::Figures::Invoice, T::kNoCurrency);
  EXPECT_EQ(amount.Currency, "USD");
  EXPECT_DOUBLE_EQ(amount.OnDemand, 1.000001);
  auto bill = common::ToBill<T>(refs, nurv::common::ZonedTime::DateUtc(2024, 6, 10));
  EXPECT_DOUBLE_EQ(bill.Invoice.Curr->Total, 3);
  // Tag bills group by "tag::k" but list their keys by "tag"; "tag::k"
  // falls to "total" there.
  auto groups = common::GroupBills<T>(refs, "tag::env");
  ASSERT_EQ(groups.keys.size(), 1u);
  EXPECT_EQ(groups.keys.begin()->first, "env=prod");
  EXPECT_EQ(groups.keys.begin()->second, (base::GroupKey{"prod", "env=prod"}));
  EXPECT_EQ(groups.rows.begin()->second.size(), 2u);
  EXPECT_TRUE(common::GroupBills<T>(refs, "tag::team").rows.empty());
  auto keys = common::GroupBillKey<T>(refs, "TAG");
  ASSERT_EQ(keys.size(), 1u);
  EXPECT_EQ(keys.begin()->second, (base::GroupKey{"prod", "env=prod"}));
  auto total = common::GroupBillKey<T>(refs, "tag::env");
  ASSERT_EQ(total.size(), 1u);
  EXPECT_EQ(total.begin()->second, (base::GroupKey{"total", ""}));
}

}  // namespace
}  // namespace nurv::provider::tencent::model

#include "provider/tencent/model/conversions.h"

namespace nurv::provider::tencent::model {
namespace {

TEST(TencentConversions, OrderAndSimple) {
  TencentBillItemAmountList amounts = {{"A", TencentBill{{}, D("10"), {}, {}, {}, {}}},
                                       {"B", TencentBill{{}, D("4"), {}, {}, {}, {}}},
                                       {"C", TencentBill{{}, D("10"), {}, {}, {}, {}}}};
  TencentBillChargeItemBySpec s1, s2;
  s1.AmountsByType = amounts;
  s2.AmountsByType = {{"B", TencentBill{{}, D("6"), {}, {}, {}, {}}}};
  auto order = ToOrder({{"n", "c", {s1, s2}}});
  ASSERT_EQ(order.size(), 3u);
  EXPECT_EQ(order[0].Type, "B");  // invoice 10 twice beats 10 once
  EXPECT_EQ(order[0].Count, 2);
  EXPECT_EQ(order[1].Type, "A");
  EXPECT_EQ(order[2].Type, "C");

  TencentResourceBill r;
  r.Base = GoldenBase();
  r.Dim = GoldenDim();
  r.Bill.CashPayAmount = D("1.0000005");
  r.GetTagBill("env", "prod");
  base::Account account;
  account.Id = "account0001";
  account.Location = "china";
  auto simple = ToRBillSimple(r, account);
  EXPECT_DOUBLE_EQ(simple.Payment, 1.000001);
  EXPECT_EQ(simple.GroupName, "默认项目");
  EXPECT_EQ(simple.Location, "china");
  ASSERT_EQ(simple.Tags.size(), 1u);
  EXPECT_EQ(simple.Tags[0].Value, "prod");
}

}  // namespace
}  // namespace nurv::provider::tencent::model

namespace nurv::provider::tencent::model {
namespace {

TEST(TencentConversions, RBillWithPreviousPeriod) {
  const auto now = nurv::common::ZonedTime::DateUtc(2025, 1, 15);
  auto row_of = [](std::string ts, std::string_view cost) {
    TencentResourceBill r;
    r.Base = GoldenBase();
    r.Base.Timestamp = std::move(ts);
    r.Dim = GoldenDim();
    r.NRN = "nrn";
    BillDetailComponent c;
    c.ItemCodeName = "cpu";
    c.ItemCode = "c1";
    c.ComponentCodeName = "s1";
    c.Cost = std::string(cost);
    c.RealCost = std::string(cost);
    c.CashPayAmount = std::string(cost);
    c.UsedAmount = "2";
    c.UsedAmountUnit = "h";
    BillDetail d;
    d.PayModeName = "按量计费";
    d.ActionTypeName = "扣费";
    d.ComponentSet = {c, c};
    d.Tags = {{"env", "prod"}, {"team", std::string(kUnassignedTagValue)}};
    r.Add({d});
    return r;
  };
  TencentResourceBill may = row_of("2024-05", "3");
  TencentResourceBill apr = row_of("2024-04", "1");
  apr.ChargeItems[0].Code = "other";  // the previous period lacks this item
  base::Account account;
  account.Id = "account0001";
  auto r = ToRBill(may, account, &apr, now);
  EXPECT_DOUBLE_EQ(r.Bill.Invoice.Curr->Total, 6);
  EXPECT_DOUBLE_EQ(r.Bill.Invoice.Prev->Total, 2);
  EXPECT_DOUBLE_EQ(r.Bill.Invoice.Prev->OnDemand, 0);
  ASSERT_EQ(r.ChargeItems.size(), 1u);
  ASSERT_EQ(r.ChargeItems[0]->Elements.size(), 1u);
  EXPECT_EQ(r.ChargeItems[0]->Elements[0]->Key, "s1::按量计费::ap-guangzhou");
  ASSERT_EQ(r.ChargeItems[0]->Elements[0]->UsageByUnit.size(), 1u);
  EXPECT_DOUBLE_EQ(r.ChargeItems[0]->Elements[0]->UsageByUnit[0]->Curr, 4);
  EXPECT_EQ(apr.ChargeItems.size(), 2u);  // an empty item of that code was added
  ASSERT_EQ(r.Tags.size(), 1u);
  EXPECT_EQ(r.Tags[0].Value, "prod");
  ASSERT_EQ(r.OrderList.size(), 1u);
  EXPECT_EQ(r.OrderList[0].Count, 1);  // one amounts entry per type and spec
  EXPECT_DOUBLE_EQ(r.OrderList[0].Invoice, 6);

  auto alone = ToRBill(may, account, nullptr, now);
  EXPECT_TRUE(!alone.Bill.Invoice.Prev || alone.Bill.Invoice.Prev->Total == 0);
}

}  // namespace
}  // namespace nurv::provider::tencent::model

namespace nurv::provider::tencent::model {
namespace {

TEST(TencentConversions, FilledHistoryNamesEveryResourceBill) {
  base::Account account;
  account.Id = "account0001";
  std::vector<TencentResourceBill> rows = {ResourceRow("2024-05-03", "按量计费", "2")};
  auto filled = common::FulFill<TencentResourceBillTraits>(common::Refs<TencentResourceBillTraits>(rows), account,
                                                           nurv::common::TimePeriod{"2024-05-01", "2024-05-03"},
                                                           "CNY", "daily");
  auto bills = ToRBills(filled, account, nurv::common::ZonedTime::DateUtc(2025, 1, 15));
  ASSERT_EQ(bills.size(), 3u);
  for (const auto& b : bills) EXPECT_EQ(b->NRN, "nrn-ins-abc");
  EXPECT_DOUBLE_EQ(bills[2]->Bill.Invoice.Curr->Total, 2);
  EXPECT_DOUBLE_EQ(bills[2]->Bill.Invoice.Prev->Total, 0);
}

}  // namespace
}  // namespace nurv::provider::tencent::model
