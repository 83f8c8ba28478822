// Loading a scope of bill rows: the project's path (Session::Replace: delete
// the scope, COPY the rows through their record description, one
// transaction) against a bare COPY of the same rows, formatted by hand, into
// the same table. Prints the ratio of the two speeds; the goal is at least
// 0.5.
//
//   NURV_TEST_PG=… bill_rows_load_bench [--benchmark_…]
//   NURV_BENCH_ROWS=100000 for a shorter run (default 1 000 000).
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <cstdlib>
#include <iostream>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <pqxx/pqxx>
#include <pqxx/tablewriter>

#include "base/db/orm/db.h"
#include "ratio_reporter.h"
#include "testing/test_db.h"

namespace {

using nurv::common::RawJson;
using nurv::common::RecordBuilder;
using nurv::common::Time;

// A provider bill row of realistic width: 33 columns.
struct BillRow {
  std::string AccountID;
  std::string UserID;
  std::string Timestamp;
  std::string Granularity;
  std::string Currency;
  std::string ServiceCode;
  std::string ServiceName;
  std::string ProductCode;
  std::string ProductName;
  std::string RegionCode;
  std::string RegionName;
  std::string Zone;
  std::string ResourceID;
  std::string ResourceName;
  std::string InstanceType;
  std::string ChargeType;
  std::string PayMode;
  std::string UsageType;
  std::string UsageUnit;
  std::string ProjectID;
  std::string ProjectName;
  RawJson Tags;
  double UsageAmount = 0;
  double ListPrice = 0;
  double Total = 0;
  double OnDemand = 0;
  double Subscription = 0;
  double Discount = 0;
  double Voucher = 0;
  double Cash = 0;
  int64_t LineNo = 0;
  Time CreatedAt{};
  Time UpdatedAt{};

