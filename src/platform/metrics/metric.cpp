#include "platform/metrics/metric.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace nurv::platform::metrics {

std::string_view TypeName(Type t) {
  switch (t) {
    case Type::kCounter: return "counter";
    case Type::kGauge: return "gauge";
    case Type::kSummary: return "summary";
    case Type::kHistogram: return "histogram";
    case Type::kUntyped: return "untyped";
  }
  return "untyped";
}

void CollectSink::Gauge(const Desc& desc, double value, std::initializer_list<std::string_view> labels) {
  Sample s;
  s.label_values.assign(labels.begin(), labels.end());
  s.value = value;
  Send(desc, std::move(s));
}

void CollectSink::Gauge(const Desc& desc, double value, std::span<const std::string> labels) {
  Sample s;
  s.label_values.assign(labels.begin(), labels.end());
  s.value = value;
  Send(desc, std::move(s));
}

void CollectSink::Counter(const Desc& desc, double value, std::initializer_list<std::string_view> labels) {
  Sample s;
  s.label_values.assign(labels.begin(), labels.end());
  s.value = value;
  Send(desc, std::move(s));
}

void Counter::Add(double delta) {
  if (!(delta >= 0)) return;  // also rejects NaN
  value_.fetch_add(delta, std::memory_order_relaxed);
}

void Gauge::SetToCurrentTime() {
  auto now = std::chrono::system_clock::now().time_since_epoch();
  Set(std::chrono::duration<double>(now).count());
}

std::vector<double> DefaultBuckets() { return {0.005, 0.01, 0.025, 0.05, 0.1, 0.25, 0.5, 1, 2.5, 5, 10}; }

static std::vector<double> NormaliseBuckets(std::vector<double> b) {
  std::erase_if(b, [](double v) { return std::isnan(v) || std::isinf(v); });
  std::sort(b.begin(), b.end());
  b.erase(std::unique(b.begin(), b.end()), b.end());
  return b;
}

Histogram::Histogram(std::span<const double> bounds)
    : bounds_(bounds.begin(), bounds.end()), counts_(new std::atomic<uint64_t>[bounds.size() + 1]) {
  for (size_t i = 0; i <= bounds_.size(); ++i) counts_[i].store(0, std::memory_order_relaxed);
}

void Histogram::Observe(double v) {
  // First bucket whose bound is >= v; past the end is +Inf.
  size_t i = std::lower_bound(bounds_.begin(), bounds_.end(), v) - bounds_.begin();
  counts_[i].fetch_add(1, std::memory_order_relaxed);
  sum_.fetch_add(v, std::memory_order_relaxed);
  count_.fetch_add(1, std::memory_order_relaxed);
}

void Histogram::Snapshot(Sample& out) const {
  out.buckets.clear();
  uint64_t cumulative = 0;
  for (size_t i = 0; i < bounds_.size(); ++i) {
    cumulative += counts_[i].load(std::memory_order_relaxed);
    out.buckets.push_back({bounds_[i], cumulative});
  }
  cumulative += counts_[bounds_.size()].load(std::memory_order_relaxed);
  // The buckets are read one by one while observations go on; report a count
  // that agrees with them so the exposition stays consistent.
  out.count = cumulative;
  out.sum = sum_.load(std::memory_order_relaxed);
}

Summary::Summary(std::shared_ptr<const SummaryOpts> opts) : opts_(std::move(opts)) {
  ring_.reserve(std::min<size_t>(opts_->max_samples, 64));
}

void Summary::Observe(double v) {
  auto now = Clock::now();
  std::lock_guard lock(mu_);
  ++count_;
  sum_ += v;
  size_t cap = std::max<size_t>(opts_->max_samples, 1);
  if (ring_.size() < cap) {
    ring_.push_back({now, v});
  } else {
    ring_[next_] = {now, v};
    next_ = (next_ + 1) % cap;
  }
}

void Summary::Snapshot(Sample& out) const {
  std::vector<double> values;
  auto oldest = Clock::now() - opts_->max_age;
  {
    std::lock_guard lock(mu_);
    out.count = count_;
    out.sum = sum_;
    values.reserve(ring_.size());
    for (const auto& o : ring_) {
      if (o.at >= oldest) values.push_back(o.value);
    }
  }
  std::sort(values.begin(), values.end());
  out.quantiles.clear();
  for (const auto& [q, err] : opts_->objectives) {
    (void)err;
    double value = std::numeric_limits<double>::quiet_NaN();
    if (!values.empty()) {
      auto rank = static_cast<size_t>(std::ceil(q * static_cast<double>(values.size())));
      rank = std::clamp<size_t>(rank, 1, values.size());
      value = values[rank - 1];
    }
    out.quantiles.push_back({q, value});
  }
}

namespace detail {

static std::string SeriesKey(std::span<const std::string_view> values) {
  std::string key;
  for (auto v : values) {
    key.append(v);
    key.push_back('\xff');  // never part of valid UTF-8 text
  }
  return key;
}

void* SeriesMap::Get(std::span<const std::string_view> values,
                     const std::function<std::shared_ptr<void>()>& make) {
  std::string key = SeriesKey(values);
  {
    std::shared_lock lock(mu_);
    auto it = series_.find(key);
    if (it != series_.end()) return it->second.metric.get();
  }
  std::unique_lock lock(mu_);
  auto [it, inserted] = series_.try_emplace(std::move(key));
  if (inserted) {
    it->second.label_values.assign(values.begin(), values.end());
    it->second.metric = make();
  }
  return it->second.metric.get();
}

void SeriesMap::ForEach(const std::function<void(const Series&)>& fn) const {
  std::shared_lock lock(mu_);
  for (const auto& [key, s] : series_) fn(s);
}

}  // namespace detail

