// Loading the Azure VM-size document, the largest reference-data set: the
// entry's path (read from the cache folder, decode straight into the
// two-level map, swap in, record the attempt) against a bare nlohmann parse
// of the same bytes into a tree. Prints the ratio of the two speeds; the goal
// is at least 0.5.
//
//   offer_load_bench [--benchmark_…]
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <random>
#include <string>

#include "offer/offer_entry.h"
#include "offer/public_source.h"
#include "platform/boot/log_entries.h"
#include "ratio_reporter.h"

namespace {

constexpr const char* kKey = "skus/azure_sku_vm.json";
std::string g_doc;
std::filesystem::path g_dir;

// 71 regions of about 650 sizes each: some 46,000 entries, 7.5 MB.
std::string MakeDocument() {
  nurv::offer::provider::azure::SkuVMs skus;
  std::mt19937 rng(7);
  const char* families[] = {"standardDSv3Family", "standardESv3Family", "standardFSv2Family", "standardBSFamily",
                            "standardLSv2Family", "standardNCSv3Family"};
  for (int r = 0; r < 71; ++r) {
    std::string region = fmt::format("region{:02d}west", r);
    auto& sizes = skus[region];
    for (int i = 0; i < 650; ++i) {
      nurv::offer::provider::azure::SkuVM s;
      s.Size = fmt::format("D{}s_v{}", i % 97 + 1, i / 97 + 2);
      s.Name = "Standard_" + s.Size;
      s.Tier = "Standard";
      s.Family = families[rng() % 6];
      s.VCpus = 1 << (rng() % 7);
      s.MemGB = static_cast<double>(s.VCpus) * (rng() % 2 ? 4 : 3.5);
      s.RegionCode = region;
      sizes[s.Name] = s;
    }
  }
  return nurv::offer::provider::azure::EncodeSkuVMs(skus);
}

void BareParse(benchmark::State& state) {
  for (auto _ : state) {
    auto j = nlohmann::json::parse(g_doc);
    benchmark::DoNotOptimize(j);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * g_doc.size()));
}

void EntryLoad(benchmark::State& state) {
  nurv::offer::BootConfigE c;
  c.Enabled = true;
  c.Source = "public";
  c.DisableRefresh = true;
  c.BaseUrls = {"http://127.0.0.1:1"};
  c.CacheDir = g_dir.string();
  nurv::offer::OfferOptions o;
  o.binary_time = nurv::common::Time{};  // the cached copy is always newer
  nurv::offer::OfferEntry entry(c, nurv::platform::StdoutLoggerEntry(), nullptr, o);
  if (auto st = entry.Bootstrap(); !st) {
    state.SkipWithError(st.error().Text().c_str());
    return;
  }
  for (auto _ : state) {
    if (auto st = entry.RefreshSkuVms("boot"); !st) state.SkipWithError(st.error().Text().c_str());
  }
  if (entry.SkuVmsAzure()->size() != 71) state.SkipWithError("the document did not load");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * g_doc.size()));
}

}  // namespace

BENCHMARK(BareParse)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(EntryLoad)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  g_doc = MakeDocument();
  g_dir = std::filesystem::temp_directory_path() / fmt::format("offer-bench-{}", ::getpid());
  std::filesystem::create_directories(g_dir / "skus");
  std::ofstream(g_dir / kKey, std::ios::binary) << g_doc;
  nurv::bench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  auto bare = reporter.seconds.find("BareParse/iterations:5/real_time");
  auto mine = reporter.seconds.find("EntryLoad/iterations:5/real_time");
  if (bare != reporter.seconds.end() && mine != reporter.seconds.end()) {
    std::cout << fmt::format("document: {:.1f} MB  bare parse: {:.1f} MB/s  entry load: {:.1f} MB/s  ratio: {:.2f} "
                             "(goal >= 0.50)\n",
                             static_cast<double>(g_doc.size()) / 1e6, static_cast<double>(g_doc.size()) / 1e6 / bare->second,
                             static_cast<double>(g_doc.size()) / 1e6 / mine->second, bare->second / mine->second);
  }
  std::filesystem::remove_all(g_dir);
  benchmark::Shutdown();
  return 0;
}
