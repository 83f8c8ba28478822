#include "demodata/demodata.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <string>

#include "base/core/crypto_util.h"

namespace nurv::demodata {

namespace {

constexpr int kWeekHours = 168;

double Clamp(double x, double lo, double hi) { return std::max(lo, std::min(hi, x)); }

// The resource's level in [0, 1]: the first two digest bytes, big-endian.
double Level(std::string_view key) {
  const std::string digest = base::Sha256(key);
  const auto hi = static_cast<unsigned char>(digest[0]), lo = static_cast<unsigned char>(digest[1]);
  return static_cast<double>((hi << 8) | lo) / 65535.0;
}

}  // namespace

Values Sample(std::string_view resource_key, int64_t unix_seconds) {
  const double s = Level(resource_key);
  const int64_t h = unix_seconds / 3600;
  const double pi = std::numbers::pi;
  const double phase = (s + s) * pi;
  const double w = static_cast<double>(h + h) * pi;
  const double cycle = w / 24, weekly = w / 168;
  Values v;
  v.CPU = Clamp(22 + 38 * s + 13 * std::sin(cycle + phase) + 5 * std::sin(weekly), 2, 92);
  v.Memory = Clamp(38 + 25 * s + 8 * std::sin(0.5 * phase + 0.7 * cycle), 12, 91);
  v.Disk = Clamp(46 + 18 * s + 3 * std::sin(weekly + phase), 15, 94);
  v.IOPS = Clamp(18 + 28 * s + 12 * std::sin(1.3 * cycle + phase), 1, 90);
  v.NetworkOutKbps = std::round(120 + 2200 * s + 750 * (1 + std::sin(cycle + phase)));
  return v;
}

double MetricValue(const Values& v, std::string_view metric) {
  if (metric == "mem" || metric == "memory") return v.Memory;
  if (metric == "disk") return v.Disk;
  if (metric == "iops") return v.IOPS;
  if (metric == "net" || metric == "network" || metric == "networkout") return v.NetworkOutKbps;
  return v.CPU;
}

Summary Summarize(std::string_view resource_key, int64_t unix_seconds, std::string_view metric) {
  std::array<double, kWeekHours> values{};
  for (int k = kWeekHours - 1, i = 0; k >= 0; --k, ++i) {
    values[i] = MetricValue(Sample(resource_key, unix_seconds - int64_t{k} * 3600), metric);
  }
  double sum = 0;
  for (double x : values) sum += x;
  std::sort(values.begin(), values.end());
  auto pct = [&](double q) {
    auto idx = static_cast<int64_t>(std::ceil(q * kWeekHours)) - 1;
    return values[static_cast<size_t>(std::clamp<int64_t>(idx, 0, kWeekHours - 1))];
  };
  Summary out;
  out.Avg = sum / kWeekHours;
  out.P50 = pct(0.5);
  out.P90 = pct(0.9);
  out.P95 = pct(0.95);
  out.Min = values.front();
  out.Max = values.back();
  return out;
}

}  // namespace nurv::demodata
