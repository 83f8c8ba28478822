// Registry: the set of collectors one metrics endpoint publishes, and the
// Prometheus text exposition format 0.0.4 of what they report.
//
//   metrics::Registry registry;
//   auto requests = std::make_shared<metrics::CounterVec>(metrics::Opts{
//       "nurv_http_requests_total", "HTTP requests.", {"method", "code"}});
//   if (auto st = registry.Register(requests); !st) return st;
//   requests->WithLabelValues({"GET", "200"}).Inc();
//   std::string body = registry.TextExposition();
//
// Registration checks metric and label names and refuses a family name that
// another registered collector already reports. Gather calls every collector
// without holding the registry's lock, so a slow collector (one that queries a
// database) never blocks registration or other scrapes.
//
// Output is stable: families sorted by name, samples by label values; a
// sample whose label count does not match its description, or that repeats
// the label values of an earlier sample, is dropped.
//
// Thread safety: all operations may be called from any thread.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "error/error.h"
#include "platform/metrics/collector.h"

namespace nurv::platform::metrics {

// The Content-Type of the text exposition.
inline constexpr std::string_view kTextContentType = "text/plain; version=0.0.4; charset=utf-8";

class Registry {
 public:
  Registry() = default;
  Registry(const Registry&) = delete;
  Registry& operator=(const Registry&) = delete;

  // Adds a collector. Fails with a plain error on an invalid metric or label
  // name, a reserved label ("le" on a histogram, "quantile" on a summary), or
  // a family name already registered; nothing is added then.
  Status Register(std::shared_ptr<const Collector> collector);
  // Removes a collector; false when it was not registered.
  bool Unregister(const Collector* collector);

  // Collects every registered collector: families sorted by name.
  std::vector<Family> Gather() const;
  // Gather, written in the text exposition format.
  std::string TextExposition() const;

 private:
  struct Entry {
    std::shared_ptr<const Collector> collector;
    std::vector<std::string> names;
  };
  mutable std::mutex mu_;
  std::vector<Entry> entries_;
};

// Writes families in the text exposition format 0.0.4: for each family a
// HELP and a TYPE line, then one line per sample (histograms: _bucket lines
// with le, then _sum and _count; summaries: lines with quantile, then _sum
// and _count).
std::string FormatText(const std::vector<Family>& families);

// Name rules of the format.
bool ValidMetricName(std::string_view name);
bool ValidLabelName(std::string_view name);

// Text form of a sample value: shortest exact form, "+Inf", "-Inf", "NaN".
std::string FormatValue(double v);

}  // namespace nurv::platform::metrics
