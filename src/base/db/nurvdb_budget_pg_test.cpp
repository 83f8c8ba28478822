#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "base/core/clock.h"
#include "base/db/nurvdb_budget.h"
#include "base/db/orm/trace.h"
#include "base/db/security_pg_fixture_test_util.h"
#include "common/zoned_time.h"

namespace nurv::base {
namespace {

using BudgetPg = testing::SecurityDbTest;
using namespace std::chrono_literals;

common::Time Day(int y, int m, int d) {
  return common::Time(common::ZonedTime::Date(y, m, d, 12, 0, 0, 0, common::TimeZone::Local()).ToTime());
}

BudgetAlertRule Rule(std::string budget) {
  BudgetAlertRule r;
  r.BudgetId = std::move(budget);
  r.UserId = "u1";
  r.ThresholdPercentage = 80;
  return r;
}

TEST_F(BudgetPg, ClaimTakesDueRulesOncePerFiveMinutes) {
  auto a = Rule("b1"), b = Rule("b1");
  ASSERT_TRUE(CreateBudgetAlertRule(*nurv, a));
  ASSERT_TRUE(CreateBudgetAlertRule(*nurv, b));

  // Two claimants on separate connections, each holding its rule until both
  // have one: they must get different rules.
  std::atomic<int> inside{0};
  std::vector<std::string> got(2);
  auto claim = [&](int i) {
    auto st = ProccessBudgetAlertRuleWithLock(*nurv, [&](const BudgetAlertRule& r) -> Result<bool> {
      got[i] = r.ID;
      inside++;
      for (int w = 0; w < 200 && inside.load() < 2; ++w) std::this_thread::sleep_for(10ms);
      return i == 0;
    });
    EXPECT_TRUE(st) << st.error().Text();
  };
  std::thread t0(claim, 0), t1(claim, 1);
  t0.join();
  t1.join();
  EXPECT_NE(got[0], got[1]);
  EXPECT_FALSE(got[0].empty());
  auto none = ProccessBudgetAlertRuleWithLock(*nurv, [](const BudgetAlertRule&) -> Result<bool> { return false; });
  ASSERT_FALSE(none);
  EXPECT_TRUE(IsRecordNotFound(none.error()));
  auto alerted = GetBudgetAlertRuleById(*nurv, got[0], "b1").value();
  EXPECT_GT(alerted.LastAlertedAt, common::kZeroTime);

  // Checked 4 minutes ago: not due; 6 minutes ago: due.
  ASSERT_TRUE(db.Exec("UPDATE budget_alert_rules SET last_checked_at = now() - interval '4 minutes'"));
  EXPECT_FALSE(ProccessBudgetAlertRuleWithLock(*nurv, [](const BudgetAlertRule&) -> Result<bool> { return false; }));
  ASSERT_TRUE(db.Exec("UPDATE budget_alert_rules SET last_checked_at = now() - interval '6 minutes' WHERE id = ?",
                      a.ID));
  // A failing check returns its error and is stamped, so it is not due again.
  auto failed = ProccessBudgetAlertRuleWithLock(*nurv, [](const BudgetAlertRule&) -> Result<bool> {
    return Fail(Error::Plain("webhook down"));
  });
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().Text(), "webhook down");
  auto again = ProccessBudgetAlertRuleWithLock(*nurv, [](const BudgetAlertRule&) -> Result<bool> { return false; });
  EXPECT_TRUE(IsRecordNotFound(again.error()));
}

TEST_F(BudgetPg, UpsertReconcilesPeriodsAndDeleteKeepsEvents) {
  Budget b;
  b.Name = "b";
  b.UserId = "u1";
  b.TargetType = "account";
  b.TargetId = "acc";
  std::vector<BudgetPeriod> ps(2);
  ps[0].StartDate = Day(2024, 1, 1);
  ps[0].EndDate = Day(2024, 1, 31);
  ps[0].Amount = 1;
  ps[1].StartDate = Day(2024, 2, 1);
  ps[1].EndDate = Day(2024, 2, 29);
  ps[1].Amount = 2;
  ASSERT_TRUE(CreateBudgetWithPeriods(*nurv, b, ps));
  auto current = GetBudgetById(*nurv, b.ID, "u1").value().BudgetPeriods;
  ASSERT_EQ(current.size(), 2u);
  EXPECT_EQ(GetBudgetPeriodByTime(*nurv, b.ID, Day(2024, 1, 31)).value().Amount, 1);

  // {A with a new amount, a new one, one with an unknown id} over {A, B}.
  const auto a_id = current[1].ID;
  std::vector<BudgetPeriod> next(3);
  next[0] = current[1];
  next[0].Amount = 10;
  next[1].StartDate = Day(2024, 3, 1);
  next[1].EndDate = Day(2024, 3, 31);
  next[2].ID = "budp-unknown";
  next[2].StartDate = Day(2024, 4, 1);
  next[2].EndDate = Day(2024, 4, 30);
  ASSERT_TRUE(UpsertBudgetWithPeriods(*nurv, b, next));
  auto after = GetBudgetPeriodsByBudgetId(*nurv, b.ID, "u1").value();
  ASSERT_EQ(after.size(), 3u);
  for (const auto& p : after) {
    EXPECT_NE(p.ID, "budp-unknown");
    if (p.ID == a_id) {
      EXPECT_EQ(p.Amount, 10);
    }
  }
  std::vector<BudgetPeriod> empty;
  ASSERT_TRUE(UpsertBudgetWithPeriods(*nurv, b, empty));
  EXPECT_TRUE(GetBudgetPeriodsByBudgetId(*nurv, b.ID, "u1").value().empty());

  auto rule = Rule(b.ID);
  ASSERT_TRUE(CreateBudgetAlertRule(*nurv, rule));
  BudgetAlertEvent ev;
  ev.Event.UserId = "u1";
  ev.Event.BudgetId = b.ID;
  ev.Event.AlertRuleId = rule.ID;
  ev.Event.Status = "acknowledged";
  ev.Event.AlertedAt = Day(2024, 5, 1);
  ev.Event.BudgetPeriodStartDate = Day(2024, 5, 1);
  ev.Event.BudgetPeriodEndDate = Day(2024, 5, 31);
  ASSERT_TRUE(CreateBudgetAlertEvent(*nurv, ev));
  EXPECT_FALSE(HasBudgetAlertEventsForRuleInPeriod(*nurv, rule.ID, Day(2024, 5, 1), Day(2024, 5, 31)).value());
  ASSERT_TRUE(UpdateBudgetAlertEventsStatusByRuleAndMonth(*nurv, rule.ID, "2024-05", "sent"));
  EXPECT_TRUE(HasBudgetAlertEventsForRuleInPeriod(*nurv, rule.ID, Day(2024, 5, 1), Day(2024, 5, 31)).value());
  ASSERT_TRUE(UpdateBudgetAlertEventsStatusByRuleAndMonth(*nurv, rule.ID, "2024-04", "failed"));
  EXPECT_EQ(GetBudgetAlertEventById(*nurv, ev.Event.ID).value().Event.Status, "sent");
  auto bad = UpdateBudgetAlertEventsStatusByRuleAndMonth(*nurv, rule.ID, "2024-13", "sent");
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().Code(), 1003);

