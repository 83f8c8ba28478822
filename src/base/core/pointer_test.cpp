#include "base/core/pointer.h"
#include "base/core/pointer_test_util.h"

#include <sstream>
#include <vector>

#include <gtest/gtest.h>
#include <spdlog/sinks/ostream_sink.h>
#include <spdlog/spdlog.h>

#include "error/nerr.h"
#include "platform/boot/event.h"
#include "platform/boot/operation_summary.h"
#include "platform/metrics/metric.h"

namespace nurv::base {
namespace {

using testing::Samples;

struct Fixture : testing::PointerFixture {
  Pointer Make() { return Pointer(Payload(), summary); }
};

TEST(Pointer, PlainErrorBecomesSystemErrorAndIsCounted) {
  Fixture f;
  Pointer ptr = f.Make();
  Error out = ptr.ObserveError(Error::Plain("connection refused"));
  EXPECT_EQ(out.Code(), 1006);
  EXPECT_EQ(out.PublicMsg(), "System error, please contact nurv-dev for help");
  ASSERT_TRUE(out.Cause());
  EXPECT_EQ(out.Cause()->Text(), "connection refused");
  EXPECT_EQ(f.event.Counter("BillManager::ListABill.ERROR"), 1);

  ptr.Release();
  auto samples = Samples(*f.summary);
  ASSERT_EQ(samples.size(), 1u);
  const auto& labels = samples[0].label_values;
  ASSERT_EQ(labels.size(), 7u);
  EXPECT_EQ(labels[0], "nurv");
  EXPECT_EQ(labels[1], "GinEntry");
  EXPECT_EQ(labels[4], "Handler::GetABill");
  EXPECT_EQ(labels[5], "BillManager::ListABill");
  EXPECT_EQ(labels[6], "ERROR");
  EXPECT_EQ(samples[0].count, 1u);
  EXPECT_GE(samples[0].sum, 0);
}

TEST(Pointer, CodedErrorComesBackUnchanged) {
  Fixture f;
  Pointer ptr = f.Make();
  Error bad = nerr::BadAccountId();
  Error out = ptr.ObserveError(bad);
  EXPECT_EQ(out.Code(), 3000);
  EXPECT_EQ(out.PublicMsg(), bad.PublicMsg());
  EXPECT_EQ(f.event.Counter("BillManager::ListABill.ERROR"), 1);
}

TEST(Pointer, ReleaseWithoutErrorIsOk) {
  Fixture f;
  Pointer ptr = f.Make();
  ptr.Release();
  auto samples = Samples(*f.summary);
  ASSERT_EQ(samples.size(), 1u);
  EXPECT_EQ(samples[0].label_values[6], "OK");
  EXPECT_EQ(f.event.Counter("BillManager::ListABill.ERROR"), 0);
}

TEST(Pointer, PrintErrorWithoutStackLogsTheMessage) {
  Fixture f;
  Pointer ptr = f.Make();
  ptr.PrintErrorAt(Error::Plain("disk full"));
  EXPECT_EQ(f.log.str(), "pointer_test.cpp|error|disk full\n");
}

TEST(Pointer, PrintErrorOfCodedErrorAddsOurFrames) {
  Fixture f;
  Pointer ptr = f.Make();
  // A system error: only those carry a stack.
  Error err = nerr::BadAccessKey();
  ptr.PrintError(err);
  std::string logged = f.log.str();
  std::string prefix = "|error|" + err.Text() + "\nStackTrace:";
  ASSERT_EQ(logged.substr(0, prefix.size()), prefix) << logged;
  EXPECT_TRUE(logged.ends_with("\n\n")) << logged;
  if (err.StackTrace().frames[0].File() != "unknown") {
    // This test's own frame is there; the test framework's frames are not.
    EXPECT_NE(logged.find("pointer_test.cpp:"), std::string::npos) << logged;
    EXPECT_EQ(logged.find("gtest"), std::string::npos) << logged;
  }
}

TEST(Pointer, PrintErrorNeedsALogger) {
  Fixture f;
  platform::ClickPayload p = f.Payload();
  p.logger = nullptr;
  Pointer(p, f.summary).PrintError(Error::Plain("x"));
  EXPECT_EQ(f.log.str(), "");
}

TEST(Pointer, SlotsIntoTheRequestCursor) {
  Fixture f;
  auto event = std::make_shared<platform::Event>("GetABill");
  platform::Cursor cursor(f.logger, event, "nurv", "GinEntry", newPointer);
  {
    platform::Operation op = cursor.ClickNamed("PointerTest::Slot");
    EXPECT_EQ(op.ObserveError(Error::Plain("boom")).Code(), 1006);
  }
  EXPECT_EQ(event->Counter("PointerTest::Slot.ERROR"), 1);
  bool found = false;
  for (const auto& s : Samples(*platform::RequestOperationSummary())) {
    if (s.label_values.size() == 7 && s.label_values[5] == "PointerTest::Slot") {
      found = true;
      EXPECT_EQ(s.label_values[6], "ERROR");
      EXPECT_EQ(s.count, 1u);
    }
  }
  EXPECT_TRUE(found);
}

}  // namespace
}  // namespace nurv::base
