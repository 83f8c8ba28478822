#include "base/contract/ubill_usage.h"

#include <gtest/gtest.h>

namespace nurv::base {
namespace {

Account Acct() {
  Account a;
  a.Id = "acc";
  a.Name = "main";
  a.Type = "AWS";
  return a;
}

UnitTree Unit() {
  UnitTree u;
  u.Id = "unitA";
  u.ShortName = "a";
  u.FullName = "/a";
  UnitTree child;
  child.Id = "unitB";
  child.FullName = "/a/b";
  u.Children = {child};
  return u;
}

UsageByGroupRef Row(double payment = 100) {
  auto r = std::make_shared<UsageByGroup>();
  r->GroupKey = {"ecs", ""};
  r->ChargeItemCode = "cpu";
  r->ChargeItemName = "cpu";
  r->ServiceName = "ECS";
  r->DimList = {ABillGroupRowDim{"region", GroupKey{"r1", ""}}};
  r->Bill = NewBill("monthly", "2024-03", "USD");
  r->Bill.Payment.Curr->Total = payment;
  r->Bill.Invoice.Curr->Total = payment;
  r->OrderList = {OrderByType{"new", 10, 10, 1}};
  return r;
}

MonthlyMappingExt Mapping(double group_coverage, std::vector<UnitMappingExt> units, bool resource = false,
                          std::vector<GroupRowMappingExt> rows = {}) {
  GroupMappingExt g;
  g.GroupKey = "ecs";
  g.Coverage = group_coverage;
  g.UnitMappingList = std::move(units);
  g.GroupRowMappingList = std::move(rows);
  AccountMappingExt a;
  a.AccountId = "acc";
  a.IsResourceMapping = resource;
  a.GroupMappingList = {g};
  MonthlyMappingExt m;
  m.AccountMappingList = {a};
  return m;
}

UnitMappingExt UM(std::string id, double cov) { return UnitMappingExt{"", std::move(id), true, cov}; }

TEST(UBillUsage, GroupLevelShareOfTheSubtree) {
  UBillUsage u;
  auto m = Mapping(0.8, {UM("unitA", 0.2), UM("unitB", 0.1), UM("unitC", 0.5)});
  auto row = Row();
  u.AddABillUsage(Acct(), row, m, Unit(), ExchangeSet{}, "USD", "");
  ASSERT_EQ(u.UsageList.size(), 1u);
  const auto& e = *u.UsageList[0];
  EXPECT_DOUBLE_EQ(e.Coverage, 0.3);
  EXPECT_EQ(e.UnitName, "/a");
  EXPECT_EQ(row->Bill.Payment.Curr->Total, 30);
  EXPECT_EQ(row->OrderList[0].Invoice, 10);  // group level: orders unchanged
  EXPECT_EQ(e.UsageByGroup, row);            // kept by reference

  auto rest = Row();
  u.WithUncategorized(Acct(), rest, m, ExchangeSet{}, "USD", "");
  ASSERT_EQ(u.UsageList.size(), 2u);
  EXPECT_EQ(u.UsageList[1]->UnitId, "nurv-uncategorized");
  EXPECT_DOUBLE_EQ(u.UsageList[1]->Coverage, 0.2);
  EXPECT_DOUBLE_EQ(rest->Bill.Payment.Curr->Total, 20);

  UBillUsage full;
  full.WithUncategorized(Acct(), Row(), Mapping(1, {}), ExchangeSet{}, "USD", "");
  EXPECT_TRUE(full.UsageList.empty());
  UBillUsage unlisted;
  auto other = Mapping(0.5, {UM("unitA", 0.5)});
  other.AccountMappingList[0].GroupMappingList[0].GroupKey = "rds";
  unlisted.AddABillUsage(Acct(), Row(), other, Unit(), ExchangeSet{}, "USD", "");
  EXPECT_TRUE(unlisted.UsageList.empty());
  unlisted.WithUncategorized(Acct(), Row(), other, ExchangeSet{}, "USD", "");
  ASSERT_EQ(unlisted.UsageList.size(), 1u);
  EXPECT_EQ(unlisted.UsageList[0]->Coverage, 1);
  UBillUsage wrong_grant;
  wrong_grant.AddABillUsage(Acct(), Row(), m, Unit(), ExchangeSet{}, "USD", "grant1");
  wrong_grant.WithUncategorized(Acct(), Row(), m, ExchangeSet{}, "USD", "grant1");
  EXPECT_TRUE(wrong_grant.UsageList.empty());
}

TEST(UBillUsage, RowMappingScalesOrdersAndConvertsCurrency) {
  GroupRowMappingExt rm;
  rm.Dims = {ABillGroupRowDim{"region", GroupKey{"r1", ""}}};
  rm.UnitMappingList = {UM("unitB", 0.5)};
  auto m = Mapping(0.5, {}, false, {rm});
  ExchangeSet set;
  set.BaseCode = "USD";
  ExchangeByDate d;
  d.Date = "2024-03";
  Rate r;
  r.CurrencyCode = "CNY";
  r.Rate = 0.1385;
  d.RateList = {r};
  set.ByDate = {d};
  UBillUsage none;
  none.AddABillUsage(Acct(), Row(), Mapping(0, {}), Unit(), set, "CNY", "");
  UBillUsage u;
  auto row = Row();
  row->OrderList = {OrderByType{"new", 10, 10, 1}};
  u.AddABillUsage(Acct(), row, Mapping(1, {}, false, {}), Unit(), set, "CNY", "");  // no unit share: only converted
  EXPECT_EQ(row->OrderList[0].Invoice, 1.385);
  EXPECT_EQ(row->OrderList[0].Payment, 1.385);

  auto row2 = Row();
  u.AddABillUsage(Acct(), row2, m, Unit(), ExchangeSet{}, "USD", "");
  ASSERT_EQ(u.UsageList.size(), 1u);
  EXPECT_EQ(row2->Coverage, 0.5);
  EXPECT_EQ(row2->OrderList[0].Invoice, 5);
  auto j = common::ToJson(*u.UsageList[0]);
  EXPECT_EQ(j.find("\"coverage\":0.5"), j.rfind("\"coverage\""));  // the row's coverage is hidden
  EXPECT_EQ(j.rfind("{\"unitId\":\"unitA\",\"unitName\":\"/a\",\"coverage\":0.5,\"accountId\":\"acc\"", 0), 0u) << j;

  auto no_dims = Row();
  no_dims->DimList = {ABillGroupRowDim{"region", GroupKey{"r9", ""}}};
  UBillUsage miss;
  miss.AddABillUsage(Acct(), no_dims, m, Unit(), ExchangeSet{}, "USD", "");
  EXPECT_TRUE(miss.UsageList.empty());
}

TEST(UBillUsage, ResourceMappingAndApplyPrev) {
  auto m = Mapping(0, {}, true);
  UBillUsage u;
  u.Timestamp = "2024-03";
  u.AddABillUsage(Acct(), Row(), m, Unit(), ExchangeSet{}, "USD", "");
  u.WithUncategorized(Acct(), Row(), m, ExchangeSet{}, "USD", "");
  EXPECT_TRUE(u.UsageList.empty());
  u.AddABillUsageResourceMapping(Acct(), Row(), m, Unit(), ExchangeSet{}, "USD", "");
  ASSERT_EQ(u.UsageList.size(), 1u);
  EXPECT_EQ(u.UsageList[0]->UnitName, "a");
  EXPECT_EQ(u.UsageList[0]->Coverage, 1);

  auto feb = std::make_shared<UBillUsage>();
  feb->Timestamp = "2024-02";
  feb->AddABillUsageResourceMapping(Acct(), Row(40), m, Unit(), ExchangeSet{}, "USD", "");
  auto mar = std::make_shared<UBillUsage>(u);
  auto extra = Row();
  extra->ChargeItemCode = "disk";
  mar->AddABillUsageResourceMapping(Acct(), extra, m, Unit(), ExchangeSet{}, "USD", "");
  extra->Bill.Payment.Prev->Total = 9;
  UBillUsageList l{mar, feb};
  l.ApplyPrev();
  EXPECT_EQ(mar->UsageList[0]->UsageByGroup->Bill.Payment.Prev->Total, 40);
  EXPECT_EQ(extra->Bill.Payment.Prev->Total, 0);

  UBillUsageByGroupList entries{mar->UsageList[0]};
  auto region = mar->UsageList[0]->UsageByGroup;
  region->GroupKey.Key = "r1";
  EXPECT_EQ(entries.GroupBy("region").begin()->first, "cpu\u279Cr1\u279CECS");
}

}  // namespace
}  // namespace nurv::base
