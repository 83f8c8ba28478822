#include "base/contract/usage_source.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "base/contract/usage_test_util.h"
#include "testing/test_db.h"

namespace nurv::base {
namespace {

using testing::P;

// A provider's stored bill row as the streamed source reads it.
struct TestBill {
  std::string Id;
  std::string Month;
  std::string Service;
  double Cost = 0;
  std::map<std::string, std::string> Labels;  // a map: left out of the lean pass
  common::RawJson Extra;                      // JSON: left out of the lean pass
  ChargeItemList ChargeItems;
  static void Describe(common::RecordBuilder<TestBill>& b) {
    b.Table("usage_source_test_bills");
    NURV_FIELD(b, Id, "id").PrimaryKey();
    NURV_FIELD(b, Month, "month").Index();
    NURV_FIELD(b, Service, "service");
    NURV_FIELD(b, Cost, "cost");
    NURV_FIELD(b, Labels, "labels");
    NURV_FIELD(b, Extra, "extra");
    NURV_FIELD(b, ChargeItems, "chargeItems");
  }
};

// One group per charge item; the per-unit lists come from the item's
// elements, the orders from the cost column.
UsageV2List Convert(const TestBill& b, bool lean) {
  auto period = testing::Period(b.Month, {});
  for (const auto& c : b.ChargeItems) {
    auto g = std::make_shared<UsageByGroup>();
    g->GroupKey = {b.Service, "service " + b.Service};
    g->ServiceCode = b.Service;
    g->ChargeItemCode = c->Code;
    g->ChargeItemName = c->Name;
    g->DimList = {ABillGroupRowDim{"resource", GroupKey{b.Id, ""}}};
    g->DimListId = GetId(g->DimList);
    g->Bill = c->Bill;
    g->UniqKey = g->Key();
    for (const auto& e : c->Elements) {
      EXPECT_EQ(lean, e->UsageByUnit.empty());  // the lean form carries no unit lists
      for (const auto& p : e->UsageByUnit) g->UsageByUnit.push_back(CopyPair(*p));
    }
    g->OrderList = {OrderByType{"new", b.Cost, b.Cost, 1}};
    period->ByGroup.push_back(std::move(g));
  }
  return {period};
}

TestBill Bill(std::string id, std::string month, double cost) {
  TestBill b;
  b.Id = std::move(id);
  b.Month = std::move(month);
  b.Service = "cdn";
  b.Cost = cost;
  b.Labels = {{"team", "a"}};
  b.Extra = common::RawJson{R"({"big":[1,2,3]})"};
  auto c = std::make_shared<ChargeItem>();
  c->Code = "traffic";
  c->Name = "Traffic";
  c->Bill = NewBill("monthly", b.Month, "USD");
  c->Bill.Payment.Curr->Total = cost;
  auto e = std::make_shared<ChargeItemElement>();
  e->Key = "e";
  e->UsageByUnit = {P("GB", cost * 2)};
  c->Elements = {e};
  b.ChargeItems = {c};
  return b;
}

class UsageSourceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto db = Db::Open(tdb_.dsn());
    ASSERT_TRUE(db.has_value()) << db.error().Text();
    db_ = std::move(*db);
    ASSERT_TRUE(db_.Migrate<TestBill>().has_value());
  }
  void Insert(std::vector<TestBill> bills) { ASSERT_TRUE(db_.Copy(std::span<const TestBill>(bills)).has_value()); }
  ListUsageReqV2 Req(std::shared_ptr<UsageDetailScope> scope) {
    ListUsageReqV2 r;
    r.DetailPage = UsageDetailPageReq{};
    r.DetailScope = std::move(scope);
    return r;
  }
  Result<UsageV2List> Stream(const ListUsageReqV2& req, Query q = {}) {
    return streamUsageSources<TestBill>(meta_, req, db_, std::move(q), Convert);
  }

  nurv::testing::TestDatabase tdb_;
  Db db_;
  ReqMeta meta_;
};

