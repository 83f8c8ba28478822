#include "api/util/account_target.h"

#include "api/util/route.h"
#include "base/contract/provider_registry.h"
#include "base/core/claims.h"
#include "base/db/nurvdb_accounts.h"
#include "error/nerr.h"

namespace nurv::api::util {

Result<base::Account> ReadAccount(Call& c, base::NurvDB& db) {
  const std::string account_id = c.Param("accountId");
  if (account_id.empty()) return Fail(nerr::BadAccountId());
  const std::string user_id = c.meta.Claim ? c.meta.Claim->UserId : std::string();
  return base::GetAccount(db, user_id, account_id);
}

Result<AccountTarget> ResolveAccount(Call& c, base::NurvDB& db) {
  auto account = ReadAccount(c, db);
  if (!account) return Fail(account.error());
  auto provider = base::GetProvider(account->Type);
  if (!provider) return Fail(nerr::BadProvider());
  return AccountTarget{std::move(*account), std::move(provider)};
}

}  // namespace nurv::api::util
