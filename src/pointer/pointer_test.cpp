#include "pointer/pointer.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "base/core/pointer_test_util.h"
#include "error/nerr.h"

namespace nurv::pointer {
namespace {

using base::testing::Samples;

struct Fixture : base::testing::PointerFixture {
  Pointer Make(bool with_logger = true) {
    auto p = Payload();
    if (!with_logger) p.logger = nullptr;
    return Pointer(p, summary);
  }
  int64_t Errors() const { return event.Counter("BillManager::ListABill.ERROR"); }
  size_t Lines() const {
    const std::string text = log.str();
    size_t n = 0;
    for (size_t at = text.find("|error|"); at != std::string::npos; at = text.find("|error|", at + 1)) ++n;
    return n;
  }
  std::string Status() {
    auto samples = Samples(*summary);
    return samples.empty() ? std::string() : samples[0].label_values.at(6);
  }
};

Error Refusal() { return nerr::BadAccount(); }  // coded, not loggable
Error Failure() { return nerr::SysError(Error::Plain("disk full")); }

TEST(BackgroundPointer, RefusalsAreCountedOnlyWhenObserved) {
  Fixture f;
  Pointer p = f.Make();
  p.PrintError(Refusal());
  EXPECT_EQ(f.Errors(), 0);
  EXPECT_EQ(f.Lines(), 0u);
  Error out = p.ObserveError(Refusal());
  EXPECT_EQ(out.Code(), 3003);
  EXPECT_EQ(f.Errors(), 1);
  EXPECT_EQ(f.Lines(), 0u);
  p.Release();
  EXPECT_EQ(f.Status(), "ERROR");
}

TEST(BackgroundPointer, PlainErrorIsWrappedAndLoggedWithStack) {
  Fixture f;
  Pointer p = f.Make();
  Error out = p.ObserveError(Error::Plain("connection refused"));
  EXPECT_EQ(out.Code(), 1006);
  EXPECT_EQ(out.Text(), "connection refused");
  EXPECT_TRUE(out.Printed());
  EXPECT_EQ(f.Lines(), 1u);
  EXPECT_NE(f.log.str().find("connection refused\nStackTrace:"), std::string::npos) << f.log.str();
  // Passed on to PrintError, the same error is not logged again.
  p.PrintError(out);
  p.PrintError(Failure());
  p.PrintError(Failure());
  EXPECT_EQ(f.Lines(), 2u);
}

TEST(BackgroundPointer, WithoutLoggerPrintDoesNothingObserveStillCounts) {
  Fixture f;
  Pointer p = f.Make(false);
  p.PrintError(Failure());
  EXPECT_EQ(f.Errors(), 0);
  Error out = p.ObserveError(Error::Plain("x"));
  EXPECT_EQ(out.Code(), 1006);
  EXPECT_EQ(f.Errors(), 1);
}

TEST(BackgroundPointer, PrintAloneReleasesOk) {
  Fixture f;
  Pointer p = f.Make();
  p.PrintError(Error::Plain("plain"));
  EXPECT_EQ(f.Errors(), 1);
  EXPECT_EQ(f.Lines(), 1u);
  p.Release();
  EXPECT_EQ(f.Status(), "OK");
}

// The tasks of one operation share the pointer: each failure is counted and
// one stack per error text is written.
TEST(BackgroundPointer, SharedByConcurrentTasks) {
  Fixture f;
  Pointer p = f.Make();
  std::vector<std::thread> tasks;
  for (int i = 0; i < 8; ++i) {
    tasks.emplace_back([&] {
      for (int k = 0; k < 20; ++k) {
        p.PrintError(Failure());
        (void)p.ObserveError(Failure());  // the answer is checked above; here only the counting
      }
    });
  }
  for (auto& t : tasks) t.join();
  EXPECT_EQ(f.Errors(), 8 * 20 * 2);
  EXPECT_EQ(f.Lines(), 1u);
}

}  // namespace
}  // namespace nurv::pointer
