#include "base/contract/usage_detail.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "base/contract/usage_test_util.h"

#include "base/contract/usage_v2.h"

namespace nurv::base {
namespace {

using testing::P;
using testing::Period;

UsageByGroupRef Row(std::string item, double payment, std::string ts = "2024-03") {
  auto r = std::make_shared<UsageByGroup>();
  r->ChargeItemCode = item;
  r->ChargeItemName = item;
  r->DimList = {ABillGroupRowDim{"region", GroupKey{"r-" + item, "Region " + item}}};
  r->DimListId = GetId(r->DimList);
  r->UniqKey = item + "::" + r->DimListId;
  r->Bill = NewBill("monthly", ts, "USD");
  r->Bill.Payment.Curr->Total = payment;
  r->Bill.Invoice.Curr->Total = payment;
  r->Bill.Price->Total = 100;
  return r;
}

// Answers from a fixed table and counts what it was asked.
class FakeLoader : public UsageDetailLoader {
 public:
  std::map<std::string, UsageDetailData> table;
  std::vector<std::vector<std::string>> calls;
  Result<std::map<std::string, UsageDetailData>> LoadUsageDetails(const std::vector<std::string>& keys) override {
    calls.push_back(keys);
    std::map<std::string, UsageDetailData> out;
    for (const auto& k : keys) {
      if (auto it = table.find(k); it != table.end()) out[k] = it->second;
    }
    return out;
  }
};

void Defer(const UsageByGroupRef& r, const std::shared_ptr<FakeLoader>& loader, std::string key) {
  r->DeferredDetail = std::make_shared<DeferredUsageDetail>();
  r->DeferredDetail->Loader = loader;
  r->DeferredDetail->Key = key;
  UsageDetailData d;
  d.Usage = {P("GB", 1.23456789)};
  d.Orders = {OrderByType{"new", 10, 10, 1}};
  loader->table[key] = d;
}

UsageDetailSegment Seg(std::string g, std::string s, std::string e) { return {std::move(g), std::move(s), std::move(e)}; }

TEST(UsageDetailPageReq, ValidateSegments) {
  struct Case {
    std::vector<UsageDetailSegment> segments;
    std::string error;
  };
  std::vector<UsageDetailSegment> many(24, Seg("daily", "2024-01-01", "2024-01-01"));
  for (size_t i = 0; i < many.size(); ++i) {
    auto day = fmt::format("2024-01-{:02}", i + 1);
    many[i] = Seg("daily", day, day);
  }
  auto too_many = many;
  too_many.push_back(Seg("daily", "2024-02-01", "2024-02-01"));
  for (const auto& c : std::vector<Case>{
           {many, ""},
           {too_many, "too many usage detail segments"},
           {{Seg("monthly", "2024-01", "2024-03"), Seg("daily", "2024-04-01", "2024-04-10")}, ""},
           {{Seg("daily", "2024-04-01", "2024-04-10"), Seg("daily", "2024-04-10", "2024-04-11")},
            "usage segments must be ordered and disjoint"},
           {{Seg("daily", "2024-03-01", "2024-03-10"), Seg("monthly", "2024-03", "2024-03")},
            "usage segments must be ordered and disjoint"},
           {{Seg("hourly", "2024-03", "2024-03")}, "invalid usage granularity"},
           {{Seg("monthly", "2024-03-01", "2024-03")}, "invalid usage segment start"},
           {{Seg("daily", "2024-03-01", "2024-02-30")}, "invalid usage segment end"},
           {{Seg("daily", "2024-03-02", "2024-03-01")}, "usage segments must be ordered and disjoint"},
       }) {
    UsageDetailPageReq r;
    r.Segments = c.segments;
    auto st = r.ValidateSegments();
    if (c.error.empty()) {
      EXPECT_TRUE(st.has_value()) << st.error().Text();
    } else {
      ASSERT_FALSE(st.has_value()) << c.error;
      EXPECT_EQ(st.error().Text(), c.error);
    }
  }
}

TEST(UsageDetail, CompareUsageText) {
  EXPECT_LT(compareUsageText("item2", "item10"), 0);
  EXPECT_LT(compareUsageText("abc", "123"), 0);
  EXPECT_EQ(compareUsageText("Item02", "item2"), 0);
  EXPECT_LT(compareUsageText("item", "item1"), 0);
}

TEST(UsageDetail, StripUsageUnitJson) {
  auto got = stripUsageUnitJSON(
      R"({"chargeItems": [ {"code": "a", "usageByUnit": [{"unit": "h", "curr": 1}], "bill": {"x": [1, {"y": 2}]}} ]})");
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ(*got, R"({"chargeItems":[{"code":"a","bill":{"x":[1,{"y":2}]}}]})");
  auto escaped = stripUsageUnitJSON(R"({"price\u0042yUnit":{"a":"}]"},"k":"v \" x","runningPeriodByUnit":3})");
  ASSERT_TRUE(escaped.has_value());
  EXPECT_EQ(*escaped, R"({"k":"v \" x"})");
  EXPECT_EQ(stripUsageUnitJSON("{bad").error().Text(), "invalid usage source JSON");
}

