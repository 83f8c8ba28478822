// The Tencent provider database's schema at start-up: the legacy table name
// mended, the five tables migrated, the group-bill covering index made. A
// failing step stops start-up naming its table; a server without its tables
// would fail every later request instead.
#pragma once

#include "error/error.h"

namespace nurv::base {
class Session;
}  // namespace nurv::base

namespace nurv::provider::tencent::model {

Status MigrateTencentTables(base::Session& db);

}  // namespace nurv::provider::tencent::model
