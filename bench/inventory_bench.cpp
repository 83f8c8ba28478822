// Paging the resource inventory: ListResourceInventoryPaged (flags and tags
// filters, sort by monthly payment converted with rates, page 2 of 100 rows)
// over 300 000 rows of one user in 1 000 accounts, against the same two
// statements (count and page, captured from the statement log) run bare
// through libpqxx, without decoding into records. Prints the ratio of the two speeds; the goal is at least 0.8.
//
//   NURV_TEST_PG=… inventory_bench [--benchmark_…]
//   NURV_BENCH_ROWS=30000 for a shorter run (default 300 000).
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <cstdlib>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <pqxx/pqxx>

#include "base/db/nurvdb_inventory.h"
#include "base/db/shared_db_state.h"
#include "base/model/account.h"
#include "testing/test_db.h"

namespace {

using namespace nurv::base;

constexpr const char* kUser = "user0123456789abcdefghij";
constexpr size_t kAccounts = 1000;

std::unique_ptr<nurv::testing::TestDatabase> g_tdb;
std::shared_ptr<NurvDB> g_nurv;
ListInventoryServersReq g_req;

ListInventoryServersReq Request() {
  ListInventoryServersReq req;
  req.Paginator = DbPaginator{100, 2};
  req.Sort = DbSort{"monthPayment", true};
  req.PaymentRates = {{"CNY", 0.14}, {"EUR", 1.08}, {"JPY", 0.0067}};
  req.ColumnFilters = {DbColumnFilter{"flags", {"stopped", "cpuOver", "memHigh"}},
                       DbColumnFilter{"tags", {"env", "team"}}};
  return req;
}

nurv::Status Seed(size_t n) {
  auto& db = g_nurv->GetDBRaw();
  std::vector<Account> accounts(kAccounts);
  for (size_t i = 0; i < kAccounts; ++i) {
    accounts[i].Id = fmt::format("account{:04}", i);
    accounts[i].UserId = kUser;
    accounts[i].Name = fmt::format("Account {:04}", i);
    accounts[i].Type = "AWS";
  }
  if (auto st = db.Copy(std::span<const Account>(accounts)); !st) return st;
  const char* flags[] = {"stopped", "cpuOver", "memHigh", "idleEip", "orphanDisk"};
  const char* currencies[] = {"USD", "CNY", "EUR", "JPY"};
  std::vector<ResourceInventory> rows(n);
  for (size_t i = 0; i < n; ++i) {
    auto& r = rows[i];
    r.UserId = kUser;
    r.Provider = "AWS";
    r.AccountId = accounts[i % kAccounts].Id;
    r.AccountName = accounts[i % kAccounts].Name;
    r.Type = std::string(kInvCompute);
    r.RegionCode = "us-east-1";
    r.RegionName = "US East (N. Virginia)";
    r.NativeId = fmt::format("i-{:012x}", i * 2654435761u);
    r.Id = r.GenId();
    r.Name = fmt::format("web-{}", i % 5000);
    r.Status = i % 7 == 0 ? "Stopped" : "Running";
    r.Active = i % 7 != 0;
    r.ChargeType = i % 3 == 0 ? "PrePaid" : "PostPaid";
    r.InstanceTypeCode = "m5.large";
    r.InstanceFamily = "m5";
    r.CpuCores = 2;
    r.MemGB = 8;
    r.Flags = {flags[i % 5]};
    if (i % 4 == 0) r.Flags.push_back(flags[(i / 5) % 5]);
    r.Tags = {Tag{i % 2 ? "env" : "owner", "prod", ""}, Tag{"team", fmt::format("t{}", i % 20), ""}};
    r.MonthPayment = static_cast<double>((i * 7919) % 100000) / 100.0;
    r.PaymentCurrency = currencies[i % 4];
    r.Detail.text = R"({"vpc":"vpc-1"})";
  }
  if (auto st = db.Copy(std::span<const ResourceInventory>(rows)); !st) return st;
  auto a = db.Exec("ANALYZE resource_inventory");
  if (!a) return nurv::Fail(a.error());
  return nurv::Ok();
}

void ProjectPaged(benchmark::State& state) {
  for (auto _ : state) {
    auto page = ListResourceInventoryPaged(*g_nurv, kUser, kInvCompute, &g_req);
    if (!page || page->first.size() != 100) {
      state.SkipWithError(page ? "short page" : page.error().Text().c_str());
      return;
    }
    benchmark::DoNotOptimize(page->first.data());
  }
}

// Keeps the texts of the statements run while capturing.
class Capture : public StatementLogger {
 public:
  void Trace(const StmtTrace& t) override {
    std::lock_guard lk(mu);
    if (on) texts.emplace_back(t.sql);
  }
  std::mutex mu;
  bool on = false;
  std::vector<std::string> texts;
};
std::shared_ptr<Capture> g_capture = std::make_shared<Capture>();

// The same two statements, text and values, run bare through libpqxx on one
// connection; the cells stay PostgreSQL's text.
void BareStatements(benchmark::State& state) {
  {
    std::lock_guard lk(g_capture->mu);
    g_capture->texts.clear();
    g_capture->on = true;
  }
  auto once = ListResourceInventoryPaged(*g_nurv, kUser, kInvCompute, &g_req);
  std::vector<std::string> texts;
  {
    std::lock_guard lk(g_capture->mu);
    g_capture->on = false;
    texts = g_capture->texts;
  }
  if (!once || texts.size() != 2) {
    state.SkipWithError("could not capture the statements");
    return;
  }
  pqxx::connection c(g_tdb->dsn());
  const std::string type(kInvCompute);
  for (auto _ : state) {
    pqxx::work tx(c);
    auto count = tx.exec_params(texts[0], kUser, type, R"(["stopped"])", R"(["cpuOver"])", R"(["memHigh"])",
                                R"([{"key":"env"}])", R"([{"key":"team"}])");
    auto page = tx.exec_params(texts[1], kUser, type, R"(["stopped"])", R"(["cpuOver"])", R"(["memHigh"])",
                               R"([{"key":"env"}])", R"([{"key":"team"}])", "CNY", "0.14", "EUR", "1.08", "JPY",
                               "0.0067");
    tx.commit();
    if (page.size() != 100) {
      state.SkipWithError("short page");
      return;
    }
    benchmark::DoNotOptimize(count[0][0].c_str());
    benchmark::DoNotOptimize(page[0][0].c_str());
  }
}

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  RatioReporter() : ConsoleReporter(OO_Tabular) {}
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& r : runs) {
      if (!r.error_occurred && r.iterations > 0) {
        seconds[r.benchmark_name()] = r.real_accumulated_time / static_cast<double>(r.iterations);
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> seconds;
};

}  // namespace

