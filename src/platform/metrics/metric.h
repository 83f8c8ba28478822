// Metric families: counters, gauges, histograms and summaries, each with a
// fixed list of label names, and collectors whose values are computed at
// scrape time by a callback.
//
// A family is a Collector: create it once (usually at program start), register
// it with a Registry, and reach its series by label values:
//
//   auto latency = std::make_shared<metrics::HistogramVec>(
//       metrics::Opts{"nurv_http_request_duration_seconds", "HTTP latency.", {"method", "route"}},
//       std::vector<double>{0.01, 0.1, 1});
//   latency->WithLabelValues({"GET", "/v1/x"}).Observe(0.042);
//
// A series is created on first use and lives as long as its family; the
// reference WithLabelValues returns stays valid, so a hot path may keep it.
// Looking a series up takes a shared lock and one hash lookup; updating a
// counter, gauge or histogram is lock-free (atomics); a summary observation
// takes the series' own mutex.
//
// Summaries keep, per series, the most recent observations (at most
// SummaryOpts::max_samples) that are younger than SummaryOpts::max_age, and
// compute the quantiles exactly over those at scrape time (rank
// ceil(q * n)). The objectives' allowed errors are reported by the
// description only; the window makes the estimate exact for recent data.
// _sum and _count cover every observation since the series was created.
//
// Thread safety: every operation may be called from any thread.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/metrics/collector.h"

namespace nurv::platform::metrics {

struct Opts {
  std::string name;
  std::string help;
  std::vector<std::string> labels;
};

class Counter {
 public:
  void Inc() { Add(1); }
  // Counters only go up: a negative or NaN delta is ignored.
  void Add(double delta);
  double Value() const { return value_.load(std::memory_order_relaxed); }

 private:
  std::atomic<double> value_{0};
};

class Gauge {
 public:
  void Set(double v) { value_.store(v, std::memory_order_relaxed); }
  void Inc() { Add(1); }
  void Dec() { Add(-1); }
  void Add(double delta) { value_.fetch_add(delta, std::memory_order_relaxed); }
  void Sub(double delta) { Add(-delta); }
  // Seconds since the Unix epoch.
  void SetToCurrentTime();
  double Value() const { return value_.load(std::memory_order_relaxed); }

 private:
  std::atomic<double> value_{0};
};

class Histogram {
 public:
  // `bounds` are the upper bounds, sorted ascending without +Inf.
  explicit Histogram(std::span<const double> bounds);
  void Observe(double v);
  // Fills count, sum and cumulative buckets.
  void Snapshot(Sample& out) const;

 private:
  std::vector<double> bounds_;
  std::unique_ptr<std::atomic<uint64_t>[]> counts_;  // one per bound, plus +Inf
  std::atomic<uint64_t> count_{0};
  std::atomic<double> sum_{0};
};

struct SummaryOpts {
  // Quantile → allowed error, as Prometheus clients declare them.
  std::map<double, double> objectives;
  std::chrono::steady_clock::duration max_age = std::chrono::minutes(10);
  size_t max_samples = 500;
};

class Summary {
 public:
  explicit Summary(std::shared_ptr<const SummaryOpts> opts);
  void Observe(double v);
  void Snapshot(Sample& out) const;

 private:
  using Clock = std::chrono::steady_clock;
  struct Obs {
    Clock::time_point at;
    double value;
  };
  std::shared_ptr<const SummaryOpts> opts_;
  mutable std::mutex mu_;
  std::vector<Obs> ring_;  // circular once full
  size_t next_ = 0;
  uint64_t count_ = 0;
  double sum_ = 0;
};

// Default histogram buckets: 0.005 … 10 seconds.
std::vector<double> DefaultBuckets();

namespace detail {

// The series store shared by the four family kinds.
class SeriesMap {
 public:
  struct Series {
    std::vector<std::string> label_values;
    std::shared_ptr<void> metric;
  };
  // Finds or makes the series of these label values with `make`.
  void* Get(std::span<const std::string_view> values, const std::function<std::shared_ptr<void>()>& make);
  // Calls fn for every series, under the shared lock.
  void ForEach(const std::function<void(const Series&)>& fn) const;

 private:
  mutable std::shared_mutex mu_;
  std::unordered_map<std::string, Series> series_;
};

}  // namespace detail

// Common part of the labelled families.
class VecBase : public Collector {
 public:
  explicit VecBase(Desc desc) : desc_(std::move(desc)) {}
  const Desc& desc() const { return desc_; }
  void Describe(std::vector<Desc>& out) const override { out.push_back(desc_); }

 protected:
  // The series for these label values. A wrong number of values is a bug in
  // the caller: it is logged once per family and answered with a series that
  // is never reported.
  void* Series(std::span<const std::string_view> values, const std::function<std::shared_ptr<void>()>& make);
  Desc desc_;
  detail::SeriesMap map_;

 private:
  std::shared_ptr<void> stray_;
  std::once_flag stray_once_;
};

class CounterVec : public VecBase {
 public:
  explicit CounterVec(Opts opts);
  Counter& WithLabelValues(std::initializer_list<std::string_view> values);
  Counter& WithLabelValues(std::span<const std::string_view> values);
  void Collect(CollectSink& sink) const override;
};

class GaugeVec : public VecBase {
 public:
  explicit GaugeVec(Opts opts);
  Gauge& WithLabelValues(std::initializer_list<std::string_view> values);
  Gauge& WithLabelValues(std::span<const std::string_view> values);
  void Collect(CollectSink& sink) const override;
};

class HistogramVec : public VecBase {
 public:
  // Buckets are sorted and freed of duplicates and +Inf.
  HistogramVec(Opts opts, std::vector<double> buckets = DefaultBuckets());
  Histogram& WithLabelValues(std::initializer_list<std::string_view> values);
  Histogram& WithLabelValues(std::span<const std::string_view> values);
  void Collect(CollectSink& sink) const override;

 private:
  std::vector<double> buckets_;
};

class SummaryVec : public VecBase {
 public:
  SummaryVec(Opts opts, SummaryOpts summary);
  Summary& WithLabelValues(std::initializer_list<std::string_view> values);
  Summary& WithLabelValues(std::span<const std::string_view> values);
  void Collect(CollectSink& sink) const override;
  const SummaryOpts& summary_opts() const { return *summary_; }

 private:
  std::shared_ptr<const SummaryOpts> summary_;
};

// A gauge without labels whose value a callback computes at each scrape.
class GaugeFunc : public Collector {
 public:
  GaugeFunc(Opts opts, std::function<double()> fn);
  void Describe(std::vector<Desc>& out) const override { out.push_back(desc_); }
  void Collect(CollectSink& sink) const override;

 private:
  Desc desc_;
  std::function<double()> fn_;
};

// A collector made of descriptions and a callback that sends their samples at
// each scrape, for families computed together (one query, several gauges).
class CallbackCollector : public Collector {
 public:
  CallbackCollector(std::vector<Desc> descs, std::function<void(CollectSink&)> fn);
  void Describe(std::vector<Desc>& out) const override;
  void Collect(CollectSink& sink) const override { fn_(sink); }

 private:
  std::vector<Desc> descs_;
  std::function<void(CollectSink&)> fn_;
};

}  // namespace nurv::platform::metrics
