#include "base/db/nurvdb_anomaly.h"

#include "base/db/nurvdb_util.h"
#include "base/db/orm/trace.h"
#include "common/zoned_time.h"

namespace nurv::base {

using dbutil::Wrap;
using dbutil::WrapDone;

namespace {
using Subs = std::vector<AnomalySubscription>;
constexpr const char* kNotFound = "record not found";
}  // namespace

// ---- subscriptions ----

Status CreateAnomalySubscription(NurvDB& db, AnomalySubscription& s) { return Wrap(db.GetDBRaw().Create(s)); }

Result<Subs> ListAnomalySubscription(NurvDB& db, std::string_view user_id) {
  return Wrap(db.GetDBRaw().Find<AnomalySubscription>(Query().Eq("user_id", user_id)));
}

Result<Subs> ListAnomalySubscriptionABill(NurvDB& db, std::string_view user_id, std::string_view account_id,
                                          std::string_view grant_id) {
  return Wrap(db.GetDBRaw().Find<AnomalySubscription>(Query()
                                                          .Eq("user_id", user_id)
                                                          .Eq("target_id", account_id)
                                                          .Eq("target_rbac_access_id", grant_id)));
}

Result<Subs> ListAnomalySubscriptionUBill(NurvDB& db, std::string_view user_id, std::string_view domain_id,
                                          std::string_view grant_id) {
  return ListAnomalySubscriptionABill(db, user_id, domain_id, grant_id);
}

Result<Subs> ListAnomalySubscriptionWithAccountIdOnly(NurvDB& db, std::string_view account_id) {
  return Wrap(db.GetDBRaw().Find<AnomalySubscription>(Query().Eq("target_id", account_id)));
}

Result<Subs> ListAnomalySubscriptionWithAccountIdOnlyForUnit(NurvDB& db, std::string_view account_id) {
  const std::string month = common::ZonedTime::Now().Local().MonthText();
  auto rows = db.GetDBRaw().Exec(
      "SELECT DISTINCT domain_id FROM monthly_mapping_v2 WHERE month = ? AND "
      "jsonb_path_exists(monthly_mapping, '$.accountMappingList[*] ? (@.accountId == $a)', "
      "jsonb_build_object('a', ?::text))",
      month, account_id);
  if (!rows) return Fail(rows.error());
  std::vector<std::string> domains;
  for (size_t i = 0; i < rows->size(); ++i) domains.emplace_back(rows->Text(i, 0));
  if (domains.empty()) return Subs();
  return Wrap(db.GetDBRaw().Find<AnomalySubscription>(Query().In("target_id", domains)));
}

Result<AnomalySubscription> GetAnomalySubscription(NurvDB& db, std::string_view user_id, std::string_view id) {
  return dbutil::OneOr(db.GetDBRaw().Take<AnomalySubscription>(Query().Eq("user_id", user_id).Eq("id", id)),
                       kNotFound);
}

Result<AnomalySubscription> GetAnomalySubscriptionAdmin(NurvDB& db, std::string_view id) {
  return dbutil::OneOr(db.GetDBRaw().Take<AnomalySubscription>(Query().Eq("id", id)), kNotFound);
}

Status UpdateAnomalySubscription(NurvDB& db, const AnomalySubscription& s) {
  return WrapDone(db.GetDBRaw().Updates(s));
}

Status DeleteAnomalySubscription(NurvDB& db, std::string_view user_id, std::string_view id) {
  return WrapDone(db.GetDBRaw().Delete<AnomalySubscription>(Query().Eq("id", id).Eq("user_id", user_id)));
}

Status DeleteAnomalySubscriptionByAccountId(NurvDB& db, std::string_view user_id, std::string_view account_id) {
  return WrapDone(
      db.GetDBRaw().Delete<AnomalySubscription>(Query().Eq("target_id", account_id).Eq("user_id", user_id)));
}

Status DeleteAnomalySubscriptionByRbacAccessId(NurvDB& db, std::string_view user_id, std::string_view grant_id) {
  return WrapDone(db.GetDBRaw().Delete<AnomalySubscription>(
      Query().Eq("target_rbac_access_id", grant_id).Eq("user_id", user_id)));
}

Status DeleteAnomalySubscriptionByAccountIdAndRbacId(NurvDB& db, std::string_view user_id,
                                                     std::string_view account_id, std::string_view grant_id) {
  return WrapDone(db.GetDBRaw().Delete<AnomalySubscription>(Query()
                                                                .Eq("target_id", account_id)
                                                                .Eq("target_rbac_access_id", grant_id)
                                                                .Eq("user_id", user_id)));
}

void ClearAnomalySubscriptions(NurvDB& db, const std::vector<std::string>& ids, std::string_view user_id) {
  // A failed delete is passed over on purpose: the rest are still cleared.
  for (const auto& id : ids) (void)DeleteAnomalySubscription(db, user_id, id);
}

// ---- alert events ----

Status CreateAnomalyAlertEvent(NurvDB& db, AnomalyAlertEvent& e) { return Wrap(db.GetDBRaw().Create(e)); }

LatestAnomalyAlertEvent GetAnomalyAlertEventLatest(NurvDB& db, std::string_view subscription_id,
                                                   std::string_view group_key) {
  LatestAnomalyAlertEvent out;
  auto rows = db.GetDBRaw().Find<AnomalyAlertEvent>(Query()
                                                        .Eq("subscription_id", subscription_id)
                                                        .Eq("group_key", group_key)
                                                        .Order("\"alerted_at\" DESC, \"id\" DESC")
                                                        .Limit(1));
  if (!rows) {
    out.DbFailed = true;
    out.Err = nerr::DbError(rows.error());
  } else if (rows->empty()) {
    out.Err = RecordNotFound();
  } else {
    out.Event = std::move(rows->front());
  }
  return out;
}

Result<std::vector<AnomalyAlertEvent>> ListAnomalyAlertEvent(NurvDB& db, std::string_view user_id,
                                                             std::string_view subscription_id,
                                                             const DbScope& scope) {
  Query q;
  q.Eq("user_id", user_id).Eq("subscription_id", subscription_id).Order("\"alerted_at\" DESC, \"id\" DESC");
  if (scope.Paginator) q.Apply(scope.Paginator->ToScope());
  return Wrap(db.GetDBRaw().Find<AnomalyAlertEvent>(q));
}

Result<int64_t> CountAnomalyAlertEvent(NurvDB& db, std::string_view user_id, std::string_view subscription_id) {
  return Wrap(
      db.GetDBRaw().Count<AnomalyAlertEvent>(Query().Eq("user_id", user_id).Eq("subscription_id", subscription_id)));
}

Status DeleteAnomalyAlertEvent(NurvDB& db, std::string_view user_id, std::string_view id) {
  return WrapDone(db.GetDBRaw().Delete<AnomalyAlertEvent>(Query().Eq("id", id).Eq("user_id", user_id)));
}

void ClearAnomalyAlertEvents(NurvDB& db, const std::vector<std::string>& ids, std::string_view user_id) {
  for (const auto& id : ids) (void)DeleteAnomalyAlertEvent(db, user_id, id);
}

Status ClearAnomalyAlertBeforeMonth(NurvDB& db, std::string_view month) {
  auto n = db.GetDBRaw().Delete<AnomalyAlertEvent>(Query().Where("\"month\" < ?", month));
  if (!n) return Fail(n.error());
  return Ok();
}

// ---- parameters ----

namespace {

Query AccountParamsQuery(std::string_view user_id, std::string_view account_id, std::string_view grant_id) {
  Query q;
  q.Eq("user_id", user_id).Eq("account_id", account_id).Eq("rbac_access_id", grant_id).Order("\"id\"");
  return q;
}

Query UnitParamsQuery(std::string_view user_id, std::string_view domain_id, std::string_view ruleset_id,
                      std::string_view grant_id) {
  Query q;
  q.Eq("user_id", user_id)
      .Eq("domain_id", domain_id)
      .Eq("ruleset_id", ruleset_id)
      .Eq("rbac_access_id", grant_id)
      .Order("\"id\"");
  return q;
}

// Read the row locked, let fn change it, write it back (or create it).
template <class Row>
Status ChangeLocked(NurvDB& db, Query q, const std::function<void(Row&)>& init, const std::function<void(Row&)>& fn) {
  return db.GetDBRaw().Transaction([&](Tx& tx) -> Status {
    auto found = tx.Take<Row>(q.Lock());
    if (!found) return Fail(found.error());
    if (found->has_value()) {
      Row& row = **found;
      fn(row);
      auto n = tx.Updates(row);
      if (!n) return Fail(n.error());
      return Ok();
    }
    Row row;
    init(row);
    fn(row);
    return tx.Create(row);
  });
}

// Steps 2 to 6 of a resolution over the row's own and apply-to-all params.
template <class P>
std::optional<P> Pick(const P* own, const P* all) {
  if (own) return *own;
  if (all) return *all;
  return std::nullopt;
}

const ParamsOnDemand* OwnOnDemand(AccountAnomalyParams& row, AccountAnomalyParamsEV2Key key) {
  auto* e = row.GetElement(key);
  return e && e->HoltWinters.OnDemand ? &*e->HoltWinters.OnDemand : nullptr;
}
const ParamsSubscription* OwnSubscription(AccountAnomalyParams& row, AccountAnomalyParamsEV2Key key) {
  auto* e = row.GetElement(key);
  return e && e->HoltWinters.Subscription ? &*e->HoltWinters.Subscription : nullptr;
}

double DefaultMinThreshold(std::string_view granularity) {
  return granularity == "daily" ? ParamsOnDemandDefaultDaily.MinThreshold : ParamsOnDemandDefaultMonthly.MinThreshold;
}

}  // namespace

Result<std::optional<AccountAnomalyParams>> GetAnomalyParamsHW(NurvDB& db, std::string_view user_id,
                                                               std::string_view account_id,
                                                               std::string_view grant_id) {
  return db.GetDBRaw().Take<AccountAnomalyParams>(AccountParamsQuery(user_id, account_id, grant_id));
}

std::optional<AccountAnomalyParams> FetchAccountAnomalyParams(NurvDB& db, std::string_view user_id,
                                                              std::string_view account_id,
                                                              std::string_view grant_id) {
  auto r = GetAnomalyParamsHW(db, user_id, account_id, grant_id);
  if (!r) return std::nullopt;
  return std::move(*r);
}

Status CreateAnomalyParamsHW(NurvDB& db, AccountAnomalyParams& row) { return Wrap(db.GetDBRaw().Create(row)); }

Status UpdateAnomalyParamsHW(NurvDB& db, const AccountAnomalyParams& row) {
  return WrapDone(db.GetDBRaw().Updates(row));
}

Status ChangeAnomalyParamsHW(NurvDB& db, std::string_view user_id, std::string_view account_id,
                             std::string_view grant_id, const std::function<void(AccountAnomalyParams&)>& fn) {
  auto init = [&](AccountAnomalyParams& r) {
    r.UserId = user_id;
    r.AccountId = account_id;
    r.RbacAccessId = grant_id;
  };
  return Wrap(ChangeLocked<AccountAnomalyParams>(db, AccountParamsQuery(user_id, account_id, grant_id), init, fn));
}

ParamsOnDemand ResolveAnomalyParamOnDemandHW(NurvDB& db, std::optional<AccountAnomalyParams>& row,
                                             const AccountAnomalyParamsEV2Key& key) {
  if (!row) return DefaultOnDemand(key.Granularity);
  auto all = row->GetApplyToAllElementOnDemand(key.GroupBy, key.Granularity, key.Includes);
  auto own = OwnOnDemand(*row, key.Copy());
  auto got = Pick(own, all);
  if (!got) return DefaultOnDemand(key.Granularity);
  if (!own || own->MinThreshold != 0) return *got;
  // Rows written before the minimum threshold existed are completed on first
  // use; the change goes through the row lock so a concurrent edit survives.
  got->MinThreshold = DefaultMinThreshold(key.Granularity);
  const double threshold = got->MinThreshold;
  auto look = key.Copy();
  auto* e = row->GetElement(look);
  if (e && e->HoltWinters.OnDemand) e->HoltWinters.OnDemand->MinThreshold = threshold;
  auto st = ChangeAnomalyParamsHW(db, row->UserId, row->AccountId, row->RbacAccessId,
                                  [&](AccountAnomalyParams& r) {
                                    auto k = key.Copy();
                                    auto* le = r.GetElement(k);
                                    if (le && le->HoltWinters.OnDemand && le->HoltWinters.OnDemand->MinThreshold == 0)
                                      le->HoltWinters.OnDemand->MinThreshold = threshold;
                                  });
  (void)st;  // a failed completion still answers the completed parameters
  return *got;
}

ParamsOnDemand GetAnomalyParamOnDemandHW(NurvDB& db, std::string_view user_id, std::string_view account_id,
                                         std::string_view grant_id, const AccountAnomalyParamsEV2Key& key) {
  auto row = FetchAccountAnomalyParams(db, user_id, account_id, grant_id);
  return ResolveAnomalyParamOnDemandHW(db, row, key);
}

ParamsSubscription ResolveAnomalyParamSubscriptionHW(const std::optional<AccountAnomalyParams>& row,
                                                     const AccountAnomalyParamsEV2Key& key) {
  if (!row) return DefaultSubscription(key.Granularity);
  auto copy = *row;
  auto all = copy.GetApplyToAllElementSubscription(key.GroupBy, key.Granularity, key.Includes);
  auto own = OwnSubscription(copy, key.Copy());
  auto got = Pick(own, all);
  return got ? *got : DefaultSubscription(key.Granularity);
}

ParamsSubscription GetAnomalyParamSubscriptionHW(NurvDB& db, std::string_view user_id, std::string_view account_id,
                                                 std::string_view grant_id, const AccountAnomalyParamsEV2Key& key) {
  return ResolveAnomalyParamSubscriptionHW(FetchAccountAnomalyParams(db, user_id, account_id, grant_id), key);
}

Result<std::optional<UnitAnomalyParams>> GetUnitAnomalyParamsHW(NurvDB& db, std::string_view user_id,
                                                                std::string_view domain_id,
                                                                std::string_view ruleset_id,
                                                                std::string_view grant_id) {
  return db.GetDBRaw().Take<UnitAnomalyParams>(UnitParamsQuery(user_id, domain_id, ruleset_id, grant_id));
}

Status CreateUnitAnomalyParamsHW(NurvDB& db, UnitAnomalyParams& row) { return Wrap(db.GetDBRaw().Create(row)); }

Status UpdateUnitAnomalyParamsHW(NurvDB& db, const UnitAnomalyParams& row) {
  return WrapDone(db.GetDBRaw().Updates(row));
}

Status ChangeUnitAnomalyParamsHW(NurvDB& db, std::string_view user_id, std::string_view domain_id,
                                 std::string_view ruleset_id, std::string_view grant_id,
                                 const std::function<void(UnitAnomalyParams&)>& fn) {
  auto init = [&](UnitAnomalyParams& r) {
    r.UserId = user_id;
    r.DomainId = domain_id;
    r.RulesetId = ruleset_id;
    r.RbacAccessId = grant_id;
  };
  return Wrap(
      ChangeLocked<UnitAnomalyParams>(db, UnitParamsQuery(user_id, domain_id, ruleset_id, grant_id), init, fn));
}

ParamsOnDemand GetUnitAnomalyParamOnDemandHW(NurvDB& db, std::string_view user_id, std::string_view domain_id,
                                             std::string_view ruleset_id, std::string_view grant_id,
                                             const UnitAnomalyParamsEV2Key& key) {
  auto r = GetUnitAnomalyParamsHW(db, user_id, domain_id, ruleset_id, grant_id);
  if (!r || !r->has_value()) return DefaultOnDemand(key.Granularity);
  auto& row = **r;
  auto* e = row.GetElement(key);
  const ParamsOnDemand* own = e && e->HoltWinters.OnDemand ? &*e->HoltWinters.OnDemand : nullptr;
  auto got = Pick(own, row.GetApplyToAllElementOnDemand(key.GroupBy, key.Granularity));
  if (!got) return DefaultOnDemand(key.Granularity);
  if (!own || own->MinThreshold != 0) return *got;
  const double threshold = DefaultMinThreshold(key.Granularity);
  got->MinThreshold = threshold;
  auto st = ChangeUnitAnomalyParamsHW(db, user_id, domain_id, ruleset_id, grant_id, [&](UnitAnomalyParams& u) {
    auto* le = u.GetElement(key);
    if (le && le->HoltWinters.OnDemand && le->HoltWinters.OnDemand->MinThreshold == 0)
      le->HoltWinters.OnDemand->MinThreshold = threshold;
  });
  (void)st;  // a failed completion still answers the completed parameters
  return *got;
}

ParamsSubscription GetUnitAnomalyParamSubscriptionHW(NurvDB& db, std::string_view user_id,
                                                     std::string_view domain_id, std::string_view ruleset_id,
                                                     std::string_view grant_id, const UnitAnomalyParamsEV2Key& key) {
  auto r = GetUnitAnomalyParamsHW(db, user_id, domain_id, ruleset_id, grant_id);
  if (!r || !r->has_value()) return DefaultSubscription(key.Granularity);
  auto& row = **r;
  auto* e = row.GetElement(key);
  const ParamsSubscription* own = e && e->HoltWinters.Subscription ? &*e->HoltWinters.Subscription : nullptr;
  auto got = Pick(own, row.GetApplyToAllElementSubscription(key.GroupBy, key.Granularity));
  return got ? *got : DefaultSubscription(key.Granularity);
}

}  // namespace nurv::base
