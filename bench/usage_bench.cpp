// Usage queries after SQL and the streamed usage detail, each against its
// bare limit, printed as ratios (limit time / our time; 1 would be free).
//
// 1. Two periods of 100 000 usage rows (three dimensions, two unit pairs,
//    one order): pairing with the previous period (ApplyLast), Sort,
//    RoundPrec(6), SkipZeroAtPrecision(6) and a 100-row detail page, against
//    a hash join of the two periods on precomputed keys plus a sort by
//    payment. Goal: at least 0.1.
// 2. Streaming 200 000 stored records lean and hydrating one page, against a
//    bare SELECT of the same columns in one snapshot. Needs NURV_TEST_PG.
//    Goal: at least 0.3.
#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/contract/usage_source.h"
#include "base/contract/usage_v2.h"
#include "testing/test_db.h"

namespace {

using namespace nurv::base;
using Clock = std::chrono::steady_clock;

constexpr size_t kRows = 100000;

UnitValuePairRef Pair(std::string unit, double v) {
  auto p = std::make_shared<UnitValuePair>();
  p->Unit = std::move(unit);
  p->Curr = v;
  return p;
}

UsageV2Ref MakePeriod(const std::string& ts, unsigned seed) {
  auto u = std::make_shared<UsageV2>();
  u->Granularity = "monthly";
  u->Timestamp = ts;
  u->ByGroup.reserve(kRows);
  const Bill zero = NewBill("monthly", ts, "CNY");
  for (size_t i = 0; i < kRows; ++i) {
    auto r = std::make_shared<UsageByGroup>();
    r->GroupKey = {"svc" + std::to_string(i % 60), ""};
    r->ServiceCode = r->GroupKey.Key;
    r->ChargeItemCode = "item" + std::to_string(i % 7);
    r->ChargeItemName = r->ChargeItemCode;
    r->DimList = {ABillGroupRowDim{"service", GroupKey{r->GroupKey.Key, ""}},
                  ABillGroupRowDim{"region", GroupKey{"region-" + std::to_string((i / 60) % 25), ""}},
                  ABillGroupRowDim{"resource", GroupKey{"res-" + std::to_string(i), ""}}};
    r->DimListId = GetId(r->DimList);
    r->UniqKey = r->ChargeItemCode + "::" + r->DimListId;
    r->Bill = zero;
    double v = static_cast<double>((i * 7919 + seed * 104729) % 100000) / 97.0;
    r->Bill.Payment.Curr->Total = v;
    r->Bill.Invoice.Curr->Total = v;
    r->UsageByUnit = {Pair("GB", v * 3)};
    r->RunningPeriodByUnit = {Pair("h", 720)};
    r->OrderList = {OrderByType{"new", v, v, 1}};
    u->ByGroup.push_back(std::move(r));
  }
  return u;
}

// A copy whose rows are new records (the operations change rows in place).
UsageV2Ref Clone(const UsageV2& u) {
  auto c = std::make_shared<UsageV2>(u);
  for (auto& r : c->ByGroup) r = std::make_shared<UsageByGroup>(r->Copy());
  return c;
}

// The best of a few runs of fn, in seconds; prepare runs untimed before each.
double Best(int runs, const std::function<void()>& prepare, const std::function<void()>& fn) {
  double best = 1e30;
  for (int i = 0; i < runs; ++i) {
    if (prepare) prepare();
    auto t0 = Clock::now();
    fn();
    best = std::min(best, std::chrono::duration<double>(Clock::now() - t0).count());
  }
  return best;
}

void QueryRatio() {
  auto prev0 = MakePeriod("2024-02", 1);
  auto cur0 = MakePeriod("2024-03", 2);
  UsageV2Ref prev, cur;
  UsageDetailPageReq req;
  req.PageSize = 100;
  req.Sorting = {{"payment", true}};
  size_t page_rows = 0;
  std::array<double, 5> stage{};  // of the last run
  double ours = Best(
      3, [&] { prev = Clone(*prev0), cur = Clone(*cur0); },
      [&] {
        auto t = Clock::now();
        auto lap = [&](size_t i) {
          auto now = Clock::now();
          stage[i] = std::chrono::duration<double>(now - t).count();
          t = now;
        };
        cur->ApplyLast(prev.get());
        lap(0);
        UsageV2List list{prev, cur};
        list.Sort();
        lap(1);
        list.RoundPrec(6);
        lap(2);
        list.SkipZeroAtPrecision(6);
        lap(3);
        page_rows = list.DetailPage(req).Rows.size();
        lap(4);
      });

  // The limit: join the periods on keys computed beforehand, sort by payment.
  struct Flat {
    std::string key;
    double payment, prev_payment;
  };
  std::vector<Flat> a, b;
  for (const auto& r : prev0->ByGroup) a.push_back({r->UniqKey, r->Bill.Payment.Curr->Total, 0});
  for (const auto& r : cur0->ByGroup) b.push_back({r->UniqKey, r->Bill.Payment.Curr->Total, 0});
  std::vector<Flat> work;
  double bare = Best(
      3, [&] { work = b; },
      [&] {
        std::unordered_map<std::string_view, double> last;
        last.reserve(a.size());
        for (const auto& f : a) last.emplace(f.key, f.payment);
        for (auto& f : work) {
          if (auto it = last.find(f.key); it != last.end()) f.prev_payment = it->second;
        }
        std::sort(work.begin(), work.end(), [](const Flat& x, const Flat& y) { return x.payment > y.payment; });
      });
  fmt::print("stages (ms): ApplyLast {:.1f}, Sort {:.1f}, RoundPrec {:.1f}, SkipZeroAtPrecision {:.1f}, DetailPage {:.1f}\n",
             stage[0] * 1e3, stage[1] * 1e3, stage[2] * 1e3, stage[3] * 1e3, stage[4] * 1e3);
  fmt::print("usage query after SQL (2 x {} rows, page of {}): {:.1f} ms, bare join and sort {:.1f} ms\n", kRows,
             page_rows, ours * 1e3, bare * 1e3);
  std::fflush(stdout);
  fmt::print("ratio usage_query = {:.3f} (goal >= 0.1)\n", bare / ours);
}

struct BenchBill {
  std::string Id;
  std::string Month;
  std::string Service;
  double Cost = 0;
  ChargeItemList ChargeItems;
  static void Describe(nurv::common::RecordBuilder<BenchBill>& b) {
    b.Table("usage_bench_bills");
    NURV_FIELD(b, Id, "id").PrimaryKey();
    NURV_FIELD(b, Month, "month");
    NURV_FIELD(b, Service, "service");
    NURV_FIELD(b, Cost, "cost");
    NURV_FIELD(b, ChargeItems, "chargeItems");
  }
};

UsageV2List Convert(const BenchBill& b, bool) {
  auto u = std::make_shared<UsageV2>();
  u->Granularity = "monthly";
  u->Timestamp = b.Month;
  for (const auto& c : b.ChargeItems) {
    auto g = std::make_shared<UsageByGroup>();
    g->GroupKey = {b.Service, ""};
    g->ChargeItemCode = c->Code;
    g->ChargeItemName = c->Name;
    g->DimList = {ABillGroupRowDim{"resource", GroupKey{b.Id, ""}}};
    g->DimListId = GetId(g->DimList);
    g->UniqKey = c->Code + "::" + g->DimListId;
    g->Bill = c->Bill;
    for (const auto& e : c->Elements) {
      for (const auto& p : e->UsageByUnit) g->UsageByUnit.push_back(p);
    }
    g->OrderList = {OrderByType{"new", b.Cost, b.Cost, 1}};
    u->ByGroup.push_back(std::move(g));
  }
  return {u};
}

int StreamRatio() {
  if (std::getenv("NURV_TEST_PG") == nullptr) {
    fmt::print("ratio usage_stream: skipped (NURV_TEST_PG is not set)\n");
    return 0;
  }
  constexpr size_t kRecords = 200000;
  nurv::testing::TestDatabase tdb;
  auto db = Db::Open(tdb.dsn());
  if (!db || !db->Migrate<BenchBill>()) {
    fmt::print("ratio usage_stream: database not available\n");
    return 1;
  }
  {
    std::vector<BenchBill> bills(kRecords);
    for (size_t i = 0; i < kRecords; ++i) {
      auto& b = bills[i];
      b.Id = fmt::format("r{:06}", i);
      b.Month = "2024-03";
      b.Service = "svc" + std::to_string(i % 60);
      b.Cost = static_cast<double>(i % 1000) / 7;
      auto c = std::make_shared<ChargeItem>();
      c->Code = "traffic";
      c->Name = "Traffic";
      c->Bill = NewBill("monthly", "2024-03", "CNY");
      c->Bill.Payment.Curr->Total = b.Cost;
      auto e = std::make_shared<ChargeItemElement>();
      e->Key = "e";
      e->Bill = c->Bill;
      e->UsageByUnit = {Pair("GB", b.Cost * 3), Pair("requests", b.Cost * 1000)};
      e->PriceByUnit = {Pair("GB", 0.12)};
      c->Elements = {e};
      b.ChargeItems = {c};
    }
    if (!db->Copy(std::span<const BenchBill>(bills))) {
      fmt::print("ratio usage_stream: loading the records failed\n");
      return 1;
    }
  }
  (void)db->Exec(Sql("ANALYZE usage_bench_bills"));
  const auto columns = LeanUsageColumns(nurv::common::DescOf<BenchBill>());
  Sql select("SELECT ");
  for (size_t i = 0; i < columns.size(); ++i) {
    if (i > 0) select.Add(", ");
    select.Ident(columns[i]);
  }
  select.Add(" FROM usage_bench_bills");

  ReqMeta meta;
  UsageDetailPageReq page_req;
  page_req.PageSize = 100;
  page_req.SkipMetadata = true;
  size_t rows = 0;
  std::string failure;
  double ours = Best(3, nullptr, [&] {
    auto scope = std::make_shared<UsageDetailScope>();
    ListUsageReqV2 req;
    req.DetailPage = page_req;
    req.DetailScope = scope;
    auto list = streamUsageSources<BenchBill>(meta, req, *db, Query(), Convert);
    if (!list) {
      failure = list.error().Text();
      return;
    }
    auto page = list->DetailPageHydrated(page_req);
    if (!page) failure = page.error().Text();
    rows = (*list)[0]->ByGroup.size();
    scope->Close();
  });
  if (!failure.empty()) {
    fmt::print("ratio usage_stream: {}\n", failure);
    return 1;
  }
  double bare = Best(3, nullptr, [&] {
    auto conn = db->Conn();
    if (!conn) return;
    (void)(*conn)->Exec(Sql("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY"));
    auto got = (*conn)->Exec(select);
    if (got) rows = std::max(rows, got->size());
    (void)(*conn)->Exec(Sql("ROLLBACK"));
  });
  fmt::print("usage stream ({} records, lean pass and one hydrated page): {:.1f} ms, bare SELECT {:.1f} ms\n", rows,
             ours * 1e3, bare * 1e3);
  fmt::print("ratio usage_stream = {:.3f} (goal >= 0.3)\n", bare / ours);
  return 0;
}

}  // namespace

// Without arguments both ratios; "query" or "stream" runs one of them.
int main(int argc, char** argv) {
  std::string only = argc > 1 ? argv[1] : "";
  if (only.empty() || only == "query") QueryRatio();
  if (only.empty() || only == "stream") return StreamRatio();
  return 0;
}
