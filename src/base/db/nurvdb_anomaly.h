// Anomaly subscriptions, alert events and detection parameters of the main
// database, with the resolution of one group's effective parameters: the
// group's own, then the apply-to-all element's, then the built-in default.
//
// Database failures are 1003 with the database's error as cause unless an
// operation says "unchanged". Thread safety: as NurvDB, any number of threads.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/db/nurv_db.h"
#include "base/db/orm/scope.h"
#include "base/model/anomaly_records.h"
#include "error/error.h"

namespace nurv::base {

// ---- subscriptions ----
Status CreateAnomalySubscription(NurvDB& db, AnomalySubscription& s);
Result<std::vector<AnomalySubscription>> ListAnomalySubscription(NurvDB& db, std::string_view user_id);
Result<std::vector<AnomalySubscription>> ListAnomalySubscriptionABill(NurvDB& db, std::string_view user_id,
                                                                      std::string_view account_id,
                                                                      std::string_view grant_id);
Result<std::vector<AnomalySubscription>> ListAnomalySubscriptionUBill(NurvDB& db, std::string_view user_id,
                                                                      std::string_view domain_id,
                                                                      std::string_view grant_id);
Result<std::vector<AnomalySubscription>> ListAnomalySubscriptionWithAccountIdOnly(NurvDB& db,
                                                                                  std::string_view account_id);
// Unit subscriptions of the domains whose mapping of the current local month
// names the account; the mapping read's failure comes back unchanged.
Result<std::vector<AnomalySubscription>> ListAnomalySubscriptionWithAccountIdOnlyForUnit(
    NurvDB& db, std::string_view account_id);
// "record not found" (plain) when missing.
Result<AnomalySubscription> GetAnomalySubscription(NurvDB& db, std::string_view user_id, std::string_view id);
Result<AnomalySubscription> GetAnomalySubscriptionAdmin(NurvDB& db, std::string_view id);
Status UpdateAnomalySubscription(NurvDB& db, const AnomalySubscription& s);
Status DeleteAnomalySubscription(NurvDB& db, std::string_view user_id, std::string_view id);
Status DeleteAnomalySubscriptionByAccountId(NurvDB& db, std::string_view user_id, std::string_view account_id);
Status DeleteAnomalySubscriptionByRbacAccessId(NurvDB& db, std::string_view user_id, std::string_view grant_id);
Status DeleteAnomalySubscriptionByAccountIdAndRbacId(NurvDB& db, std::string_view user_id,
                                                     std::string_view account_id, std::string_view grant_id);
// One delete per id; failures are not reported and do not stop the loop.
void ClearAnomalySubscriptions(NurvDB& db, const std::vector<std::string>& ids, std::string_view user_id);

// ---- alert events ----
Status CreateAnomalyAlertEvent(NurvDB& db, AnomalyAlertEvent& e);
// The latest event of a subscription's group. DbFailed tells a database
// failure (error 1003) from a missing row (plain not-found error).
struct LatestAnomalyAlertEvent {
  std::optional<AnomalyAlertEvent> Event;
  bool DbFailed = false;
  std::optional<Error> Err;
};
LatestAnomalyAlertEvent GetAnomalyAlertEventLatest(NurvDB& db, std::string_view subscription_id,
                                                   std::string_view group_key);
// Newest first (alerted_at, then id, so pages never overlap); the scope's
// paginator pages, its sort and filters are not applied.
Result<std::vector<AnomalyAlertEvent>> ListAnomalyAlertEvent(NurvDB& db, std::string_view user_id,
                                                             std::string_view subscription_id,
                                                             const DbScope& scope);
Result<int64_t> CountAnomalyAlertEvent(NurvDB& db, std::string_view user_id, std::string_view subscription_id);
Status DeleteAnomalyAlertEvent(NurvDB& db, std::string_view user_id, std::string_view id);
void ClearAnomalyAlertEvents(NurvDB& db, const std::vector<std::string>& ids, std::string_view user_id);
// Every event, of any user, whose month sorts before `month` (YYYY-MM);
// the database's error unchanged.
Status ClearAnomalyAlertBeforeMonth(NurvDB& db, std::string_view month);

// ---- account parameters ----
// Found: (row); none: (nullopt); failure: the database's error unchanged.
Result<std::optional<AccountAnomalyParams>> GetAnomalyParamsHW(NurvDB& db, std::string_view user_id,
                                                               std::string_view account_id,
                                                               std::string_view grant_id);
// A failed read counts as not found.
std::optional<AccountAnomalyParams> FetchAccountAnomalyParams(NurvDB& db, std::string_view user_id,
                                                              std::string_view account_id,
                                                              std::string_view grant_id);
Status CreateAnomalyParamsHW(NurvDB& db, AccountAnomalyParams& row);
Status UpdateAnomalyParamsHW(NurvDB& db, const AccountAnomalyParams& row);
// Read-change-write of the row of (user, account, grant) under a row lock in
// one transaction, so concurrent changes of its elements are not lost; fn
// gets a new row (ids set) when there is none, which is then created.
Status ChangeAnomalyParamsHW(NurvDB& db, std::string_view user_id, std::string_view account_id,
                             std::string_view grant_id, const std::function<void(AccountAnomalyParams&)>& fn);
ParamsOnDemand GetAnomalyParamOnDemandHW(NurvDB& db, std::string_view user_id, std::string_view account_id,
                                         std::string_view grant_id, const AccountAnomalyParamsEV2Key& key);
// Completes a zero minThreshold of the group's own parameters and stores it
// (a failed store is not reported).
ParamsOnDemand ResolveAnomalyParamOnDemandHW(NurvDB& db, std::optional<AccountAnomalyParams>& row,
                                             const AccountAnomalyParamsEV2Key& key);
ParamsSubscription GetAnomalyParamSubscriptionHW(NurvDB& db, std::string_view user_id, std::string_view account_id,
                                                 std::string_view grant_id, const AccountAnomalyParamsEV2Key& key);
ParamsSubscription ResolveAnomalyParamSubscriptionHW(const std::optional<AccountAnomalyParams>& row,
                                                     const AccountAnomalyParamsEV2Key& key);

// ---- unit parameters ----
Result<std::optional<UnitAnomalyParams>> GetUnitAnomalyParamsHW(NurvDB& db, std::string_view user_id,
                                                                std::string_view domain_id,
                                                                std::string_view ruleset_id,
                                                                std::string_view grant_id);
Status CreateUnitAnomalyParamsHW(NurvDB& db, UnitAnomalyParams& row);
Status UpdateUnitAnomalyParamsHW(NurvDB& db, const UnitAnomalyParams& row);
Status ChangeUnitAnomalyParamsHW(NurvDB& db, std::string_view user_id, std::string_view domain_id,
                                 std::string_view ruleset_id, std::string_view grant_id,
                                 const std::function<void(UnitAnomalyParams&)>& fn);
ParamsOnDemand GetUnitAnomalyParamOnDemandHW(NurvDB& db, std::string_view user_id, std::string_view domain_id,
                                             std::string_view ruleset_id, std::string_view grant_id,
                                             const UnitAnomalyParamsEV2Key& key);
ParamsSubscription GetUnitAnomalyParamSubscriptionHW(NurvDB& db, std::string_view user_id,
                                                     std::string_view domain_id, std::string_view ruleset_id,
                                                     std::string_view grant_id, const UnitAnomalyParamsEV2Key& key);

}  // namespace nurv::base
