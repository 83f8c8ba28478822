// The per-account fan-out of unit computations: for one period, one adapter
// answer per account mapping (AccountAccessKey), each asked on the manager's
// pool under the identity of the account's owner and narrowed to what the
// mapping's grant allows. The answers are keyed by the account's id and the
// mapping's grant id.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/alloc/ruleset.h"
#include "base/model/account.h"
#include "base/model/includes.h"

namespace nurv::bill {

using AccountAccessKey = base::AccountAccessKey;
// The account of each mapping; none when the record no longer exists.
using AccountMap = std::map<AccountAccessKey, std::optional<base::Account>>;
using GroupByMap = std::map<AccountAccessKey, std::string>;
using FilterByMap = std::map<AccountAccessKey, base::Includes>;
using SkipRowMap = std::map<AccountAccessKey, bool>;

}  // namespace nurv::bill