  static void Describe(RecordBuilder<BillRow>& b) {
    b.Table("bench_bill_rows");
    NURV_FIELD(b, AccountID, "accountId").Index("idx_bench_bill_rows_scope");
    NURV_FIELD(b, UserID, "userId");
    NURV_FIELD(b, Timestamp, "timestamp").Index("idx_bench_bill_rows_scope");
    NURV_FIELD(b, Granularity, "granularity");
    NURV_FIELD(b, Currency, "currency");
    NURV_FIELD(b, ServiceCode, "serviceCode");
    NURV_FIELD(b, ServiceName, "serviceName");
    NURV_FIELD(b, ProductCode, "productCode");
    NURV_FIELD(b, ProductName, "productName");
    NURV_FIELD(b, RegionCode, "regionCode");
    NURV_FIELD(b, RegionName, "regionName");
    NURV_FIELD(b, Zone, "zone");
    NURV_FIELD(b, ResourceID, "resourceId");
    NURV_FIELD(b, ResourceName, "resourceName");
    NURV_FIELD(b, InstanceType, "instanceType");
    NURV_FIELD(b, ChargeType, "chargeType");
    NURV_FIELD(b, PayMode, "payMode");
    NURV_FIELD(b, UsageType, "usageType");
    NURV_FIELD(b, UsageUnit, "usageUnit");
    NURV_FIELD(b, ProjectID, "projectId");
    NURV_FIELD(b, ProjectName, "projectName");
    NURV_FIELD(b, Tags, "tags");
    NURV_FIELD(b, UsageAmount, "usageAmount").Type("decimal");
    NURV_FIELD(b, ListPrice, "listPrice").Type("decimal");
    NURV_FIELD(b, Total, "total").Type("decimal");
    NURV_FIELD(b, OnDemand, "onDemand").Type("decimal");
    NURV_FIELD(b, Subscription, "subscription").Type("decimal");
    NURV_FIELD(b, Discount, "discount").Type("decimal");
    NURV_FIELD(b, Voucher, "voucher").Type("decimal");
    NURV_FIELD(b, Cash, "cash").Type("decimal");
    NURV_FIELD(b, LineNo, "lineNo");
    NURV_FIELD(b, CreatedAt, "createdAt").CreateTime();
    NURV_FIELD(b, UpdatedAt, "updatedAt").UpdateTime();
  }
};

constexpr const char* kAccount = "account0123456789abcdefghij";
constexpr const char* kMonth = "2024-05";

std::unique_ptr<nurv::testing::TestDatabase> g_tdb;
nurv::base::Db g_db;
std::vector<BillRow> g_rows;

std::vector<BillRow> MakeRows(size_t n) {
  std::mt19937_64 rng(42);
  const char* services[] = {"cvm", "cbs", "cos", "cdn", "clb", "cdb", "tke", "vpc"};
  const char* regions[] = {"ap-guangzhou", "ap-shanghai", "ap-beijing", "ap-singapore", "na-ashburn"};
  std::vector<BillRow> rows(n);
  for (size_t i = 0; i < n; ++i) {
    auto& r = rows[i];
    uint64_t x = rng();
    const char* svc = services[x % 8];
    const char* region = regions[(x >> 8) % 5];
    r.AccountID = kAccount;
    r.UserID = "user0123456789abcdefghij";
    r.Timestamp = (i % 31 == 0) ? kMonth : fmt::format("{}-{:02}", kMonth, 1 + i % 31);
    r.Granularity = "daily";
    r.Currency = "CNY";
    r.ServiceCode = svc;
    r.ServiceName = fmt::format("Service {}", svc);
    r.ProductCode = fmt::format("p_{}_{}", svc, (x >> 16) % 12);
    r.ProductName = fmt::format("Product {} tier {}", svc, (x >> 16) % 12);
    r.RegionCode = region;
    r.RegionName = fmt::format("Region {}", region);
    r.Zone = fmt::format("{}-{}", region, 1 + (x >> 20) % 4);
    r.ResourceID = fmt::format("ins-{:016x}", x);
    r.ResourceName = fmt::format("web server {}\tnode {}", (x >> 24) % 1000, i % 7);
    r.InstanceType = fmt::format("S5.LARGE{}", 2 << ((x >> 28) % 4));
    r.ChargeType = (x >> 30) % 3 == 0 ? "prepaid" : "postpaid";
    r.PayMode = (x >> 30) % 3 == 0 ? "subscription" : "on-demand";
    r.UsageType = "runtime";
    r.UsageUnit = "hour";
    r.ProjectID = fmt::format("{}", (x >> 32) % 50);
    r.ProjectName = fmt::format("project \"{}\"", (x >> 32) % 50);
    r.Tags.text = fmt::format(R"({{"env":"{}","team":"t{}"}})", (x >> 40) % 2 ? "prod" : "dev", (x >> 41) % 9);
    r.UsageAmount = static_cast<double>((x >> 12) % 2400) / 100.0;
    r.ListPrice = static_cast<double>((x >> 14) % 100000) / 1000.0;
    r.Total = r.ListPrice * 0.85;
    r.OnDemand = r.ChargeType == "postpaid" ? r.Total : 0;
    r.Subscription = r.Total - r.OnDemand;
    r.Discount = 0.85;
    r.Voucher = static_cast<double>((x >> 50) % 10) / 10.0;
    r.Cash = r.Total - r.Voucher;
    r.LineNo = static_cast<int64_t>(i);
  }
  return rows;
}

void Truncate() {
  auto r = g_db.Exec("TRUNCATE bench_bill_rows");
  if (!r) std::cerr << r.error().Text() << "\n";
}

void ProjectReplace(benchmark::State& state) {
  nurv::base::Query scope;
  scope.Eq("account_id", kAccount).Eq("timestamp", kMonth);
  for (auto _ : state) {
    state.PauseTiming();
    Truncate();
    state.ResumeTiming();
    auto st = g_db.Replace<BillRow>(scope, std::span<const BillRow>(g_rows));
    if (!st) state.SkipWithError(st.error().Text().c_str());
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * g_rows.size()));
}

