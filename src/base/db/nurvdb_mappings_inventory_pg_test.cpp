#include <gtest/gtest.h>

#include <set>
#include <thread>

#include "base/db/nurvdb_accounts.h"
#include "base/db/nurvdb_inventory.h"
#include "base/db/nurvdb_mappings.h"
#include "base/db/security_pg_fixture_test_util.h"

namespace nurv::base {
namespace {

class MappingsPg : public testing::SecurityDbTest {};

ResourceMapping Mapping(std::string month) {
  ResourceMapping rm;
  rm.UserId = "u";
  rm.DomainId = "d";
  rm.RulesetId = "rs";
  rm.AccountId = "acc";
  rm.Month = std::move(month);
  return rm;
}

TEST_F(MappingsPg, ResourceMappingUpsertsAndLookups) {
  ResourceMapping rm = Mapping("default");
  ASSERT_TRUE(UpsertResourceMapping(*nurv, rm));
  EXPECT_EQ(rm.Id, "u::d::rs::acc::::default");
  auto filters = db.Exec(R"(SELECT filters::text, created_at FROM resource_mapping WHERE id = ?)", rm.Id);
  ASSERT_TRUE(filters);
  EXPECT_EQ(filters->Text(0, 0), "{}");
  std::string created(filters->Text(0, 1));

  ResourceMapping again = rm;
  again.RulesetName = "renamed";
  again.Filters["nurv:x"].UnitId = "unit1";
  ASSERT_TRUE(UpsertResourceMapping(*nurv, again));
  auto row = db.Exec(R"(SELECT ruleset_name, created_at FROM resource_mapping WHERE id = ?)", rm.Id);
  ASSERT_TRUE(row);
  EXPECT_EQ(row->Text(0, 0), "renamed");
  EXPECT_EQ(row->Text(0, 1), created);

  // A month without a locked row of its own reads the general mappings.
  auto got = GetResourceMapping(*nurv, "u::d::rs::acc::::2024-08");
  ASSERT_TRUE(got);
  ASSERT_TRUE(got->has_value());
  EXPECT_EQ((*got)->Filters.at("nurv:x").UnitId, "unit1");
  MonthlyMappingV2 locked;
  locked.UserId = "u";
  locked.DomainId = "d";
  locked.RulesetId = "rs";
  locked.Month = "2024-08";
  locked.Kind = "locked";
  locked.Locked = true;
  std::vector<MonthlyMappingV2> one{locked};
  ASSERT_TRUE(UpsertMonthlyMapping(*nurv, one));
  got = GetResourceMapping(*nurv, "u::d::rs::acc::::2024-08");
  ASSERT_TRUE(got);
  EXPECT_FALSE(got->has_value());
  // Ids of other shapes are looked up as they are.
  got = GetResourceMapping(*nurv, "u::d::rs::acc::default");
  ASSERT_TRUE(got);
  EXPECT_FALSE(got->has_value());

  ASSERT_TRUE(DeleteResourceMapping(*nurv, "no-such-id"));
  auto all = ListResourceMapping(*nurv, "u", "d", "rs");
  ASSERT_TRUE(all);
  EXPECT_EQ(all->size(), 1u);
}

TEST_F(MappingsPg, MonthlyMappingsGoInBatchesOfTenInOneTransaction) {
  auto rows_for = [](size_t n) {
    std::vector<MonthlyMappingV2> rows(n);
    for (size_t i = 0; i < n; ++i) {
      rows[i].UserId = "u";
      rows[i].DomainId = "d";
      rows[i].RulesetId = "rs";
      rows[i].Month = "2020-" + std::to_string(100 + i);
    }
    return rows;
  };
  // The third statement fails on one of its rows.
  ASSERT_TRUE(db.Exec("CREATE FUNCTION refuse() RETURNS trigger AS $$ BEGIN IF NEW.month = '2020-122' THEN "
                      "RAISE EXCEPTION 'refused'; END IF; RETURN NEW; END $$ LANGUAGE plpgsql"));
  ASSERT_TRUE(db.Exec("CREATE TRIGGER refuse BEFORE INSERT ON monthly_mapping_v2 FOR EACH ROW EXECUTE FUNCTION refuse()"));
  auto rows = rows_for(25);
  auto st = UpsertMonthlyMapping(*nurv, rows);
  ASSERT_FALSE(st);
  EXPECT_EQ(st.error().Code(), 1003);
  EXPECT_NE(st.error().Text().find("batch 3 (rows 21-25)"), std::string::npos) << st.error().Text();
  auto has = HasMonthlyMapping(*nurv, "u", "d");
  ASSERT_TRUE(has);
  EXPECT_FALSE(*has);

  ASSERT_TRUE(db.Exec("DROP TRIGGER refuse ON monthly_mapping_v2"));
  rows = rows_for(25);
  rows[0].Kind = "parked";
  rows[1].Kind = "";
  rows[2].Kind = "exception";
  ASSERT_TRUE(UpsertMonthlyMapping(*nurv, rows));
  auto listed = ListMonthlyMapping(*nurv, "u", "d", "rs");
  ASSERT_TRUE(listed);
  EXPECT_EQ(listed->size(), 24u);
  ASSERT_TRUE(DeleteMonthlyMapping(*nurv, "u", "d", "rs"));
  has = HasMonthlyMapping(*nurv, "u", "d");
  ASSERT_TRUE(has);
  EXPECT_FALSE(*has);
}

TEST_F(MappingsPg, ConcurrentFirstEditsAreBothKept) {
  for (int round = 0; round < 5; ++round) {
    ResourceMapping proto = Mapping("2024-0" + std::to_string(round + 1));
    std::vector<std::thread> threads;
    std::atomic<int> failures{0};
    for (int t = 0; t < 2; ++t) {
      threads.emplace_back([&, t] {
        auto st = EditResourceMapping(*nurv, proto, [&](ResourceMappingFilters& f) {
          f["nurv:r" + std::to_string(t)].UnitId = "unit" + std::to_string(t);
        });
        if (!st) ++failures;
      });
    }
    for (auto& th : threads) th.join();
    EXPECT_EQ(failures.load(), 0);
    auto got = db.Take<ResourceMapping>(Query().Eq("id", proto.GenId()));
    ASSERT_TRUE(got);
    ASSERT_TRUE(got->has_value());
    EXPECT_EQ((*got)->Filters.size(), 2u) << "round " << round;
  }
  // An existing mapping is edited from its stored filters.
  ResourceMapping proto = Mapping("2024-01");
  ASSERT_TRUE(EditResourceMapping(*nurv, proto, [](ResourceMappingFilters& f) {
    EXPECT_EQ(f.size(), 2u);
    f.erase("nurv:r0");
  }));
  auto got = GetResourceMapping(*nurv, proto.GenId());
  ASSERT_TRUE(got);
}

// ---- inventory ----

class InventoryPg : public testing::SecurityDbTest {
 protected:
  ResourceInventory Row(std::string native_id, std::string type = std::string(kInvCompute)) {
    ResourceInventory r;
    r.UserId = "u";
    r.Provider = "AWS";
    r.AccountId = "acc1";
    r.AccountName = "synced name";
    r.Type = std::move(type);
    r.RegionCode = "us-east-1";
    r.RegionName = "US East";
    r.NativeId = std::move(native_id);
    r.Name = r.NativeId;
    r.Status = "Running";
    r.PaymentCurrency = "USD";
    return r;
  }
  void Replace(std::vector<ResourceInventory> rows, std::string type = std::string(kInvCompute)) {
    ASSERT_TRUE(ReplaceResourceInventoryForAccountType(*nurv, "acc1", type, rows));
  }
  std::vector<std::string> Names(const InventoryPage& page) {
    std::vector<std::string> out;
    for (const auto& r : page.first) out.push_back(r.Name);
    return out;
  }
};

TEST_F(InventoryPg, FiltersSortsAndFacets) {
  std::vector<ResourceInventory> rows;
  for (int i = 0; i < 4; ++i) rows.push_back(Row("i-" + std::to_string(i)));
  rows[0].Flags = {"idleEip"};
  rows[1].Flags = {"stopped"};
  rows[2].Tags = {Tag{"env", "prod", ""}};
  rows[3].Tags = {Tag{"team", "x", ""}};
  rows[1].Metrics = ServerMetricsSnapshot{};
  rows[1].Metrics->CpuUtil = UsageUtil{};
  rows[1].Metrics->CpuUtil->Avg = 80;
  rows[2].Metrics = ServerMetricsSnapshot{};
  rows[2].Metrics->CpuUtil = UsageUtil{};
  rows[2].Metrics->CpuUtil->Avg = 5;
  rows[0].MonthPayment = 10;                // USD 10
  rows[1].MonthPayment = 100;               // CNY 100, about USD 14 at the rate below
  rows[1].PaymentCurrency = "CNY";
  rows[2].MonthPayment = 12;
  rows[3].ChargeType = "PrePaid";
  rows[3].InstanceFamily = "c5";
  Replace(rows);

  ListInventoryServersReq req;
  req.ColumnFilters = {DbColumnFilter{"flags", {"idleEip", "notAFlag"}}};
  auto page = ListResourceInventoryPaged(*nurv, "u", kInvCompute, &req);
  ASSERT_TRUE(page) << page.error().Text();
  EXPECT_EQ(Names(*page), std::vector<std::string>{"i-0"});
  req.ColumnFilters = {DbColumnFilter{"flags", {"notAFlag"}}};
  page = ListResourceInventoryPaged(*nurv, "u", kInvCompute, &req);
  ASSERT_TRUE(page);
  EXPECT_EQ(page->second, 4);
  req.ColumnFilters = {DbColumnFilter{"tags", {"env"}}, DbColumnFilter{"unknown", {"x"}}};
  page = ListResourceInventoryPaged(*nurv, "u", kInvCompute, &req);
  ASSERT_TRUE(page);
  EXPECT_EQ(Names(*page), std::vector<std::string>{"i-2"});
  req.ColumnFilters = {DbColumnFilter{"chargeType", {"PrePaid"}}};
  page = ListResourceInventoryPaged(*nurv, "u", kInvCompute, &req);
  ASSERT_TRUE(page);
  EXPECT_EQ(Names(*page), std::vector<std::string>{"i-3"});

  req.ColumnFilters.clear();
  req.Sort = DbSort{"cpuUtil", true};
  page = ListResourceInventoryPaged(*nurv, "u", kInvCompute, &req);
  ASSERT_TRUE(page);
  // Rows without the figure come first when descending.
  EXPECT_EQ(Names(*page), (std::vector<std::string>{"i-0", "i-3", "i-1", "i-2"}));
  req.Sort = DbSort{"monthPayment", true};
  req.PaymentRates = {{"CNY", 0.14}};
  page = ListResourceInventoryPaged(*nurv, "u", kInvCompute, &req);
  ASSERT_TRUE(page);
  EXPECT_EQ(Names(*page), (std::vector<std::string>{"i-1", "i-2", "i-0", "i-3"}));
  req.Sort = DbSort{"drop table", true};
  req.GlobalFilter = "I-3";
  page = ListResourceInventoryPaged(*nurv, "u", kInvCompute, &req);
  ASSERT_TRUE(page);
  EXPECT_EQ(Names(*page), std::vector<std::string>{"i-3"});

  // The current account name shows once the account exists under it.
  ASSERT_TRUE(db.Exec(R"(INSERT INTO accounts (id, user_id, name) VALUES ('acc1', 'u', 'current name'))"));
  auto one = GetResourceInventoryById(*nurv, "u", rows[0].GenId());
  ASSERT_TRUE(one);
  ASSERT_TRUE(one->has_value());
  EXPECT_EQ((*one)->AccountName, "current name");
  auto foreign = GetResourceInventoryById(*nurv, "v", rows[0].GenId());
  ASSERT_TRUE(foreign);
  EXPECT_FALSE(foreign->has_value());

  auto facets = GetInventoryFacets(*nurv, "u", "");
  ASSERT_TRUE(facets);
  ASSERT_EQ(facets->Accounts.size(), 1u);
  EXPECT_EQ(facets->Accounts[0].AccountName, "current name");
  EXPECT_EQ(facets->ChargeTypes, std::vector<std::string>{"PrePaid"});
  EXPECT_EQ(facets->InstanceFamilies, std::vector<std::string>{"c5"});
  EXPECT_EQ(facets->Regions, std::vector<std::string>{"US East"});
  auto none = GetInventoryFacets(*nurv, "nobody", "");
  ASSERT_TRUE(none);
  EXPECT_NE(common::ToJson(*none).find(R"("regions":[])"), std::string::npos);

  auto sums = SumInventoryMonthPaymentByCurrency(*nurv, "u", kInvCompute, "AWS");
  ASSERT_TRUE(sums);
  EXPECT_EQ(sums->size(), 2u);
  auto synced = LatestInventorySyncedAt(*nurv, "nobody");
  ASSERT_TRUE(synced);
  EXPECT_EQ(*synced, kZeroTime);

  Replace({});
  auto after = ListResourceInventoryServers(*nurv, "u");
  ASSERT_TRUE(after);
  EXPECT_TRUE(after->empty());
}

TEST_F(InventoryPg, SystemDisksAndZeroSums) {
  std::vector<ResourceInventory> disks;
  auto disk = [&](std::string id, std::string attached, std::string detail, double pay, std::string cur) {
    ResourceInventory r = Row(std::move(id), std::string(kInvVolume));
    r.AttachedTo = std::move(attached);
    r.Detail.text = std::move(detail);
    r.MonthPayment = pay;
    r.PaymentCurrency = std::move(cur);
    r.SizeGB = 40;
    disks.push_back(std::move(r));
  };
  disk("sys-attached", "i-1", R"({"isSystem":"true"})", 5, "USD");
  disk("sys-detached", "", R"({"isSystem":"true"})", -5, "USD");
  disk("data-attached", "i-1", R"({"isSystem":"false"})", 12, "CNY");
  disk("unknown-attached", "i-1", "{}", 0, "CNY");
  Replace(disks, std::string(kInvVolume));
  auto page = ListResourceInventoryDisksPaged(*nurv, "u", nullptr);
  ASSERT_TRUE(page);
  auto listed = Names(*page);
  std::set<std::string> names(listed.begin(), listed.end());
  // Only the attached system disk is left out; one whose detail does not
  // say is listed and counted alike.
  EXPECT_EQ(names, (std::set<std::string>{"sys-detached", "data-attached", "unknown-attached"}));
  auto summary = SummarizeResourceInventoryByType(*nurv, "u");
  ASSERT_TRUE(summary);
  ASSERT_EQ(summary->size(), 1u);
  EXPECT_EQ(summary->front().Count, 3);
  EXPECT_EQ(summary->front().SizeGB, 120);
  auto sums = SumInventoryMonthPaymentByCurrency(*nurv, "u", kInvVolume, "AWS");
  ASSERT_TRUE(sums);
  EXPECT_EQ(*sums, (std::map<std::string, double>{{"CNY", 12}}));
  auto orphans = CountOrphanResources(*nurv, "u", kInvVolume);
  ASSERT_TRUE(orphans);
  EXPECT_EQ(*orphans, 1);
  auto children = ListChildResourceInventory(*nurv, "u", "acc1", "i-1");
  ASSERT_TRUE(children);
  EXPECT_EQ(children->size(), 3u);
}

TEST_F(InventoryPg, PagesNeitherRepeatNorSkipRows) {
  std::vector<ResourceInventory> rows;
  for (int i = 0; i < 1100; ++i) {
    ResourceInventory r = Row("i-" + std::to_string(i));
    r.Name = "same";  // one sort key for all: only the id tells rows apart
    rows.push_back(std::move(r));
  }
  Replace(rows);
  ListInventoryServersReq req;
  req.Paginator = DbPaginator{0, 0};
  auto first = ListResourceInventoryPaged(*nurv, "u", kInvCompute, &req);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->first.size(), 10u);
  EXPECT_EQ(first->second, 1100);

