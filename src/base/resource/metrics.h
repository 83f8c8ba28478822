// Time series and their statistics: Metrics (one series of timestamped
// values with attributes, for resource utilisation and per-group bill
// trends), GroupMetrics (a named series of one group), MetricsSet (several
// keyed series of one metric, one per resource) and MetricsSummary.
//
// Timestamps are unique within a series; points are added through the
// operations here, which normalise timestamps on the way in with the
// series' TimestampConverter (the standard conversion when none is set).
// Change a series only through these operations: they keep an index of its
// timestamps.
//
// Thread safety: a series belongs to its caller; none is shared.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/model/dimension.h"
#include "base/model/sankey.h"
#include "common/record.h"
#include "error/error.h"

namespace nurv::base {

// Normalises a timestamp text; the standard one reads whole numbers as Unix
// seconds and other texts by the date layouts, and writes RFC 3339.
using TimestampConverter = std::function<Result<std::string>(std::string_view)>;
Result<std::string> StandardTimestamp(std::string_view text);

struct MetricsSummary {
  std::string Name;
  std::string Unit;
  std::string Period;
  std::string Days;
  double P50 = 0;
  double P90 = 0;
  double Avg = 0;
  double Max = 0;
  base::Field Field;
  static void Describe(common::RecordBuilder<MetricsSummary>& b);

  MetricsSummary Copy() const { return *this; }
  // P50, P90, Avg and Max become the means of both (2 places); the field
  // values are added; the texts stay.
  void Merge(const MetricsSummary& other);
};

// CSV rows of a series and the failure that ended them early, if any.
struct MetricsCsv {
  std::vector<std::vector<std::string>> Rows;
  Status Done;
};

struct Metrics {
  std::string MetricsName;
  std::string Description;
  std::vector<Attribute> Attributes;  // keys unique: the first value stays
  std::vector<std::string> Timestamps;
  std::vector<double> Values;  // value i belongs to timestamp i
  base::TimestampConverter TimestampConverter;  // not serialised
  static void Describe(common::RecordBuilder<Metrics>& b);

  // Adds value (rounded to `precision`) at the converted timestamp; a point
  // already there becomes the rounded sum. A conversion failure is a coded
  // error and adds nothing.
  Status AddData(std::string_view timestamp, double value, int precision);
  // The same without converting the timestamp.
  void AddDataRaw(std::string_view timestamp, double value, int precision);
  // As AddData, but a point already there keeps the larger value.
  Status AddDataMax(std::string_view timestamp, double value, int precision);

  void AddAttributes(std::string_view key, std::string_view value);
  // The record's flattened attributes whose keys are new; nothing when it
  // does not flatten.
  template <class T>
  void AddAttributesBulk(const T& record) {
    auto attrs = Flatter().ToAttributes(record);
    if (!attrs) return;
    for (const auto& a : *attrs) AddAttributes(a.Key, a.Value);
  }
  std::string GetAttribute(std::string_view key) const;
  // The "billItem" attribute, split at ",", has an element equal to
  // (beginning with) name.
  bool MatchBillItem(std::string_view name) const;
  bool MatchBillItemWithPrefix(std::string_view name) const;

  // Every point of other added (AddData at 2 places, AddDataRaw, AddDataMax),
  // then its attributes with new keys. Nothing when other is null.
  void Merge(const Metrics* other);
  void MergeRaw(const Metrics* other);
  void MergeWithMax(const Metrics* other);

  double Sum() const;
  double Max() const;
  double Avg() const;
  double Median() const;
  double Latest() const;
  double Percentile(double percent) const;
  // Name, the "unit", "period" and "days" attributes, P50, P90, Avg, Max.
  MetricsSummary Summary() const;
  bool HasData() const { return !Timestamps.empty(); }

  // The two headers, then one row per point: the converter's timestamp and
  // the value with six decimals.
  MetricsCsv ToCSV(std::string_view timestamp_header, std::string_view value_header,
                   const base::TimestampConverter& converter) const;

  void SortASC();
  void SortDesc();
  // Adds the series' timestamps to the shared set, then rewrites the series
  // on every timestamp of the set in ascending order, 0 where it has none.
  void ConsistValues(std::set<std::string>& shared);

  // A utilisation histogram: ten 10% buckets and "NoData".
  void InitUtil();
  void AddUtil(double util_percent);
  void AddUtilNoData();

 private:
  // The position of a timestamp, or -1.
  ptrdiff_t Find(const std::string& ts);
  void Append(std::string ts, double v);
  Result<std::string> Convert(std::string_view ts);
  std::unordered_map<std::string, size_t> index_;
};

struct GroupMetrics {
  std::string GroupName;
  base::Metrics Metrics;
  static void Describe(common::RecordBuilder<GroupMetrics>& b);
  void SortASC() { Metrics.SortASC(); }
};

// Name, "GroupMetrics", "Metrics group by <name>" and empty (present) lists.
GroupMetrics NewGroupMetrics(std::string_view name);

struct MetricsSetElement {
  std::string Key;
  std::vector<std::string> Timestamps;
  std::vector<double> Values;
  static void Describe(common::RecordBuilder<MetricsSetElement>& b);
};

struct MetricsSet {
  std::string MetricsName;
  std::string Description;
  std::vector<Attribute> Attributes;
  std::vector<MetricsSetElement> MetricsList;
  std::string Unit;
  std::string Period;
  std::string ValueType;
  base::TimestampConverter TimestampConverter;  // not serialised
  static void Describe(common::RecordBuilder<MetricsSet>& b);

  // Adds a point to the series of the key (created when new); a point
  // already there becomes the rounded sum.
  Status AddData(std::string_view key, std::string_view timestamp, double value, int precision);
  // All series on the union of their timestamps, ascending, 0 where absent.
  void ConsistValues();
  // When Unit is `from`: Unit becomes `to` and every value f(value).
  void ConvertValues(std::string_view from, std::string_view to, const std::function<double(double)>& f);

 private:
  std::unordered_map<std::string, size_t> index_;
};

struct MetricsMeta {
  std::string ID;
  std::string Name;
  static void Describe(common::RecordBuilder<MetricsMeta>& b);
};

// Drops links that are not above 0 and the nodes no kept link uses; nothing
// for a null chart.
void PruneNonPositiveLinks(SankeyChart* chart);

}  // namespace nurv::base
