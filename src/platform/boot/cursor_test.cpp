#include "platform/boot/cursor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "error/nerr.h"
#include "platform/boot/event.h"
#include "platform/boot/operation_summary.h"
#include "platform/metrics/registry.h"

namespace nurv::platform {
namespace {

struct Seen {
  std::vector<std::string> clicks;  // "parent>operation"
  std::vector<std::string> released;
};

class RecordingPointer : public Pointer {
 public:
  RecordingPointer(const ClickPayload& p, Seen* seen) : op_(p.operation), seen_(seen) {
    seen_->clicks.push_back(p.parent + ">" + p.operation + "@" + p.entry_name + "/" + p.entry_type);
  }
  Error ObserveError(const Error& err) override { return nerr::Wrap(err); }
  void PrintError(const Error&) override {}
  void Release() override { seen_->released.push_back(op_); }

 private:
  std::string op_;
  Seen* seen_;
};

struct Handler {
  static void Outer(Cursor& c, Seen&) {
    auto op = c.Click();
    Inner(c);
  }
  static void Inner(Cursor& c) { auto op = c.Click(); }
};

TEST(Cursor, ClicksNameOperationsAndParents) {
  Seen seen;
  Cursor c(nullptr, nullptr, "nurv", "HttpEntry",
           [&](const ClickPayload& p) { return std::make_unique<RecordingPointer>(p, &seen); });
  Handler::Outer(c, seen);
  {
    auto named = c.ClickNamed("Custom");
  }
  EXPECT_EQ(seen.clicks, (std::vector<std::string>{">Handler::Outer@nurv/HttpEntry",
                                                   "Handler::Outer>Handler::Inner@nurv/HttpEntry",
                                                   ">Custom@nurv/HttpEntry"}));
  EXPECT_EQ(seen.released, (std::vector<std::string>{"Handler::Inner", "Handler::Outer", "Custom"}));
}

TEST(Cursor, RequestCreatorIsReplaceable) {
  Seen seen;
  auto event = std::make_shared<Event>("GET /x");
  Cursor c(nullptr, event, "nurv", "HttpEntry");
  {
    // Without a creator the basic pointer counts and wraps the error.
    auto op = c.ClickNamed("Load");
    Error e = op.ObserveError(Error::Plain("driver failed"));
    EXPECT_EQ(e.Code(), 1006);
    Error coded = op.ObserveError(nerr::BadAccountId());
    EXPECT_EQ(coded.Code(), 3000);
    EXPECT_EQ(event->Counter("Load.ERROR"), 2);
  }
  SetRequestPointerCreator([&](const ClickPayload& p) { return std::make_unique<RecordingPointer>(p, &seen); });
  {
    auto op = c.ClickNamed("Load");
    op.Release();
    op.Release();
  }
  SetRequestPointerCreator(nullptr);
  { auto op = c.ClickNamed("Again"); }
  EXPECT_EQ(seen.clicks, (std::vector<std::string>{">Load@nurv/HttpEntry"}));
  EXPECT_EQ(seen.released, (std::vector<std::string>{"Load"}));
}

// A pointer that only counts, safe from any thread.
class CountingPointer : public Pointer {
 public:
  explicit CountingPointer(std::atomic<int64_t>* made) { made->fetch_add(1, std::memory_order_relaxed); }
  Error ObserveError(const Error& err) override { return nerr::Wrap(err); }
  void PrintError(const Error&) override {}
  void Release() override {}
};

TEST(Cursor, RequestCreatorReplacedWhileRequestsRun) {
  std::atomic<int64_t> made{0};
  std::atomic<bool> done{false};
  std::vector<std::thread> requests;
  for (int i = 0; i < 4; ++i) {
    requests.emplace_back([&] {
      Cursor c(nullptr, nullptr, "nurv", "HttpEntry");
      while (!done.load()) auto op = c.ClickNamed("Load");
    });
  }
  for (int i = 0; i < 500; ++i) {
    SetRequestPointerCreator([&made](const ClickPayload&) { return std::make_unique<CountingPointer>(&made); });
  }
  SetRequestPointerCreator(nullptr);
  done = true;
  for (auto& t : requests) t.join();
  EXPECT_GE(made.load(), 0);
}

TEST(Cursor, FieldsAndParentsPerThread) {
  auto event = std::make_shared<Event>("job");
  Seen seen;
  std::mutex mu;
  Cursor c(nullptr, event, "nurv", "Job", [&](const ClickPayload& p) {
    std::lock_guard lock(mu);
    return std::make_unique<RecordingPointer>(p, &seen);
  });
  c.AddField("userId", "u1");
  c.AddField("userId", "u2");
  EXPECT_EQ(c.WithFields("loaded"), "loaded userId=u2");
  auto outer = c.ClickNamed("Outer");
  std::thread t([&] { auto op = c.ClickNamed("OnWorker"); });
  t.join();
  // An operation on another thread has no parent on this cursor.
  EXPECT_EQ(seen.clicks.back(), ">OnWorker@nurv/Job");
  EXPECT_NE(event->Flatten().find("userId=u1 userId=u2"), std::string::npos);
}

TEST(Cursor, OperationNames) {
  struct Case {
    const char* sig;
    const char* want;
  };
  const Case cases[] = {
      {"void nurv::api::bill::Handler::GetABill(nurv::http::Context&)", "Handler::GetABill"},
      {"nurv::Result<std::vector<int> > nurv::bill::Manager::List(const nurv::base::ReqMeta&)", "Manager::List"},
      {"int main()", "main"},
      {"void Free()", "Free"},
      {"static void nurv::x::F(int)", "x::F"},
  };
  for (const auto& c : cases) EXPECT_EQ(OperationName(c.sig), c.want) << c.sig;
}

TEST(Cursor, OperationSummaryRegisters) {
  metrics::Registry reg;
  ASSERT_TRUE(reg.Register(RequestOperationSummary()));
  RequestOperationSummary()
      ->WithLabelValues({"nurv", "HttpEntry", "*", "host", "", "Handler::Get", "OK"})
      .Observe(1500);
  std::string text = reg.TextExposition();
  EXPECT_NE(text.find("# TYPE nurv_request_operation_nanoseconds summary"), std::string::npos);
  EXPECT_NE(text.find("quantile=\"0.999\"} 1500"), std::string::npos);
}

}  // namespace
}  // namespace nurv::platform
