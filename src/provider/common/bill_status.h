// Whether an account has stored bills (for a month, or at all) and in which
// currency, read from a provider's group-bill table.
//
// Thread safety: one read per call.
#pragma once

#include <string>
#include <string_view>

#include "base/contract/provider_results.h"
#include "base/db/orm/db.h"
#include "base/model/account.h"
#include "error/nerr.h"

namespace nurv::provider::common {

// GroupRow is the provider's stored group-bill row (with a BillBase `Base`).
// The user's row of the account (and month when given) with a currency
// makes the bill available in that currency; otherwise default_currency.
template <class GroupRow>
Result<base::ABillStatus> BillStatus(base::Session& db, const base::Account& account, std::string_view user_id,
                                     std::string_view month, std::string_view default_currency) {
  base::ABillStatus s;
  s.AccountId = account.Id;
  s.AccountName = account.Name;
  s.AccountType = account.Type;
  base::Query q;
  q.Eq("user_id", std::string(user_id)).Eq("account_id", account.Id).Where("\"currency\" <> ''");
  if (!month.empty()) q.Eq("timestamp", std::string(month));
  auto row = db.Take<GroupRow>(q);
  if (!row) return Fail(nerr::SysError(row.error()));
  s.IsBillAvailable = row->has_value();
  s.Currency = s.IsBillAvailable ? (*row)->Base.Currency : std::string(default_currency);
  return s;
}

}  // namespace nurv::provider::common
