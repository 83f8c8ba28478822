#include <gtest/gtest.h>

#include <algorithm>

#include "base/alloc/domain.h"
#include "base/alloc/mapping_views.h"
#include "base/alloc/stored_mappings.h"

namespace nurv::base {
namespace {

ABillGroupRowDimList Dims(std::string service, std::string desc = "") {
  ABillGroupRowDim d;
  d.GroupBy = "service";
  d.GroupKey.Key = std::move(service);
  d.GroupKey.Desc = std::move(desc);
  return {d};
}

AccountMapping Account(std::string id, std::string access = "") {
  AccountMapping a;
  a.AccountId = std::move(id);
  a.RbacAccessId = std::move(access);
  a.GroupBy = "service";
  return a;
}

TEST(MonthlyMappingTrim, NormalisesEveryLevel) {
  MonthlyMapping m = NewMonthlyMapping("2025-03");
  AccountMapping own = Account("a1");
  GroupMapping direct;
  direct.GroupKey = "ec2";
  direct.UnitMappingList = {{"u1", 0.5}, {"u2", 0}};
  direct.GroupRowMappingList = {GroupRowMapping{Dims("x"), {{"u1", 0.3}}}};
  GroupMapping empty;
  empty.GroupKey = "none";
  empty.UnitMappingList = {{"u1", 0}};
  empty.GroupRowMappingList = {GroupRowMapping{Dims("x"), {{"u1", 0}}}};
  GroupMapping rows;
  rows.GroupKey = "s3";
  rows.GroupRowMappingList = {GroupRowMapping{Dims("y"), {{"u1", 0.3}, {"u2", 0}}},
                              GroupRowMapping{Dims("z"), {{"u1", 0}}}};
  own.GroupMappingList = {direct, empty, rows};
  AccountMapping shared = Account("a1", "rua1");  // same account through a grant: dropped
  AccountMapping by_resource = Account("a2");
  by_resource.IsResourceMapping = true;
  by_resource.GroupMappingList = {direct};
  m.AccountMappingList = {own, shared, by_resource};
  m.Trim();
  ASSERT_EQ(m.AccountMappingList.size(), 2u);
  const auto* a1 = m.GetAccountMapping("a1", "");
  ASSERT_NE(a1, nullptr);
  EXPECT_EQ(m.GetAccountMapping("a1", "rua1"), nullptr);
  ASSERT_EQ(a1->GroupMappingList.size(), 2u);
  EXPECT_EQ(a1->GroupMappingList[0].UnitMappingList.size(), 1u);
  EXPECT_TRUE(a1->GroupMappingList[0].GroupRowMappingList.empty());
  ASSERT_EQ(a1->GroupMappingList[1].GroupRowMappingList.size(), 1u);
  EXPECT_EQ(a1->GroupMappingList[1].GroupRowMappingList[0].UnitMappingList.size(), 1u);
  EXPECT_TRUE(m.GetAccountMapping("a2", "")->GroupMappingList.empty());
}

TEST(MonthlyMappingLookups, RowsRulesetsAndCopies) {
  GroupMapping g;
  g.UnitMappingList = {{"u", 0}};
  g.GroupRowMappingList = {GroupRowMapping{Dims("s3", "first"), {}}, GroupRowMapping{Dims("s3", "second"), {{"u", 0.4}}}};
  EXPECT_TRUE(g.IsRowMapping());
  EXPECT_EQ(g.GetRowMapping(Dims("s3"))->Dims[0].GroupKey.Desc, "second");
  g.GroupRowMappingList[1].UnitMappingList[0].Coverage = 0;
  EXPECT_EQ(g.GetRowMapping(Dims("s3"))->Dims[0].GroupKey.Desc, "second");  // the last equal row
  EXPECT_EQ(g.GetRowMapping(Dims("ec2")), nullptr);
  g.GroupRowMappingList[1].UnitMappingList[0].Coverage = 0.2;
  g.UnitMappingList[0].Coverage = 0.1;
  EXPECT_FALSE(g.IsRowMapping());
  g.GroupRowMappingList[0].UnitMappingList.clear();
  g.TrimRows();
  EXPECT_EQ(g.GroupRowMappingList.size(), 1u);

  Ruleset rs;
  for (const char* month : {"2024-01", "2024-03", "2024-02"}) {
    MonthlyMapping m = NewMonthlyMapping(month);
    m.AccountMappingList = {Account("a1"), Account("a2")};
    rs.MonthlyMappingList.push_back(m);
  }
  auto latest = rs.LatestMonthlyMappingAsCopy();
  ASSERT_TRUE(latest);
  EXPECT_EQ(latest->Month, "2024-03");
  EXPECT_EQ(rs.MonthlyMappingList[2].Month, "2024-01");
  latest->AccountMappingList.clear();
  EXPECT_EQ(rs.MonthlyMappingList[0].AccountMappingList.size(), 2u);
  EXPECT_EQ(rs.GetMonthlyMapping("2024-04"), nullptr);
  EXPECT_EQ(rs.ListAccountIdsByMonth("2024-02"), (std::vector<std::string>{"a1", "a2"}));

  rs.RemoveAccountMappingIfMissing({});
  EXPECT_EQ(rs.MonthlyMappingList[1].AccountMappingList.size(), 2u);
  rs.RemoveAccountMappingIfMissing({"a2"});
  for (const auto& m : rs.MonthlyMappingList) EXPECT_EQ(m.ListAccountIds(), std::vector<std::string>{"a2"});
  EXPECT_EQ(rs.ListAccountId(), std::vector<std::string>{"a2"});

  // Deep copies share nothing.
  MonthlyMapping m = NewMonthlyMapping("2024-05");
  AccountMapping a = Account("a1");
  a.Includes.Dimensions.push_back(Dimension{"region", {"r1"}});
  m.AccountMappingList.push_back(a);
  MonthlyMapping c = m.Copy();
  c.AccountMappingList[0].Includes.Dimensions[0].Values.push_back("r2");
  EXPECT_EQ(m.AccountMappingList[0].Includes.Dimensions[0].Values.size(), 1u);
}

TEST(ResourceMappings, IdsCopiesAndSubtrees) {
  ResourceMapping rm;
  rm.UserId = "u1";
  rm.DomainId = "d1";
  rm.RulesetId = "rs1";
  rm.AccountId = "a1";
  rm.Month = "2025-03";
  EXPECT_EQ(rm.GenId(), "u1::d1::rs1::a1::::2025-03");
  rm.Id = "kept";
  rm.BeforeCreate();
  EXPECT_EQ(rm.Id, "kept");
  ResourceMapping copy = rm.Copy();
  EXPECT_EQ(copy.Id, "");
  copy.Month = "default";
  copy.BeforeCreate();
  EXPECT_EQ(copy.Id, "u1::d1::rs1::a1::::default");

  Domain d;
  d.Id = "domain1";
  d.UnitsById["p"] = Unit{"p", "/p", ""};
  d.UnitsById["c"] = Unit{"c", "/p/c", ""};
  d.UnitsById["o"] = Unit{"o", "/o", ""};
  rm.Filters = {{"n-p", {false, 1, "p"}}, {"n-c", {true, 1, "c"}}, {"n-o", {false, 1, "o"}},
                {"n-m", {false, 1, "mount-d9-u9-rua9-u9"}}};
  auto tree = *d.GetUnitTreeById("p");
  UnitTreeMount mounted;
  mounted.Id = "mount-d9-u9-rua9-u9";
  tree.Mounts.push_back(mounted);
  auto list = rm.ToNrnList(tree);
  std::sort(list.begin(), list.end());
  EXPECT_EQ(list, (std::vector<std::string>{"n-c", "n-p"}));
  EXPECT_EQ(rm.ToNrnListAsMap(tree).size(), 2u);
  auto dims = rm.ToNrnDimsByUnit(tree);
  ASSERT_EQ(dims.size(), 2u);
  EXPECT_EQ(dims["c"].Key, "nrn");
  EXPECT_EQ(dims["c"].Values, std::vector<std::string>{"n-c"});
  EXPECT_EQ(rm.ToNrnListWithUnitId("p"), std::vector<std::string>{"n-p"});
  EXPECT_EQ(ParkedMonth("2025-03"), "2025-03~parked");
}

TEST(MappingViewLookups, SubtreesFiltersAndRows) {
  Domain d;
  d.Id = "domain1";
  d.UnitsById["r"] = Unit{"r", "/r", ""};
  d.UnitsById["c1"] = Unit{"c1", "/r/c1", ""};
  d.UnitsById["c2"] = Unit{"c2", "/r/c2", ""};
  auto root = *d.GetUnitTreeById("r");
  UnitTreeMount mounted;
  mounted.Id = "mount-d9-u9-rua9-u9";
  root.Mounts.push_back(mounted);
  GroupMappingExt g;
  g.UnitMappingList = {{"", "c1", false, 0.2}, {"", "c2", false, 0.3}, {"", "r", false, 0.1},
                       {"", "mount-d9-u9-rua9-u9", false, 0.4}};
  auto merged = g.GetUnitMappingExtAsMergeChild(root);
  EXPECT_NEAR(merged.Coverage, 0.6, 1e-12);
  EXPECT_EQ(merged.UnitName, "/r");
  EXPECT_EQ(g.ListUnitMappingByRoot(root).size(), 3u);

  // Grouped by service: a direct group EC2 and a row group whose row is (S3, r1).
  AccountMappingExt a;
  a.GroupBy = "service";
  GroupMappingExt ec2;
  ec2.GroupKey = "EC2";
  ec2.Coverage = 0.5;
  ec2.UnitMappingList = {{"", "u", true, 0.5}};
  GroupMappingExt s3;
  s3.GroupKey = "S3";
  s3.Coverage = 0.4;
  GroupRowMappingExt row;
  row.Dims = {ABillGroupRowDim{"service", GroupKey{"S3", ""}}, ABillGroupRowDim{"region", GroupKey{"r1", ""}}};
  row.UnitMappingList = {{"", "u", true, 0.4}};
  s3.GroupRowMappingList = {row};
  a.GroupMappingList = {ec2, s3};
  auto dims = a.GetGroupRowDims({"u"});
  std::map<std::string, std::vector<std::string>> by_key;
  for (const auto& dim : dims) by_key[dim.Key] = dim.Values;
  EXPECT_EQ(by_key["service"], (std::vector<std::string>{"EC2", "S3"}));
  EXPECT_EQ(by_key["region"], std::vector<std::string>{"r1"});
  a.GroupMappingList[1].Coverage = 0;  // absent from the bill
  dims = a.GetGroupRowDims({"u"});
  ASSERT_EQ(dims.size(), 1u);
  EXPECT_EQ(dims[0].Values, std::vector<std::string>{"EC2"});
  EXPECT_EQ(a.GetGroupRowDimsCoverageLessThanOne({"u"}).size(), 2u);

  UnitTree u;
  u.Id = "u";
  a.GroupMappingList[1].Coverage = 0.4;
  EXPECT_NEAR(a.GetCoverageFromRBillSumGroupMapping(row.Dims, u), 0.4, 1e-12);
  EXPECT_NEAR(a.GetCoverageFromRBillSumGroupMapping({ABillGroupRowDim{"service", GroupKey{"EC2", ""}}}, u), 0.5,
              1e-12);
  a.GroupBy = "Total";
  EXPECT_EQ(a.GetCoverageFromRBillSumGroupMapping(row.Dims, u), 0);  // two groups

  a.GroupMappingList[0].Coverage = 0.7;
  auto [rest, found] = a.GetGroupAndUnitCoverage(kUncategorizedUnitId, "EC2");
  EXPECT_TRUE(found);
  EXPECT_NEAR(rest, 0.3, 1e-12);

  MonthlyMappingExt view;
  AccountMappingExt x, y;
  x.AccountName = "b";
  y.AccountName = "a";
  GroupMappingExt k2, k1;
  k2.GroupKey = "k2";
  k1.GroupKey = "k1";
  x.GroupMappingList = {k2, k1};
  view.AccountMappingList = {x, y};
  view.Sort();
  EXPECT_EQ(view.AccountMappingList[0].AccountName, "a");
  EXPECT_EQ(view.AccountMappingList[1].GroupMappingList[0].GroupKey, "k1");
}

}  // namespace
}  // namespace nurv::base
