// The Tencent provider database's schema at start-up: the legacy table name
// mended, the five tables migrated, the group-bill covering index made. A
// failing step stops start-up naming its table; a server without its tables
// would fail every later request instead.
#pragma once

#include "error/error.h"

#include <string_view>

namespace nurv::base {
class Session;
struct Account;
}  // namespace nurv::base

namespace nurv::provider::tencent::model {

Status MigrateTencentTables(base::Session& db);

// Every provider row of the account (resource bills, resources, discounts,
// metrics, group bills), by its id and owner, all or none: a failure leaves
// every table as it was. The requesting user must own the account and the
// account must be of provider_name.
Status DeleteAccountRows(base::Session& db, const base::Account& account, std::string_view claim_user_id,
                         std::string_view provider_name);

}  // namespace nurv::provider::tencent::model