  ASSERT_TRUE(DeleteBudgetById(db, b.ID, "u1"));
  EXPECT_TRUE(IsRecordNotFound(GetBudgetById(*nurv, b.ID, "u1").error()));
  EXPECT_TRUE(IsRecordNotFound(GetBudgetAlertRuleById(*nurv, rule.ID, b.ID).error()));
  EXPECT_TRUE(GetBudgetAlertRuleByIdIncludeDeleted(*nurv, rule.ID, b.ID));
  EXPECT_EQ(GetBudgetAlertEventById(*nurv, ev.Event.ID).value().Event.Status, "rule_deleted");
}

TEST_F(BudgetPg, MonthWindowFollowsTheLocalZone) {
  // The first minutes of May in local time belong to May, whatever the zone.
  BudgetAlertEvent ev;
  ev.Event.UserId = "u1";
  ev.Event.AlertRuleId = "r1";
  ev.Event.Status = "pending";
  ev.Event.AlertedAt =
      common::Time(common::ZonedTime::Date(2024, 5, 1, 0, 30, 0, 0, common::TimeZone::Local()).ToTime());
  ASSERT_TRUE(CreateBudgetAlertEvent(*nurv, ev));
  ASSERT_TRUE(UpdateBudgetAlertEventsStatusByRuleAndMonth(*nurv, "r1", "2024-04", "failed"));
  EXPECT_EQ(GetBudgetAlertEventById(*nurv, ev.Event.ID).value().Event.Status, "pending");
  ASSERT_TRUE(UpdateBudgetAlertEventsStatusByRuleAndMonth(*nurv, "r1", "2024-05", "sent"));
  EXPECT_EQ(GetBudgetAlertEventById(*nurv, ev.Event.ID).value().Event.Status, "sent");
}

}  // namespace
}  // namespace nurv::base