BENCHMARK(BareStatements)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);
BENCHMARK(ProjectPaged)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (std::getenv("NURV_TEST_PG") == nullptr) {
    std::cerr << "NURV_TEST_PG is not set: start a server with scripts/pg start and export its connection string\n";
    return 1;
  }
  size_t n = 300000;
  if (const char* e = std::getenv("NURV_BENCH_ROWS")) n = std::strtoull(e, nullptr, 10);
  g_tdb = std::make_unique<nurv::testing::TestDatabase>();
  auto db = Db::Open(g_tdb->dsn(), DbOptions{"Nurv", false, g_capture});
  if (!db) {
    std::cerr << db.error().Text() << "\n";
    return 1;
  }
  g_nurv = NewNurvDB(*db);
  if (auto failure = MigrationFailure()) {
    std::cerr << *failure << "\n";
    return 1;
  }
  if (auto st = Seed(n); !st) {
    std::cerr << st.error().Text() << "\n";
    return 1;
  }
  g_req = Request();
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  auto bare = reporter.seconds.find("BareStatements/min_time:3.000/real_time");
  auto mine = reporter.seconds.find("ProjectPaged/min_time:3.000/real_time");
  if (bare != reporter.seconds.end() && mine != reporter.seconds.end()) {
    std::cout << fmt::format("rows: {}  bare: {:.2f} ms  project: {:.2f} ms  ratio: {:.2f} (goal >= 0.80)\n", n,
                             bare->second * 1e3, mine->second * 1e3, bare->second / mine->second);
  }
  g_nurv.reset();
  db->Close();
  g_tdb.reset();
  benchmark::Shutdown();
  return 0;
}
