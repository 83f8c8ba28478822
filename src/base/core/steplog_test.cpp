#include "base/core/steplog.h"

#include <atomic>
#include <thread>

#include <gtest/gtest.h>

namespace nurv::base {
namespace {

using namespace std::chrono_literals;

Recorder::Clock::time_point FixedNow() { return Recorder::Clock::time_point(1'700'000'000s); }

// A recorder of the step's next line opened `ago` before FixedNow.
Recorder OpenedAgo(const std::shared_ptr<Step>& step, std::chrono::seconds ago) {
  size_t index = step->NewRecorder().index();
  return Recorder(step, index, FixedNow() - ago, &FixedNow);
}

TEST(StepLog, RecorderRewritesItsOwnLine) {
  auto step = std::make_shared<Step>();
  int persisted = 0;
  step->PersistFunc = [&] { ++persisted; };
  Recorder r = OpenedAgo(step, 0s);
  EXPECT_EQ(persisted, 0);  // opening a line does not persist
  r.Title("Sync bills");
  EXPECT_EQ(step->Output, (std::vector<std::string>{"\U0001F449\U0001F3FB Sync bills"}));
  r.Info("month 2024-03");
  EXPECT_EQ(step->Output, (std::vector<std::string>{"[0s] month 2024-03"}));
  EXPECT_EQ(persisted, 2);
}

TEST(StepLog, ElapsedTimeForms) {
  auto step = std::make_shared<Step>();
  OpenedAgo(step, 125s).Info("importing");
  OpenedAgo(step, 3723s).Warn("slow");
  OpenedAgo(step, 45s).Fail("2024-03", Error::Plain("access\n  denied"));
  OpenedAgo(step, 60s).Fail("2024-04", std::nullopt);
  EXPECT_EQ(step->Output, (std::vector<std::string>{
                              "[2m5s] importing",
                              "\u26A0\uFE0F\uFE0F [1h2m3s] slow",
                              "\u26A0\uFE0F\uFE0F [45s] 2024-03\uFF1Aaccess denied",
                              "\u26A0\uFE0F\uFE0F [1m0s] 2024-04\uFF1A",
                          }));
  EXPECT_EQ(FormatElapsed(0s), "0s");
  EXPECT_EQ(FormatElapsed(3600s), "1h0m0s");
}

TEST(StepLog, AppendInfoOpensANewLine) {
  auto step = std::make_shared<Step>();
  Recorder r = step->NewRecorder();
  r.Title("Export");
  r.AppendInfo("uploaded");
  ASSERT_EQ(step->Output.size(), 2u);
  EXPECT_EQ(step->Output[1], "[0s] uploaded");
}

TEST(StepLog, RecordersKeepTheirStepAlive) {
  Recorder r = [] {
    auto step = std::make_shared<Step>();
    return step->NewRecorder();
  }();
  r.Info("still here");  // the step lives as long as its recorder
}

TEST(StepLog, ParallelWritersLoseNoLine) {
  auto step = std::make_shared<Step>();
  std::atomic<int> persisted = 0;
  step->PersistFunc = [&] { ++persisted; };
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 50; ++i) step->NewRecorder().Info(std::to_string(t) + "-" + std::to_string(i));
    });
  }
  for (auto& th : threads) th.join();
  ASSERT_EQ(step->Output.size(), 400u);
  for (const auto& line : step->Output) EXPECT_TRUE(line.starts_with("[0s] ")) << line;
  EXPECT_EQ(persisted.load(), 400);
}

TEST(StepLog, FinishSetsStateAndElapsedEveryTime) {
  Step step;
  step.StartedAt = std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now()) - 90s;
  int persisted = 0;
  step.PersistFunc = [&] { ++persisted; };
  step.Finish("running");
  EXPECT_EQ(step.State, "running");
  EXPECT_GE(step.ElapsedSec, 90);
  double first = step.ElapsedSec;
  step.Finish("success");
  EXPECT_EQ(step.State, "success");
  EXPECT_GE(step.ElapsedSec, first);
  EXPECT_EQ(persisted, 2);
}

TEST(StepLog, Brief) {
  EXPECT_EQ(Brief(std::nullopt), "");
  EXPECT_EQ(Brief(Error::Plain("  read  failed:\n\tconnection\r\nreset  ")), "read failed: connection reset");
  std::string long_text(301, 'x');
  EXPECT_EQ(Brief(Error::Plain(long_text)), std::string(300, 'x') + "\u2026");
  EXPECT_EQ(Brief(Error::Plain(std::string(300, 'x'))), std::string(300, 'x'));
  // Characters, not bytes.
  std::string wide;
  for (int i = 0; i < 301; ++i) wide += "\u4E2D";
  std::string want;
  for (int i = 0; i < 300; ++i) want += "\u4E2D";
  EXPECT_EQ(Brief(Error::Plain(wide)), want + "\u2026");
}

TEST(StepLog, FailuresSummary) {
  Failures none;
  none.Add("m1", std::nullopt);
  EXPECT_FALSE(none.Err());

  Failures f;
  for (int i = 1; i <= 12; ++i) f.Add("m" + std::to_string(i), Error::Plain("boom " + std::to_string(i)));
  auto err = f.Err();
  ASSERT_TRUE(err);
  EXPECT_EQ(err->Text(), "12 failed (m1, m2, m3, m4, m5, m6, m7, m8, m9, m10, \u2026): boom 1");
  ASSERT_TRUE(err->Cause());
  EXPECT_EQ(err->Cause()->Text(), "boom 1");

  Failures two;
  two.Add("a", Error::Plain("x"));
  two.Add("b", std::nullopt);
  two.Add("c", Error::Plain("y"));
  EXPECT_EQ(two.Err()->Text(), "2 failed (a, c): x");
}

TEST(StepLog, JobJsonForm) {
  Job job;
  job.Id = "job-1";
  job.Type = "nurv_sync";
  job.Payload.text = R"({"accountId":"a1"})";
  auto step = std::make_shared<Step>();
  step->Index = 1;
  step->Name = "Sync bills";
  step->State = "success";
  step->ElapsedSec = 1.5;
  step->Output = {"line"};
  job.Steps.push_back(step);
  std::string json = common::ToJson(job);
  EXPECT_NE(json.find(R"("steps":[{"index":1,"id":"Sync bills","state":"success","startedAt":)"), std::string::npos)
      << json;
  EXPECT_NE(json.find(R"("elapsedSec":1.5,"output":["line"]}])"), std::string::npos) << json;
  EXPECT_NE(json.find(R"("payload":{"accountId":"a1"})"), std::string::npos) << json;

  auto back = common::FromJson<Job>(json);
  ASSERT_TRUE(back) << back.error().Text();
  ASSERT_EQ(back->Steps.size(), 1u);
  EXPECT_EQ(back->Steps[0]->Name, "Sync bills");
  EXPECT_EQ(back->Steps[0]->Output, (std::vector<std::string>{"line"}));
  EXPECT_EQ(Job::TableName(), "rk_async_job");
  EXPECT_EQ(common::DescOf<Job>().table, "rk_async_job");
  EXPECT_NE(common::DescOf<Job>().FindColumn("invoked_instance"), nullptr);
}

}  // namespace
}  // namespace nurv::base