TEST_F(UsageSourceTest, LeanColumnsComeFromTheDeclaration) {
  std::vector<std::string> names;
  for (const auto& c : LeanUsageColumns(common::DescOf<TestBill>())) names.emplace_back(c.name());
  EXPECT_EQ(names, (std::vector<std::string>{"id", "month", "service", "cost", "charge_items"}));
}

TEST_F(UsageSourceTest, StreamsLeanAndHydratesFromTheSnapshot) {
  Insert({Bill("r1", "2024-02", 1), Bill("r2", "2024-03", 2), Bill("r3", "2024-03", 3)});
  auto scope = std::make_shared<UsageDetailScope>();
  auto list = Stream(Req(scope));
  ASSERT_TRUE(list.has_value()) << list.error().Text();
  ASSERT_EQ(list->size(), 2u);
  const auto& mar = *(*list)[1];
  ASSERT_EQ(mar.ByGroup.size(), 3u);  // r3, r2 and r1 carried over from February
  auto r3 = mar.ByGroup[0];            // sorted by payment
  EXPECT_EQ(r3->Bill.Payment.Curr->Total, 3);
  EXPECT_TRUE(r3->UsageByUnit.empty());
  ASSERT_NE(r3->DeferredDetail, nullptr);
  EXPECT_EQ(r3->DeferredDetail->Key, UsageSourceLocator("r3", 0));
  EXPECT_EQ(r3->GroupKey.Desc, "service cdn");

  auto r2 = mar.ByGroup[1];
  auto loader = r2->DeferredDetail->Loader;
  auto r2_key = r2->DeferredDetail->Key;
  EXPECT_TRUE(mar.ByGroup[2]->DeferredDetail->EmptyCurrent);

  // Another connection deletes the record after the lean pass: the snapshot
  // still answers it.
  ASSERT_TRUE(db_.Delete<TestBill>(Query().Eq("id", "r3")).has_value());
  UsageV2List only_march{(*list)[1]};
  UsageDetailPageReq page_req;
  auto page = only_march.DetailPageHydrated(page_req);
  ASSERT_TRUE(page.has_value()) << page.error().Text();
  ASSERT_EQ(page->Rows.size(), 3u);
  EXPECT_EQ(r3->UsageByUnit.size(), 1u);
  EXPECT_EQ(r3->UsageByUnit[0]->Curr, 6);
  EXPECT_EQ(r3->OrderList[0].Invoice, 3);

  // Closing the scope rolls the snapshot back; the loader then fails cleanly.
  EXPECT_EQ(mar.ByGroup[2]->UsageByUnit[0]->Prev, 2);  // r1's February usage

  scope->Close();
  auto late = loader->LoadUsageDetails({r2_key});
  ASSERT_FALSE(late.has_value());
  EXPECT_EQ(late.error().Text(), "usage detail snapshot is closed");
  auto fresh = std::make_shared<UsageByGroup>(*r2);
  fresh->DeferredDetail = std::make_shared<DeferredUsageDetail>();
  fresh->DeferredDetail->Loader = loader;
  fresh->DeferredDetail->Key = r2_key;
  EXPECT_FALSE(HydrateUsageDetails({fresh}).has_value());
}