  std::set<std::string> seen;
  req.Paginator = DbPaginator{500, 1};
  auto p1 = ListResourceInventoryPaged(*nurv, "u", kInvCompute, &req);
  req.Paginator = DbPaginator{500, 2};
  auto p2 = ListResourceInventoryPaged(*nurv, "u", kInvCompute, &req);
  req.Paginator = DbPaginator{500, 3};
  auto p3 = ListResourceInventoryPaged(*nurv, "u", kInvCompute, &req);
  ASSERT_TRUE(p1 && p2 && p3);
  EXPECT_EQ(p2->first.size(), 500u);
  EXPECT_EQ(p3->first.size(), 100u);
  for (const auto* p : {&*p1, &*p2, &*p3}) {
    for (const auto& r : p->first) seen.insert(r.Id);
  }
  EXPECT_EQ(seen.size(), 1100u);
  EXPECT_EQ(first->first.front().Id, p1->first.front().Id);

  // A page holds at most 1,000 rows; a huge page number gives no rows.
  req.Paginator = DbPaginator{5000, 1};
  auto capped = ListResourceInventoryPaged(*nurv, "u", kInvCompute, &req);
  ASSERT_TRUE(capped);
  EXPECT_EQ(capped->first.size(), 1000u);
  EXPECT_EQ(capped->second, 1100);
  req.Paginator = DbPaginator{1000, INT64_MAX};
  auto past = ListResourceInventoryPaged(*nurv, "u", kInvCompute, &req);
  ASSERT_TRUE(past);
  EXPECT_TRUE(past->first.empty());
}

TEST_F(InventoryPg, GlobalFilterMatchesItsTextLiterally) {
  std::vector<ResourceInventory> rows;
  for (std::string name : {"a%b", "a_b", "axb", "plain"}) {
    ResourceInventory r = Row("i-" + name);
    r.Name = name;
    rows.push_back(std::move(r));
  }
  Replace(rows);
  for (auto [text, want] : std::vector<std::pair<std::string, std::set<std::string>>>{
           {"%", {"a%b"}}, {"_", {"a_b"}}, {"A", {"a%b", "a_b", "axb", "plain"}}, {"\\", {}}}) {
    ListInventoryServersReq req;
    req.GlobalFilter = text;
    auto page = ListResourceInventoryPaged(*nurv, "u", kInvCompute, &req);
    ASSERT_TRUE(page);
    auto names = Names(*page);
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()), want) << text;
  }
}

}  // namespace
}  // namespace nurv::base
