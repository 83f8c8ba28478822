// The server statistics card through the whole HTTP chain (GET
// servers/stats) over 100 000 server rows of one user in 100 accounts whose
// adapters answer no bills, against the bare SELECT of the same columns of
// the same rows on the database handle. Prints the ratio of the two speeds
// last; the goal is at least 0.5.
//
//   NURV_TEST_PG=… inventory_api_bench [--benchmark_…]
//   NURV_BENCH_ROWS=10000 for a shorter run (default 100 000).
#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <yaml-cpp/yaml.h>

#include <cstdlib>
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "api/resource/handlers.h"
#include "base/contract/fake/fake_provider.h"
#include "base/core/user.h"
#include "base/db/shared_db_state.h"
#include "base/db/nurvdb_inventory.h"
#include "base/model/account.h"
#include "ratio_reporter.h"
#include "global/entries.h"
#include "http/client.h"
#include "http/middleware.h"
#include "http/router.h"
#include "http/server.h"
#include "platform/boot/config_entry.h"
#include "testing/test_db.h"

namespace {

using namespace nurv::base;

constexpr size_t kAccounts = 100;

std::unique_ptr<nurv::testing::TestDatabase> g_tdb;
std::shared_ptr<NurvDB> g_nurv;
std::string g_user;
std::string g_url;

nurv::Status Seed(size_t n) {
  auto& db = g_nurv->GetDBRaw();
  User u;
  u.Email = "bench@example.com";
  if (auto st = db.Create(u); !st) return st;
  g_user = u.Id;
  std::vector<Account> accounts(kAccounts);
  for (size_t i = 0; i < kAccounts; ++i) {
    accounts[i].Id = fmt::format("account{:04}", i);
    accounts[i].UserId = g_user;
    accounts[i].Name = fmt::format("Account {:04}", i);
    accounts[i].Type = "AWS";
  }
  if (auto st = db.Copy(std::span<const Account>(accounts)); !st) return st;
  std::vector<ResourceInventory> rows(n);
  for (size_t i = 0; i < n; ++i) {
    auto& r = rows[i];
    r.UserId = g_user;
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
    r.CpuCores = 2;
    r.MemGB = 8;
    ServerMetricsSnapshot m;
    m.CpuUtil = UsageUtil{};
    m.CpuUtil->Available = true;
    m.CpuUtil->P95 = static_cast<double>(i % 100);
    m.MemUtil = UsageUtil{};
    m.MemUtil->Available = true;
    m.MemUtil->P95 = static_cast<double>((i * 7) % 100);
    r.Metrics = m;
    r.Flags = {"stopped"};
    r.Detail.text = R"({"vpc":"vpc-1"})";
  }
  if (auto st = db.Copy(std::span<const ResourceInventory>(rows)); !st) return st;
  auto a = db.Exec("ANALYZE resource_inventory");
  if (!a) return nurv::Fail(a.error());
  return nurv::Ok();
}

void ServerStatsRoute(benchmark::State& state) {
  nurv::http::Client client;
  for (auto _ : state) {
    nurv::http::ClientRequest req;
    req.method = "GET";
    req.url = g_url + "/v1/nurv/prov/resources/servers/stats";
    req.headers.emplace_back("Authorization", "Bearer as:" + g_user);
    auto r = client.Do(req);
    if (!r || r->body.find(R"("code":0)") == std::string::npos) {
      state.SkipWithError(r ? r->body.substr(0, 200).c_str() : r.error().Text().c_str());
      return;
    }
    benchmark::DoNotOptimize(r->body.data());
  }
}

// The rows and columns the card reads, with no decoding into records.
void BareSelect(benchmark::State& state) {
  for (auto _ : state) {
    auto rows = g_nurv->GetDBRaw().Exec(
        R"(SELECT * FROM "resource_inventory" WHERE "user_id" = ? AND "type" = ? ORDER BY "account_name", "name", "id")",
        g_user, kInvCompute);
    if (!rows || rows->empty()) {
      state.SkipWithError("no rows");
      return;
    }
    benchmark::DoNotOptimize(rows->size());
  }
}

}  // namespace

BENCHMARK(BareSelect)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);
BENCHMARK(ServerStatsRoute)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (std::getenv("NURV_TEST_PG") == nullptr) {
    std::cerr << "NURV_TEST_PG is not set: start a server with scripts/pg start and export its connection string\n";
    return 1;
  }
  size_t n = 100000;
  if (const char* e = std::getenv("NURV_BENCH_ROWS")) n = std::strtoull(e, nullptr, 10);
  g_tdb = std::make_unique<nurv::testing::TestDatabase>();
  auto db = Db::Open(g_tdb->dsn(), DbOptions{"Nurv", false, nullptr});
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
  // Adapters of the accounts' type that answer no bills.
  ScopedProvider registered(FakeProvider::Of("AWS"));
  auto router = std::make_shared<nurv::http::Router>();
  nurv::http::JwtOptions jwt;
  jwt.verify = [](std::string_view token) -> nurv::Result<nurv::platform::VerifiedToken> {
    if (!token.starts_with("as:")) return nurv::Fail(nurv::Error::Plain("bad token"));
    nlohmann::json claims{{"uid", std::string(token.substr(3))}, {"typ", "access"}};
    return nurv::platform::VerifiedToken{std::string(token), "{}", claims.dump()};
  };
  router->Use(nurv::http::Jwt(std::move(jwt)));
  nurv::global::NurvEntries entries;
  entries.ConfigEntry = std::make_shared<nurv::platform::ConfigEntry>("nurv", YAML::Load("mode: {}"));
  entries.NurvDb = g_nurv;
  nurv::api::resource::RegisterHandlers(entries, *router);
  nurv::http::ServerOptions opts;
  opts.address = "127.0.0.1";
  opts.port = 0;
  nurv::http::Server server(opts, router);
  if (!server.Start()) {
    std::cerr << "the server did not start\n";
    return 1;
  }
  g_url = "http://127.0.0.1:" + std::to_string(server.Port());

  nurv::bench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  server.Shutdown(std::chrono::seconds(5));
  auto bare = reporter.seconds.find("BareSelect/min_time:3.000/real_time");
  auto mine = reporter.seconds.find("ServerStatsRoute/min_time:3.000/real_time");
  if (bare != reporter.seconds.end() && mine != reporter.seconds.end()) {
    std::cout << fmt::format("rows: {}  bare: {:.2f} ms  route: {:.2f} ms  ratio={:.2f} (goal >= 0.5)\n", n,
                             bare->second * 1e3, mine->second * 1e3, bare->second / mine->second);
  }
  g_nurv.reset();
  db->Close();
  g_tdb.reset();
  benchmark::Shutdown();
  return 0;
}
