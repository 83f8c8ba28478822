#include "base/resource/metrics.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <numeric>

#include "common/decimal.h"
#include "common/round.h"
#include "common/time_period.h"
#include "error/nerr.h"

namespace nurv::base {

using common::RoundFloat64;

Result<std::string> StandardTimestamp(std::string_view text) { return common::ToStdFormatFromString(text); }

void MetricsSummary::Describe(common::RecordBuilder<MetricsSummary>& b) {
  NURV_FIELD(b, Name, "name");
  NURV_FIELD(b, Unit, "unit");
  NURV_FIELD(b, Period, "period");
  NURV_FIELD(b, Days, "days");
  NURV_FIELD(b, P50, "p50");
  NURV_FIELD(b, P90, "p90");
  NURV_FIELD(b, Avg, "avg");
  NURV_FIELD(b, Max, "max");
  NURV_FIELD(b, Field, "field");
}

void MetricsSummary::Merge(const MetricsSummary& other) {
  P50 = RoundFloat64((P50 + other.P50) / 2, 2);
  P90 = RoundFloat64((P90 + other.P90) / 2, 2);
  Avg = RoundFloat64((Avg + other.Avg) / 2, 2);
  Max = RoundFloat64((Max + other.Max) / 2, 2);
  Field.Value += other.Field.Value;
}

void Metrics::Describe(common::RecordBuilder<Metrics>& b) {
  NURV_FIELD(b, MetricsName, "metricsName");
  NURV_FIELD(b, Description, "description");
  NURV_FIELD(b, Attributes, "attributes");
  NURV_FIELD(b, Timestamps, "timestamps");
  NURV_FIELD(b, Values, "values");
}

ptrdiff_t Metrics::Find(const std::string& ts) {
  auto it = index_.find(ts);
  if (it != index_.end() && it->second < Timestamps.size() && Timestamps[it->second] == ts) {
    return static_cast<ptrdiff_t>(it->second);
  }
  if (it == index_.end() && index_.size() == Timestamps.size()) return -1;
  // The index is stale (the series was rebuilt or reordered): rebuild it.
  index_.clear();
  for (size_t i = 0; i < Timestamps.size(); ++i) index_.emplace(Timestamps[i], i);
  it = index_.find(ts);
  return it == index_.end() ? -1 : static_cast<ptrdiff_t>(it->second);
}

void Metrics::Append(std::string ts, double v) {
  index_.emplace(ts, Timestamps.size());
  Timestamps.push_back(std::move(ts));
  Values.push_back(v);
}

Result<std::string> Metrics::Convert(std::string_view ts) {
  if (!TimestampConverter) TimestampConverter = StandardTimestamp;
  auto r = TimestampConverter(ts);
  if (!r) return Fail(nerr::Wrap(r.error()));
  return r;
}

Status Metrics::AddData(std::string_view timestamp, double value, int precision) {
  const double v = RoundFloat64(value, precision);
  auto ts = Convert(timestamp);
  if (!ts) return Fail(ts.error());
  AddDataRaw(*ts, v, precision);
  return Ok();
}

void Metrics::AddDataRaw(std::string_view timestamp, double value, int precision) {
  const double v = RoundFloat64(value, precision);
  std::string ts(timestamp);
  const ptrdiff_t i = Find(ts);
  if (i >= 0) {
    Values[static_cast<size_t>(i)] = RoundFloat64(Values[static_cast<size_t>(i)] + v, precision);
  } else {
    Append(std::move(ts), v);
  }
}

Status Metrics::AddDataMax(std::string_view timestamp, double value, int precision) {
  const double v = RoundFloat64(value, precision);
  auto ts = Convert(timestamp);
  if (!ts) return Fail(ts.error());
  const ptrdiff_t i = Find(*ts);
  if (i >= 0) {
    double& old = Values[static_cast<size_t>(i)];
    old = std::max(old, v);
  } else {
    Append(std::move(*ts), v);
  }
  return Ok();
}

void Metrics::AddAttributes(std::string_view key, std::string_view value) {
  for (const auto& a : Attributes) {
    if (a.Key == key) return;
  }
  Attributes.push_back(Attribute{std::string(key), std::string(value)});
}

std::string Metrics::GetAttribute(std::string_view key) const {
  for (const auto& a : Attributes) {
    if (a.Key == key) return a.Value;
  }
  return "";
}

namespace {

template <class Pred>
bool AnyBillItem(const Metrics& m, Pred&& pred) {
  for (const auto& a : m.Attributes) {
    if (a.Key != "billItem") continue;
    std::string_view rest = a.Value;
    while (true) {
      const size_t comma = rest.find(',');
      if (pred(rest.substr(0, comma))) return true;
      if (comma == std::string_view::npos) break;
      rest.remove_prefix(comma + 1);
    }
  }
  return false;
}

}  // namespace

bool Metrics::MatchBillItem(std::string_view name) const {
  return AnyBillItem(*this, [&](std::string_view item) { return item == name; });
}

bool Metrics::MatchBillItemWithPrefix(std::string_view name) const {
  return AnyBillItem(*this, [&](std::string_view item) { return item.starts_with(name); });
}

void Metrics::Merge(const Metrics* other) {
  if (other == nullptr) return;
  for (size_t i = 0; i < other->Timestamps.size(); ++i) (void)AddData(other->Timestamps[i], other->Values[i], 2);
  for (const auto& a : other->Attributes) AddAttributes(a.Key, a.Value);
}

void Metrics::MergeRaw(const Metrics* other) {
  if (other == nullptr) return;
  for (size_t i = 0; i < other->Timestamps.size(); ++i) AddDataRaw(other->Timestamps[i], other->Values[i], 2);
  for (const auto& a : other->Attributes) AddAttributes(a.Key, a.Value);
}

void Metrics::MergeWithMax(const Metrics* other) {
  if (other == nullptr) return;
  for (size_t i = 0; i < other->Timestamps.size(); ++i) (void)AddDataMax(other->Timestamps[i], other->Values[i], 2);
  for (const auto& a : other->Attributes) AddAttributes(a.Key, a.Value);
}

double Metrics::Sum() const { return RoundFloat64(std::accumulate(Values.begin(), Values.end(), 0.0), 2); }

double Metrics::Max() const {
  if (Values.empty()) return 0;
  return RoundFloat64(*std::max_element(Values.begin(), Values.end()), 2);
}

double Metrics::Avg() const {
  if (Values.empty()) return 0;
  return RoundFloat64(std::accumulate(Values.begin(), Values.end(), 0.0) / static_cast<double>(Values.size()), 2);
}

double Metrics::Median() const {
  if (Values.empty()) return 0;
  std::vector<double> c = Values;
  std::sort(c.begin(), c.end());
  const size_t n = c.size();
  return n % 2 == 1 ? c[n / 2] : (c[n / 2 - 1] + c[n / 2]) / 2;
}

double Metrics::Latest() const { return Values.empty() ? 0 : Values.back(); }

double Metrics::Percentile(double percent) const {
  const size_t n = Values.size();
  if (n == 0) return 0;
  if (n == 1) return RoundFloat64(Values[0], 2);
  if (percent <= 0 || percent > 100) return 0;
  std::vector<double> c = Values;
  std::sort(c.begin(), c.end());
  const double x = percent / 100 * static_cast<double>(n);
  const double whole = std::floor(x);
  double r = 0;
  if (x == whole) {
    r = c[static_cast<size_t>(x) - 1];  // c[x], counting from 1
  } else if (x > 1) {
    const auto k = static_cast<size_t>(whole);
    r = (c[k - 1] + c[k]) / 2;
  }
  return RoundFloat64(r, 2);
}

MetricsSummary Metrics::Summary() const {
  MetricsSummary s;
  s.Name = MetricsName;
  s.Unit = GetAttribute("unit");
  s.Period = GetAttribute("period");
  s.Days = GetAttribute("days");
  s.P50 = Percentile(50);
  s.P90 = Percentile(90);
  s.Avg = Avg();
  s.Max = Max();
  return s;
}

MetricsCsv Metrics::ToCSV(std::string_view timestamp_header, std::string_view value_header,
                          const base::TimestampConverter& converter) const {
  MetricsCsv out;
  out.Rows.push_back({std::string(timestamp_header), std::string(value_header)});
  out.Done = Ok();
  for (size_t i = 0; i < Timestamps.size(); ++i) {
    auto ts = converter ? converter(Timestamps[i]) : Result<std::string>(Timestamps[i]);
    if (!ts) {
      out.Done = Fail(nerr::Wrap(ts.error()));
      break;
    }
    out.Rows.push_back({*ts, fmt::format("{:.6f}", Values[i])});
  }
  return out;
}

namespace {

void Reorder(Metrics& m, bool ascending) {
  std::vector<size_t> order(m.Timestamps.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    return ascending ? m.Timestamps[a] < m.Timestamps[b] : m.Timestamps[a] > m.Timestamps[b];
  });
  std::vector<std::string> ts;
  std::vector<double> vs;
  ts.reserve(order.size());
  vs.reserve(order.size());
  for (size_t i : order) {
    ts.push_back(std::move(m.Timestamps[i]));
    vs.push_back(i < m.Values.size() ? m.Values[i] : 0);
  }
  m.Timestamps = std::move(ts);
  m.Values = std::move(vs);
}

// The values of a series on the given timestamps, 0 where it has none.
std::vector<double> OnTimestamps(const std::vector<std::string>& own, const std::vector<double>& values,
                                 const std::set<std::string>& all) {
  std::unordered_map<std::string_view, double> by_ts;
  for (size_t i = 0; i < own.size() && i < values.size(); ++i) by_ts.emplace(own[i], values[i]);
  std::vector<double> out;
  out.reserve(all.size());
  for (const auto& ts : all) {
    auto it = by_ts.find(ts);
    out.push_back(it == by_ts.end() ? 0 : it->second);
  }
  return out;
}

}  // namespace

