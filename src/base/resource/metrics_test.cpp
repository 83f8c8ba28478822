#include "base/resource/metrics.h"

#include <gtest/gtest.h>

namespace nurv::base {
namespace {

Metrics Series(std::vector<double> values) {
  Metrics m;
  for (size_t i = 0; i < values.size(); ++i) m.AddDataRaw("t" + std::to_string(100 + i), values[i], 6);
  return m;
}

TEST(Metrics, Statistics) {
  struct Case {
    std::vector<double> values;
    double percent;
    double want;
  } cases[] = {
      {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 90, 9}, {{3, 1, 2}, 50, 1.5}, {{3, 8}, 50, 3},
      {{1, 2, 3, 4, 5}, 10, 0},                  {{7}, 90, 7},        {{}, 50, 0},
      {{1, 2}, 0, 0},                            {{1, 2}, 101, 0},    {{1.234, 2.345}, 100, 2.35},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Series(c.values).Percentile(c.percent), c.want) << c.percent;
  }
  EXPECT_EQ(Series({}).Max(), 0);
  EXPECT_EQ(Series({-3, -1}).Max(), -1);
  EXPECT_EQ(Series({}).Avg(), 0);
  EXPECT_EQ(Series({1, 2, 2}).Avg(), 1.67);
  EXPECT_EQ(Series({1.111, 2.222}).Sum(), 3.33);
  EXPECT_EQ(Series({4, 1, 3, 2}).Median(), 2.5);
  EXPECT_EQ(Series({5, 1, 3}).Median(), 3);
  EXPECT_EQ(Series({5, 1, 3}).Latest(), 3);
  EXPECT_EQ(Series({}).Latest(), 0);

