#include "base/db/nurvdb_mappings.h"

#include "base/db/nurvdb_alloc.h"
#include "base/db/nurvdb_util.h"
#include "common/time_period.h"
#include "error/nerr.h"

namespace nurv::base {

using dbutil::Wrap;
using dbutil::WrapDone;

namespace {
constexpr size_t kMappingBatch = 10;

std::vector<std::string> SplitParts(std::string_view id, std::string_view sep) {
  std::vector<std::string> out;
  size_t start = 0;
  while (true) {
    size_t at = id.find(sep, start);
    if (at == std::string_view::npos) {
      out.emplace_back(id.substr(start));
      return out;
    }
    out.emplace_back(id.substr(start, at - start));
    start = at + sep.size();
  }
}
}  // namespace

Result<std::string> ResourceMappingMonth(Session& s, std::string_view user_id, std::string_view domain_id,
                                         std::string_view ruleset_id, std::string_view ts) {
  auto month = MappingMonth(ts);
  if (!month) return Fail(month.error());
  if (*month == kMonthDefault || *month == kMonthLocked) return month;
  MonthlyMappingV2 key;
  key.UserId = user_id;
  key.DomainId = domain_id;
  key.RulesetId = ruleset_id;
  key.Month = *month;
  auto own = s.Take<MonthlyMappingV2>(Query().Select({"id", "locked"}).Eq("id", key.GenId()));
  if (!own) return Fail(nerr::DbError(own.error()));
  if (own->has_value() && (*own)->Locked) return *month;
  return std::string(kMonthDefault);
}

Result<std::string> resourceMappingId(Session& s, std::string_view id) {
  auto parts = SplitParts(id, "::");
  if (parts.size() != 6) return std::string(id);
  auto month = ResourceMappingMonth(s, parts[0], parts[1], parts[2], parts[5]);
  if (!month) return Fail(month.error());
  parts[5] = std::move(*month);
  std::string out;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i) out += "::";
    out += parts[i];
  }
  return out;
}

Status UpsertResourceMapping(NurvDB& db, ResourceMapping& rm) { return Wrap(db.GetDBRaw().Upsert(rm)); }

Status UpsertResourceMappingBatch(NurvDB& db, std::vector<ResourceMapping>& rows) {
  if (rows.empty()) return Ok();
  return Wrap(db.GetDBRaw().Upsert(rows, kMappingBatch));
}

Result<std::optional<ResourceMapping>> GetResourceMapping(NurvDB& db, std::string_view id) {
  auto resolved = resourceMappingId(db.GetDBRaw(), id);
  if (!resolved) return Fail(resolved.error());
  return Wrap(db.GetDBRaw().Take<ResourceMapping>(Query().Eq("id", *resolved)));
}

Result<std::vector<ResourceMapping>> ListResourceMapping(NurvDB& db, std::string_view user_id,
                                                         std::string_view domain_id, std::string_view ruleset_id) {
  return Wrap(db.GetDBRaw().Find<ResourceMapping>(
      Query().Eq("user_id", user_id).Eq("domain_id", domain_id).Eq("ruleset_id", ruleset_id)));
}

Result<std::vector<ResourceMapping>> ListResourceMappingAll(NurvDB& db, std::string_view user_id,
                                                            std::string_view domain_id) {
  return Wrap(db.GetDBRaw().Find<ResourceMapping>(Query().Eq("user_id", user_id).Eq("domain_id", domain_id)));
}

Status EditResourceMapping(NurvDB& db, const ResourceMapping& prototype,
                           const std::function<void(ResourceMappingFilters&)>& edit) {
  ResourceMapping rm;
  rm.UserId = prototype.UserId;
  rm.DomainId = prototype.DomainId;
  rm.RulesetName = prototype.RulesetName;
  rm.RulesetId = prototype.RulesetId;
  rm.AccountId = prototype.AccountId;
  rm.RbacAccessId = prototype.RbacAccessId;
  rm.Month = prototype.Month;
  rm.Filters = prototype.Filters;
  rm.Id = rm.GenId();
  auto st = db.GetDBRaw().Transaction([&](Tx& tx) -> Status {
    // FOR UPDATE locks nothing while the row does not exist, so two first
    // edits would both start from the prototype and one would be lost:
    // create the row first, then lock it.
    ResourceMapping fresh = rm;
    if (auto n = tx.CreateIfAbsent(fresh); !n) return Fail(n.error());
    auto rows = tx.Find<ResourceMapping>(Query().Eq("id", rm.Id).Order(R"("id")").Limit(1).Lock());
    if (!rows) return Fail(rows.error());
    if (!rows->empty()) rm = std::move(rows->front());
    edit(rm.Filters);
    return tx.Upsert(rm);
  });
  return Wrap(std::move(st));
}

Status DeleteResourceMapping(NurvDB& db, std::string_view id) {
  return WrapDone(db.GetDBRaw().Delete<ResourceMapping>(Query().Eq("id", id)));
}

Status ClearResourceMapping(NurvDB& db, std::string_view user_id, std::string_view domain_id) {
  return WrapDone(db.GetDBRaw().Delete<ResourceMapping>(Query().Eq("user_id", user_id).Eq("domain_id", domain_id)));
}

Status ClearResourceMappingWithDetail(NurvDB& db, std::string_view user_id, std::string_view domain_id,
                                      std::string_view ruleset_id) {
  return WrapDone(db.GetDBRaw().Delete<ResourceMapping>(
      Query().Eq("user_id", user_id).Eq("domain_id", domain_id).Eq("ruleset_id", ruleset_id)));
}

Status UpsertMonthlyMapping(NurvDB& db, std::vector<MonthlyMappingV2>& rows) {
  if (rows.empty()) return Ok();
  return Wrap(db.GetDBRaw().Upsert(rows, kMappingBatch));
}

Result<std::vector<MonthlyMappingV2>> ListMonthlyMapping(NurvDB& db, std::string_view user_id,
                                                         std::string_view domain_id, std::string_view ruleset_id) {
  return Wrap(db.GetDBRaw().Find<MonthlyMappingV2>(Query()
                                                       .Eq("user_id", user_id)
                                                       .Eq("domain_id", domain_id)
                                                       .Eq("ruleset_id", ruleset_id)
                                                       .Where(R"(("kind" IS NULL OR "kind" <> 'parked'))")));
}

Result<bool> HasMonthlyMapping(NurvDB& db, std::string_view user_id, std::string_view domain_id) {
  auto n = Wrap(db.GetDBRaw().Count<MonthlyMappingV2>(Query().Eq("user_id", user_id).Eq("domain_id", domain_id)));
  if (!n) return Fail(n.error());
  return *n > 0;
}

Status DeleteMonthlyMapping(NurvDB& db, std::string_view user_id, std::string_view domain_id,
                            std::string_view ruleset_id) {
  return WrapDone(db.GetDBRaw().Delete<MonthlyMappingV2>(
      Query().Eq("user_id", user_id).Eq("domain_id", domain_id).Eq("ruleset_id", ruleset_id)));
}

Status ClearMonthlyMapping(NurvDB& db, std::string_view user_id, std::string_view domain_id) {
  return WrapDone(
      db.GetDBRaw().Delete<MonthlyMappingV2>(Query().Eq("user_id", user_id).Eq("domain_id", domain_id)));
}

}  // namespace nurv::base