TEST(UsageDetail, HydrateReplaysTransformsAndPreviousValues) {
  auto loader = std::make_shared<FakeLoader>();
  auto prev = Row("cpu", 1, "2024-02");
  Defer(prev, loader, "p");
  loader->table["p"].Usage = {P("GB", 4), P("h", 2)};
  auto cur = Row("cpu", 1);
  Defer(cur, loader, "c");
  cur->DeferOrderDiscount(common::Decimal::FromDouble(0.9));
  cur->DeferOrderExchange(common::Decimal::FromDouble(7.1));
  cur->DeferredDetail->Previous = prev;
  auto carried = Row("disk", 1);
  carried->DeferredDetail = std::make_shared<DeferredUsageDetail>();
  carried->DeferredDetail->EmptyCurrent = true;
  carried->DeferredDetail->Previous = prev;

  ASSERT_TRUE(HydrateUsageDetails({cur, carried}).has_value());
  ASSERT_EQ(loader->calls.size(), 1u);  // one call, each key once
  EXPECT_EQ(loader->calls[0].size(), 2u);
  EXPECT_EQ(cur->OrderList[0].Invoice, 63.9);
  EXPECT_EQ(cur->OrderList[0].Payment, 10);
  EXPECT_EQ(cur->DeferredDetail, nullptr);
  ASSERT_EQ(cur->UsageByUnit.size(), 2u);
  EXPECT_EQ(cur->UsageByUnit[0]->Curr, 1.234568);
  EXPECT_EQ(cur->UsageByUnit[0]->Prev, 4);
  EXPECT_EQ(cur->UsageByUnit[1]->Unit, "h");
  EXPECT_EQ(cur->UsageByUnit[1]->Prev, 2);
  ASSERT_EQ(carried->UsageByUnit.size(), 2u);
  EXPECT_EQ(carried->UsageByUnit[0]->Curr, 0);
  EXPECT_EQ(carried->UsageByUnit[0]->Prev, 4);

  auto lost = Row("x", 1);
  Defer(lost, loader, "gone");
  loader->table.erase("gone");
  EXPECT_EQ(HydrateUsageDetails({lost}).error().Text(), "usage detail source changed or missing");
  auto orphan = Row("y", 1);
  orphan->DeferredDetail = std::make_shared<DeferredUsageDetail>();
  EXPECT_EQ(HydrateUsageDetails({orphan}).error().Text(), "usage detail source unavailable");
}

TEST(UsageDetail, PageWindowsFiltersAndMetadata) {
  UsageByGroupList rows;
  for (int i = 0; i < 25; ++i) rows.push_back(Row(fmt::format("item{}", i), i));
  UsageV2List list{Period("2024-03", rows)};
  struct Case {
    int64_t page, size;
    size_t rows;
  };
  for (const auto& c : std::vector<Case>{{0, 0, 10}, {3, 10, 5}, {4, 10, 0}, {1, 500, 25}}) {
    UsageDetailPageReq req;
    req.Page = c.page;
    req.PageSize = c.size;
    auto page = list.DetailPage(req);
    EXPECT_EQ(page.Rows.size(), c.rows) << c.page << " " << c.size;
    EXPECT_EQ(page.Total, 25);
  }

  UsageDetailPageReq req;
  req.Sorting = {{"chargeItem", false}};
  req.ColumnFilters = {{"payment", common::RawJson{"[null, 5]"}}, {"invoice", common::RawJson{"[5]"}},
                       {"chargeItem", common::RawJson{"[]"}}};
  auto page = list.DetailPage(req);
  ASSERT_EQ(page.Total, 6);
  EXPECT_EQ(page.Rows[2].Group->ChargeItemName, "item2");
  EXPECT_EQ(page.Facets["chargeItem"].size(), 25u);
  EXPECT_EQ((*page.Ranges)["payment"], (std::vector<double>{0, 24}));
  EXPECT_EQ((*page.Ranges)["discount"], (std::vector<double>{0, 0.24}));
  EXPECT_EQ(page.Dimensions.size(), 1u);

  req.ColumnFilters = {{"other", common::RawJson{"[\"\"]"}}};
  req.GlobalFilter = "  REGION ITEM1 ";
  EXPECT_EQ(list.DetailPage(req).Total, 11);  // item1, item10..item19

  UsageDetailPageReq skip;
  skip.SkipMetadata = true;
  auto j = common::ToJson(list.DetailPage(skip));
  EXPECT_NE(j.find("\"dimensions\":[],\"facets\":{},\"ranges\":null"), std::string::npos) << j;
  auto empty = common::ToJson(UsageV2List{}.DetailPage(UsageDetailPageReq{}));
  EXPECT_EQ(empty, "{\"rows\":[],\"total\":0,\"periods\":[],\"dimensions\":[],\"facets\":{},\"ranges\":{}}");
}

