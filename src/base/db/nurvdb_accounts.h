// The accounts, domains and dashboards of the main database.
//
// Database failures are 1003 with the database's error as cause unless an
// operation says otherwise; how a missing row is reported is stated per
// operation. Account reads give a null schedule as an empty, disabled one;
// the reads that say so also give an empty bill API as "1".
//
// Thread safety: as NurvDB, any number of threads.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/alloc/domain.h"
#include "base/db/nurv_db.h"
#include "base/model/account.h"
#include "base/model/budget.h"
#include "error/error.h"

namespace nurv::base {

// ---- domains ----
Result<std::vector<Domain>> ListDomains(NurvDB& db, std::string_view user_id);
Result<bool> DomainExistWithName(NurvDB& db, std::string_view user_id, std::string_view name);
// Insert or replace by id (the creation hook fills an empty id and the
// default ruleset). A row of that id owned by another user is left alone
// and the write refused with 4006.
Status CreateDomain(NurvDB& db, Domain& domain);
Status UpdateDomain(NurvDB& db, Domain& domain);
// None when the user has no such domain.
Result<std::optional<Domain>> GetDomainById(NurvDB& db, std::string_view user_id, std::string_view domain_id);
// The domain and its dependent records in one transaction; a missing domain
// is success.
Status DeleteDomain(NurvDB& db, std::string_view domain_id);
// Every domain of the user, in one transaction; 4006 for an empty user id.
// The failing step's error is returned as it came.
Status DeleteDomainByUserId(NurvDB& db, std::string_view user_id);

// ---- accounts ----
// Sets the bill API to "1", then inserts (a new id).
Status CreateAccount(NurvDB& db, Account& account);
// Sparse update by id; no row changed is success.
Status UpdateAccount(NurvDB& db, const Account& account);
// Writes `locked` alone, also false or null.
Status UpdateAccountLock(NurvDB& db, const Account& account);
// The user's account with both defaults; 3003 when missing.
Result<Account> GetAccount(NurvDB& db, std::string_view user_id, std::string_view account_id);
// Any owner's account, the bill API as stored; 3003 when missing.
Result<Account> GetAccountAdmin(NurvDB& db, std::string_view account_id);
Result<std::vector<std::string>> ListAccountIds(NurvDB& db, std::string_view user_id);
Result<std::vector<Account>> ListAccounts(NurvDB& db, std::string_view user_id);
Result<std::vector<Account>> ListAccountsWithType(NurvDB& db, std::string_view user_id, std::string_view type);
Result<std::map<std::string, Account>> ListAccountsAsMap(NurvDB& db, std::string_view user_id);
Result<std::map<std::string, Account>> ListAccountsWithIdsAsMap(NurvDB& db, const std::vector<std::string>& ids);
// The account row and its dependent records in one transaction; 3000 for an
// empty id; a missing account is success and touches nothing else.
Status DeleteAccount(NurvDB& db, std::string_view user_id, std::string_view account_id);
// As DeleteAccount, then `fn` writes in the same transaction (and is not
// called when the account was missing); its error rolls everything back.
Status DeleteAccountWith(NurvDB& db, std::string_view user_id, std::string_view account_id,
                         const std::function<Status(Tx&)>& fn);
// Deletes each account's row, one statement each; failures are ignored.
void ClearAccounts(NurvDB& db, const std::vector<Account>& accounts);

// ---- dashboards ----
Result<std::vector<Dashboard>> ListDashboardsByUserId(NurvDB& db, std::string_view user_id);
Status CreateDashboard(NurvDB& db, Dashboard& dashboard);
// Sparse update of the row with the record's id and user id.
Status UpdateDashboard(NurvDB& db, const Dashboard& dashboard);
Status DeleteDashboardById(NurvDB& db, std::string_view id, std::string_view user_id);
// An empty record when the user has no such dashboard.
Result<Dashboard> GetDashboardById(NurvDB& db, std::string_view id, std::string_view user_id);

}  // namespace nurv::base
