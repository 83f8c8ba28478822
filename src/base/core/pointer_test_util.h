// A pointer's surroundings for tests: an event, a timing summary of the
// seven operation labels, and a logger writing "<file>|<level>|<text>" lines
// into a string.
#pragma once

#include <chrono>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <spdlog/sinks/ostream_sink.h>
#include <spdlog/spdlog.h>

#include "platform/boot/cursor.h"
#include "platform/boot/event.h"
#include "platform/metrics/metric.h"

namespace nurv::base::testing {

class SampleSink : public platform::metrics::CollectSink {
 public:
  void Send(const platform::metrics::Desc&, platform::metrics::Sample s) override { samples.push_back(std::move(s)); }
  std::vector<platform::metrics::Sample> samples;
};

inline std::vector<platform::metrics::Sample> Samples(const platform::metrics::SummaryVec& summary) {
  SampleSink sink;
  summary.Collect(sink);
  return sink.samples;
}

struct PointerFixture {
  platform::Event event{"GetABill"};
  std::shared_ptr<platform::metrics::SummaryVec> summary = std::make_shared<platform::metrics::SummaryVec>(
      platform::metrics::Opts{"test_operation_nanoseconds",
                              "test",
                              {"entry_name", "entry_type", "domain", "instance", "parent", "operation", "status"}},
      platform::metrics::SummaryOpts{});
  std::ostringstream log;
  std::shared_ptr<spdlog::logger> logger;

  PointerFixture() {
    auto sink = std::make_shared<spdlog::sinks::ostream_sink_mt>(log);
    logger = std::make_shared<spdlog::logger>("pointer-test", sink);
    logger->set_pattern("%s|%l|%v");
  }

  platform::ClickPayload Payload() {
    platform::ClickPayload p;
    p.start = std::chrono::steady_clock::now();
    p.parent = "Handler::GetABill";
    p.operation = "BillManager::ListABill";
    p.event = &event;
    p.logger = logger;
    p.entry_name = "nurv";
    p.entry_type = "GinEntry";
    return p;
  }
};

}  // namespace nurv::base::testing
