#include "base/model/abill.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/model/account.h"
#include "base/model/md5.h"

namespace nurv::base {
namespace {

ABillGroupRowDim Dim(std::string by, std::string key, std::string desc = "") {
  return ABillGroupRowDim{std::move(by), GroupKey{std::move(key), std::move(desc)}};
}

TEST(RowIds, GoldenValues) {
  const ABillGroupRowDimList dims = {Dim("service", "ecs", "ECS"), Dim("region", "cn-north-1")};
  EXPECT_EQ(common::ToJson(ABillGroupRowDimList{dims[1], dims[0]}),
            R"([{"groupBy":"region","groupKey":{"key":"cn-north-1","desc":""}},)"
            R"({"groupBy":"service","groupKey":{"key":"ecs","desc":"ECS"}}])");
  EXPECT_EQ(GetId(dims), "dim-2e03e5cc4ab71e61a46e2bcb2f782ae1");
  EXPECT_EQ(ValueId(dims), "dimv-d2d3809eb0ef6db9a9915357d19a9e09");
  // Order of the dimensions does not matter; descriptions matter only to GetId.
  EXPECT_EQ(GetId({dims[1], dims[0]}), GetId(dims));
  EXPECT_EQ(ValueId({dims[1], dims[0]}), ValueId(dims));
  ABillGroupRowDimList renamed = {Dim("service", "ecs", "Elastic"), Dim("region", "cn-north-1")};
  EXPECT_NE(GetId(renamed), GetId(dims));
  EXPECT_EQ(ValueId(renamed), ValueId(dims));
  // The empty list hashes "[]".
  EXPECT_EQ(GetId({}), "dim-d751713988987e9331980363e24189ce");
  // Escaping follows the system's JSON writer: <, >, & as \u escapes.
  EXPECT_EQ(common::ToJson(ABillGroupRowDimList{Dim("tag::a<b", "x&y")}),
            R"([{"groupBy":"tag::a\u003cb","groupKey":{"key":"x\u0026y","desc":""}}])");
}

// Values the JSON writer escapes or replaces, and plain ones.
const std::vector<std::string>& AwkwardValues() {
  static const std::vector<std::string> v = {
      "", "ecs", "a\"b", "back\\slash", "<b>&amp;", "\u4e2d\u6587", "\xff", "\xfe", "cut\xc3", "\xed\xa0\x80",
      "\u2028line\u2029", std::string("nul\0in", 7), "tab\tnl\n\x01\x1f", "\U0001F600", "Service 7",
      std::string(40, 'x') + "<"};
  return v;
}

// The ids as their definition gives them: the writer's JSON of the
// dimensions stably sorted by name, and of the sorted "name\0key" strings.
std::string ReferenceGetId(ABillGroupRowDimList dims) {
  std::stable_sort(dims.begin(), dims.end(),
                   [](const ABillGroupRowDim& a, const ABillGroupRowDim& b) { return a.GroupBy < b.GroupBy; });
  return "dim-" + Md5Hex(common::ToJson(dims));
}

std::string ReferenceValueId(const ABillGroupRowDimList& dims) {
  std::vector<std::string> parts;
  for (const auto& d : dims) parts.push_back(d.GroupBy + std::string(1, '\0') + d.GroupKey.Key);
  std::sort(parts.begin(), parts.end());
  return "dimv-" + Md5Hex(common::ToJson(parts));
}

TEST(RowIds, MatchTheWritersJsonForAwkwardValues) {
  const auto& values = AwkwardValues();
  std::vector<ABillGroupRowDimList> lists = {{}};
  for (size_t i = 0; i < values.size(); ++i) {
    const std::string& a = values[i];
    const std::string& b = values[(i + 5) % values.size()];
    const std::string& c = values[(i + 11) % values.size()];
    lists.push_back({Dim(a, b, c)});
    lists.push_back({Dim("service", a, b), Dim("region", c, a), Dim("chargeType", b)});
    // Equal names keep their order; a name that is a prefix of another.
    lists.push_back({Dim("tag", a), Dim("tag", b), Dim("ta", c), Dim("tag\0", a), Dim("", b)});
    lists.push_back({Dim("tag", b), Dim("tag", a), Dim("ta", c), Dim("tag\0", a), Dim("", b)});
  }
  // Every byte alone in otherwise plain lists, in each of the three places.
  for (int c = 0; c < 256; ++c) {
    std::string v = "a";
    v.push_back(static_cast<char>(c));
    v.push_back('b');
    lists.push_back({Dim("service", "ecs", "ECS"), Dim("region", v)});
    lists.push_back({Dim("service", "ecs", v), Dim("region", "r1")});
    lists.push_back({Dim(v, "ecs"), Dim("region", "r1")});
  }
  // Longer lists than are sorted in place.
  ABillGroupRowDimList many;
  for (size_t i = 0; i < 40; ++i) many.push_back(Dim(values[(i * 7) % values.size()], values[i % values.size()]));
  lists.push_back(many);
  for (const auto& dims : lists) {
    SCOPED_TRACE(common::ToJson(dims));
    EXPECT_EQ(GetId(dims), ReferenceGetId(dims));
    EXPECT_EQ(ValueId(dims), ReferenceValueId(dims));
  }
}

TEST(RowIds, DimensionHelpers) {
  ABillGroupRowDimList dims = {Dim("service", "ecs"), Dim("region", "r1"), Dim("service", "rds")};
  ASSERT_NE(GetDim(dims, "service"), nullptr);
  EXPECT_EQ(GetDim(dims, "service")->GroupKey.Key, "ecs");
  EXPECT_EQ(GetDim(dims, "zone"), nullptr);
  auto filters = ToDimList(dims);
  ASSERT_EQ(filters.size(), 3u);
  EXPECT_EQ(filters[1], (Dimension{"region", {"r1"}}));
  ABillGroupRowDimListSet set = {{Dim("a", "1")}, {Dim("a", "1")}, {Dim("b", "2")}};
  auto m = ByIdMap(set);
  EXPECT_EQ(m.size(), 2u);
  EXPECT_EQ(m[GetId(set[0])], &set[1]);  // the later one is kept
}

Account TestAccount() {
  Account a;
  a.Id = "account1";
  a.Name = "main";
  a.Type = "AWS";
  return a;
}

void SetFigures(Bill& b, double price, double invoice, double payment) {
  b.Price->Total = price;
  b.Invoice.Curr->Total = invoice;
  b.Invoice.Curr->OnDemand = invoice;
  b.Payment.Curr->Total = payment;
}

TEST(ABill, NewAndJsonShape) {
  ABill b = NewABill(TestAccount(), "2024-08", "monthly", "USD", "service");
  ABillGroup& g = b.NewGroup("ecs", "ECS");
  EXPECT_FALSE(g.Rows.has_value());
  const std::string json = common::ToJson(b);
  EXPECT_TRUE(json.starts_with(
      R"({"id":"account1","name":"main","type":"AWS","rbacAccessId":"","granularity":"monthly","timestamp":"2024-08","currency":"USD","noData":false,"price":{)"))
      << json;
  EXPECT_NE(json.find(R"("rateList":null,"groupBy":"service","groups":[{"granularity":"monthly")"), std::string::npos);
  EXPECT_NE(json.find(R"("groupKey":{"key":"ecs","desc":"ECS"},"rows":null,"resourceCount":0}])"), std::string::npos);
  EXPECT_TRUE(json.ends_with(
      R"("userDiscount":0,"tagCoverage":{"paymentForTag":0,"paymentTotal":0,"resourceCountCovered":0,"resourceCountTotal":0}})"));
  ABillGroup loose = NewABillGroup("k", "d", "daily", "2024-08-01", "CNY");
  EXPECT_TRUE(loose.Rows.has_value());
  EXPECT_TRUE(loose.Rows->empty());

  auto back = common::FromJson<ABill>(json);
  ASSERT_TRUE(back.has_value()) << back.error().Text();
  EXPECT_EQ(common::ToJson(*back), json);
}

TEST(ABill, FinishSumsTheGroups) {
  ABill b = NewABill(TestAccount(), "2024-08", "monthly", "USD", "service");
  EXPECT_EQ(b.Bill.Payment.Est, std::nullopt);
  SetFigures(b.NewGroup("a", "").Bill, 10, 8, 7);
  ABillGroup& g2 = b.NewGroup("b", "");
  SetFigures(g2.Bill, 20.1234567, 18.0000004, 17);
  g2.Bill.Payment.Est = NewAmount("USD");
  g2.Bill.Payment.Est->Total = 30;
  g2.Bill.Payment.Curr->Overridden = true;
  b.Bill.Coupon->Total = 999;  // replaced by the sums
  b.Finish();
  EXPECT_EQ(b.Bill.Price->Total, 30.123457);
  EXPECT_EQ(b.Bill.Invoice.Curr->Total, 26);
  EXPECT_EQ(b.Bill.Coupon->Total, 0);
  EXPECT_EQ(b.Bill.Payment.Curr->Total, 24);
  EXPECT_FALSE(b.Bill.Payment.Curr->Overridden);  // the flag is not carried
  // The estimate: the group's own where present, else its current payment.
  EXPECT_EQ(b.Bill.Payment.Est->Total, 37);
  EXPECT_EQ(b.Groups[0].GroupKey.Key, "b");  // largest invoice first
  EXPECT_EQ(b.Groups[0].Bill.Price->Total, 20.123457);  // groups rounded to 6 places
  EXPECT_TRUE(b.RateList.has_value());

  ABill empty = NewABill(TestAccount(), "2024-08", "monthly", "USD", "total");
  empty.Bill.Invoice.Curr->Total = 5;
  empty.Finish();
  EXPECT_EQ(empty.Bill.Invoice.Curr->Total, 0);
  EXPECT_EQ(empty.Bill.Payment.Est->Total, 0);
  EXPECT_NE(common::ToJson(empty).find(R"("rateList":[])"), std::string::npos);
}

ABillGroupRow Row(ABillGroupRowDimList dims, const std::string& ts, double invoice) {
  ABillGroupRow r;
  r.Dims = std::move(dims);
  r.Bill = NewBill("monthly", ts, "USD");
  r.Bill.Invoice.Curr->Total = invoice;
  r.Bill.Payment.Curr->Total = invoice;
  r.Bill.Discount.Curr->Total = invoice / 10;
  return r;
}

TEST(ABill, WithLastMonth) {
  ABill last = NewABill(TestAccount(), "2024-07", "monthly", "USD", "service");
  ABillGroup& lg = last.NewGroup("ecs", "ECS");
  SetFigures(lg.Bill, 0, 50, 40);
  lg.Rows = ABillGroupRowList{Row({Dim("region", "r1")}, "2024-07", 5), Row({Dim("region", "r2")}, "2024-07", 6)};
  SetFigures(last.NewGroup("gone", "Gone").Bill, 0, 9, 9);

  ABill b = NewABill(TestAccount(), "2024-08", "monthly", "USD", "service");
  ABillGroup& g = b.NewGroup("ecs", "ECS");
  SetFigures(g.Bill, 0, 60, 60);
  // Rows are matched by dimension values even before their ids are set.
  g.Rows = ABillGroupRowList{Row({Dim("region", "r1")}, "2024-08", 7), Row({Dim("region", "r3")}, "2024-08", 8)};
  g.Rows->at(1).Bill.Invoice.Prev->Total = 123;

  ABill unchanged = b;
  unchanged.WithLastMonth(nullptr);
  EXPECT_EQ(common::ToJson(unchanged), common::ToJson(b));

  b.WithLastMonth(&last);
  ASSERT_EQ(b.Groups.size(), 2u);
  EXPECT_EQ(b.Groups[0].Bill.Invoice.Prev->Total, 50);
  EXPECT_EQ(b.Groups[0].Bill.Payment.Prev->Total, 40);
  EXPECT_EQ(b.Groups[0].Rows->at(0).Bill.Invoice.Prev->Total, 5);
  EXPECT_EQ(b.Groups[0].Rows->at(0).Bill.Discount.Prev->Total, 0.5);
  EXPECT_EQ(b.Groups[0].Rows->at(1).Bill.Invoice.Prev->Total, 123);  // no match keeps its own
  const ABillGroup& gone = b.Groups[1];
  EXPECT_EQ(gone.GroupKey.Desc, "Gone");
  EXPECT_EQ(gone.Bill.Timestamp, "2024-08");
  EXPECT_EQ(gone.Bill.Invoice.Curr->Total, 0);
  EXPECT_EQ(gone.Bill.Invoice.Prev->Total, 9);
  EXPECT_TRUE(gone.Rows->empty());
  EXPECT_EQ(b.Bill.Invoice.Prev->Total, 0);  // the bill's own figures wait for Finish
  b.Finish();
  EXPECT_EQ(b.Bill.Invoice.Prev->Total, 59);
}

// Rows match last month's rows exactly when their ids are equal: in any
// order of dimensions, with values that only differ in bytes the JSON form
// replaces alike, and the later of last month's rows with one id.
TEST(ABill, WithLastMonthMatchesRowsAsTheirIdsDo) {
  const auto& values = AwkwardValues();
  auto dims_of = [&](size_t i) {
    return ABillGroupRowDimList{Dim("service", values[i % values.size()]),
                                Dim("region", values[(i / values.size()) % 3])};
  };
  ABill last = NewABill(TestAccount(), "2024-07", "monthly", "USD", "service");
  ABillGroup& lg = last.NewGroup("ecs", "");
  lg.Rows.emplace();
  for (size_t i = 0; i < 3 * values.size(); ++i) lg.Rows->push_back(Row(dims_of(i), "2024-07", double(i + 1)));
  lg.Rows->push_back(Row(dims_of(4), "2024-07", 1000));  // a second row of one id: this one counts
  ABill b = NewABill(TestAccount(), "2024-08", "monthly", "USD", "service");
  ABillGroup& g = b.NewGroup("ecs", "");
  g.Rows.emplace();
  for (size_t i = 0; i < 4 * values.size(); ++i) {
    ABillGroupRowDimList dims = dims_of(i);
    std::swap(dims[0], dims[1]);
    g.Rows->push_back(Row(std::move(dims), "2024-08", 0));
  }
  g.Rows->push_back(Row({Dim("service", "\xfe"), Dim("region", "")}, "2024-08", 0));
  g.Rows->push_back(Row({Dim("service", "ecs", "described"), Dim("region", "")}, "2024-08", 0));

  std::unordered_map<std::string, const ABillGroupRow*> by_id;
  for (const auto& r : *lg.Rows) by_id[r.GetId()] = &r;
  b.WithLastMonth(&last);
  size_t matched = 0;
  for (const auto& r : *b.Groups[0].Rows) {
    SCOPED_TRACE(common::ToJson(r.Dims));
    auto it = by_id.find(r.GetId());
    const double want = it == by_id.end() ? 0 : it->second->Bill.Invoice.Curr->Total;
    EXPECT_EQ(r.Bill.Invoice.Prev->Total, want);
    matched += it != by_id.end();
  }
  // Every row of the four passes (the fourth repeats the first) and the
  // "\xfe" row; not the one whose description differs.
  EXPECT_EQ(matched, 4 * values.size() + 1);
  EXPECT_EQ(b.Groups[0].Rows->at(4).Bill.Invoice.Prev->Total, 1000);
}

TEST(ABill, WithYesterday) {
  ABill y = NewABill(TestAccount(), "2024-08-01", "daily", "USD", "service");
  SetFigures(y.NewGroup("ecs", "").Bill, 0, 3, 3);
  y.Groups[0].Rows = ABillGroupRowList{Row({Dim("region", "r1")}, "2024-08-01", 3)};
  SetFigures(y.NewGroup("cdn", "").Bill, 0, 4, 4);
  ABill b = NewABill(TestAccount(), "2024-08-02", "daily", "USD", "service");
  SetFigures(b.NewGroup("ecs", "").Bill, 0, 1, 1);
  b.Groups[0].Rows = ABillGroupRowList{Row({Dim("region", "r1")}, "2024-08-02", 1)};
  b.WithYesterday(nullptr);
  EXPECT_EQ(b.Groups.size(), 1u);
  b.WithYesterday(&y);
  ASSERT_EQ(b.Groups.size(), 2u);
  EXPECT_EQ(b.Groups[0].Bill.Invoice.Prev->Total, 3);
  EXPECT_EQ(b.Groups[0].Rows->at(0).Bill.Invoice.Prev->Total, 0);  // no row-level step
  EXPECT_EQ(b.Groups[1].Bill.Payment.Prev->Total, 4);
}

// Groups of yesterday find the first group of their key, one added for an
// earlier group of yesterday included, as a search from the front would.
TEST(ABill, WithYesterdayFindsTheFirstGroupOfAKey) {
  ABill y = NewABill(TestAccount(), "2024-08-01", "daily", "USD", "service");
  const double figures[][2] = {{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}};
  const char* keys[] = {"dup", "new", "dup", "new", "x"};
  for (size_t i = 0; i < 5; ++i) SetFigures(y.NewGroup(keys[i], keys[i]).Bill, 0, figures[i][0], figures[i][1]);
  ABill b = NewABill(TestAccount(), "2024-08-02", "daily", "USD", "service");
  for (const char* k : {"dup", "x", "dup"}) SetFigures(b.NewGroup(k, "").Bill, 0, 10, 10);

  ABill want = b;
  for (const auto& yg : y.Groups) {
    auto it = std::find_if(want.Groups.begin(), want.Groups.end(),
                           [&](const ABillGroup& g) { return g.GroupKey.Key == yg.GroupKey.Key; });
    if (it != want.Groups.end()) {
      it->Bill.ApplyLast(&yg.Bill);
      continue;
    }
    ABillGroup g = NewABillGroup(yg.GroupKey.Key, yg.GroupKey.Desc, "daily", "2024-08-02", "USD");
    g.Bill.ApplyLast(&yg.Bill);
    want.Groups.push_back(std::move(g));
  }
  b.WithYesterday(&y);
  EXPECT_EQ(common::ToJson(b), common::ToJson(want));
  ASSERT_EQ(b.Groups.size(), 4u);
  EXPECT_EQ(b.Groups[0].Bill.Invoice.Prev->Total, 3);  // the later "dup" of yesterday
  EXPECT_EQ(b.Groups[2].Bill.Invoice.Prev->Total, 0);  // today's second "dup" is never found
  EXPECT_EQ(b.Groups[3].Bill.Invoice.Prev->Total, 4);  // added for the first "new", then overwritten
}

TEST(ABill, SkipZero) {
  ABill b = NewABill(TestAccount(), "2024-08", "monthly", "USD", "service");
  ABillGroup& zero = b.NewGroup("zero", "");
  SetFigures(zero.Bill, 100, 0.004, 0.004);  // the price does not count
  zero.Rows = ABillGroupRowList{Row({Dim("region", "r1")}, "2024-08", 50)};
  ABillGroup& kept = b.NewGroup("kept", "");
  SetFigures(kept.Bill, 0, 1.234, 1.234);
  kept.Rows = ABillGroupRowList{Row({Dim("region", "r1")}, "2024-08", 0.001), Row({Dim("region", "r2")}, "2024-08", 2)};
  ABillGroup& norows = b.NewGroup("norows", "");
  SetFigures(norows.Bill, 0, 1, 1);
  b.SkipZero();
  ASSERT_EQ(b.Groups.size(), 2u);
  EXPECT_EQ(b.Groups[0].GroupKey.Key, "kept");
  EXPECT_EQ(b.Groups[0].Bill.Invoice.Curr->Total, 1.23);
  ASSERT_EQ(b.Groups[0].Rows->size(), 1u);
  EXPECT_EQ(b.Groups[0].Rows->at(0).Dims[0].GroupKey.Key, "r2");
  EXPECT_TRUE(b.Groups[1].Rows.has_value());  // an empty list, not absent
  EXPECT_TRUE(b.Groups[1].Rows->empty());
}

TEST(ABill, SortsAndFigures) {
  ABill b = NewABill(TestAccount(), "2024-08", "monthly", "USD", "service");
  SetFigures(b.NewGroup("rise", "").Bill, 0, 100, 1);
  b.Groups.back().Bill.Invoice.Prev->Total = 10;
  SetFigures(b.NewGroup("fall", "").Bill, 0, 50, 2);
  b.Groups.back().Bill.Invoice.Prev->Total = 100;
  SetFigures(b.NewGroup("new", "").Bill, 0, 60, 3);
  b.Groups.back().Bill.Invoice.Prev.reset();
  SetFigures(b.NewGroup("a", "").Bill, 0, 20, 0);
  b.Groups.back().Bill.Invoice.Prev->Total = 70;  // also 50 apart: ties go by key
  b.SortByAbnormalDesc();
  std::vector<std::string> keys;
  for (const auto& k : b.GroupKeys()) keys.push_back(k.Key);
  EXPECT_EQ(keys, (std::vector<std::string>{"rise", "new", "a", "fall"}));
  b.SortByPaymentDesc();
  EXPECT_EQ(b.Groups[0].GroupKey.Key, "new");
  b.SortByInvoiceDesc();
  EXPECT_EQ(b.Groups[0].GroupKey.Key, "rise");
  b.Groups[0].ResourceCount = 2;
  b.Groups[1].ResourceCount = 3;
  EXPECT_EQ(b.ResourceCount(), 5);
  EXPECT_EQ(b.GetGroup("fall")->Bill.Payment.Curr->Total, 2);
  EXPECT_EQ(b.GetGroup("none"), nullptr);
  EXPECT_EQ(b.GroupByMap().size(), 4u);

  struct Case {
    double price, invoice, rate, amount;
    const char* text;
  } cases[] = {{0, 10, 1, 0, "N/A"}, {100, 0, 1, 0, "N/A"}, {100, 100, 1, 0, "N/A"}, {100, 80, 0.8, 20, "80.00%"},
               {-100, 80, 0.8, 180, "80.00%"}};
  for (const auto& c : cases) {
    ABill x = NewABill(TestAccount(), "2024-08", "monthly", "USD", "total");
    SetFigures(x.Bill, c.price, c.invoice, 0);
    EXPECT_EQ(x.DisRate(), c.rate);
    EXPECT_EQ(x.DisRateString(), c.text);
    EXPECT_EQ(x.DisAmount(), c.amount);
  }
}

TEST(ABill, CopyLeavesOutRequestState) {
  ABill b = NewABill(TestAccount(), "2024-08", "monthly", "USD", "service");
  b.RbacAccessId = "rua1";
  b.RateList = std::vector<RateForCalc>{RateForCalc{}};
  b.UserDiscount = 0.8;
  b.TagCoverage.PaymentTotal = 3;
  ABillGroup& g = b.NewGroup("ecs", "");
  g.ResourceCount = 4;
  g.Rows = ABillGroupRowList{Row({Dim("region", "r1")}, "2024-08", 5)};
  g.Rows->at(0).Id = g.Rows->at(0).GetId();
  ABill c = b.Copy();
  EXPECT_EQ(c.RbacAccessId, "");
  EXPECT_FALSE(c.RateList.has_value());
  EXPECT_EQ(c.UserDiscount, 0);
  EXPECT_EQ(c.TagCoverage.PaymentTotal, 0);
  EXPECT_EQ(c.Bill.Currency, "USD");
  EXPECT_EQ(c.Groups[0].ResourceCount, 4);
  EXPECT_EQ(c.Groups[0].Rows->at(0).Id, "");
  EXPECT_TRUE(c.Groups[0].Bill.Payment.Est.has_value());
  c.Groups[0].Rows->at(0).Bill.Invoice.Curr->Total = 99;
  EXPECT_EQ(b.Groups[0].Rows->at(0).Bill.Invoice.Curr->Total, 5);
  EXPECT_NE(b.Groups[0].GetRow(g.Rows->at(0).Id), nullptr);
  EXPECT_EQ(b.Groups[0].GroupByMap().size(), 1u);

  ATagGroupRow t{"id", {Dim("a", "1")}, {VTag{"k", "kid", "v", "vid"}}};
  ATagGroupRow tc = t.Copy();
  EXPECT_EQ(tc.Id, "");
  EXPECT_TRUE(tc.VTagList.empty());
  EXPECT_EQ(tc.GetId(), t.GetId());
  EXPECT_EQ(common::ToJson(t),
            R"({"id":"id","dims":[{"groupBy":"a","groupKey":{"key":"1","desc":""}}],)"
            R"("vTagList":[{"key":"k","keyId":"kid","value":"v","valueId":"vid"}]})");
}

TEST(GroupKeys, DedupeAndSort) {
  GroupKeyList keys = {{" a ", "x"}, {"a", "y"}, {"   ", "z"}, {"b", "w"}, {"\u3000c\t", ""}};
  DedupeGroupKeys(keys);
  SortByKeyAsc(keys);
  ASSERT_EQ(keys.size(), 3u);
  EXPECT_EQ(keys[0], (GroupKey{"a", "y"}));
  EXPECT_EQ(keys[1], (GroupKey{"b", "w"}));
  EXPECT_EQ(keys[2], (GroupKey{"c", ""}));
  GroupKeyList same = {{"a", "2"}, {"a", "1"}, {"b", "0"}};
  SortByKeyAsc(same);
  EXPECT_EQ(same[0].Desc, "1");
  SortByKeyDesc(same);
  EXPECT_EQ(same[0].Key, "b");
  EXPECT_EQ(same[1].Desc, "2");
}

ABillGroup TsGroup(std::string ts, double price, double invoice) {
  ABillGroup g = NewABillGroup("ecs", "", "monthly", ts, "USD");
  SetFigures(g.Bill, price, invoice, invoice);
  g.Bill.Coupon->Total = 0.1;
  return g;
}

TEST(GroupLists, SeriesFigures) {
  ABillGroupList list = {TsGroup("2024-08", 100, 80), TsGroup("2024-06", 0.1, 0.2), TsGroup("2024-07", 100, 90)};
  SortByTsAsc(list);
  EXPECT_EQ(list[0].Bill.Timestamp, "2024-06");
  EXPECT_EQ(Invoice(list).String(), "170.2");
  EXPECT_EQ(Payment(list).String(), "170.2");
  EXPECT_EQ(Coupon(list).String(), "0.3");
  EXPECT_EQ(DisAmountTotal(list).String(), "29.9");
  EXPECT_EQ(DisRateLatest(list), 0.8);
  EXPECT_EQ(DisRateLatest({}), 1);
  EXPECT_EQ(GetGroup(list, "ecs"), &list[0]);
  EXPECT_EQ(CalcInvoiceSlopAsIcon(list), R"(<span style="color:red">&#9650;</span>)");
  EXPECT_EQ(CalcDisRateSlopAsIcon(list), R"(<span style="color:red">&#9650;</span>)");  // 1, 0.9, 0.8: falling
  SortByTsDesc(list);
  EXPECT_EQ(CalcInvoiceSlopAsIcon(list), R"(<span style="color:green">&#9660;</span>)");
  EXPECT_EQ(CalcInvoiceSlopAsIcon({}), "\u2796");
}

}  // namespace
}  // namespace nurv::base
