// Password sign-in through the whole HTTP chain (PUT /v1/nurv/login over 16
// connections: routing, binding, the user read, one bcrypt check, two
// tokens and a refresh-token row) against bare bcrypt checks at cost 10 on
// 16 threads of the same cores. Prints the ratio of the two speeds last; the
// goal is at least 0.8.
//
//   NURV_TEST_PG=… login_bench [--benchmark_…]
//   NURV_BENCH_LOGINS=160 for a shorter run (default 480).
#include <benchmark/benchmark.h>
#include <crypt.h>
#include <fmt/format.h>
#include <yaml-cpp/yaml.h>

#include <atomic>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <thread>
#include <vector>

#include "api/auth/handlers.h"
#include "auth/password.h"
#include "base/core/crypto.h"
#include "base/core/jwt.h"
#include "base/db/nurv_db.h"
#include "base/db/nurvdb_users.h"
#include "global/entries.h"
#include "http/client.h"
#include "http/middleware.h"
#include "http/server.h"
#include "platform/boot/config_entry.h"
#include "ratio_reporter.h"
#include "testing/test_db.h"

namespace {

constexpr int kConnections = 16;
int64_t g_logins = 480;
std::string g_base;
std::string g_hash;

void RunOn16(const std::function<void()>& one) {
  std::atomic<int64_t> left{g_logins};
  std::vector<std::thread> ts;
  for (int i = 0; i < kConnections; ++i) {
    ts.emplace_back([&] {
      while (left.fetch_sub(1) > 0) one();
    });
  }
  for (auto& t : ts) t.join();
}

void Login(benchmark::State& state) {
  for (auto _ : state) {
    RunOn16([] {
      thread_local nurv::http::Client client;
      nurv::http::ClientRequest r;
      r.method = "PUT";
      r.url = g_base + "/v1/nurv/login";
      r.headers.emplace_back("Content-Type", "application/json");
      r.body = R"({"email":"bench@x.test","password":"password-1"})";
      auto resp = client.Do(r);
      if (!resp || resp->body.find(R"("code":0)") == std::string::npos) std::abort();
    });
  }
  state.SetItemsProcessed(state.iterations() * g_logins);
}

void BareBcrypt(benchmark::State& state) {
  for (auto _ : state) {
    RunOn16([] {
      auto data = std::make_unique<crypt_data>();
      const char* out = crypt_rn("password-1", g_hash.c_str(), data.get(), sizeof(crypt_data));
      if (out == nullptr || g_hash != out) std::abort();
    });
  }
  state.SetItemsProcessed(state.iterations() * g_logins);
}

BENCHMARK(Login)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BareBcrypt)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  if (const char* n = std::getenv("NURV_BENCH_LOGINS")) g_logins = std::max<int64_t>(16, std::atoll(n));
  nurv::testing::TestDatabase tdb;
  auto db = nurv::base::Db::Open(tdb.dsn());
  if (!db) return std::cerr << db.error().Text() << "\n", 1;
  nurv::global::NurvEntries e;
  e.NurvDb = nurv::base::NewNurvDB(*db);
  e.CryptoEntry = std::shared_ptr<nurv::base::KeyRing>(nurv::base::KeyRing::New("0123456789abcdef0123456789abcdef").value());
  e.SignerJwtEntry = std::make_shared<nurv::base::JwtSigner>("nurv");
  if (!e.SignerJwtEntry->LoadJwtKey(e.NurvDb.get(), e.CryptoEntry.get())) return 1;
  e.ConfigEntry = std::make_shared<nurv::platform::ConfigEntry>("nurv", YAML::Load("enterprise: {enabled: true}"));
  g_hash = *nurv::auth::HashPassword("password-1");
  nurv::base::User u;
  u.Email = "bench@x.test";
  u.IsEmailVerified = true;
  u.Password = g_hash;
  if (!nurv::base::CreateUser(*e.NurvDb, u)) return 1;

  auto router = std::make_shared<nurv::http::Router>();
  nurv::http::JwtOptions jwt;
  jwt.verify = [s = e.SignerJwtEntry](std::string_view t) { return s->VerifyJwt(t); };
  jwt.exempt_prefixes = {"/v1/nurv/login"};
  router->Use(nurv::http::Jwt(std::move(jwt)));
  nurv::api::auth::RegisterHandlers(e, *router);
  nurv::http::ServerOptions opts;
  opts.address = "127.0.0.1";
  nurv::http::Server server(opts, router);
  if (!server.Start()) return 1;
  g_base = "http://127.0.0.1:" + std::to_string(server.Port());

  benchmark::Initialize(&argc, argv);
  nurv::bench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  double login = reporter.seconds["Login/iterations:1/real_time"];
  double bare = reporter.seconds["BareBcrypt/iterations:1/real_time"];
  if (login > 0 && bare > 0) {
    std::cout << fmt::format("login {:.1f}/s, bare bcrypt {:.1f}/s, ratio {:.2f} (goal >= 0.8)\n",
                             double(g_logins) / login, double(g_logins) / bare, bare / login);
  }
  server.Shutdown(std::chrono::seconds(5));
  return 0;
}
