// The job queue: jobs enqueued and completed per second by one working
// client with 8 workers (insert, fetch with SKIP LOCKED, finish), against a
// bare INSERT + UPDATE loop on 8 connections over a table of the same shape.
// Prints the ratio of the two speeds last; the goal is at least 0.5.
//
//   NURV_TEST_PG=… jobs_queue_bench [--benchmark_…]
//   NURV_BENCH_JOBS=2000 for a shorter run (default 10 000).
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <atomic>
#include <cstdlib>
#include <iostream>
#include <map>
#include <memory>
#include <thread>
#include <vector>

#include "base/db/orm/db.h"
#include "ratio_reporter.h"
#include "jobs/queue/queue.h"
#include "testing/test_db.h"

namespace {

using namespace std::chrono_literals;
namespace q = nurv::jobs::queue;

constexpr int kWorkers = 8;
std::unique_ptr<nurv::testing::TestDatabase> g_tdb;
nurv::base::Db g_db;
int64_t g_jobs = 10000;

struct Nop : q::Worker {
  std::atomic<int64_t>* done;
  explicit Nop(std::atomic<int64_t>* d) : done(d) {}
  nurv::Status Work(const nurv::platform::Ctx&, const q::JobRow&) override {
    ++*done;
    return nurv::Ok();
  }
};

// 8 producers insert, the client's 8 workers complete.
void Queue(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    (void)g_db.Exec("TRUNCATE nurv_job");
    std::atomic<int64_t> done{0};
    auto kinds = std::make_shared<q::Workers>();
    kinds->Add("bench", std::make_shared<Nop>(&done));
    q::Config cfg;
    cfg.Kinds = kinds;
    cfg.Queues = {{"bench", kWorkers}};
    cfg.FetchPoll = 50ms;
    auto client = *q::Client::New(g_db, cfg);
    (void)client->Start();
    state.ResumeTiming();
    std::vector<std::thread> producers;
    for (int p = 0; p < kWorkers; ++p) {
      producers.emplace_back([&, p] {
        q::InsertOpts o;
        o.Queue = "bench";
        for (int64_t i = p; i < g_jobs; i += kWorkers) (void)client->Insert("bench", R"({"userId":"u1"})", o);
      });
    }
    for (auto& t : producers) t.join();
    while (done.load() < g_jobs) std::this_thread::sleep_for(1ms);
    // The last finishes are written after Work returns.
    client->WaitIdle();
    state.PauseTiming();
    (void)client->Stop(5s);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * g_jobs);
}

// The floor: each of 8 connections inserts a row and marks it done.
void BareInsertUpdate(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    (void)g_db.Exec("TRUNCATE bare_job");
    state.ResumeTiming();
    std::vector<std::thread> ts;
    for (int p = 0; p < kWorkers; ++p) {
      ts.emplace_back([p] {
        auto conn = g_db.Conn();
        if (!conn) return;
        for (int64_t i = p; i < g_jobs; i += kWorkers) {
          auto r = (*conn)->Exec("INSERT INTO bare_job (kind, queue, args) VALUES ('bench', 'bench', ?::jsonb)"
                                 " RETURNING id",
                                 std::string(R"({"userId":"u1"})"));
          if (!r || r->empty()) continue;
          (void)(*conn)->Exec("UPDATE bare_job SET state = 'completed', finalized_at = now() WHERE id = ?",
                              r->Int(0, 0).value_or(0));
        }
      });
    }
    for (auto& t : ts) t.join();
  }
  state.SetItemsProcessed(state.iterations() * g_jobs);
}


}  // namespace

BENCHMARK(BareInsertUpdate)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Queue)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (std::getenv("NURV_TEST_PG") == nullptr) {
    std::cerr << "NURV_TEST_PG is not set: start a server with scripts/pg start and export its connection string\n";
    return 1;
  }
  if (const char* e = std::getenv("NURV_BENCH_JOBS")) g_jobs = std::strtoll(e, nullptr, 10);
  g_tdb = std::make_unique<nurv::testing::TestDatabase>();
  auto db = nurv::base::Db::Open(g_tdb->dsn());
  if (!db) {
    std::cerr << db.error().Text() << "\n";
    return 1;
  }
  g_db = *db;
  // Both sides keep their connections open (the bare loop holds one each).
  g_db.pool()->SetMaxIdleConns(32);
  if (auto st = q::Migrate(g_db); !st) {
    std::cerr << st.error().Text() << "\n";
    return 1;
  }
  // The same columns and types as the job table, without its queue indexes.
  if (auto r = g_db.Exec("CREATE TABLE bare_job (LIKE nurv_job INCLUDING DEFAULTS)"); !r) {
    std::cerr << r.error().Text() << "\n";
    return 1;
  }
  (void)g_db.Exec("CREATE SEQUENCE bare_job_id OWNED BY bare_job.id");
  (void)g_db.Exec("ALTER TABLE bare_job ALTER COLUMN id SET DEFAULT nextval('bare_job_id'), ADD PRIMARY KEY (id),"
                  " ALTER COLUMN max_attempts SET DEFAULT 3");
  nurv::bench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  auto bare = reporter.seconds.find("BareInsertUpdate/iterations:2/real_time");
  auto mine = reporter.seconds.find("Queue/iterations:2/real_time");
  if (bare != reporter.seconds.end() && mine != reporter.seconds.end()) {
    double n = static_cast<double>(g_jobs);
    std::cout << fmt::format("jobs: {}  bare INSERT+UPDATE: {:.0f} jobs/s  queue: {:.0f} jobs/s  ratio: {:.2f}"
                             " (goal >= 0.50)\n",
                             g_jobs, n / bare->second, n / mine->second, bare->second / mine->second);
  }
  g_db.Close();
  g_tdb.reset();
  benchmark::Shutdown();
  return 0;
}
