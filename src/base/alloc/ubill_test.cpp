#include <gtest/gtest.h>

#include "base/alloc/mapping_views.h"
#include "base/alloc/ubill.h"
#include "base/core/slope.h"
#include "base/core/unit_value.h"
#include "base/core/user.h"
#include "common/i18n.h"

namespace nurv::base {
namespace {

constexpr const char* kMonth = "2024-09";

UnitTree Node(std::string id, std::string full, std::vector<UnitTree> children = {}) {
  UnitTree t;
  t.Id = std::move(id);
  t.FullName = std::move(full);
  t.ShortName = t.FullName.substr(t.FullName.rfind('/') + 1);
  t.Children = std::move(children);
  return t;
}

// U with A and B, B with B1.
UnitTree Tree() { return Node("U", "/U", {Node("A", "/U/A"), Node("B", "/U/B", {Node("B1", "/U/B/B1")})}); }

void SetAll(Bill& b, double v) {
  b.Price = NewAmount(b.Currency);
  b.Price->Total = v;
  b.Invoice.Curr = b.Price;
  b.Payment.Curr = b.Price;
}

Bill Figures(double v, std::string_view currency = "USD", std::string_view ts = kMonth) {
  Bill b = NewBill(kMonthly, ts, currency);
  SetAll(b, v);
  return b;
}

ABillGroupRow Row(std::string value, double v, std::string_view currency) {
  ABillGroupRow r;
  r.Dims.push_back(ABillGroupRowDim{"resource", GroupKey{std::move(value), ""}});
  r.Bill = Figures(v, currency);
  return r;
}

// An account bill with one group "ecs" of the given rows.
std::shared_ptr<ABill> Account(std::string id, std::vector<double> rows, std::string_view currency = "USD",
                               std::string_view ts = kMonth) {
  auto a = std::make_shared<ABill>();
  a->Id = id;
  a->Name = "name-" + id;
  a->Type = "AWS";
  a->GroupBy = "service";
  a->Bill = Figures(0, currency, ts);
  ABillGroup g;
  g.GroupKey = GroupKey{"ecs", "Compute"};
  g.Bill = Figures(0, currency, ts);
  g.Rows.emplace();
  double sum = 0;
  for (size_t i = 0; i < rows.size(); ++i) {
    g.Rows->push_back(Row("r" + std::to_string(i), rows[i], currency));
    sum += rows[i];
  }
  SetAll(g.Bill, sum);
  SetAll(a->Bill, sum);
  a->Groups.push_back(std::move(g));
  return a;
}

UnitMappingExt UM(std::string id, double coverage) {
  UnitMappingExt m;
  m.UnitId = id;
  m.UnitName = "/" + id;
  m.Coverage = coverage;
  return m;
}

GroupMappingExt GroupMapping(std::vector<UnitMappingExt> units) {
  GroupMappingExt g;
  g.GroupKey = "ecs";
  for (const auto& u : units) g.Coverage += u.Coverage;
  g.UnitMappingList = std::move(units);
  return g;
}

GroupRowMappingExt RowMapping(std::string value, std::vector<UnitMappingExt> units) {
  GroupRowMappingExt r;
  r.Dims.push_back(ABillGroupRowDim{"resource", GroupKey{std::move(value), ""}});
  r.UnitMappingList = std::move(units);
  return r;
}

MonthlyMappingExt Mapping(std::string account, GroupMappingExt group, std::string access = "") {
  MonthlyMappingExt m;
  m.Month = kMonth;
  AccountMappingExt& am = m.AccountMappingList.emplace_back();
  am.AccountId = std::move(account);
  am.RbacAccessId = std::move(access);
  am.OwnerId = "owner-" + am.RbacAccessId;
  am.GroupMappingList.push_back(std::move(group));
  return m;
}

User UserOf(std::string currency) {
  User u;
  u.Currency = std::move(currency);
  return u;
}

RulesetExt Rs() {
  RulesetExt rs;
  rs.Id = "rs1";
  rs.Name = "Ruleset";
  return rs;
}

UBill NewBillFor(const UnitTree& tree, std::string currency = "USD") {
  return NewUBillFromUnitTree(UserOf("USD"), tree, Rs(), kMonthly, kMonth, currency);
}

double Cur(const Bill& b) { return Bill::TotalOf(b.Invoice.Curr); }
double Prev(const Bill& b) { return Bill::TotalOf(b.Invoice.Prev); }

// USD is the base; one USD is 8 CNY this month and 10 CNY the month before.
ExchangeSet Rates() {
  ExchangeSet ex;
  ex.BaseCode = "USD";
  ex.ByDate.push_back(ExchangeByDate{"2024-09", {Rate{"CNY", 8, false, 0}}, false});
  ex.ByDate.push_back(ExchangeByDate{"2024-08", {Rate{"CNY", 10, false, 0}}, false});
  return ex;
}

TEST(UBillBuild, SelfChildFirstAndCurrencyRule) {
  UBill u = NewUBillFromUnitTree(UserOf("EUR"), Tree(), Rs(), kMonthly, kMonth, "");
  EXPECT_EQ(u.Bill.Currency, "EUR");
  ASSERT_EQ(u.Children.size(), 3u);
  EXPECT_EQ(u.Children[0].Id, "U");
  EXPECT_EQ(u.Children[0].FullName, "/");
  EXPECT_EQ(u.Children[1].Id, "A");
  EXPECT_EQ(u.Children[2].Id, "B");
  EXPECT_EQ(u.Children[2].Bill.Currency, "EUR");
  EXPECT_EQ(u.Children[2].RulesetId, "rs1");
  EXPECT_EQ(NewBillFor(Tree(), "JPY").Children[1].Bill.Currency, "JPY");
  std::string json = common::ToJson(u);
  EXPECT_NE(json.find("\"billByCurrency\":[]"), std::string::npos) << json;
  EXPECT_NE(json.find("\"mountPoint\":null"), std::string::npos) << json;
}

// The group of 100 mapped 50 % to U, 30 % to A and 20 % to B1.
TEST(UBillAllocate, GroupSplitOverTheTree) {
  const UnitTree tree = Tree();
  const ExchangeSet ex = Rates();
  UBill u = NewBillFor(tree);
  auto m = Mapping("a1", GroupMapping({UM("U", 0.5), UM("A", 0.3), UM("B1", 0.2)}));
  u.AddABill(Account("a1", {60, 40}), m, tree, ex, "");
  EXPECT_DOUBLE_EQ(Cur(u.Bill), 100);
  EXPECT_DOUBLE_EQ(Cur(u.Children[0].Bill), 50);
  EXPECT_DOUBLE_EQ(Cur(u.Children[1].Bill), 30);
  EXPECT_DOUBLE_EQ(Cur(u.Children[2].Bill), 20);
  ASSERT_EQ(u.BillByAccount.size(), 1u);
  const auto& groups = u.BillByAccount[0].Groups;
  ASSERT_EQ(groups.size(), 3u);
  EXPECT_EQ(groups[2].UnitId, "B1");
  EXPECT_DOUBLE_EQ(groups[2].Coverage, 0.2);
  ASSERT_EQ(groups[2].Rows.size(), 2u);
  EXPECT_DOUBLE_EQ(Cur(groups[2].Rows[0].Bill), 12);  // 60 × 0.2
  ASSERT_EQ(u.Children[2].BillByAccount.size(), 1u);
  ASSERT_EQ(u.Children[2].BillByAccount[0].Groups.size(), 1u);
  EXPECT_EQ(u.Children[2].BillByAccount[0].Groups[0].UnitId, "B1");
  // Only what was allocated counts once in the source currency.
  ASSERT_EQ(u.BillByCurrency.size(), 1u);
  EXPECT_DOUBLE_EQ(Cur(u.BillByCurrency[0]), 100);
  EXPECT_EQ(u.ABillList.size(), 1u);

  // Half outside the tree: only the half inside counts.
  UBill half = NewBillFor(tree);
  half.AddABill(Account("a1", {100}), Mapping("a1", GroupMapping({UM("U", 0.5), UM("X", 0.5)})), tree, ex, "");
  EXPECT_DOUBLE_EQ(Cur(half.Bill), 50);
  EXPECT_DOUBLE_EQ(Cur(half.BillByCurrency[0]), 50);

  // Another period, no mapping, a zero-coverage group: nothing allocated.
  UBill none = NewBillFor(tree);
  none.AddABill(Account("a1", {100}, "USD", "2024-08"), m, tree, ex, "");
  EXPECT_TRUE(none.ABillList.empty());
  none.AddABill(Account("a1", {100}), m, tree, ex, "grant");
  auto zero = GroupMapping({UM("U", 1)});
  zero.Coverage = 0;
  none.AddABill(Account("a1", {100}), Mapping("a1", zero), tree, ex, "");
  EXPECT_EQ(none.ABillList.size(), 2u);
  EXPECT_DOUBLE_EQ(Cur(none.Bill), 0);
  EXPECT_TRUE(none.BillByAccount.empty() || none.BillByAccount[0].Groups.empty());
}

TEST(UBillAllocate, RowMappingsGiveOneGroupPerRowAndUnit) {
  const UnitTree tree = Tree();
  UBill u = NewBillFor(tree);
  auto gm = GroupMapping({});
  gm.Coverage = 0;  // not consulted for rows
  gm.GroupRowMappingList = {RowMapping("r0", {UM("A", 1)}), RowMapping("r1", {UM("A", 0.5), UM("B", 0.5)})};
  u.AddABill(Account("a1", {60, 40}), Mapping("a1", gm), tree, Rates(), "");
  const auto& groups = u.BillByAccount.at(0).Groups;
  ASSERT_EQ(groups.size(), 3u);
  for (const auto& g : groups) {
    EXPECT_EQ(g.GroupKey.Key, "ecs");
    EXPECT_EQ(g.Rows.size(), 1u);
  }
  EXPECT_DOUBLE_EQ(Cur(groups[1].Bill), 20);
  EXPECT_DOUBLE_EQ(Cur(u.Bill), 100);
  EXPECT_DOUBLE_EQ(Cur(u.Children[1].Bill), 80);
  EXPECT_DOUBLE_EQ(Cur(u.BillByCurrency.at(0)), 100);
}

TEST(UBillAllocate, ForeignCurrencyConvertsAndFinishes) {
  const UnitTree tree = Tree();
  const ExchangeSet ex = Rates();
  UBill u = NewBillFor(tree);
  auto a = Account("a1", {80}, "CNY");
  a->Groups[0].Bill.Invoice.Prev = a->Groups[0].Bill.Invoice.Curr;
  u.AddABill(a, Mapping("a1", GroupMapping({UM("U", 0.5), UM("A", 0.5)})), tree, ex, "");
  EXPECT_DOUBLE_EQ(Cur(u.Bill), 10);                        // 80 CNY at 1/8
  EXPECT_DOUBLE_EQ(Prev(u.BillByAccount[0].Groups[0].Bill), 4);  // 40 CNY at 1/10
  ASSERT_EQ(u.BillByCurrency.size(), 1u);
  EXPECT_EQ(u.BillByCurrency[0].Currency, "CNY");
  EXPECT_DOUBLE_EQ(Cur(u.BillByCurrency[0]), 80);
  // A child keeps its own-currency entry besides the source one.
  const auto& child = u.Children[1];
  ASSERT_EQ(child.BillByCurrency.size(), 2u);
  u.Finish(UserOf("USD"), ex);
  ASSERT_EQ(u.RateList.size(), 1u);
  EXPECT_EQ(u.RateList[0].From, "CNY");
  EXPECT_EQ(u.RateList[0].To, "USD");
  EXPECT_DOUBLE_EQ(u.RateList[0].Rate, 0.125);
  EXPECT_EQ(u.Children[1].BillByCurrency[0].Currency, "USD");  // descending
  EXPECT_DOUBLE_EQ(Cur(u.Children[1].BillByCurrency[0]), 5);
  EXPECT_EQ(u.Children[0].Id, "U@root");
  u.Finish(UserOf("USD"), ex);
  EXPECT_EQ(u.Children[0].Id, "U@root");
  EXPECT_EQ(u.RateList.size(), 1u);
}

TEST(UBillAllocate, OneShareAcrossGrantsAndLookups) {
  const UnitTree tree = Tree();
  UBill u = NewBillFor(tree);
  MonthlyMappingExt m = Mapping("a1", GroupMapping({UM("U", 1)}), "g1");
  m.AccountMappingList.push_back(Mapping("a1", GroupMapping({UM("A", 1)}), "g2").AccountMappingList[0]);
  u.AddABill(Account("a1", {10}), m, tree, Rates(), "g1");
  u.AddABill(Account("a1", {20}), m, tree, Rates(), "g2");
  ASSERT_EQ(u.BillByAccount.size(), 1u);
  EXPECT_EQ(u.BillByAccount[0].OwnerId, "owner-g1");
  EXPECT_DOUBLE_EQ(Cur(u.BillByAccount[0].Bill), 30);
  EXPECT_DOUBLE_EQ(Cur(u.Children[1].Bill), 20);
  EXPECT_EQ(u.GetABillById("a1"), &u.BillByAccount[0]);
  EXPECT_EQ(u.GetChildById("B"), &u.Children[2]);
  EXPECT_EQ(u.GetChildById("zz"), nullptr);
  EXPECT_EQ(u.ByChildM().size(), 3u);
  EXPECT_EQ(u.ByCurrencyM().at("USD"), &u.BillByCurrency[0]);
  u.AddRate(RateForCalc{kMonth, "CNY", "USD", 0.1, false});
  u.AddRate(RateForCalc{kMonth, "CNY", "USD", 0.2, false});
  EXPECT_EQ(u.RateList.size(), 1u);
}

TEST(UBillAllocate, ResourceMappedAccount) {
  const UnitTree tree = Tree();
  UBill u = NewBillFor(tree);
  AccountMappingExt am;
  am.AccountId = "a1";
  am.IsResourceMapping = true;
  ResourceBillsByUnit parts{{"U", Account("a1", {30})}, {"A", Account("a1", {70})}};
  // A resource-mapped account fed to AddABill stays in the list only.
  MonthlyMappingExt m;
  m.AccountMappingList.push_back(am);
  u.AddABill(Account("a1", {5}), m, tree, Rates(), "");
  EXPECT_DOUBLE_EQ(Cur(u.Bill), 0);
  u.AddABillResourceMapping(parts, tree, Rates(), am);
  EXPECT_DOUBLE_EQ(Cur(u.Bill), 100);
  EXPECT_EQ(u.ABillList.size(), 3u);
  const auto& share = u.BillByAccount.at(0);
  EXPECT_TRUE(share.IsResourceMapping);
  ASSERT_EQ(share.Groups.size(), 2u);
  std::map<std::string, std::string> names;
  for (const auto& g : share.Groups) names[g.UnitId] = g.UnitName;
  EXPECT_EQ(names["U"], "/U");
  EXPECT_EQ(names["A"], "/U/A");
  EXPECT_EQ(u.Children[0].BillByAccount.at(0).Groups.at(0).UnitName, "/");
  EXPECT_EQ(u.Children[1].BillByAccount.at(0).Groups.at(0).UnitName, "A");
  EXPECT_DOUBLE_EQ(Cur(u.Children[1].Bill), 70);
  EXPECT_TRUE(u.Children[2].BillByAccount.empty() || u.Children[2].BillByAccount[0].Groups.empty());

  // A part of a unit deep below a sub-unit reaches that sub-unit's entry,
  // named by the deep unit's short name; an unknown unit counts at the top.
  UBill deep = NewBillFor(tree);
  deep.AddABillResourceMapping({{"B1", Account("a1", {8})}, {"zz", Account("a1", {2})}}, tree, Rates(), am);
  EXPECT_DOUBLE_EQ(Cur(deep.Bill), 10);
  EXPECT_DOUBLE_EQ(Cur(deep.Children[2].Bill), 8);
  EXPECT_EQ(deep.Children[2].BillByAccount.at(0).Groups.at(0).UnitName, "B1");
  EXPECT_DOUBLE_EQ(Cur(deep.Children[0].Bill) + Cur(deep.Children[1].Bill), 0);
}

TEST(UBillAmounts, DisAmountAndSorts) {
  struct Case {
    double price, invoice, want;
  };
  for (const Case c : {Case{100, 80, 20}, Case{100, 100, 0}, Case{-100, -80, 20}, Case{0, 5, 0}, Case{100, 0, 0}}) {
    UBill u = NewBillFor(Tree());
    SetAll(u.Bill, c.invoice);
    u.Bill.Price->Total = c.price;
    EXPECT_DOUBLE_EQ(u.DisAmount(), c.want) << c.price << " " << c.invoice;
  }
  UBill u = NewBillFor(Tree());
  SetAll(u.Children[1].Bill, 5);
  SetAll(u.Children[2].Bill, 9);
  u.SortUBillListByPaymentDesc();
  EXPECT_EQ(u.Children[0].Id, "B");
  EXPECT_EQ(u.Children[1].Id, "A");
}

double CalcSlopeOf(std::vector<double> v) { return CalcSlope(v, 0.5); }

UBillRef Period(std::string ts, double payment) {
  auto u = std::make_shared<UBill>(NewUBillFromUnitTree(UserOf("USD"), Tree(), Rs(), kMonthly, ts, ""));
  SetAll(u->Bill, payment);
  return u;
}

TEST(UBillList, SumsAveragesAndDiscount) {
  UBillList list{Period("2024-07", 10), Period("2024-08", 20), Period("2024-09", 30)};
  list[2]->Bill.NoData = true;
  EXPECT_DOUBLE_EQ(PaymentAvg(list, {"2024-09"}), 15);
  EXPECT_DOUBLE_EQ(PaymentAvg(list, {}), 20);
  EXPECT_DOUBLE_EQ(PaymentAvg(list, {"2024-07", "2024-08", "2024-09"}), 0);
  EXPECT_EQ(Payment(list), common::Decimal::FromInt(60));
  for (auto& u : list) u->Bill.Price->Total = 100;
  list[0]->Bill.Invoice.Curr->Total = 80;
  list[1]->Bill.Invoice.Curr->Total = 80;
  list[2]->Bill.Invoice.Curr->Total = 80;
  EXPECT_DOUBLE_EQ(DisAmount(list), 60);
  list[2]->Bill.Invoice.Curr->Total = 140;
  EXPECT_DOUBLE_EQ(DisAmount(list), 0);
  EXPECT_GT(InvoiceSlope(list), 0);
  EXPECT_EQ(GetByTimestamp(list, "2024-08"), list[1].get());
  auto by_child = GroupByChild({list[2], list[0], list[1]});
  ASSERT_EQ(by_child.at("A").size(), 3u);
  EXPECT_EQ(by_child.at("A")[0]->Bill.Timestamp, "2024-07");
  for (size_t i = 0; i < 3; ++i) SetAll(by_child.at("A")[i]->Bill, 10.0 * static_cast<double>(i + 1));
  EXPECT_EQ(Invoice(by_child.at("A")), common::Decimal::FromInt(60));
  EXPECT_EQ(CalcInvoiceSlopAsIcon(by_child.at("A")), InvoiceSlopeIcon(CalcSlopeOf({10, 20, 30})));
}

TEST(UBillList, ApplyPrevLinksNewestFirst) {
  const UnitTree tree = Tree();
  const ExchangeSet ex = Rates();
  auto m = Mapping("a1", GroupMapping({UM("U", 0.5), UM("A", 0.5)}));
  auto make = [&](std::string ts, double v, bool with_account) {
    auto u = std::make_shared<UBill>(NewUBillFromUnitTree(UserOf("USD"), tree, Rs(), kMonthly, ts, ""));
    if (with_account) u->AddABill(Account("a1", {v}, "USD", ts), m, tree, ex, "");
    u->Finish(UserOf("USD"), ex);
    return u;
  };
  UBillList list{make("2024-07", 10, true), make("2024-09", 30, true), make("2024-08", 20, false)};
  list[2]->Bill.Invoice.Prev = NewAmount("USD");
  list[2]->Bill.Invoice.Prev->Total = 7;  // the oldest keeps its own
  list[0]->Bill.Invoice.Prev = NewAmount("USD");
  list[0]->Bill.Invoice.Prev->Total = 99;
  ApplyPrev(list);
  ASSERT_EQ(list[0]->Bill.Timestamp, "2024-09");
  EXPECT_EQ(list[1]->Bill.Timestamp, "2024-08");
  EXPECT_EQ(list[2]->Bill.Timestamp, "2024-07");
  EXPECT_DOUBLE_EQ(Prev(list[0]->Bill), 0);   // 2024-08 allocated nothing
  EXPECT_DOUBLE_EQ(Prev(list[1]->Bill), 10);
  EXPECT_DOUBLE_EQ(Prev(list[2]->Bill), 99);  // unchanged
  // The account is new in 2024-09 against 2024-08: zero previous values.
  const auto& share = list[0]->BillByAccount.at(0);
  EXPECT_TRUE(share.Bill.Invoice.Prev.has_value());
  EXPECT_DOUBLE_EQ(Prev(share.Groups.at(0).Bill), 0);
  EXPECT_DOUBLE_EQ(Prev(list[1]->Children[1].Bill), 5);
}

TEST(UBillList, ResourceGroupsLinkByUnitAndKey) {
  auto share = [](std::vector<std::pair<std::string, double>> groups) {
    UBillByAccount s;
    s.AccountId = "a1";
    s.IsResourceMapping = true;
    s.Bill = Figures(0);
    for (auto& [unit, v] : groups) {
      UBillByAccountGroup& g = s.Groups.emplace_back();
      g.GroupKey = GroupKey{"ecs", ""};
      g.UnitId = unit;
      g.Bill = Figures(v);
    }
    return s;
  };
  auto cur = std::make_shared<UBill>(NewBillFor(Tree()));
  auto prev = std::make_shared<UBill>(NewUBillFromUnitTree(UserOf("USD"), Tree(), Rs(), kMonthly, "2024-08", ""));
  cur->BillByAccount.push_back(share({{"A", 1}, {"B", 2}, {"C", 3}}));
  prev->BillByAccount.push_back(share({{"B", 20}, {"A", 10}}));
  UBillList list{prev, cur};
  ApplyPrev(list);
  const auto& g = list[0]->BillByAccount[0].Groups;
  EXPECT_DOUBLE_EQ(Prev(g[0].Bill), 10);
  EXPECT_DOUBLE_EQ(Prev(g[1].Bill), 20);
  EXPECT_DOUBLE_EQ(Prev(g[2].Bill), 0);
}

TEST(UBillList, RankingsAndSkipZero) {
  auto u = Period(kMonth, 0);
  auto add = [&](std::string name, std::string type, double v, bool no_data) {
    UBillByAccount& s = u->BillByAccount.emplace_back();
    s.AccountName = name;
    s.AccountType = type;
    s.Bill = Figures(v);
    s.Bill.NoData = no_data;
  };
  add("prod", "AWS", 5, false);
  add("prod", "AWS", 7, false);
  add("dev", "AWS", 9, false);
  add("gone", "AWS", 100, true);
  auto ranked = AsABillListSortByPaymentDesc({u}, "zh");
  ASSERT_EQ(ranked.size(), 2u);
  EXPECT_EQ(ranked[0].Unit, "prod(" + common::ToChinese("AWS") + ")");
  EXPECT_DOUBLE_EQ(ranked[0].Value, 12);
  SetAll(u->Children[0].Bill, 4);
  UBillChild& unc = u->Children.emplace_back();
  unc.Id = kUncategorizedChildId;
  unc.FullName = "Uncategorized";
  unc.Bill = Figures(50);
  auto children = AsUBillListSortByPaymentDesc({u, u}, "", true);
  ASSERT_EQ(children.size(), 3u);
  EXPECT_EQ(children[0].Unit, "/");
  EXPECT_DOUBLE_EQ(children[0].Value, 8);
  EXPECT_TRUE(children[0].Attr.empty());
  EXPECT_EQ(AsUBillListSortByPaymentDesc({u}, "", false)[0].Unit, "Uncategorized");

  UBillByAccount& s = u->BillByAccount[0];
  s.Groups.resize(2);
  s.Groups[0].Bill = Figures(0.000001);
  s.Groups[1].Bill = Figures(0.0000001);
  s.Groups[1].Bill.Price->Total = 50;
  SkipZero(UBillList{u});
  EXPECT_EQ(s.Groups.size(), 1u);
}

TEST(UBillList, Overview) {
  BillOverview empty = ToBillOverview({}, "unit", false);
  EXPECT_TRUE(empty.Meta.ScopeMode.empty());
  EXPECT_TRUE(empty.Periods.empty());
  const UnitTree tree = Tree();
  auto u = std::make_shared<UBill>(NewBillFor(tree));
  u->AddABill(Account("a1", {100}), Mapping("a1", GroupMapping({UM("A", 1)})), tree, Rates(), "");
  u->AddABill(Account("a2", {3}), Mapping("a1", GroupMapping({UM("A", 1)})), tree, Rates(), "");
  BillOverview o = ToBillOverview({u}, "account", true);
  EXPECT_EQ(o.Meta.ScopeMode, "domain");
  EXPECT_EQ(o.Meta.ScopeName, "U");
  EXPECT_DOUBLE_EQ(o.PaymentSummary, 100);
  ASSERT_EQ(o.Periods.size(), 1u);
  EXPECT_EQ(o.Periods[0].Groups.GroupTotalCount, 2);  // the unmapped account too
  EXPECT_EQ(o.Periods[0].Groups.GroupRows[1][0].text, "\"a2\"");
  auto units = u->ToBillOverviewPeriod("unit");
  EXPECT_EQ(units.Groups.GroupColumns.size(), 9u);
  EXPECT_EQ(units.Groups.GroupTotalCount, 3);
  auto service = u->ToBillOverviewPeriod("service");
  EXPECT_TRUE(service.Groups.GroupColumns.empty());
  EXPECT_EQ(service.Groups.GroupTotalCount, 0);
}

TEST(UBillUncategorized, GroupRestAndRowRest) {
  const UnitTree tree = Tree();
  const ExchangeSet ex = Rates();
  UBill u = NewBillFor(tree);
  auto m = Mapping("a1", GroupMapping({UM("A", 0.7)}));
  u.AddABill(Account("a1", {0.6, 0.4}), m, tree, ex, "");
  u.AddABill(Account("a9", {5}), m, tree, ex, "");  // no mapping
  EXPECT_FALSE(u.PaymentUncategorized().second);
  u.WithUncategorized("zh", m, ex);
  auto [pay, found] = u.PaymentUncategorized();
  EXPECT_TRUE(found);
  EXPECT_DOUBLE_EQ(pay, 0.3);
  EXPECT_DOUBLE_EQ(Cur(u.Bill), 0.7);
  EXPECT_EQ(u.Children.back().FullName, "未分配");
  EXPECT_TRUE(m.AccountMappingList[0].GroupMappingList[0].Exist);
  u.WithUncategorized("en", m, ex);
  EXPECT_EQ(u.Children.back().FullName, "未分配");
  EXPECT_DOUBLE_EQ(u.PaymentUncategorized().first, 0.6);

  // Rows of 100 (mapped 1.0) and 900 (mapped nowhere): the whole 900 is left.
  UBill rows = NewBillFor(tree);
  auto gm = GroupMapping({});
  gm.GroupRowMappingList = {RowMapping("r0", {UM("A", 1)})};
  auto rm = Mapping("a1", gm);
  rows.AddABill(Account("a1", {100, 900}), rm, tree, ex, "");
  rows.WithUncategorized("", rm, ex);
  EXPECT_EQ(rows.Children.back().FullName, "Uncategorized");
  EXPECT_DOUBLE_EQ(rows.PaymentUncategorized().first, 900);
  EXPECT_DOUBLE_EQ(Cur(rows.Bill) + rows.PaymentUncategorized().first, 1000);
}

UnitTreeMount Mounted() {
  UnitTreeMount root;
  root.MountPoint.Id = "m1";
  root.MountPoint.RulesetIdRemote = "rs-remote";
  root.MountPoint.RulesetNameRemote = "Remote";
  root.Id = "m1-u1";
  root.ShortName = "shared";
  root.FullName = "/mine/shared";
  UnitTreeMount child;
  child.MountPoint = root.MountPoint;
  child.Id = "m1-u2";
  child.ShortName = "team";
  child.FullName = "/mine/shared/team";
  root.Children.push_back(child);
  return root;
}

TEST(UBillShared, MergeMountPointAndChildEntry) {
  const UnitTree tree = Node("u1", "/x", {Node("u2", "/x/y")});
  const ExchangeSet ex = Rates();
  UBill u = NewBillFor(tree);
  u.AddABill(Account("a1", {100}), Mapping("a1", GroupMapping({UM("u2", 1)})), tree, ex, "");
  u.Finish(UserOf("USD"), ex);
  UBillChild plain = u.ToUBillChild(Mounted());
  EXPECT_EQ(plain.Id, "m1-u1");
  ASSERT_TRUE(plain.MountPoint);

  u.MergeMountPoint(Mounted());
  EXPECT_EQ(u.Id, "m1-u1");
  EXPECT_EQ(u.FullName, "/mine/shared");
  EXPECT_EQ(u.RulesetId, "rs-remote");
  EXPECT_EQ(u.Children[0].Id, "m1-u1@root");
  EXPECT_EQ(u.Children[0].FullName, "/");
  EXPECT_EQ(u.Children[1].Id, "m1-u2");
  EXPECT_EQ(u.Children[1].ShortName, "team");
  const auto& g = u.BillByAccount.at(0).Groups.at(0);
  EXPECT_EQ(g.UnitId, "m1-u2");
  EXPECT_EQ(g.UnitName, "/mine/shared/team");
  EXPECT_EQ(g.Rows.at(0).UnitId, "m1-u2");
  EXPECT_EQ(u.Children[1].BillByAccount.at(0).Groups.at(0).UnitId, "m1-u2");

  UnitTreeMount other = Mounted();
  other.MountPoint.Id = "m2";
  u.MergeMountPoint(other);
  EXPECT_EQ(u.Id, "m1-u1");
  EXPECT_EQ(u.BillByAccount[0].Groups[0].UnitId, "m1-u2");
  UBillChild merged = u.ToUBillChild(other);
  EXPECT_EQ(merged.Id, "m1-u1");
  EXPECT_EQ(merged.MountPoint->Id, "m1");
  EXPECT_DOUBLE_EQ(Cur(merged.Bill), 100);
}

}  // namespace
}  // namespace nurv::base