TEST(UsageDetail, HydratesOnlyThePageAndItsTies) {
  // Thirty deferred rows, the first twelve at the same payment.
  auto build = [](const std::shared_ptr<FakeLoader>& loader, bool tie_keys) {
    UsageByGroupList rows;
    for (int i = 0; i < 30; ++i) {
      auto r = Row(fmt::format("item{:02}", i), i < 12 ? 5 : i);
      Defer(r, loader, fmt::format("k{}", i));
      if (tie_keys) r->UniqKey = "same", r->DimListId = "same";
      rows.push_back(r);
    }
    return rows;
  };
  auto loaded = [](const FakeLoader& l) {
    size_t n = 0;
    for (const auto& c : l.calls) n += c.size();
    return n;
  };
  UsageDetailPageReq req;
  req.PageSize = 10;
  req.Sorting = {{"payment", false}};

  auto loader = std::make_shared<FakeLoader>();
  auto rows = build(loader, false);
  auto page = UsageV2List{Period("2024-03", rows)}.DetailPageHydrated(req);
  ASSERT_TRUE(page.has_value());
  ASSERT_EQ(page->Rows.size(), 10u);
  EXPECT_EQ(loaded(*loader), 10u);  // uniqKey breaks every tie: the page only
  EXPECT_EQ(page->Rows[0].Group->ChargeItemName, "item00");
  EXPECT_EQ(page->Rows[0].Group->OrderList.size(), 1u);
  EXPECT_NE(rows[20]->DeferredDetail, nullptr);

  // Rows equal in every sort key, uniqKey and dimListId are loaded whole
  // (the whole run crossing the page) before their JSON text orders them.
  auto tied_loader = std::make_shared<FakeLoader>();
  auto tied = build(tied_loader, true);
  ASSERT_TRUE(UsageV2List{Period("2024-03", tied)}.DetailPageHydrated(req).has_value());
  EXPECT_EQ(loaded(*tied_loader), 12u);
  EXPECT_NE(tied[12]->DeferredDetail, nullptr);
}

TEST(UsageDetail, MultiPeriodRowsMergeAcrossPeriods) {
  auto jan = Row("cpu", 1, "2024-01");
  jan->UsageByUnit = {P("GB", 1)};
  jan->PriceByUnit = {P("GB", 0.5)};
  jan->OrderList = {OrderByType{"new", 1, 1, 1}};
  auto mar = Row("cpu", 2);
  mar->UsageByUnit = {P("GB", 2), P("h", 1)};
  mar->PriceByUnit = {P("GB", 0.7)};
  mar->OrderList = {OrderByType{"new", 2, 2, 2}};
  UsageV2List list{Period("2024-03", {mar}), Period("2024-02", {}), Period("2024-01", {jan})};
  auto page = list.DetailPage(UsageDetailPageReq{});
  ASSERT_EQ(page.Rows.size(), 1u);
  const auto& row = page.Rows[0];
  EXPECT_NE(row.Group, mar);  // a merged copy
  EXPECT_EQ(row.Group->Bill.Payment.Curr->Total, 3);
  EXPECT_EQ(row.Group->Bill.Payment.Est->Total, 3);
  EXPECT_EQ(row.Group->PriceByUnit[0]->Curr, 0.7);  // the first source's prices
  EXPECT_EQ(row.Group->UsageByUnit[0]->Curr, 3);
  EXPECT_EQ(row.Group->OrderList[0].Count, 3);
  ASSERT_EQ(row.Periods.size(), 2u);
  EXPECT_EQ(row.Periods[0].Timestamp, "2024-01");
  EXPECT_EQ(mar->Bill.Payment.Curr->Total, 2);
  EXPECT_EQ(page.Periods, (std::vector<std::string>{"2024-03", "2024-02", "2024-01"}));
  auto j = common::ToJson(row);
  EXPECT_NE(j.find("\"periods\":[{\"timestamp\":\"2024-01\",\"price\":100,\"invoice\":1"), std::string::npos) << j;
}

TEST(UsageDetailScope, ClosesInOrderAndSharesOneObject) {
  UsageDetailScope scope;
  std::vector<int> order;
  scope.Add([&] { order.push_back(1); });
  scope.Add([&] { order.push_back(2); });
  int made = 0;
  auto make = [&]() -> Result<std::shared_ptr<void>> {
    ++made;
    return std::make_shared<int>(7);
  };
  auto a = scope.Once(make);
  auto b = scope.Once(make);
  ASSERT_TRUE(a && b);
  EXPECT_EQ(*a, *b);
  scope.Close();
  EXPECT_EQ(order, (std::vector<int>{1, 2}));
  ASSERT_TRUE(scope.Once(make).has_value());
  EXPECT_EQ(made, 2);
}

}  // namespace
}  // namespace nurv::base
