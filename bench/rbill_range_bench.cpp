// The costliest resources of an account (List, top 5) over about 1 000 000
// stored rows of 2 000 resources (480 days of daily rows plus 12 months of
// monthly rows), against the bare SQL sum per resource of the same period
// through libpqxx. Both run after the resource-top indexes are in place.
// Prints the ratio of the two speeds; the goal is at least 0.5.
//
//   NURV_TEST_PG=… rbill_range_bench [--benchmark_…]
//   NURV_BENCH_DAYS=60 for a shorter run (default 480).
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include <pqxx/pqxx>

#include "ratio_reporter.h"
#include "common/zoned_time.h"
#include "rbill/config.h"
#include "rbill/index_migration.h"
#include "rbill/range.h"
#include "rbill/rbill_rows_test_util.h"
#include "testing/test_db.h"

namespace {

using nurv::rbill::testing::AzureRBillRow;

constexpr size_t kResources = 2000;
constexpr int64_t kFirstDay = 19601;  // 2023-09-01
std::unique_ptr<nurv::testing::TestDatabase> g_tdb;
nurv::base::Db g_db;
std::string g_start, g_end;
std::vector<std::string> g_months, g_days;

std::string Day(int64_t d) {
  int64_t y = 0;
  int m = 0, dd = 0;
  nurv::common::CivilFromDays(d, y, m, dd);
  return fmt::format("{:04}-{:02}-{:02}", y, m, dd);
}

nurv::Status Seed(int64_t days) {
  if (auto st = g_db.Migrate<AzureRBillRow>(); !st) return st;
  std::vector<AzureRBillRow> rows;
  rows.reserve(kResources * 1000);
  auto flush = [&]() -> nurv::Status {
    auto st = g_db.Copy(std::span<const AzureRBillRow>(rows));
    rows.clear();
    return st;
  };
  auto add = [&](size_t r, std::string gran, std::string ts) {
    AzureRBillRow row;
    row.Id = fmt::format("{}|{}|{}", r, gran, ts);
    row.UserId = "u1";
    row.AccountId = "acc1";
    row.Granularity = std::move(gran);
    row.Timestamp = std::move(ts);
    row.Currency = "USD";
    row.NRN = fmt::format("nrn:azure:vm:r{:05}", r);
    row.Service = "vm";
    row.Cost = static_cast<double>((r * 7919 + row.Timestamp.size()) % 1000) / 10.0;
    row.Credit = -0.5;
    rows.push_back(std::move(row));
  };
  std::vector<std::string> whole_months;
  for (int64_t d = kFirstDay; d < kFirstDay + days; ++d) {
    std::string day = Day(d);
    for (size_t r = 0; r < kResources; ++r) add(r, "daily", day);
    if (rows.size() >= 200000) {
      if (auto st = flush(); !st) return st;
    }
    if (day.ends_with("-01") && d + 31 < kFirstDay + days && whole_months.size() < 12) {
      whole_months.push_back(day.substr(0, 7));
    }
  }
  for (const auto& m : whole_months) {
    for (size_t r = 0; r < kResources; ++r) add(r, "monthly", m);
  }
  if (auto st = flush(); !st) return st;
  const auto& cfg = *nurv::rbill::FindConfig("Azure");
  if (auto st = nurv::rbill::MigrateIndexes(std::chrono::steady_clock::now() + nurv::rbill::kIndexDeadline, g_db,
                                            cfg, nullptr);
      !st) {
    return st;
  }
  if (auto a = g_db.Exec("ANALYZE azure_resource_bill_v2"); !a) return nurv::Fail(a.error());
  g_start = Day(kFirstDay);
  g_end = Day(kFirstDay + days - 1);
  nurv::rbill::Source src;
  src.DB = &g_db;
  src.Table = cfg.Table;
  auto b = src.Buckets("u1", "acc1", g_start, g_end);
  if (!b) return nurv::Fail(b.error());
  g_months = b->first;
  g_days = b->second;
  return nurv::Ok();
}

nurv::rbill::Source MakeSource() {
  const auto& cfg = *nurv::rbill::FindConfig("Azure");
  nurv::rbill::Source src;
  src.DB = &g_db;
  src.Table = cfg.Table;
  src.Payment = cfg.Payment;
  src.Invoice = cfg.Invoice;
  src.Factor = [](std::string_view, std::string_view, std::string_view) { return 1.0; };
  src.Rate = [](std::string_view, std::string_view) { return 1.0; };
  src.Load = [](const nurv::base::Query& q, bool) -> nurv::Result<std::vector<nurv::rbill::Row>> {
    auto found = g_db.Find<AzureRBillRow>(q);
    if (!found) return nurv::Fail(found.error());
    std::vector<nurv::rbill::Row> out;
    for (auto& r : *found) {
      nurv::rbill::Row row{r.NRN, r.Timestamp, r.Currency, {}};
      row.Summary.NRN = r.NRN;
      row.Summary.Bill = nurv::base::NewBill(r.Granularity, r.Timestamp, r.Currency);
      row.Summary.Bill.Payment.Curr->Total = r.Cost + r.Credit;
      row.Summary.Bill.Invoice.Curr->Total = r.Cost;
      out.push_back(std::move(row));
    }
    return out;
  };
  return src;
}

void ListTop5(benchmark::State& state) {
  auto src = MakeSource();
  nurv::base::ListRBillRangeSummaryReq req;
  req.TimePeriod = {g_start, g_end};
  for (auto _ : state) {
    auto l = nurv::rbill::List(src, "u1", "acc1", req);
    if (!l || l->Summaries.size() != 5) {
      state.SkipWithError(l ? "not five resources" : l.error().Text().c_str());
      return;
    }
    benchmark::DoNotOptimize(l->Summaries.data());
  }
}

// The sum per resource of the same period, on the same buckets, bare.
void BareSumPerResource(benchmark::State& state) {
  pqxx::connection c(g_tdb->dsn());
  auto arr = [](const std::vector<std::string>& v) {
    std::string s = "{";
    for (size_t i = 0; i < v.size(); ++i) s += (i ? ",\"" : "\"") + v[i] + "\"";
    return s + "}";
  };
  const std::string months = arr(g_months), days = arr(g_days);
  for (auto _ : state) {
    pqxx::work tx(c);
    auto r = tx.exec_params(
        "SELECT nrn, SUM(cost+credit) FROM azure_resource_bill_v2 WHERE user_id=$1 AND account_id=$2 AND "
        "((granularity='monthly' AND timestamp = ANY($3::text[])) OR "
        "(granularity='daily' AND timestamp = ANY($4::text[]))) GROUP BY nrn",
        "u1", "acc1", months, days);
    tx.commit();
    if (r.size() != kResources) {
      state.SkipWithError("not every resource summed");
      return;
    }
    benchmark::DoNotOptimize(r[0][0].c_str());
  }
}

}  // namespace

BENCHMARK(BareSumPerResource)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(5);
BENCHMARK(ListTop5)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(5);

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (std::getenv("NURV_TEST_PG") == nullptr) {
    std::cerr << "NURV_TEST_PG is not set: start a server with scripts/pg start and export its connection string\n";
    return 1;
  }
  int64_t days = 480;
  if (const char* e = std::getenv("NURV_BENCH_DAYS")) days = std::strtoll(e, nullptr, 10);
  g_tdb = std::make_unique<nurv::testing::TestDatabase>();
  auto db = nurv::base::Db::Open(g_tdb->dsn());
  if (!db) {
    std::cerr << db.error().Text() << "\n";
    return 1;
  }
  g_db = *db;
  if (auto st = Seed(days); !st) {
    std::cerr << st.error().Text() << "\n";
    return 1;
  }
  nurv::bench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  double bare = reporter.seconds["BareSumPerResource/min_time:5.000/real_time"];
  double ours = reporter.seconds["ListTop5/min_time:5.000/real_time"];
  if (bare > 0 && ours > 0) {
    std::cout << fmt::format("List (top 5) runs at {:.2f} of the bare sum per resource (goal: at least 0.50)\n",
                             bare / ours);
  }
  return 0;
}
