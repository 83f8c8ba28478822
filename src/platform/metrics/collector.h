// Collector: anything that can describe and report metric families at scrape
// time. The metric families of metric.h are collectors; a collector of one's
// own computes its values when Collect runs (for example from a database) and
// sends them with the sink's Gauge/Counter helpers.
//
// Thread safety: Describe and Collect may be called from several scrapes at
// once; implementations must be safe for that.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace nurv::platform::metrics {

enum class Type { kCounter, kGauge, kSummary, kHistogram, kUntyped };

// "counter", "gauge", "summary", "histogram" or "untyped".
std::string_view TypeName(Type t);

// The description of one family: its name, help text, kind and label names.
struct Desc {
  std::string name;
  std::string help;
  Type type = Type::kUntyped;
  std::vector<std::string> label_names;
};

struct Quantile {
  double quantile = 0;
  double value = 0;
};

struct Bucket {
  double upper_bound = 0;   // +Inf is implicit and never listed
  uint64_t cumulative_count = 0;
};

// One series of a family at scrape time.
struct Sample {
  std::vector<std::string> label_values;  // in the order of Desc::label_names
  double value = 0;                       // counter, gauge, untyped
  uint64_t count = 0;                     // summary, histogram
  double sum = 0;                         // summary, histogram
  std::vector<Quantile> quantiles;        // summary
  std::vector<Bucket> buckets;            // histogram
};

struct Family {
  Desc desc;
  std::vector<Sample> samples;
};

// Receives the samples a collector reports. Samples of one family may come
// in any order; the registry sorts them.
class CollectSink {
 public:
  virtual ~CollectSink() = default;
  virtual void Send(const Desc& desc, Sample sample) = 0;

  // A constant gauge or counter value with its label values.
  void Gauge(const Desc& desc, double value, std::initializer_list<std::string_view> labels = {});
  void Gauge(const Desc& desc, double value, std::span<const std::string> labels);
  void Counter(const Desc& desc, double value, std::initializer_list<std::string_view> labels = {});
};

class Collector {
 public:
  virtual ~Collector() = default;
  // Appends the descriptions of every family this collector reports.
  virtual void Describe(std::vector<Desc>& out) const = 0;
  // Sends the current samples.
  virtual void Collect(CollectSink& sink) const = 0;
};

}  // namespace nurv::platform::metrics
