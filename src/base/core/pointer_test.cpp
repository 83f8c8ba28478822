#include "base/core/pointer.h"

#include <map>
#include <sstream>
#include <vector>

#include <gtest/gtest.h>
#include <spdlog/sinks/ostream_sink.h>
#include <spdlog/spdlog.h>

#include "error/nerr.h"

namespace nurv::base {
namespace {

class FakeEvent : public EventRecord {
 public:
  void AddCounter(std::string_view name, int64_t delta) override { counters[std::string(name)] += delta; }
  void StartTimer(std::string_view name) override { started.emplace_back(name); }
  void EndTimer(std::string_view name) override { ended.emplace_back(name); }
  std::map<std::string, int64_t> counters;
  std::vector<std::string> started;
  std::vector<std::string> ended;
};

class FakeSeries : public SummaryObserver {
 public:
  void Observe(double v) override { values.push_back(v); }
  std::vector<double> values;
};

class FakeSummary : public OperationSummary {
 public:
  SummaryObserver* Series(const OperationLabels& l) override {
    labels.push_back(l);
    return usable ? &series : nullptr;
  }
  bool usable = true;
  FakeSeries series;
  std::vector<OperationLabels> labels;
};

struct Fixture {
  std::shared_ptr<FakeEvent> event = std::make_shared<FakeEvent>();
  std::shared_ptr<FakeSummary> summary = std::make_shared<FakeSummary>();
  std::ostringstream log;
  std::shared_ptr<spdlog::logger> logger;

  Fixture() {
    auto sink = std::make_shared<spdlog::sinks::ostream_sink_mt>(log);
    logger = std::make_shared<spdlog::logger>("pointer-test", sink);
    logger->set_pattern("%s|%l|%v");
  }

  PointerPayload Payload() {
    PointerPayload p;
    p.Start = std::chrono::steady_clock::now();
    p.Parent = "GetABill";
    p.Operation = "ListABill";
    p.Event = event;
    p.Logger = logger;
    p.EntryName = "nurv";
    p.EntryType = "GinEntry";
    p.Domain = "prod";
    p.Instance = "host-1";
    p.Summary = summary;
    return p;
  }
};

TEST(Pointer, PlainErrorBecomesSystemErrorAndIsCounted) {
  Fixture f;
  auto ptr = NewPointer(f.Payload());
  auto out = ptr->ObserveError(Error::Plain("connection refused"));
  ASSERT_TRUE(out);
  EXPECT_EQ(out->Code, 1006);
  EXPECT_EQ(out->PublicMsg, "System error, please contact nurv-dev for help");
  ASSERT_TRUE(out->Cause);
  EXPECT_EQ(out->Cause->Text(), "connection refused");
  EXPECT_EQ(f.event->counters["ListABill.ERROR"], 1);

  ptr->Release();
  ASSERT_EQ(f.summary->labels.size(), 1u);
  const auto& l = f.summary->labels[0];
  EXPECT_EQ(l.EntryName, "nurv");
  EXPECT_EQ(l.EntryType, "GinEntry");
  EXPECT_EQ(l.Domain, "prod");
  EXPECT_EQ(l.Instance, "host-1");
  EXPECT_EQ(l.Parent, "GetABill");
  EXPECT_EQ(l.Operation, "ListABill");
  EXPECT_EQ(l.Status, "ERROR");
  ASSERT_EQ(f.summary->series.values.size(), 1u);
  EXPECT_GE(f.summary->series.values[0], 0);
  EXPECT_EQ(f.event->ended, (std::vector<std::string>{"ListABill"}));
}

TEST(Pointer, CodedErrorComesBackUnchanged) {
  Fixture f;
  auto ptr = NewPointer(f.Payload());
  Error bad = nerr::BadAccountId();
  auto out = ptr->ObserveError(bad);
  ASSERT_TRUE(out);
  EXPECT_EQ(out->Code, 3000);
  EXPECT_EQ(out->PublicMsg, bad.PublicMsg);
  EXPECT_EQ(f.event->counters["ListABill.ERROR"], 1);
}

TEST(Pointer, NoErrorIsOk) {
  Fixture f;
  auto ptr = NewPointer(f.Payload());
  EXPECT_FALSE(ptr->ObserveError(std::nullopt));
  EXPECT_TRUE(f.event->counters.empty());
  ptr->Release();
  ASSERT_EQ(f.summary->labels.size(), 1u);
  EXPECT_EQ(f.summary->labels[0].Status, "OK");
}

TEST(Pointer, UnusableSeriesStopsRelease) {
  Fixture f;
  f.summary->usable = false;
  auto ptr = NewPointer(f.Payload());
  ptr->Release();
  EXPECT_TRUE(f.event->ended.empty());
  EXPECT_TRUE(f.summary->series.values.empty());
  // Without a summary or event nothing happens at all.
  PointerPayload bare;
  bare.Start = std::chrono::steady_clock::now();
  NewPointer(bare)->Release();
}

TEST(Pointer, PrintErrorWithoutStackLogsTheMessage) {
  Fixture f;
  auto ptr = NewPointer(f.Payload());
  ptr->PrintError(Error::Plain("disk full"));
  EXPECT_EQ(f.log.str(), "pointer_test.cpp|error|disk full\n");
}

TEST(Pointer, PrintErrorOfCodedErrorAddsOurFrames) {
  Fixture f;
  auto ptr = NewPointer(f.Payload());
  Error err = nerr::BadAccountId();
  ptr->PrintError(err);
  std::string logged = f.log.str();
  std::string prefix = "pointer_test.cpp|error|" + err.Text() + "\nStackTrace:";
  ASSERT_EQ(logged.substr(0, prefix.size()), prefix) << logged;
  EXPECT_TRUE(logged.ends_with("\n\n")) << logged;
  if (err.StackTrace().frames[0].File() != "unknown") {
    // This test's own frame is there; the test framework's frames are not.
    EXPECT_NE(logged.find("pointer_test.cpp:"), std::string::npos) << logged;
    EXPECT_EQ(logged.find("gtest"), std::string::npos) << logged;
  }
}

TEST(Pointer, PrintErrorNeedsAnErrorAndALogger) {
  Fixture f;
  auto ptr = NewPointer(f.Payload());
  ptr->PrintError(std::nullopt);
  EXPECT_EQ(f.log.str(), "");
  PointerPayload p = f.Payload();
  p.Logger = nullptr;
  NewPointer(p)->PrintError(Error::Plain("x"));
  EXPECT_EQ(f.log.str(), "");
}

}  // namespace
}  // namespace nurv::base
