#include <gtest/gtest.h>
#include <re2/re2.h>

#include <cmath>
#include <set>
#include <sstream>
#include <thread>

#include "platform/metrics/metric.h"
#include "platform/metrics/registry.h"

namespace nurv::platform::metrics {
namespace {

// Checks every line of an exposition against the text format: comment lines
// are HELP or TYPE, every sample line is name{labels} value, every family has
// its HELP and TYPE before its first sample. Returns the sample names.
std::set<std::string> CheckExposition(const std::string& text) {
  static const RE2 kHelp(R"(# HELP ([a-zA-Z_:][a-zA-Z0-9_:]*) .*)");
  static const RE2 kType(R"(# TYPE ([a-zA-Z_:][a-zA-Z0-9_:]*) (counter|gauge|summary|histogram|untyped))");
  static const RE2 kSample(
      R"(([a-zA-Z_:][a-zA-Z0-9_:]*)(\{[a-zA-Z_][a-zA-Z0-9_]*="(?:[^"\\\n]|\\[\\"n])*"(?:,[a-zA-Z_][a-zA-Z0-9_]*="(?:[^"\\\n]|\\[\\"n])*")*\})? ([-+]?(?:[0-9]*\.?[0-9]+(?:[eE][-+]?[0-9]+)?|Inf|NaN)))");
  std::set<std::string> helped, typed, names;
  std::istringstream in(text);
  std::string line;
  EXPECT_TRUE(text.empty() || text.back() == '\n');
  while (std::getline(in, line)) {
    std::string name, kind, labels, value;
    if (RE2::FullMatch(line, kHelp, &name)) {
      EXPECT_TRUE(helped.insert(name).second) << "second HELP for " << name;
    } else if (RE2::FullMatch(line, kType, &name, &kind)) {
      EXPECT_TRUE(helped.count(name)) << "TYPE before HELP for " << name;
      EXPECT_TRUE(typed.insert(name).second) << "second TYPE for " << name;
    } else if (RE2::FullMatch(line, kSample, &name, &labels, &value)) {
      std::string family = name;
      for (std::string_view suffix : {"_bucket", "_sum", "_count"}) {
        if (!typed.count(family) && family.ends_with(suffix)) family.resize(family.size() - suffix.size());
      }
      EXPECT_TRUE(typed.count(family)) << "sample without TYPE: " << line;
      names.insert(name);
    } else {
      ADD_FAILURE() << "invalid exposition line: " << line;
    }
  }
  return names;
}

TEST(Metrics, ExpositionOfEveryKind) {
  Registry reg;
  auto requests = std::make_shared<CounterVec>(Opts{"t_requests_total", "Requests by code.", {"method", "code"}});
  auto inflight = std::make_shared<GaugeVec>(Opts{"t_inflight", "In flight.", {}});
  auto latency = std::make_shared<HistogramVec>(Opts{"t_latency_seconds", "Latency.", {"route"}},
                                                std::vector<double>{1, 0.1, 0.5, 0.1});
  auto ops = std::make_shared<SummaryVec>(Opts{"t_op_ns", "Operations.", {"op"}},
                                          SummaryOpts{{{0.5, 0.05}, {0.9, 0.01}}});
  ASSERT_TRUE(reg.Register(requests));
  ASSERT_TRUE(reg.Register(inflight));
  ASSERT_TRUE(reg.Register(latency));
  ASSERT_TRUE(reg.Register(ops));

  requests->WithLabelValues({"POST", "200"}).Add(2);
  requests->WithLabelValues({"GET", "404"}).Inc();
  requests->WithLabelValues({"GET", "200"}).Inc();
  inflight->WithLabelValues({}).Set(3);
  auto& h = latency->WithLabelValues({"/a/:id"});
  h.Observe(0.05);
  h.Observe(0.1);  // bounds are inclusive
  h.Observe(0.7);
  h.Observe(7);
  for (int i = 1; i <= 10; ++i) ops->WithLabelValues({"load"}).Observe(i);

  EXPECT_EQ(reg.TextExposition(),
            "# HELP t_inflight In flight.\n"
            "# TYPE t_inflight gauge\n"
            "t_inflight 3\n"
            "# HELP t_latency_seconds Latency.\n"
            "# TYPE t_latency_seconds histogram\n"
            "t_latency_seconds_bucket{route=\"/a/:id\",le=\"0.1\"} 2\n"
            "t_latency_seconds_bucket{route=\"/a/:id\",le=\"0.5\"} 2\n"
            "t_latency_seconds_bucket{route=\"/a/:id\",le=\"1\"} 3\n"
            "t_latency_seconds_bucket{route=\"/a/:id\",le=\"+Inf\"} 4\n"
            "t_latency_seconds_sum{route=\"/a/:id\"} 7.85\n"
            "t_latency_seconds_count{route=\"/a/:id\"} 4\n"
            "# HELP t_op_ns Operations.\n"
            "# TYPE t_op_ns summary\n"
            "t_op_ns{op=\"load\",quantile=\"0.5\"} 5\n"
            "t_op_ns{op=\"load\",quantile=\"0.9\"} 9\n"
            "t_op_ns_sum{op=\"load\"} 55\n"
            "t_op_ns_count{op=\"load\"} 10\n"
            "# HELP t_requests_total Requests by code.\n"
            "# TYPE t_requests_total counter\n"
            "t_requests_total{method=\"GET\",code=\"200\"} 1\n"
            "t_requests_total{method=\"GET\",code=\"404\"} 1\n"
            "t_requests_total{method=\"POST\",code=\"200\"} 2\n");
  CheckExposition(reg.TextExposition());
}

TEST(Metrics, EscapesHelpAndLabelValues) {
  Registry reg;
  auto g = std::make_shared<GaugeVec>(Opts{"t_g", "Line one\nback\\slash \"quoted\"", {"v"}});
  ASSERT_TRUE(reg.Register(g));
  g->WithLabelValues({"a\"b\\c\nd"}).Set(1.5);
  std::string text = reg.TextExposition();
  EXPECT_EQ(text,
            "# HELP t_g Line one\\nback\\\\slash \"quoted\"\n"
            "# TYPE t_g gauge\n"
            "t_g{v=\"a\\\"b\\\\c\\nd\"} 1.5\n");
  CheckExposition(text);
}

TEST(Metrics, SpecialValuesAndNoSamples) {
  EXPECT_EQ(FormatValue(std::numeric_limits<double>::infinity()), "+Inf");
  EXPECT_EQ(FormatValue(-std::numeric_limits<double>::infinity()), "-Inf");
  EXPECT_EQ(FormatValue(std::nan("")), "NaN");
  EXPECT_EQ(FormatValue(0.25), "0.25");
  EXPECT_EQ(FormatValue(-3), "-3");

  Registry reg;
  auto s = std::make_shared<SummaryVec>(Opts{"t_s", "S.", {}}, SummaryOpts{{{0.99, 0.001}}});
  auto unused = std::make_shared<CounterVec>(Opts{"t_unused_total", "Never touched.", {"x"}});
  ASSERT_TRUE(reg.Register(s));
  ASSERT_TRUE(reg.Register(unused));
  s->WithLabelValues({});
  std::string text = reg.TextExposition();
  // A family without series is not written; a summary without observations
  // reports NaN quantiles.
  EXPECT_EQ(text, "# HELP t_s S.\n# TYPE t_s summary\nt_s{quantile=\"0.99\"} NaN\nt_s_sum 0\nt_s_count 0\n");
  CheckExposition(text);
}

TEST(Metrics, RegistrationChecks) {
  struct Case {
    Opts opts;
    Type type;
    bool ok;
  };
  const Case cases[] = {
      {{"ok_name:sub", "h", {"a", "b_2"}}, Type::kCounter, true},
      {{"9starts_with_digit", "h", {}}, Type::kCounter, false},
      {{"has-dash", "h", {}}, Type::kGauge, false},
      {{"", "h", {}}, Type::kGauge, false},
      {{"t_x", "h", {"__reserved"}}, Type::kGauge, false},
      {{"t_x", "h", {"a:b"}}, Type::kGauge, false},
      {{"t_x", "h", {"a", "a"}}, Type::kGauge, false},
      {{"t_x", "h", {"le"}}, Type::kHistogram, false},
      {{"t_x", "h", {"le"}}, Type::kGauge, true},
      {{"t_x", "h", {"quantile"}}, Type::kSummary, false},
  };
  for (const auto& c : cases) {
    Registry reg;
    std::shared_ptr<Collector> col;
    switch (c.type) {
      case Type::kCounter: col = std::make_shared<CounterVec>(c.opts); break;
      case Type::kGauge: col = std::make_shared<GaugeVec>(c.opts); break;
      case Type::kHistogram: col = std::make_shared<HistogramVec>(c.opts); break;
      default: col = std::make_shared<SummaryVec>(c.opts, SummaryOpts{}); break;
    }
    EXPECT_EQ(reg.Register(col).has_value(), c.ok) << c.opts.name;
  }

  Registry reg;
  auto a = std::make_shared<CounterVec>(Opts{"t_same", "h", {}});
  auto b = std::make_shared<GaugeVec>(Opts{"t_same", "h", {}});
  ASSERT_TRUE(reg.Register(a));
  auto again = reg.Register(a);
  ASSERT_FALSE(again);
  auto clash = reg.Register(b);
  ASSERT_FALSE(clash);
  EXPECT_NE(clash.error().Text().find("t_same is already registered"), std::string::npos);
  EXPECT_TRUE(reg.Unregister(a.get()));
  EXPECT_FALSE(reg.Unregister(a.get()));
  EXPECT_TRUE(reg.Register(b));
}

TEST(Metrics, WrongLabelCountIsNotReported) {
  Registry reg;
  auto c = std::make_shared<CounterVec>(Opts{"t_c_total", "h", {"a", "b"}});
  ASSERT_TRUE(reg.Register(c));
  c->WithLabelValues({"only-one"}).Inc();
  c->WithLabelValues({"x", "y", "z"}).Inc();
  c->WithLabelValues({"x", "y"}).Inc();
  EXPECT_EQ(reg.TextExposition(), "# HELP t_c_total h\n# TYPE t_c_total counter\nt_c_total{a=\"x\",b=\"y\"} 1\n");
}

TEST(Metrics, CountersIgnoreNegativeAndGaugesMove) {
  Counter c;
  c.Add(2.5);
  c.Add(-1);
  c.Add(std::nan(""));
  EXPECT_EQ(c.Value(), 2.5);
  Gauge g;
  g.Set(10);
  g.Dec();
  g.Sub(4);
  g.Inc();
  EXPECT_EQ(g.Value(), 6);
  g.SetToCurrentTime();
  EXPECT_GT(g.Value(), 1.6e9);
}

TEST(Metrics, SummaryWindowKeepsRecentSamples) {
  auto opts = std::make_shared<SummaryOpts>();
  opts->objectives = {{0.5, 0.05}, {0.99, 0.001}, {0.999, 0.0001}};
  opts->max_samples = 100;
  Summary s(opts);
  for (int i = 1; i <= 1000; ++i) s.Observe(i);
  Sample out;
  s.Snapshot(out);
  EXPECT_EQ(out.count, 1000u);
  EXPECT_EQ(out.sum, 500500);
  ASSERT_EQ(out.quantiles.size(), 3u);
  // Only the last 100 observations (901..1000) are in the window.
  EXPECT_EQ(out.quantiles[0].value, 950);
  EXPECT_EQ(out.quantiles[1].value, 999);
  EXPECT_EQ(out.quantiles[2].value, 1000);

  auto aged = std::make_shared<SummaryOpts>();
  aged->objectives = {{0.5, 0.05}};
  aged->max_age = std::chrono::nanoseconds(0);
  Summary old(aged);
  old.Observe(1);
  std::this_thread::sleep_for(std::chrono::milliseconds(2));
  old.Snapshot(out);
  EXPECT_TRUE(std::isnan(out.quantiles[0].value));
  EXPECT_EQ(out.count, 1u);
}

TEST(Metrics, CallbackCollectorsComputeAtScrape) {
  Registry reg;
  int calls = 0;
  auto up = std::make_shared<GaugeFunc>(Opts{"t_up", "Up.", {}}, [&] { return ++calls; });
  Desc users{"t_users", "Users by state.", Type::kGauge, {"state"}};
  Desc info{"t_info", "Info.", Type::kGauge, {"version", "mode"}};
  auto col = std::make_shared<CallbackCollector>(std::vector<Desc>{users, info}, [=](CollectSink& sink) {
    sink.Gauge(info, 1, {"v2", "web"});
    sink.Gauge(users, 7, {"disabled"});
    sink.Gauge(users, 3, {"active"});
    sink.Gauge(users, 9, {"active"});   // repeated labels: dropped
    sink.Gauge(users, 1, {"a", "b"});   // wrong label count: dropped
  });
  ASSERT_TRUE(reg.Register(up));
  ASSERT_TRUE(reg.Register(col));
  std::string text = reg.TextExposition();
  EXPECT_EQ(text,
            "# HELP t_info Info.\n# TYPE t_info gauge\nt_info{version=\"v2\",mode=\"web\"} 1\n"
            "# HELP t_up Up.\n# TYPE t_up gauge\nt_up 1\n"
            "# HELP t_users Users by state.\n# TYPE t_users gauge\n"
            "t_users{state=\"active\"} 3\nt_users{state=\"disabled\"} 7\n");
  reg.TextExposition();
  EXPECT_EQ(calls, 2);
  auto names = CheckExposition(text);
  EXPECT_TRUE(names.count("t_users"));
}

TEST(Metrics, ConcurrentUpdatesAreNotLost) {
  Registry reg;
  auto c = std::make_shared<CounterVec>(Opts{"t_total", "h", {"k"}});
  auto h = std::make_shared<HistogramVec>(Opts{"t_h", "h", {"k"}}, std::vector<double>{1});
  auto s = std::make_shared<SummaryVec>(Opts{"t_s", "h", {"k"}}, SummaryOpts{{{0.5, 0.05}}});
  ASSERT_TRUE(reg.Register(c));
  ASSERT_TRUE(reg.Register(h));
  ASSERT_TRUE(reg.Register(s));
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      std::string key = t % 2 ? "odd" : "even";
      for (int i = 0; i < 5000; ++i) {
        c->WithLabelValues({key}).Inc();
        h->WithLabelValues({key}).Observe(0.5);
        s->WithLabelValues({key}).Observe(i);
        if (i % 1000 == 0) CheckExposition(reg.TextExposition());
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(c->WithLabelValues({"odd"}).Value(), 20000);
  EXPECT_EQ(c->WithLabelValues({"even"}).Value(), 20000);
  Sample out;
  h->WithLabelValues({"odd"}).Snapshot(out);
  EXPECT_EQ(out.count, 20000u);
  EXPECT_EQ(out.buckets[0].cumulative_count, 20000u);
  s->WithLabelValues({"even"}).Snapshot(out);
  EXPECT_EQ(out.count, 20000u);
}

}  // namespace
}  // namespace nurv::platform::metrics