void Metrics::SortASC() { Reorder(*this, true); }
void Metrics::SortDesc() { Reorder(*this, false); }

void Metrics::ConsistValues(std::set<std::string>& shared) {
  shared.insert(Timestamps.begin(), Timestamps.end());
  Values = OnTimestamps(Timestamps, Values, shared);
  Timestamps.assign(shared.begin(), shared.end());
}

void Metrics::InitUtil() {
  Timestamps = {"0%-10%",  "10%-20%", "20%-30%", "30%-40%",  "40%-50%", "50%-60%",
                "60%-70%", "70%-80%", "80%-90%", "90%-100%", "NoData"};
  Values.assign(Timestamps.size(), 0);
}

void Metrics::AddUtil(double util_percent) {
  auto q = common::Decimal::FromDouble(util_percent).Div(common::Decimal::FromInt(10), 16);
  if (!q) return;
  const double bucket = q->Truncate(0).ToDouble();
  if (bucket < 0 || bucket > 9 || Values.size() < 10) return;
  Values[static_cast<size_t>(bucket)] += 1;
}

void Metrics::AddUtilNoData() {
  if (Values.size() < 11) return;
  Values[10] += 1;
}

void GroupMetrics::Describe(common::RecordBuilder<GroupMetrics>& b) {
  NURV_FIELD(b, GroupName, "groupName");
  NURV_EMBED(b, Metrics);
}

