// Tagging resources inline: TagVTagUnitsInline of 100 000 resource names
// (chunks of 1000, each merged into the stored marks in one statement)
// against a bare multi-row upsert of the same marks, built in memory, in
// batches of 1000. Prints the ratio of the two speeds; the goal is at least 0.5.
//
//   NURV_TEST_PG=… vtag_bench [--benchmark_…]
//   NURV_BENCH_ROWS=10000 for a shorter run (default 100 000).
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "base/core/req_meta.h"
#include "base/core/user.h"
#include "base/db/nurvdb_vtag.h"
#include "base/db/shared_db_state.h"
#include "ratio_reporter.h"
#include "testing/test_db.h"

namespace {

using namespace nurv::base;

constexpr const char* kUser = "user0123456789abcdefghij";

std::unique_ptr<nurv::testing::TestDatabase> g_tdb;
std::shared_ptr<NurvDB> g_nurv;
std::vector<std::string> g_ids;
Account g_account;

void Empty(benchmark::State& state) {
  state.PauseTiming();
  if (!g_nurv->GetDBRaw().Exec("TRUNCATE v_tag_resource_mark")) state.SkipWithError("truncate failed");
  state.ResumeTiming();
}

void Inline(benchmark::State& state) {
  ReqMeta meta;
  auto u = std::make_shared<User>();
  u->Id = kUser;
  meta.User = u;
  for (auto _ : state) {
    Empty(state);
    auto st = TagVTagUnitsInline(*g_nurv, meta, g_account, "vtkeyK", "vtvalV", "vtmg-1", g_ids, {});
    if (!st) {
      state.SkipWithError(st.error().Text().c_str());
      return;
    }
  }
}

void BareUpsert(benchmark::State& state) {
  for (auto _ : state) {
    Empty(state);
    std::vector<VTagResourceMark> marks(g_ids.size());
    for (size_t i = 0; i < g_ids.size(); ++i) {
      auto& m = marks[i];
      m.NRN = g_ids[i];
      m.UserId = kUser;
      m.AccountId = g_account.Id;
      m.AccountType = g_account.Type;
      m.Tags = {{"vtkeyK", "vtvalV"}};
      m.TagsToGroup = {{"vtkeyKvtvalV", "vtmg-1"}};
    }
    auto st = g_nurv->GetDBRaw().Upsert(marks, kVTagChunk);
    if (!st) {
      state.SkipWithError(st.error().Text().c_str());
      return;
    }
  }
}

}  // namespace

BENCHMARK(BareUpsert)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(Inline)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (std::getenv("NURV_TEST_PG") == nullptr) {
    std::cerr << "NURV_TEST_PG is not set: start a server with scripts/pg start and export its connection string\n";
    return 1;
  }
  size_t n = 100000;
  if (const char* e = std::getenv("NURV_BENCH_ROWS")) n = std::strtoull(e, nullptr, 10);
  g_tdb = std::make_unique<nurv::testing::TestDatabase>();
  auto db = Db::Open(g_tdb->dsn());
  if (!db) {
    std::cerr << db.error().Text() << "\n";
    return 1;
  }
  g_nurv = NewNurvDB(*db);
  if (auto failure = MigrationFailure()) {
    std::cerr << *failure << "\n";
    return 1;
  }
  g_account.Id = "account0001";
  g_account.UserId = kUser;
  g_account.Type = "tencent";
  for (size_t i = 0; i < n; ++i) {
    g_ids.push_back(fmt::format("nurv:{}:tencent:account0001:o:cvm:ap-beijing:instance:od::ins-{:08}", kUser, i));
  }
  nurv::bench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  auto bare = reporter.seconds.find("BareUpsert/iterations:3/real_time");
  auto mine = reporter.seconds.find("Inline/iterations:3/real_time");
  if (bare != reporter.seconds.end() && mine != reporter.seconds.end()) {
    std::cout << fmt::format("ids: {}  bare upsert: {:.0f} ms  inline: {:.0f} ms  ratio: {:.2f} (goal >= 0.50)\n", n,
                             bare->second * 1e3, mine->second * 1e3, bare->second / mine->second);
  }
  g_nurv.reset();
  db->Close();
  g_tdb.reset();
  benchmark::Shutdown();
  return 0;
}