void* VecBase::Series(std::span<const std::string_view> values,
                      const std::function<std::shared_ptr<void>()>& make) {
  if (values.size() != desc_.label_names.size()) {
    std::call_once(stray_once_, [&] {
      spdlog::error("metric {}: {} label values given, {} expected; the observation is not reported",
                    desc_.name, values.size(), desc_.label_names.size());
      stray_ = make();
    });
    return stray_.get();
  }
  return map_.Get(values, make);
}

static Desc MakeDesc(Opts opts, Type type) {
  return Desc{std::move(opts.name), std::move(opts.help), type, std::move(opts.labels)};
}

CounterVec::CounterVec(Opts opts) : VecBase(MakeDesc(std::move(opts), Type::kCounter)) {}

Counter& CounterVec::WithLabelValues(std::initializer_list<std::string_view> values) {
  return WithLabelValues(std::span<const std::string_view>(values.begin(), values.size()));
}

Counter& CounterVec::WithLabelValues(std::span<const std::string_view> values) {
  return *static_cast<Counter*>(Series(values, [] { return std::make_shared<Counter>(); }));
}

void CounterVec::Collect(CollectSink& sink) const {
  map_.ForEach([&](const detail::SeriesMap::Series& s) {
    Sample out;
    out.label_values = s.label_values;
    out.value = static_cast<const Counter*>(s.metric.get())->Value();
    sink.Send(desc_, std::move(out));
  });
}

GaugeVec::GaugeVec(Opts opts) : VecBase(MakeDesc(std::move(opts), Type::kGauge)) {}

Gauge& GaugeVec::WithLabelValues(std::initializer_list<std::string_view> values) {
  return WithLabelValues(std::span<const std::string_view>(values.begin(), values.size()));
}

Gauge& GaugeVec::WithLabelValues(std::span<const std::string_view> values) {
  return *static_cast<Gauge*>(Series(values, [] { return std::make_shared<Gauge>(); }));
}

void GaugeVec::Collect(CollectSink& sink) const {
  map_.ForEach([&](const detail::SeriesMap::Series& s) {
    Sample out;
    out.label_values = s.label_values;
    out.value = static_cast<const Gauge*>(s.metric.get())->Value();
    sink.Send(desc_, std::move(out));
  });
}

HistogramVec::HistogramVec(Opts opts, std::vector<double> buckets)
    : VecBase(MakeDesc(std::move(opts), Type::kHistogram)), buckets_(NormaliseBuckets(std::move(buckets))) {}

Histogram& HistogramVec::WithLabelValues(std::initializer_list<std::string_view> values) {
  return WithLabelValues(std::span<const std::string_view>(values.begin(), values.size()));
}

Histogram& HistogramVec::WithLabelValues(std::span<const std::string_view> values) {
  return *static_cast<Histogram*>(Series(values, [this] { return std::make_shared<Histogram>(buckets_); }));
}

void HistogramVec::Collect(CollectSink& sink) const {
  map_.ForEach([&](const detail::SeriesMap::Series& s) {
    Sample out;
    out.label_values = s.label_values;
    static_cast<const Histogram*>(s.metric.get())->Snapshot(out);
    sink.Send(desc_, std::move(out));
  });
}

SummaryVec::SummaryVec(Opts opts, SummaryOpts summary)
    : VecBase(MakeDesc(std::move(opts), Type::kSummary)),
      summary_(std::make_shared<const SummaryOpts>(std::move(summary))) {}

Summary& SummaryVec::WithLabelValues(std::initializer_list<std::string_view> values) {
  return WithLabelValues(std::span<const std::string_view>(values.begin(), values.size()));
}

Summary& SummaryVec::WithLabelValues(std::span<const std::string_view> values) {
  return *static_cast<Summary*>(Series(values, [this] { return std::make_shared<Summary>(summary_); }));
}

void SummaryVec::Collect(CollectSink& sink) const {
  map_.ForEach([&](const detail::SeriesMap::Series& s) {
    Sample out;
    out.label_values = s.label_values;
    static_cast<const Summary*>(s.metric.get())->Snapshot(out);
    sink.Send(desc_, std::move(out));
  });
}

GaugeFunc::GaugeFunc(Opts opts, std::function<double()> fn)
    : desc_(MakeDesc(std::move(opts), Type::kGauge)), fn_(std::move(fn)) {
  desc_.label_names.clear();
}

void GaugeFunc::Collect(CollectSink& sink) const { sink.Gauge(desc_, fn_()); }

CallbackCollector::CallbackCollector(std::vector<Desc> descs, std::function<void(CollectSink&)> fn)
    : descs_(std::move(descs)), fn_(std::move(fn)) {}

void CallbackCollector::Describe(std::vector<Desc>& out) const {
  out.insert(out.end(), descs_.begin(), descs_.end());
}

}  // namespace nurv::platform::metrics
