#include "base/db/nurvdb_accounts.h"

#include "base/db/nurvdb_cascade.h"
#include "base/db/nurvdb_util.h"
#include "error/nerr.h"

namespace nurv::base {

using dbutil::Wrap;
using dbutil::WrapDone;

namespace {

// Every column an upsert of the record rewrites: all but the key and the
// creation time.
std::vector<std::string> RewrittenColumns(const common::RecordDesc& d) {
  std::vector<std::string> out;
  for (const auto& f : d.fields) {
    if (f.Has(common::kNoColumn) || f.Has(common::kPrimaryKey) || f.Has(common::kCreateTime)) continue;
    out.push_back(f.column);
  }
  return out;
}

Status UpsertOwnDomain(NurvDB& db, Domain& domain) {
  OnConflict on{{"id"}, RewrittenColumns(common::DescOf<Domain>()), Sql(R"("domains"."user_id" = EXCLUDED."user_id")")};
  auto n = db.GetDBRaw().UpsertOn(domain, on);
  if (!n) return Fail(nerr::DbError(n.error()));
  if (*n == 0) return Fail(nerr::BadDomainId());
  return Ok();
}

void BillApiDefault(Account& a) {
  if (a.BillApi.empty()) a.BillApi = "1";
}

Result<std::vector<Account>> FindAccounts(NurvDB& db, const Query& q, bool bill_api_default) {
  auto rows = Wrap(db.GetDBRaw().Find<Account>(q));
  if (rows && bill_api_default) {
    for (auto& a : *rows) BillApiDefault(a);
  }
  return rows;
}

Result<std::map<std::string, Account>> AccountMap(Result<std::vector<Account>> rows) {
  if (!rows) return Fail(rows.error());
  std::map<std::string, Account> out;
  for (auto& a : *rows) {
    std::string id = a.Id;
    out.insert_or_assign(std::move(id), std::move(a));
  }
  return out;
}

Result<Account> OneAccount(NurvDB& db, const Query& q, bool bill_api_default) {
  auto row = db.GetDBRaw().Take<Account>(q);
  if (!row) return Fail(nerr::DbError(row.error()));
  if (!row->has_value()) return Fail(nerr::BadAccount());
  if (bill_api_default) BillApiDefault(**row);
  return std::move(**row);
}

// Deletes the row; answers whether there was one.
Result<bool> DeleteAccountRow(Tx& tx, std::string_view user_id, std::string_view account_id) {
  auto n = tx.Delete<Account>(Query().Eq("id", account_id).Eq("user_id", user_id));
  if (!n) return Fail(nerr::DbError(n.error()));
  if (*n == 0) return false;
  if (auto st = deleteAccountReferences(tx, user_id, account_id); !st) return Fail(st.error());
  return true;
}

}  // namespace

// ---- domains ----

Result<std::vector<Domain>> ListDomains(NurvDB& db, std::string_view user_id) {
  return Wrap(db.GetDBRaw().Find<Domain>(Query().Eq("user_id", user_id)));
}

Result<bool> DomainExistWithName(NurvDB& db, std::string_view user_id, std::string_view name) {
  auto n = Wrap(db.GetDBRaw().Count<Domain>(Query().Eq("user_id", user_id).Eq("name", name)));
  if (!n) return Fail(n.error());
  return *n > 0;
}

Status CreateDomain(NurvDB& db, Domain& domain) { return UpsertOwnDomain(db, domain); }

Status UpdateDomain(NurvDB& db, Domain& domain) { return UpsertOwnDomain(db, domain); }

Result<std::optional<Domain>> GetDomainById(NurvDB& db, std::string_view user_id, std::string_view domain_id) {
  return Wrap(db.GetDBRaw().Take<Domain>(Query().Eq("user_id", user_id).Eq("id", domain_id)));
}

Status DeleteDomain(NurvDB& db, std::string_view domain_id) {
  auto row = db.GetDBRaw().First<Domain>(Query().Select({"id", "user_id"}).Eq("id", domain_id));
  if (!row) {
    if (IsRecordNotFound(row.error())) return Ok();
    return Fail(nerr::DbError(row.error()));
  }
  return db.GetDBRaw().Transaction([&](Tx& tx) { return DeleteDomainCascade(tx, row->UserId, row->Id); });
}

Status DeleteDomainByUserId(NurvDB& db, std::string_view user_id) {
  if (user_id.empty()) return Fail(nerr::BadDomainId());
  return db.GetDBRaw().Transaction([&](Tx& tx) -> Status {
    auto rows = tx.Find<Domain>(Query().Select({"id"}).Eq("user_id", user_id));
    if (!rows) return Fail(rows.error());
    for (const auto& d : *rows) {
      auto st = tx.Transaction([&](Tx& inner) { return DeleteDomainCascade(inner, user_id, d.Id); });
      if (!st) return st;
    }
    return Ok();
  });
}

// ---- accounts ----

Status CreateAccount(NurvDB& db, Account& account) {
  account.BillApi = "1";
  return Wrap(db.GetDBRaw().Create(account));
}

Status UpdateAccount(NurvDB& db, const Account& account) { return WrapDone(db.GetDBRaw().Updates(account)); }

Status UpdateAccountLock(NurvDB& db, const Account& account) {
  return WrapDone(db.GetDBRaw().UpdateColumn<Account>(Query().Eq("id", account.Id), "locked", account.Locked));
}

Result<Account> GetAccount(NurvDB& db, std::string_view user_id, std::string_view account_id) {
  return OneAccount(db, Query().Eq("id", account_id).Eq("user_id", user_id), true);
}

Result<Account> GetAccountAdmin(NurvDB& db, std::string_view account_id) {
  return OneAccount(db, Query().Eq("id", account_id), false);
}

Result<std::vector<std::string>> ListAccountIds(NurvDB& db, std::string_view user_id) {
  auto rows = FindAccounts(db, Query().Select({"id"}).Eq("user_id", user_id), false);
  if (!rows) return Fail(rows.error());
  std::vector<std::string> out;
  out.reserve(rows->size());
  for (auto& a : *rows) out.push_back(std::move(a.Id));
  return out;
}

Result<std::vector<Account>> ListAccounts(NurvDB& db, std::string_view user_id) {
  return FindAccounts(db, Query().Eq("user_id", user_id), true);
}

Result<std::vector<Account>> ListAccountsWithType(NurvDB& db, std::string_view user_id, std::string_view type) {
  return FindAccounts(db, Query().Eq("user_id", user_id).Eq("type", type), false);
}

Result<std::map<std::string, Account>> ListAccountsAsMap(NurvDB& db, std::string_view user_id) {
  return AccountMap(FindAccounts(db, Query().Eq("user_id", user_id), false));
}

Result<std::map<std::string, Account>> ListAccountsWithIdsAsMap(NurvDB& db, const std::vector<std::string>& ids) {
  if (ids.empty()) return std::map<std::string, Account>();
  return AccountMap(FindAccounts(db, Query().In("id", ids), false));
}

Status DeleteAccount(NurvDB& db, std::string_view user_id, std::string_view account_id) {
  return DeleteAccountWith(db, user_id, account_id, nullptr);
}

Status DeleteAccountWith(NurvDB& db, std::string_view user_id, std::string_view account_id,
                         const std::function<Status(Tx&)>& fn) {
  if (user_id.empty() || account_id.empty()) return Fail(nerr::BadAccountId());
  return db.GetDBRaw().Transaction([&](Tx& tx) -> Status {
    auto found = DeleteAccountRow(tx, user_id, account_id);
    if (!found) return Fail(found.error());
    if (!*found || !fn) return Ok();
    return fn(tx);
  });
}

void ClearAccounts(NurvDB& db, const std::vector<Account>& accounts) {
  for (const auto& a : accounts) {
    // Best effort by contract: the callers clean up after a failed import.
    (void)db.GetDBRaw().Delete<Account>(Query().Eq("id", a.Id));
  }
}

// ---- dashboards ----

Result<std::vector<Dashboard>> ListDashboardsByUserId(NurvDB& db, std::string_view user_id) {
  return Wrap(db.GetDBRaw().Find<Dashboard>(Query().Eq("user_id", user_id)));
}

Status CreateDashboard(NurvDB& db, Dashboard& dashboard) { return Wrap(db.GetDBRaw().Create(dashboard)); }

Status UpdateDashboard(NurvDB& db, const Dashboard& dashboard) {
  return WrapDone(db.GetDBRaw().Updates(dashboard, Query().Eq("user_id", dashboard.UserId)));
}

Status DeleteDashboardById(NurvDB& db, std::string_view id, std::string_view user_id) {
  return WrapDone(db.GetDBRaw().Delete<Dashboard>(Query().Eq("user_id", user_id).Eq("id", id)));
}

Result<Dashboard> GetDashboardById(NurvDB& db, std::string_view id, std::string_view user_id) {
  auto row = Wrap(db.GetDBRaw().Take<Dashboard>(Query().Eq("user_id", user_id).Eq("id", id)));
  if (!row) return Fail(row.error());
  if (!row->has_value()) return Dashboard{};
  return std::move(**row);
}

}  // namespace nurv::base