// COPY text escaping, written out by hand as a bare loader would.
void Esc(std::string& out, std::string_view s) {
  for (char c : s) {
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        out += c;
    }
  }
}

void BareCopy(benchmark::State& state) {
  std::string now = nurv::common::FormatTime(
      std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now()));
  const auto& d = nurv::common::DescOf<BillRow>();
  std::vector<std::string> cols;
  for (const auto& f : d.fields) cols.push_back(nurv::base::QuoteIdent(f.column));
  pqxx::connection c(g_tdb->dsn());
  for (auto _ : state) {
    state.PauseTiming();
    Truncate();
    state.ResumeTiming();
    pqxx::work tx(c);
    tx.exec_params("DELETE FROM bench_bill_rows WHERE account_id = $1 AND timestamp = $2", kAccount, kMonth);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    pqxx::tablewriter w(tx, "bench_bill_rows", cols.begin(), cols.end());
#pragma GCC diagnostic pop
    std::string buf;
    buf.reserve(1 << 17);
    auto out = std::back_inserter(buf);
    for (const auto& r : g_rows) {
      for (const std::string* s : {&r.AccountID, &r.UserID, &r.Timestamp, &r.Granularity, &r.Currency,
                                   &r.ServiceCode, &r.ServiceName, &r.ProductCode, &r.ProductName, &r.RegionCode,
                                   &r.RegionName, &r.Zone, &r.ResourceID, &r.ResourceName, &r.InstanceType,
                                   &r.ChargeType, &r.PayMode, &r.UsageType, &r.UsageUnit, &r.ProjectID,
                                   &r.ProjectName, &r.Tags.text}) {
        Esc(buf, *s);
        buf += '\t';
      }
      fmt::format_to(out, "{}\t{}\t{}\t{}\t{}\t{}\t{}\t{}\t{}\t{}\t{}\n", r.UsageAmount, r.ListPrice, r.Total,
                     r.OnDemand, r.Subscription, r.Discount, r.Voucher, r.Cash, r.LineNo, now, now);
      if (buf.size() >= (1 << 16)) {
        w.write_raw_line(buf);
        buf.clear();
      }
    }
    if (!buf.empty()) w.write_raw_line(buf);
    w.complete();
    tx.commit();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * g_rows.size()));
}


}  // namespace

BENCHMARK(BareCopy)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ProjectReplace)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (std::getenv("NURV_TEST_PG") == nullptr) {
    std::cerr << "NURV_TEST_PG is not set: start a server with scripts/pg start and export its connection string\n";
    return 1;
  }
  size_t n = 1000000;
  if (const char* e = std::getenv("NURV_BENCH_ROWS")) n = std::strtoull(e, nullptr, 10);
  g_tdb = std::make_unique<nurv::testing::TestDatabase>();
  auto db = nurv::base::Db::Open(g_tdb->dsn());
  if (!db) {
    std::cerr << db.error().Text() << "\n";
    return 1;
  }
  g_db = *db;
  if (auto st = g_db.Migrate<BillRow>(); !st) {
    std::cerr << st.error().Text() << "\n";
    return 1;
  }
  g_rows = MakeRows(n);
  nurv::bench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  auto copy = reporter.seconds.find("BareCopy/iterations:3/real_time");
  auto mine = reporter.seconds.find("ProjectReplace/iterations:3/real_time");
  if (copy != reporter.seconds.end() && mine != reporter.seconds.end()) {
    std::cout << fmt::format("rows: {}  bare COPY: {:.0f} rows/s  project path: {:.0f} rows/s  ratio: {:.2f} (goal >= 0.50)\n",
                             n, static_cast<double>(n) / copy->second, static_cast<double>(n) / mine->second,
                             copy->second / mine->second);
  }
  g_db.Close();
  g_rows.clear();
  g_tdb.reset();
  benchmark::Shutdown();
  return 0;
}