TEST_F(UsageSourceTest, LoadsInBatchesOf200AndChecksLocators) {
  std::vector<TestBill> bills;
  for (int i = 0; i < 450; ++i) bills.push_back(Bill(fmt::format("b{:03}", i), "2024-03", i + 1));
  Insert(bills);
  auto scope = std::make_shared<UsageDetailScope>();
  auto list = Stream(Req(scope));
  ASSERT_TRUE(list.has_value()) << list.error().Text();
  ASSERT_EQ((*list)[0]->ByGroup.size(), 450u);
  std::vector<std::string> keys;
  for (const auto& g : (*list)[0]->ByGroup) keys.push_back(g->DeferredDetail->Key);
  auto loader = std::dynamic_pointer_cast<UsageSourceLoader>((*list)[0]->ByGroup[0]->DeferredDetail->Loader);
  ASSERT_NE(loader, nullptr);
  auto got = loader->LoadUsageDetails(keys);
  ASSERT_TRUE(got.has_value()) << got.error().Text();
  EXPECT_EQ(got->size(), 450u);
  EXPECT_EQ(loader->Queries(), 3);

  EXPECT_EQ(loader->LoadUsageDetails({"no-separator"}).error().Text(), "invalid usage source locator");
  EXPECT_FALSE(loader->LoadUsageDetails({UsageSourceLocator("b001", 0) + "x"}).has_value());
  EXPECT_EQ(loader->LoadUsageDetails({UsageSourceLocator("b001", 5)}).error().Text(),
            "usage source detail unavailable in read snapshot");
}

TEST_F(UsageSourceTest, RefusesRequestsWithoutAScope) {
  auto scope = std::make_shared<UsageDetailScope>();
  for (auto change : std::vector<std::function<void(ListUsageReqV2&)>>{
           [](auto& r) { r.DetailPage.reset(); }, [](auto& r) { r.DetailMode = "legacy"; },
           [](auto& r) { r.HasLimit = true; }, [](auto& r) { r.DetailScope.reset(); }}) {
    auto req = Req(scope);
    change(req);
    auto got = Stream(req);
    ASSERT_FALSE(got.has_value());
    EXPECT_EQ(got.error().Text(), "streamed usage detail requires a request scope");
  }
}

TEST_F(UsageSourceTest, RawModeLocatesTagElements) {
  Insert({Bill("r1", "2024-03", 4)});
  auto scope = std::make_shared<UsageDetailScope>();
  Sql raw("SELECT id || ':0' AS source_id, json_build_object('id', id, 'month', month, 'service', service, "
          "'cost', cost, 'chargeItems', charge_items)::text AS tbill FROM usage_source_test_bills");
  auto list = streamUsageSourcesRaw<TestBill>(meta_, Req(scope), db_, raw, Convert);
  ASSERT_TRUE(list.has_value()) << list.error().Text();
  auto g = (*list)[0]->ByGroup[0];
  EXPECT_EQ(g->DeferredDetail->Key, UsageSourceLocator("r1:0", 0));
  ASSERT_TRUE(HydrateUsageDetails({g}).has_value());
  EXPECT_EQ(g->UsageByUnit[0]->Curr, 8);
}

// Two requests streaming several periods each on a pool of one connection:
// each holds one snapshot, so both finish instead of waiting on each other.
TEST_F(UsageSourceTest, ScopesShareOneSnapshotSoASmallPoolSuffices) {
  Insert({Bill("r1", "2024-01", 1), Bill("r2", "2024-02", 2), Bill("r3", "2024-03", 3)});
  db_.pool()->SetMaxOpenConns(1);
  auto run = [&] {
    auto scope = std::make_shared<UsageDetailScope>();
    auto req = Req(scope);
    size_t groups = 0;
    for (const char* month : {"2024-01", "2024-02", "2024-03"}) {
      auto got = Stream(req, Query().Eq("month", std::string(month)));
      if (!got) return std::string(got.error().Text());
      for (const auto& p : *got) groups += p->ByGroup.size();
      auto hydrated = UsageV2List(*got).DetailPageHydrated(UsageDetailPageReq{});
      if (!hydrated) return std::string(hydrated.error().Text());
    }
    scope->Close();
    return groups == 3 ? std::string() : "groups: " + std::to_string(groups);
  };
  auto a = std::async(std::launch::async, run);
  auto b = std::async(std::launch::async, run);
  ASSERT_EQ(a.wait_for(std::chrono::seconds(30)), std::future_status::ready);
  ASSERT_EQ(b.wait_for(std::chrono::seconds(30)), std::future_status::ready);
  EXPECT_EQ(a.get(), "");
  EXPECT_EQ(b.get(), "");
}

}  // namespace
}  // namespace nurv::base