  Metrics m = Series({1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
  m.MetricsName = "cpu";
  m.AddAttributes("unit", "%");
  m.AddAttributes("unit", "ignored");
  m.AddAttributes("days", "7");
  MetricsSummary s = m.Summary();
  EXPECT_EQ(s.Unit, "%");
  EXPECT_EQ(s.Period, "");
  EXPECT_EQ(s.P50, 5);
  EXPECT_EQ(s.P90, 9);
  EXPECT_EQ(s.Avg, 5.5);
  EXPECT_EQ(s.Max, 10);
}

TEST(Metrics, AddingPoints) {
  Metrics m;
  ASSERT_TRUE(m.AddData("2024-03-05", 1.004, 2).has_value());
  ASSERT_TRUE(m.AddData("2024-03-05", 1.004, 2).has_value());
  EXPECT_EQ(m.Timestamps, (std::vector<std::string>{"2024-03-05T00:00:00Z"}));
  EXPECT_EQ(m.Values, (std::vector<double>{2}));  // each addend rounded before it is added
  ASSERT_TRUE(m.AddData("2024-03-06", 1.23456, 0).has_value());  // precision 0 means 2
  EXPECT_EQ(m.Values[1], 1.23);
  auto bad = m.AddData("yesterday", 1, 2);
  ASSERT_FALSE(bad.has_value());
  EXPECT_EQ(bad.error().Code(), 1006);
  EXPECT_EQ(m.Timestamps.size(), 2u);

  ASSERT_TRUE(m.AddDataMax("2024-03-05", 1.5, 2).has_value());
  EXPECT_EQ(m.Values[0], 2);  // the smaller value leaves it unchanged
  ASSERT_TRUE(m.AddDataMax("2024-03-05", 3, 2).has_value());
  EXPECT_EQ(m.Values[0], 3);

  Metrics other;
  other.AddDataRaw("x", 1, 2);
  other.AddAttributes("billItem", "cpu,mem-a");
  m.MergeRaw(&other);
  m.MergeRaw(nullptr);
  EXPECT_EQ(m.Timestamps.back(), "x");
  EXPECT_TRUE(m.MatchBillItem("mem-a"));
  EXPECT_FALSE(m.MatchBillItem("mem"));
  EXPECT_TRUE(m.MatchBillItemWithPrefix("mem"));
  EXPECT_FALSE(m.MatchBillItemWithPrefix("disk"));
}

TEST(Metrics, OrderAlignmentAndCsv) {
  GroupMetrics a = NewGroupMetrics("a");
  EXPECT_EQ(common::ToJson(a),
            R"({"groupName":"a","metricsName":"GroupMetrics","description":"Metrics group by a",)"
            R"("attributes":[],"timestamps":[],"values":[]})");
  a.Metrics.AddDataRaw("b", 2, 2);
  a.Metrics.AddDataRaw("a", 1, 2);
  GroupMetrics c = NewGroupMetrics("c");
  c.Metrics.AddDataRaw("c", 3, 2);
  c.Metrics.AddDataRaw("b", 4, 2);
  std::set<std::string> shared;
  shared.insert(c.Metrics.Timestamps.begin(), c.Metrics.Timestamps.end());
  a.Metrics.ConsistValues(shared);
  c.Metrics.ConsistValues(shared);
  EXPECT_EQ(a.Metrics.Timestamps, (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(a.Metrics.Values, (std::vector<double>{1, 2, 0}));
  EXPECT_EQ(c.Metrics.Values, (std::vector<double>{0, 4, 3}));
  c.Metrics.SortDesc();
  EXPECT_EQ(c.Metrics.Values, (std::vector<double>{3, 4, 0}));
  c.Metrics.AddDataRaw("b", 1, 2);  // the index follows the reordering
  EXPECT_EQ(c.Metrics.Values[1], 5);
  c.SortASC();
  EXPECT_EQ(c.Metrics.Timestamps.front(), "a");

  Metrics m;
  m.AddDataRaw("1", 12.5, 2);
  m.AddDataRaw("2", 1, 2);
  MetricsCsv csv = m.ToCSV("time", "value", [](std::string_view ts) -> Result<std::string> {
    if (ts == "2") return Fail(Error::Plain("bad"));
    return std::string("T") + std::string(ts);
  });
  EXPECT_FALSE(csv.Done.has_value());
  ASSERT_EQ(csv.Rows.size(), 2u);
  EXPECT_EQ(csv.Rows[1], (std::vector<std::string>{"T1", "12.500000"}));
}

struct Props {
  std::string Zone;
  int64_t Cpu = 0;
  static void Describe(common::RecordBuilder<Props>& b) {
    NURV_FIELD(b, Zone, "zone");
    NURV_FIELD(b, Cpu, "cpu");
  }
};

TEST(Metrics, AttributesFromARecord) {
  Metrics m;
  m.AddAttributes("zone", "first");
  m.AddAttributesBulk(Props{"ap-1", 1000000});
  EXPECT_EQ(m.GetAttribute("zone"), "first");  // the first value of a key stays
  EXPECT_EQ(m.GetAttribute("cpu"), "1e+06");
  m.AddAttributesBulk(std::vector<int>{1, 2});  // does not flatten: nothing added
  EXPECT_EQ(m.Attributes.size(), 2u);
  EXPECT_EQ(m.GetAttribute("missing"), "");
}

TEST(Metrics, UtilisationHistogram) {
  Metrics m;
  m.InitUtil();
  m.AddUtil(35);
  m.AddUtil(100);
  m.AddUtil(99.99);
  m.AddUtil(-10);
  m.AddUtilNoData();
  EXPECT_EQ(m.Values, (std::vector<double>{0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 1}));
  EXPECT_EQ(m.Timestamps[3], "30%-40%");
}

TEST(MetricsSet, AddAlignConvert) {
  MetricsSet s;
  s.Unit = "kbps";
  ASSERT_TRUE(s.AddData("i-1", "2024-03-05", 1.004, 2).has_value());
  ASSERT_TRUE(s.AddData("i-1", "2024-03-05", 1.004, 2).has_value());
  ASSERT_TRUE(s.AddData("i-2", "2024-03-06", 5, 2).has_value());
  EXPECT_FALSE(s.AddData("i-3", "never", 5, 2).has_value());
  ASSERT_EQ(s.MetricsList.size(), 2u);
  EXPECT_EQ(s.MetricsList[0].Values, (std::vector<double>{2}));
  s.ConsistValues();
  EXPECT_EQ(s.MetricsList[0].Values, (std::vector<double>{2, 0}));
  EXPECT_EQ(s.MetricsList[1].Values, (std::vector<double>{0, 5}));
  s.ConvertValues("Mbps", "Gbps", [](double v) { return v / 1000; });
  EXPECT_EQ(s.Unit, "kbps");
  EXPECT_EQ(s.MetricsList[1].Values[1], 5);
  s.ConvertValues("kbps", "Mbps", [](double v) { return v / 1000; });
  EXPECT_EQ(s.Unit, "Mbps");
  EXPECT_EQ(s.MetricsList[1].Values[1], 0.005);
}

TEST(MetricsSummary, MergeAndCopy) {
  MetricsSummary a;
  a.P90 = 80;
  a.Field.Value = 2;
  MetricsSummary b = a.Copy();
  b.P90 = 60;
  b.Field.Value = 3;
  a.Merge(b);
  EXPECT_EQ(a.P90, 70);
  EXPECT_EQ(a.Field.Value, 5);
  EXPECT_EQ(b.P90, 60);
}

TEST(Sankey, PruneAbsentChart) {
  PruneNonPositiveLinks(nullptr);
  SankeyChart c;
  c.AddNode({"a", "b", "c"});
  c.Links = {SankeyLinks{"a", "b", 0}, SankeyLinks{"b", "c", 1}};
  PruneNonPositiveLinks(&c);
  EXPECT_EQ(common::ToJson(c),
            R"({"data":[{"name":"b"},{"name":"c"}],"links":[{"source":"b","target":"c","value":1}]})");
}

}  // namespace
}  // namespace nurv::base