GroupMetrics NewGroupMetrics(std::string_view name) {
  GroupMetrics g;
  g.GroupName = name;
  g.Metrics.MetricsName = "GroupMetrics";
  g.Metrics.Description = fmt::format("Metrics group by {}", name);
  return g;
}

void MetricsSetElement::Describe(common::RecordBuilder<MetricsSetElement>& b) {
  NURV_FIELD(b, Key, "key");
  NURV_FIELD(b, Timestamps, "timestamps");
  NURV_FIELD(b, Values, "values");
}

void MetricsSet::Describe(common::RecordBuilder<MetricsSet>& b) {
  NURV_FIELD(b, MetricsName, "metricsName");
  NURV_FIELD(b, Description, "description");
  NURV_FIELD(b, Attributes, "attributes");
  NURV_FIELD(b, MetricsList, "metricsList");
  NURV_FIELD(b, Unit, "unit");
  NURV_FIELD(b, Period, "period");
  NURV_FIELD(b, ValueType, "valueType");
}

Status MetricsSet::AddData(std::string_view key, std::string_view timestamp, double value, int precision) {
  const double v = RoundFloat64(value, precision);
  if (!TimestampConverter) TimestampConverter = StandardTimestamp;
  auto ts = TimestampConverter(timestamp);
  if (!ts) return Fail(nerr::Wrap(ts.error()));
  std::string k(key);
  auto it = index_.find(k);
  if (it == index_.end() || it->second >= MetricsList.size() || MetricsList[it->second].Key != k) {
    auto found = std::find_if(MetricsList.begin(), MetricsList.end(),
                              [&](const MetricsSetElement& e) { return e.Key == k; });
    if (found == MetricsList.end()) {
      MetricsList.push_back(MetricsSetElement{k, {}, {}});
      found = MetricsList.end() - 1;
    }
    it = index_.insert_or_assign(k, static_cast<size_t>(found - MetricsList.begin())).first;
  }
  MetricsSetElement& e = MetricsList[it->second];
  auto pos = std::find(e.Timestamps.begin(), e.Timestamps.end(), *ts);
  if (pos == e.Timestamps.end()) {
    e.Timestamps.push_back(std::move(*ts));
    e.Values.push_back(v);
  } else {
    double& old = e.Values[static_cast<size_t>(pos - e.Timestamps.begin())];
    old = RoundFloat64(old + v, precision);
  }
  return Ok();
}

void MetricsSet::ConsistValues() {
  std::set<std::string> all;
  for (const auto& e : MetricsList) all.insert(e.Timestamps.begin(), e.Timestamps.end());
  for (auto& e : MetricsList) {
    e.Values = OnTimestamps(e.Timestamps, e.Values, all);
    e.Timestamps.assign(all.begin(), all.end());
  }
}

void MetricsSet::ConvertValues(std::string_view from, std::string_view to, const std::function<double(double)>& f) {
  if (Unit != from) return;
  Unit = to;
  for (auto& e : MetricsList) {
    for (double& v : e.Values) v = f(v);
  }
}

void MetricsMeta::Describe(common::RecordBuilder<MetricsMeta>& b) {
  NURV_FIELD(b, ID, "id");
  NURV_FIELD(b, Name, "name");
}

void PruneNonPositiveLinks(SankeyChart* chart) {
  if (chart != nullptr) chart->PruneNonPositiveLinks();
}

}  // namespace nurv::base
