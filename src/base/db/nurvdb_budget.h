// Budget storage of the main database: budgets with their periods, alert
// rules, alert events, and the claim by which the budget alert engine takes
// one due rule at a time.
//
// No operation wraps errors: failures come back as the database gave them,
// a missing row as "record not found" (IsRecordNotFound). Periods, rules and
// events are deleted softly and every read here skips deleted rows unless it
// says otherwise. Calendar days of given times are taken in the process's
// zone. Thread safety: as NurvDB, any number of threads.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/db/nurv_db.h"
#include "base/model/budget.h"
#include "error/error.h"

namespace nurv::base {

// ---- budgets ----
Result<std::vector<Budget>> ListBudgetsByUserId(NurvDB& db, std::string_view user_id);
Status CreateBudget(NurvDB& db, Budget& b);
Status CreateBudgetWithPeriods(NurvDB& db, Budget& b, std::vector<BudgetPeriod>& periods);
// With its periods.
Result<Budget> GetBudgetById(NurvDB& db, std::string_view budget_id, std::string_view user_id);
Status UpdateBudget(NurvDB& db, const Budget& b);
// Events become "rule_deleted", rules and periods are deleted softly, the
// budget for good; one transaction (nested inside the caller's).
Status DeleteBudgetById(Session& s, std::string_view budget_id, std::string_view user_id);
// Saves the budget and reconciles its periods with the complete list given.
Status UpsertBudgetWithPeriods(NurvDB& db, Budget& b, std::vector<BudgetPeriod>& periods);

// ---- periods ----
Status CreateBudgetPeriods(NurvDB& db, std::vector<BudgetPeriod>& periods);
// Latest start first.
Result<std::vector<BudgetPeriod>> GetBudgetPeriodsByBudgetId(NurvDB& db, std::string_view budget_id,
                                                             std::string_view user_id);
// The period whose days include the time's day; the lowest id among several.
Result<BudgetPeriod> GetBudgetPeriodByTime(NurvDB& db, std::string_view budget_id, common::Time t);
Status DeleteBudgetPeriodsByBudgetId(NurvDB& db, std::string_view budget_id, std::string_view user_id);

// ---- alert rules ----
Result<std::vector<BudgetAlertRule>> ListBudgetAlertRulesByBudgetId(NurvDB& db, std::string_view budget_id);
Status CreateBudgetAlertRule(NurvDB& db, BudgetAlertRule& r);
Result<BudgetAlertRule> GetBudgetAlertRuleById(NurvDB& db, std::string_view rule_id, std::string_view budget_id);
Result<BudgetAlertRule> GetBudgetAlertRuleByIdIncludeDeleted(NurvDB& db, std::string_view rule_id,
                                                             std::string_view budget_id);
// Every column by id (inserted when no row has the id).
Status UpdateBudgetAlertRule(NurvDB& db, BudgetAlertRule& r);
Status DeleteBudgetAlertRuleById(NurvDB& db, std::string_view rule_id, std::string_view budget_id);

// The check of one claimed rule: whether it raised an alert, or an error.
using BudgetRuleCheck = std::function<Result<bool>(const BudgetAlertRule& rule)>;
// Claims one enabled rule not checked in the last 5 minutes (FOR UPDATE SKIP
// LOCKED, so concurrent claimants get different rules), runs the check under
// the row lock and stamps last_checked_at (and last_alerted_at after an
// alert). A failed check is stamped as checked too, so it cannot keep the
// other rules from their turn, and its error is returned. "record not found"
// when no rule is due.
Status ProccessBudgetAlertRuleWithLock(NurvDB& db, const BudgetRuleCheck& check);

// ---- alert events ----
Result<std::vector<BudgetAlertEvent>> ListBudgetAlertEventsByBudgetId(NurvDB& db, std::string_view budget_id);
Result<std::vector<BudgetAlertEvent>> ListBudgetAlertEventsByUserId(NurvDB& db, std::string_view user_id);
Status CreateBudgetAlertEvent(NurvDB& db, BudgetAlertEvent& e);
Result<BudgetAlertEvent> GetBudgetAlertEventById(NurvDB& db, std::string_view event_id);
Status UpdateBudgetAlertEvent(NurvDB& db, BudgetAlertEvent& e);
// An empty month touches every event of the rule; a month (YYYY-MM, taken in
// the process's zone) that does not parse is 1003 "invalid month format: …".
Status UpdateBudgetAlertEventsStatusByRuleAndMonth(NurvDB& db, std::string_view rule_id, std::string_view month,
                                                   std::string_view status);
Result<int64_t> CountUnacknowledgedBudgetAlertEventsByUserId(NurvDB& db, std::string_view user_id);
Result<std::vector<BudgetAlertEvent>> ListUnacknowledgedBudgetAlertEventsByUserId(NurvDB& db,
                                                                                  std::string_view user_id);
Result<bool> HasBudgetAlertEventsForRuleInPeriod(NurvDB& db, std::string_view rule_id, common::Time start,
                                                 common::Time end);

}  // namespace nurv::base
