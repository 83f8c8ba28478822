#include "provider/common/provider_start.h"

#include "base/db/orm/db.h"

namespace nurv::provider::common {

Status StartProviderDatabase(base::Db& db, const std::function<Status(base::Session&)>& migrate,
                             IndexStarter* indexes, std::string_view provider_key) {
  if (db.DryRun()) return Ok();
  if (auto st = migrate(db); !st) return st;
  if (indexes != nullptr) indexes->StartIndexes(db, provider_key);
  return Ok();
}

}  // namespace nurv::provider::common
