#include "base/db/nurvdb_alloc.h"

#include <fmt/format.h>

#include <map>

#include "base/db/nurvdb_util.h"
#include "common/time_period.h"
#include "common/zoned_time.h"
#include "error/nerr.h"

namespace nurv::base {

namespace {

constexpr size_t kMappingBatch = 10;

// Runs fn in one transaction. Coded errors (refusals) come back as they are;
// the database's own failures as 1003.
Status RunTx(NurvDB& db, const std::function<Status(Tx&)>& fn) {
  auto st = db.GetDBRaw().Transaction(fn);
  if (st || st.error().IsCoded()) return st;
  return Fail(nerr::DbError(st.error()));
}

Query RulesetScope(std::string_view user_id, std::string_view domain_id, std::string_view ruleset_id) {
  Query q;
  q.Eq("user_id", user_id).Eq("domain_id", domain_id).Eq("ruleset_id", ruleset_id);
  return q;
}

Query MonthScope(std::string_view user_id, std::string_view domain_id, std::string_view ruleset_id,
                 std::string_view month) {
  return RulesetScope(user_id, domain_id, ruleset_id).Eq("month", month);
}

MonthlyMappingV2 NewRow(std::string_view user_id, std::string_view domain_id, std::string_view ruleset_id,
                        std::string_view month, std::string_view kind, bool locked) {
  MonthlyMappingV2 row;
  row.UserId = user_id;
  row.DomainId = domain_id;
  row.RulesetId = ruleset_id;
  row.Month = month;
  if (!kind.empty()) row.Kind = std::string(kind);
  row.Locked = locked;
  row.Id = row.GenId();
  return row;
}

std::string KindOf(const MonthlyMappingV2& row) { return row.Kind.value_or(""); }

// A month of the calendar (not "default" or "locked"), for the operations
// that change one month's state.
Result<std::string> CalendarMonth(std::string_view ts) {
  auto month = MappingMonth(ts);
  if (!month) return month;
  if (*month == kMonthDefault || *month == kMonthLocked) return Fail(nerr::BadTime());
  return month;
}

std::string CurrentMonth(const Clock& now) { return common::ZonedTime::FromTime(OrSystemClock(now)()).MonthText(); }

}  // namespace

// ---- domains ----

namespace {
// The user's domain read under a row lock, changed by `edit` and written
// back in the caller's transaction. An edit error is kept in `edit_error`.
Status EditDomainIn(Tx& tx, std::string_view user_id, std::string_view domain_id,
                    const std::function<Status(Tx&, Domain&)>& edit, std::optional<Error>& edit_error) {
  auto rows = tx.Find<Domain>(Query().Eq("user_id", user_id).Eq("id", domain_id).Limit(1).Lock());
  if (!rows) return Fail(rows.error());
  if (rows->empty()) return Fail(nerr::BadDomain());
  Domain& d = rows->front();
  if (auto e = edit(tx, d); !e) {
    edit_error = e.error();
    return e;
  }
  d.Id = domain_id;
  d.UserId = user_id;
  return tx.Upsert(d);
}
}  // namespace

Status EditDomain(NurvDB& db, std::string_view user_id, std::string_view domain_id,
                  const std::function<Status(Domain&)>& edit) {
  std::optional<Error> edit_error;
  auto st = RunTx(db, [&](Tx& tx) {
    return EditDomainIn(
        tx, user_id, domain_id, [&](Tx&, Domain& d) { return edit(d); }, edit_error);
  });
  if (edit_error) return Fail(*edit_error);
  return st;
}

// ---- month rows ----

Error MappingMonthLocked(std::string_view month) { return nerr::New(fmt::format("the month {} is locked", month)); }

Result<std::string> MappingMonth(std::string_view ts) {
  if (ts == kMonthDefault || ts == kMonthLocked) return std::string(ts);
  auto month = common::StringToLayoutMonth(ts);
  if (!month) return Fail(nerr::BadTime());
  return month;
}

Result<MappingRows> mappingRows(Session& s, std::string_view user_id, std::string_view domain_id,
                                std::string_view ruleset_id, std::string_view month) {
  auto rows = s.Find<MonthlyMappingV2>(RulesetScope(user_id, domain_id, ruleset_id)
                                           .In("month", std::vector<std::string>{std::string(month),
                                                                                 std::string(kMonthDefault)}));
  if (!rows) return Fail(rows.error());
  MappingRows out;
  for (auto& r : *rows) {
    if (r.Month == kMonthDefault) out.def = r;
    if (r.Month == month) out.own = std::move(r);
  }
  return out;
}

MonthlyMapping mappingData(const std::optional<MonthlyMappingV2>& row, std::string_view month) {
  MonthlyMapping out;
  if (row && row->MonthlyMapping) out = row->MonthlyMapping->Copy();
  out.Month = month;
  return out;
}

Result<MonthlyMappingV2> GetMonthlyMapping(NurvDB& db, std::string_view user_id, std::string_view domain_id,
                                           std::string_view ruleset_id, std::string_view ts) {
  auto month = MappingMonth(ts);
  if (!month) return Fail(month.error());
  auto rows = dbutil::Wrap(mappingRows(db.GetDBRaw(), user_id, domain_id, ruleset_id, *month));
  if (!rows) return Fail(rows.error());
  MonthlyMappingV2 out = NewRow(user_id, domain_id, ruleset_id, *month, "", false);
  out.Source = kMonthDefault;
  const auto& source = rows->own ? rows->own : rows->def;
  if (source) {
    out.Source = source->Month;
    if (rows->own && source->Month != kMonthDefault) {
      out.Kind = source->Kind;
      out.Locked = source->Locked;
    }
  }
  out.MonthlyMapping = mappingData(source, *month);
  return out;
}

Result<MappingTarget> MappingWriteMonth(NurvDB& db, std::string_view user_id, std::string_view domain_id,
                                        std::string_view ruleset_id, std::string_view ts) {
  auto month = MappingMonth(ts);
  if (!month) return Fail(month.error());
  if (*month == kMonthLocked) return Fail(MappingMonthLocked(*month));
  auto rows = dbutil::Wrap(mappingRows(db.GetDBRaw(), user_id, domain_id, ruleset_id, *month));
  if (!rows) return Fail(rows.error());
  if (rows->own && *month != kMonthDefault) {
    if (rows->own->Locked) return Fail(MappingMonthLocked(*month));
    return MappingTarget{*month, KindOf(*rows->own)};
  }
  return MappingTarget{std::string(kMonthDefault), ""};
}

Status EditMonthlyMapping(NurvDB& db, std::string_view user_id, std::string_view domain_id,
                          std::string_view ruleset_id, std::string_view month, std::string_view kind,
                          const MappingEdit& edit) {
  std::optional<Error> edit_error;
  auto st = RunTx(db, [&](Tx& tx) -> Status {
    MonthlyMappingV2 row = NewRow(user_id, domain_id, ruleset_id, month, kind, false);
    auto found = tx.Find<MonthlyMappingV2>(Query().Eq("id", row.Id).Limit(1).Lock());
    if (!found) return Fail(found.error());
    if (!found->empty()) {
      if (found->front().Locked) return Fail(MappingMonthLocked(month));
      row = std::move(found->front());
    } else if (kind == kKindException) {
      return Fail(nerr::BadRequest(Error::Plain(fmt::format("the month {} follows the general rule now", month))));
    }
    if (!row.MonthlyMapping) row.MonthlyMapping = NewMonthlyMapping(month);
    row.MonthlyMapping->Month = month;
    if (auto e = edit(*row.MonthlyMapping); !e) {
      edit_error = e.error();
      return e;
    }
    return tx.Upsert(row);
  });
  if (edit_error) return Fail(*edit_error);
  return st;
}

Status AddMappingException(NurvDB& db, std::string_view user_id, std::string_view domain_id,
                           std::string_view ruleset_id, std::string_view ts) {
  auto month = CalendarMonth(ts);
  if (!month) return Fail(month.error());
  return RunTx(db, [&](Tx& tx) -> Status {
    auto rows = mappingRows(tx, user_id, domain_id, ruleset_id, *month);
    if (!rows) return Fail(rows.error());
    if (rows->own) {
      if (rows->own->Locked) return Fail(MappingMonthLocked(*month));
      return Ok();
    }
    MonthlyMappingV2 row = NewRow(user_id, domain_id, ruleset_id, *month, kKindException, false);
    row.MonthlyMapping = mappingData(rows->def, *month);
    auto parked = tx.Take<MonthlyMappingV2>(MonthScope(user_id, domain_id, ruleset_id, ParkedMonth(*month)));
    if (!parked) return Fail(parked.error());
    if (parked->has_value() && (*parked)->MonthlyMapping) {
      // Accounts still in the general rule get their parked settings back;
      // accounts gone from it stay gone.
      const auto& kept = (*parked)->MonthlyMapping->AccountMappingList;
      for (auto& a : row.MonthlyMapping->AccountMappingList) {
        if (const auto* p = Get(kept, a.AccountId, a.RbacAccessId)) a = p->Copy();
      }
      auto del = tx.Delete<MonthlyMappingV2>(Query().Eq("id", (*parked)->Id));
      if (!del) return Fail(del.error());
    }
    return tx.Upsert(row);
  });
}

Status RemoveMappingException(NurvDB& db, std::string_view user_id, std::string_view domain_id,
                              std::string_view ruleset_id, std::string_view ts) {
  auto month = CalendarMonth(ts);
  if (!month) return Fail(month.error());
  return RunTx(db, [&](Tx& tx) -> Status {
    auto own = tx.Take<MonthlyMappingV2>(MonthScope(user_id, domain_id, ruleset_id, *month));
    if (!own) return Fail(own.error());
    if (own->has_value()) {
      if ((*own)->Locked) return Fail(MappingMonthLocked(*month));
      if (KindOf(**own) == kKindException) {
        MonthlyMappingV2 parked = NewRow(user_id, domain_id, ruleset_id, ParkedMonth(*month), kKindParked, false);
        parked.MonthlyMapping = (*own)->MonthlyMapping;
        if (auto st = tx.Upsert(parked); !st) return st;
      }
    }
    return deleteMappingMonth(tx, user_id, domain_id, ruleset_id, *month);
  });
}

Status LockMonth(NurvDB& db, std::string_view user_id, std::string_view domain_id, std::string_view ruleset_id,
                 std::string_view ts, bool lock, const Clock& now) {
  auto month = CalendarMonth(ts);
  if (!month) return Fail(month.error());
  if (lock && *month > CurrentMonth(now)) return Fail(nerr::BadTime());
  return RunTx(db, [&](Tx& tx) -> Status {
    auto rows = mappingRows(tx, user_id, domain_id, ruleset_id, *month);
    if (!rows) return Fail(rows.error());
    auto& own = rows->own;
    if (!lock) {
      if (!own || !own->Locked) return Ok();
      if (KindOf(*own) == kKindLocked) return deleteMappingMonth(tx, user_id, domain_id, ruleset_id, *month);
      own->Locked = false;
      if (auto st = tx.Upsert(*own); !st) return st;
      return deleteResourceMonth(tx, user_id, domain_id, ruleset_id, *month);
    }
    if (own && own->Locked) return Ok();
    MonthlyMappingV2 row;
    if (own) {
      row = std::move(*own);
      row.Locked = true;
    } else {
      row = NewRow(user_id, domain_id, ruleset_id, *month, kKindLocked, true);
      row.MonthlyMapping = mappingData(rows->def, *month);
    }
    if (auto st = tx.Upsert(row); !st) return st;
    return CopyResourceMappings(tx, user_id, domain_id, ruleset_id, kMonthDefault, *month);
  });
}

Result<std::vector<AllocationMonth>> ListMappingMonths(NurvDB& db, std::string_view user_id,
                                                       std::string_view domain_id, std::string_view ruleset_id) {
  auto rows = db.GetDBRaw().Find<MonthlyMappingV2>(
      RulesetScope(user_id, domain_id, ruleset_id)
          .Select({"month", "kind", "locked"})
          .Where(R"(NOT ("month" = ANY(?)))", std::vector<std::string>{std::string(kMonthDefault),
                                                                       std::string(kMonthLocked)})
          .Where(R"(("kind" IS NULL OR "kind" <> ?))", std::string(kKindParked))
          .Order(R"("month" ASC)"));
  if (!rows) return Fail(nerr::DbError(rows.error()));
  std::vector<AllocationMonth> out;
  for (const auto& r : *rows) out.push_back(AllocationMonth{r.Month, KindOf(r) == kKindException, r.Locked});
  return out;
}

Status CopyResourceMappings(Session& s, std::string_view user_id, std::string_view domain_id,
                            std::string_view ruleset_id, std::string_view from, std::string_view to) {
  if (auto st = deleteResourceMonth(s, user_id, domain_id, ruleset_id, to); !st) return st;
  auto rows = s.Find<ResourceMapping>(MonthScope(user_id, domain_id, ruleset_id, from));
  if (!rows) return Fail(rows.error());
  if (rows->empty()) return Ok();
  std::vector<ResourceMapping> copies;
  for (const auto& r : *rows) {
    ResourceMapping c = r.Copy();
    c.Month = to;
    c.Id = c.GenId();
    copies.push_back(std::move(c));
  }
  return s.Upsert(copies, kMappingBatch);
}

Status deleteMappingMonth(Session& s, std::string_view user_id, std::string_view domain_id,
                          std::string_view ruleset_id, std::string_view month) {
  auto del = s.Delete<MonthlyMappingV2>(MonthScope(user_id, domain_id, ruleset_id, month));
  if (!del) return Fail(del.error());
  return deleteResourceMonth(s, user_id, domain_id, ruleset_id, month);
}

Status deleteResourceMonth(Session& s, std::string_view user_id, std::string_view domain_id,
                           std::string_view ruleset_id, std::string_view month) {
  auto del = s.Delete<ResourceMapping>(MonthScope(user_id, domain_id, ruleset_id, month));
  if (!del) return Fail(del.error());
  return Ok();
}

// ---- start-up migration steps ----

Status KeepOneRuleset(NurvDB& db, Domain& domain) {
  if (domain.RulesetById.size() < 2) return Ok();
  std::optional<Error> edit_error;
  auto st = RunTx(db, [&](Tx& tx) {
    return EditDomainIn(
        tx, domain.UserId, domain.Id,
        [&](Tx& tx, Domain& d) -> Status {
          const Ruleset* kept = d.GetRuleset("");
          if (!kept) return Ok();
          std::string kept_id = kept->Id;
          for (auto it = d.RulesetById.begin(); it != d.RulesetById.end();) {
            if (it->first == kept_id) {
              ++it;
              continue;
            }
            auto scope = RulesetScope(d.UserId, d.Id, it->first);
            auto rows = tx.Delete<MonthlyMappingV2>(scope);
            if (!rows) return Fail(rows.error());
            auto res = tx.Delete<ResourceMapping>(scope);
            if (!res) return Fail(res.error());
            it = d.RulesetById.erase(it);
          }
          domain = d;
          return Ok();
        },
        edit_error);
  });
  if (edit_error) return Fail(*edit_error);
  return st;
}

bool sameMapping(const MonthlyMapping& a, const MonthlyMapping& b) {
  MonthlyMapping ca = a.Copy();
  MonthlyMapping cb = b.Copy();
  ca.Month.clear();
  cb.Month.clear();
  return common::ToJson(ca) == common::ToJson(cb);
}

Status MigrateMappingDefaults(NurvDB& db, std::string_view user_id, std::string_view domain_id,
                              std::string_view ruleset_id) {
  return RunTx(db, [&](Tx& tx) -> Status {
    auto rows = tx.Find<MonthlyMappingV2>(RulesetScope(user_id, domain_id, ruleset_id).Order(R"("month" ASC)"));
    if (!rows) return Fail(rows.error());
    for (const auto& r : *rows) {
      if (r.Month == kMonthDefault || !KindOf(r).empty() || r.Locked) return Ok();
    }
    std::vector<MonthlyMappingV2> months, empty;
    for (auto& r : *rows) {
      if (r.Month == kMonthLocked) continue;
      bool has_accounts = r.MonthlyMapping && !r.MonthlyMapping->AccountMappingList.empty();
      (has_accounts ? months : empty).push_back(std::move(r));
    }
    MonthlyMappingV2 def = NewRow(user_id, domain_id, ruleset_id, kMonthDefault, "", false);
    std::string latest;
    if (!months.empty()) {
      latest = months.back().Month;
      def.MonthlyMapping = mappingData(months.back(), kMonthDefault);
    } else {
      def.MonthlyMapping = NewMonthlyMapping(kMonthDefault);
    }
    std::vector<bool> differing;
    for (const auto& m : months) differing.push_back(!sameMapping(*m.MonthlyMapping, *def.MonthlyMapping));

    auto resources = tx.Find<ResourceMapping>(RulesetScope(user_id, domain_id, ruleset_id));
    if (!resources) return Fail(resources.error());
    std::map<std::string, const ResourceMapping*> source;
    std::vector<std::string> drop;
    for (const auto& rm : *resources) {
      if (!latest.empty() && rm.Month == latest) source[rm.AccountId + "::" + rm.RbacAccessId] = &rm;
      if (rm.Month != kMonthDefault && rm.Month != kMonthLocked) drop.push_back(rm.Id);
    }

    if (auto st = tx.Upsert(def); !st) return st;
    std::vector<ResourceMapping> general;
    for (const auto& [key, rm] : source) {
      ResourceMapping c = rm->Copy();
      c.Month = kMonthDefault;
      c.Id = c.GenId();
      general.push_back(std::move(c));
    }
    if (!general.empty()) {
      if (auto st = tx.Upsert(general, kMappingBatch); !st) return st;
    }
    for (size_t i = 0; i < months.size(); ++i) {
      if (differing[i]) {
        months[i].Kind = std::string(kKindException);
        if (auto st = tx.Upsert(months[i]); !st) return st;
      } else if (auto del = tx.Delete<MonthlyMappingV2>(Query().Eq("id", months[i].Id)); !del) {
        return Fail(del.error());
      }
    }
    for (const auto& r : empty) {
      if (auto del = tx.Delete<MonthlyMappingV2>(Query().Eq("id", r.Id)); !del) return Fail(del.error());
    }
    for (const auto& id : drop) {
      if (auto del = tx.Delete<ResourceMapping>(Query().Eq("id", id)); !del) return Fail(del.error());
    }
    return Ok();
  });
}

std::vector<std::string> monthsBetween(std::string_view after, std::string_view through) {
  std::vector<std::string> out;
  if (after.size() != 7 || after[4] != '-') return out;
  int year = 0, month = 0;
  for (size_t i = 0; i < 7; ++i) {
    if (i == 4) continue;
    if (after[i] < '0' || after[i] > '9') return out;
  }
  year = std::stoi(std::string(after.substr(0, 4)));
  month = std::stoi(std::string(after.substr(5, 2)));
  if (month < 1 || month > 12) return out;
  for (int i = 0; i < 1200; ++i) {
    if (++month > 12) {
      month = 1;
      ++year;
    }
    std::string text = fmt::format("{:04d}-{:02d}", year, month);
    if (text > through) break;
    out.push_back(std::move(text));
  }
  return out;
}

Status MigrateMappingLocks(NurvDB& db, std::string_view user_id, std::string_view domain_id,
                           std::string_view ruleset_id, const Clock& now) {
  return RunTx(db, [&](Tx& tx) -> Status {
    auto locks = tx.Find<MonthlyMappingV2>(MonthScope(user_id, domain_id, ruleset_id, kMonthLocked));
    if (!locks) return Fail(locks.error());
    if (locks->empty()) return Ok();
    const MonthlyMappingV2 lock_row = locks->front();
    // 36 months back by the calendar; a day the month lacks rolls over.
    auto today = common::ZonedTime::FromTime(OrSystemClock(now)());
    auto f = today.Calendar();
    auto back = common::ZonedTime::Date(f.year, f.month - 36, f.day, f.hour, f.minute, f.second, f.nsec, today.Zone());
    for (const auto& month : monthsBetween(back.MonthText(), lock_row.Through)) {
      auto rows = mappingRows(tx, user_id, domain_id, ruleset_id, month);
      if (!rows) return Fail(rows.error());
      if (rows->own) {
        MonthlyMappingV2 own = std::move(*rows->own);
        own.Locked = true;
        if (auto st = tx.Upsert(own); !st) return st;
        auto n = tx.Count<ResourceMapping>(MonthScope(user_id, domain_id, ruleset_id, month));
        if (!n) return Fail(n.error());
        if (*n == 0) {
          if (auto st = CopyResourceMappings(tx, user_id, domain_id, ruleset_id, kMonthDefault, month); !st) return st;
        }
        continue;
      }
      MonthlyMappingV2 row = NewRow(user_id, domain_id, ruleset_id, month, kKindLocked, true);
      row.MonthlyMapping = mappingData(lock_row, month);
      if (auto st = tx.Upsert(row); !st) return st;
      if (auto st = CopyResourceMappings(tx, user_id, domain_id, ruleset_id, kMonthLocked, month); !st) return st;
    }
    return deleteMappingMonth(tx, user_id, domain_id, ruleset_id, kMonthLocked);
  });
}

}  // namespace nurv::base
