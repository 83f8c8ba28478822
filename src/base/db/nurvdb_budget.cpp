#include "base/db/nurvdb_budget.h"

#include <set>
#include <unordered_map>

#include "base/core/clock.h"
#include "base/db/orm/trace.h"
#include "common/zoned_time.h"
#include "error/nerr.h"

namespace nurv::base {

namespace {

template <class T>
Result<T> OneOrNotFound(Result<std::optional<T>> r) {
  if (!r) return Fail(r.error());
  if (!r->has_value()) return Fail(RecordNotFound());
  return std::move(**r);
}

Status Done(const Result<int64_t>& r) {
  if (!r) return Fail(r.error());
  return Ok();
}

// The calendar day of a time in the process's zone, as a date literal.
std::string LocalDay(common::Time t) { return common::ZonedTime::FromTime(t).Local().DayText(); }

constexpr SqlLiteral kUnacknowledged = "\"status\" NOT IN ('acknowledged', 'rule_deleted')";

Status SavePeriod(Session& s, BudgetPeriod& p) {
  if (p.ID.empty()) return s.Create(p);
  auto n = s.UpdateColumns<BudgetPeriod>(Query().Eq("id", p.ID), {{"budget_id", Arg(p.BudgetId)},
                                                                  {"user_id", Arg(p.UserId)},
                                                                  {"start_date", Arg(p.StartDate)},
                                                                  {"end_date", Arg(p.EndDate)},
                                                                  {"amount", Arg(p.Amount)},
                                                                  {"currency", Arg(p.Currency)}});
  if (!n) return Fail(n.error());
  if (*n == 0) return s.Create(p);
  return Ok();
}

Status SaveBudget(Session& s, Budget& b) {
  if (b.ID.empty()) return s.Create(b);
  auto n = s.UpdateColumns<Budget>(Query().Eq("id", b.ID), {{"name", Arg(b.Name)},
                                                            {"user_id", Arg(b.UserId)},
                                                            {"type", Arg(b.Type)},
                                                            {"period_type", Arg(b.PeriodType)},
                                                            {"currency", Arg(b.Currency)},
                                                            {"rbac_access_id", Arg(b.RbacAccessId)},
                                                            {"target_type", Arg(b.TargetType)},
                                                            {"target_id", Arg(b.TargetId)},
                                                            {"attributes", Arg(b.Attributes)}});
  if (!n) return Fail(n.error());
  if (*n == 0) return s.Create(b);
  return Ok();
}

Status SaveRule(Session& s, BudgetAlertRule& r) {
  if (r.ID.empty()) return s.Create(r);
  auto n = s.UpdateColumns<BudgetAlertRule>(Query().Eq("id", r.ID),
                                            {{"budget_id", Arg(r.BudgetId)},
                                             {"user_id", Arg(r.UserId)},
                                             {"threshold_percentage", Arg(r.ThresholdPercentage)},
                                             {"webhook_id", Arg(r.WebhookId)},
                                             {"webhook_type", Arg(r.WebhookType)},
                                             {"is_enabled", Arg(r.IsEnabled)},
                                             {"last_checked_at", Arg(r.LastCheckedAt)},
                                             {"last_alerted_at", Arg(r.LastAlertedAt)}});
  if (!n) return Fail(n.error());
  if (*n == 0) return s.Create(r);
  return Ok();
}

}  // namespace

// ---- budgets ----

Result<std::vector<Budget>> ListBudgetsByUserId(NurvDB& db, std::string_view user_id) {
  return db.GetDBRaw().Find<Budget>(Query().Eq("user_id", user_id));
}

Status CreateBudget(NurvDB& db, Budget& b) { return db.GetDBRaw().Create(b); }

Status CreateBudgetWithPeriods(NurvDB& db, Budget& b, std::vector<BudgetPeriod>& periods) {
  return db.GetDBRaw().Transaction([&](Tx& tx) -> Status {
    if (auto st = tx.Create(b); !st) return st;
    if (periods.empty()) return Ok();
    for (auto& p : periods) {
      p.BudgetId = b.ID;
      p.UserId = b.UserId;
    }
    return tx.Create(periods, periods.size());
  });
}

Result<Budget> GetBudgetById(NurvDB& db, std::string_view budget_id, std::string_view user_id) {
  auto b = OneOrNotFound(db.GetDBRaw().Take<Budget>(Query().Eq("user_id", user_id).Eq("id", budget_id)));
  if (!b) return b;
  auto periods = GetBudgetPeriodsByBudgetId(db, budget_id, user_id);
  if (!periods) return Fail(periods.error());
  b->BudgetPeriods = std::move(*periods);
  return b;
}

Status UpdateBudget(NurvDB& db, const Budget& b) { return Done(db.GetDBRaw().Updates(b)); }

Status DeleteBudgetById(Session& s, std::string_view budget_id, std::string_view user_id) {
  return s.Transaction([&](Tx& tx) -> Status {
    auto n = tx.UpdateColumn<BudgetAlertEvent>(Query().Eq("budget_id", budget_id).Eq("user_id", user_id), "status",
                                               BudgetAlertEventStatusRuleDeleted);
    if (!n) return Fail(n.error());
    n = tx.Delete<BudgetAlertRule>(Query().Eq("budget_id", budget_id).Eq("user_id", user_id));
    if (!n) return Fail(n.error());
    n = tx.Delete<BudgetPeriod>(Query().Eq("budget_id", budget_id).Eq("user_id", user_id));
    if (!n) return Fail(n.error());
    return Done(tx.Delete<Budget>(Query().Eq("user_id", user_id).Eq("id", budget_id)));
  });
}

Status UpsertBudgetWithPeriods(NurvDB& db, Budget& b, std::vector<BudgetPeriod>& periods) {
  return db.GetDBRaw().Transaction([&](Tx& tx) -> Status {
    if (auto st = SaveBudget(tx, b); !st) return st;
    auto current = tx.Find<BudgetPeriod>(Query().Eq("budget_id", b.ID).Eq("user_id", b.UserId));
    if (!current) return Fail(current.error());
    std::unordered_map<std::string, BudgetPeriod*> by_id;
    for (auto& p : *current) by_id[p.ID] = &p;
    std::set<std::string> kept;
    std::vector<BudgetPeriod*> updates;
    std::vector<BudgetPeriod> inserts;
    for (auto& p : periods) {
      p.BudgetId = b.ID;
      p.UserId = b.UserId;
      if (p.ID.empty()) {
        inserts.push_back(p);
        continue;
      }
      kept.insert(p.ID);
      auto it = by_id.find(p.ID);
      if (it == by_id.end()) {
        inserts.push_back(p);  // the insert makes it a new id
        continue;
      }
      BudgetPeriod* cur = it->second;
      cur->StartDate = p.StartDate;
      cur->EndDate = p.EndDate;
      cur->Amount = p.Amount;
      cur->Currency = p.Currency;
      updates.push_back(cur);
    }
    std::vector<std::string> gone;
    for (const auto& p : *current) {
      if (!kept.contains(p.ID)) gone.push_back(p.ID);
    }
    if (!gone.empty()) {
      auto n = tx.Delete<BudgetPeriod>(Query().In("id", gone).Eq("budget_id", b.ID).Eq("user_id", b.UserId));
      if (!n) return Fail(n.error());
    }
    for (auto* p : updates) {
      if (auto st = SavePeriod(tx, *p); !st) return st;
    }
    if (inserts.empty()) return Ok();
    return tx.Create(inserts, inserts.size());
  });
}

// ---- periods ----

Status CreateBudgetPeriods(NurvDB& db, std::vector<BudgetPeriod>& periods) {
  if (periods.empty()) return Ok();
  return db.GetDBRaw().Create(periods, periods.size());
}

Result<std::vector<BudgetPeriod>> GetBudgetPeriodsByBudgetId(NurvDB& db, std::string_view budget_id,
                                                             std::string_view user_id) {
  return db.GetDBRaw().Find<BudgetPeriod>(
      Query().Eq("budget_id", budget_id).Eq("user_id", user_id).Order("\"start_date\" DESC, \"id\""));
}

Result<BudgetPeriod> GetBudgetPeriodByTime(NurvDB& db, std::string_view budget_id, common::Time t) {
  const std::string day = LocalDay(t);
  return OneOrNotFound(db.GetDBRaw().Take<BudgetPeriod>(Query()
                                                            .Eq("budget_id", budget_id)
                                                            .Where("\"start_date\" <= ?::date", day)
                                                            .Where("\"end_date\" >= ?::date", day)
                                                            .Order("\"id\"")));
}

Status DeleteBudgetPeriodsByBudgetId(NurvDB& db, std::string_view budget_id, std::string_view user_id) {
  return Done(db.GetDBRaw().Delete<BudgetPeriod>(Query().Eq("budget_id", budget_id).Eq("user_id", user_id)));
}

// ---- alert rules ----

Result<std::vector<BudgetAlertRule>> ListBudgetAlertRulesByBudgetId(NurvDB& db, std::string_view budget_id) {
  return db.GetDBRaw().Find<BudgetAlertRule>(Query().Eq("budget_id", budget_id));
}

Status CreateBudgetAlertRule(NurvDB& db, BudgetAlertRule& r) { return db.GetDBRaw().Create(r); }

Result<BudgetAlertRule> GetBudgetAlertRuleById(NurvDB& db, std::string_view rule_id, std::string_view budget_id) {
  return OneOrNotFound(db.GetDBRaw().Take<BudgetAlertRule>(Query().Eq("id", rule_id).Eq("budget_id", budget_id)));
}

Result<BudgetAlertRule> GetBudgetAlertRuleByIdIncludeDeleted(NurvDB& db, std::string_view rule_id,
                                                             std::string_view budget_id) {
  return OneOrNotFound(
      db.GetDBRaw().Take<BudgetAlertRule>(Query().Eq("id", rule_id).Eq("budget_id", budget_id).Unscoped()));
}

Status UpdateBudgetAlertRule(NurvDB& db, BudgetAlertRule& r) { return SaveRule(db.GetDBRaw(), r); }

Status DeleteBudgetAlertRuleById(NurvDB& db, std::string_view rule_id, std::string_view budget_id) {
  return db.GetDBRaw().Transaction([&](Tx& tx) -> Status {
    auto n = tx.UpdateColumn<BudgetAlertEvent>(Query().Eq("alert_rule_id", rule_id), "status",
                                               BudgetAlertEventStatusRuleDeleted);
    if (!n) return Fail(n.error());
    return Done(tx.Delete<BudgetAlertRule>(Query().Eq("id", rule_id).Eq("budget_id", budget_id)));
  });
}

Status ProccessBudgetAlertRuleWithLock(NurvDB& db, const BudgetRuleCheck& check) {
  std::optional<Error> check_error;
  auto st = db.GetDBRaw().Transaction([&](Tx& tx) -> Status {
    const common::Time cutoff = SystemNow() - std::chrono::minutes(5);
    auto rules = tx.Raw<BudgetAlertRule>(
        "SELECT * FROM budget_alert_rules WHERE deleted_at IS NULL AND is_enabled = true "
        "AND (last_checked_at IS NULL OR last_checked_at < ?) LIMIT 1 FOR UPDATE SKIP LOCKED",
        cutoff);
    if (!rules) return Fail(rules.error());
    if (rules->empty()) return Fail(RecordNotFound());
    BudgetAlertRule rule = rules->front();
    auto alerted = check(rule);
    const common::Time now = SystemNow();
    rule.LastCheckedAt = now;
    if (!alerted) {
      // Stamped as checked, so a failing rule waits its turn like the others.
      check_error = alerted.error();
      return Done(tx.UpdateColumn<BudgetAlertRule>(Query().Eq("id", rule.ID), "last_checked_at", now));
    }
    if (*alerted) rule.LastAlertedAt = now;
    return SaveRule(tx, rule);
  });
  if (!st) return st;
  if (check_error) return Fail(*check_error);
  return Ok();
}

// ---- alert events ----

Result<std::vector<BudgetAlertEvent>> ListBudgetAlertEventsByBudgetId(NurvDB& db, std::string_view budget_id) {
  return db.GetDBRaw().Find<BudgetAlertEvent>(
      Query().Eq("budget_id", budget_id).Order("\"alerted_at\" DESC, \"id\" DESC"));
}

Result<std::vector<BudgetAlertEvent>> ListBudgetAlertEventsByUserId(NurvDB& db, std::string_view user_id) {
  return db.GetDBRaw().Find<BudgetAlertEvent>(Query().Eq("user_id", user_id).Order("\"alerted_at\" DESC, \"id\" DESC"));
}

Status CreateBudgetAlertEvent(NurvDB& db, BudgetAlertEvent& e) { return db.GetDBRaw().Create(e); }

Result<BudgetAlertEvent> GetBudgetAlertEventById(NurvDB& db, std::string_view event_id) {
  return OneOrNotFound(db.GetDBRaw().Take<BudgetAlertEvent>(Query().Eq("id", event_id)));
}

Status UpdateBudgetAlertEvent(NurvDB& db, BudgetAlertEvent& e) {
  if (e.Event.ID.empty()) return db.GetDBRaw().Create(e);
  const auto& v = e.Event;
  auto n = db.GetDBRaw().UpdateColumns<BudgetAlertEvent>(
      Query().Eq("id", v.ID), {{"user_id", Arg(v.UserId)},
                               {"alert_rule_id", Arg(v.AlertRuleId)},
                               {"status", Arg(v.Status)},
                               {"log", Arg(v.Log)},
                               {"alerted_at", Arg(v.AlertedAt)},
                               {"threshold_percentage", Arg(v.ThresholdPercentage)},
                               {"budget_amount", Arg(v.BudgetAmount)},
                               {"actual_amount", Arg(v.ActualAmount)},
                               {"currency", Arg(v.Currency)},
                               {"budget_id", Arg(v.BudgetId)},
                               {"budget_name", Arg(v.BudgetName)},
                               {"budget_type", Arg(v.BudgetType)},
                               {"budget_target_type", Arg(v.BudgetTargetType)},
                               {"budget_target_id", Arg(v.BudgetTargetId)},
                               {"budget_attributes", Arg(v.BudgetAttributes)},
                               {"budget_period_type", Arg(v.BudgetPeriodType)},
                               {"budget_period_start_date", Arg(v.BudgetPeriodStartDate)},
                               {"budget_period_end_date", Arg(v.BudgetPeriodEndDate)},
                               {"webhook_id", Arg(v.WebhookId)},
                               {"webhook_type", Arg(v.WebhookType)},
                               {"webhook_url", Arg(v.WebhookUrl)},
                               {"webhook_name", Arg(v.WebhookName)}});
  if (!n) return Fail(n.error());
  if (*n == 0) return db.GetDBRaw().Create(e);
  return Ok();
}

namespace {
// "YYYY-MM": year and month 1..12.
Result<std::pair<int, int>> ParseMonth(std::string_view m) {
  auto bad = [&] { return Fail(Error::Plain("parsing time \"" + std::string(m) + "\" as \"2006-01\"")); };
  if (m.size() != 7 || m[4] != '-') return bad();
  int y = 0, mo = 0;
  for (size_t i = 0; i < 7; ++i) {
    if (i == 4) continue;
    if (m[i] < '0' || m[i] > '9') return bad();
    (i < 4 ? y : mo) = (i < 4 ? y : mo) * 10 + (m[i] - '0');
  }
  if (mo < 1 || mo > 12) return bad();
  return std::pair<int, int>{y, mo};
}
}  // namespace

Status UpdateBudgetAlertEventsStatusByRuleAndMonth(NurvDB& db, std::string_view rule_id, std::string_view month,
                                                   std::string_view status) {
  Query q;
  q.Eq("alert_rule_id", rule_id);
  if (!month.empty()) {
    auto ym = ParseMonth(month);
    if (!ym) {
      return Fail(nerr::DbError(Error::Plain("invalid month format: " + ym.error().Text(),
                                             std::make_shared<const Error>(ym.error()))));
    }
    // The month's bounds in the process's zone, as the period days are.
    auto local = common::TimeZone::Local();
    auto from = common::ZonedTime::Date(ym->first, ym->second, 1, 0, 0, 0, 0, local);
    auto to = ym->second == 12 ? common::ZonedTime::Date(ym->first + 1, 1, 1, 0, 0, 0, 0, local)
                               : common::ZonedTime::Date(ym->first, ym->second + 1, 1, 0, 0, 0, 0, local);
    q.Where("\"alerted_at\" >= ?", common::Time(from.ToTime())).Where("\"alerted_at\" < ?", common::Time(to.ToTime()));
  }
  return Done(db.GetDBRaw().UpdateColumn<BudgetAlertEvent>(q, "status", status));
}

Result<int64_t> CountUnacknowledgedBudgetAlertEventsByUserId(NurvDB& db, std::string_view user_id) {
  return db.GetDBRaw().Count<BudgetAlertEvent>(Query().Eq("user_id", user_id).Where(kUnacknowledged));
}

Result<std::vector<BudgetAlertEvent>> ListUnacknowledgedBudgetAlertEventsByUserId(NurvDB& db,
                                                                                  std::string_view user_id) {
  return db.GetDBRaw().Find<BudgetAlertEvent>(
      Query().Eq("user_id", user_id).Where(kUnacknowledged).Order("\"alerted_at\" DESC, \"id\" DESC"));
}

Result<bool> HasBudgetAlertEventsForRuleInPeriod(NurvDB& db, std::string_view rule_id, common::Time start,
                                                 common::Time end) {
  auto n = db.GetDBRaw().Count<BudgetAlertEvent>(Query()
                                                     .Eq("alert_rule_id", rule_id)
                                                     .Where(kUnacknowledged)
                                                     .Where("\"budget_period_start_date\" = ?::date", LocalDay(start))
                                                     .Where("\"budget_period_end_date\" = ?::date", LocalDay(end)));
  if (!n) return Fail(n.error());
  return *n > 0;
}

}  // namespace nurv::base
