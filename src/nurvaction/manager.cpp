#include "nurvaction/manager.h"

#include "base/db/nurvdb_accounts.h"
#include "base/db/nurvdb_alloc.h"
#include "base/db/nurvdb_users.h"

namespace nurv::nurvaction {

Status Manager::MigrateMappingDefaults() {
  auto users = base::ListUsers(*nurvDB);
  if (!users) return Fail(users.error());
  for (const auto& user : *users) {
    auto domains = base::ListDomains(*nurvDB, user.Id);
    if (!domains) return Fail(domains.error());
    for (auto& domain : *domains) {
      if (auto st = base::KeepOneRuleset(*nurvDB, domain); !st) return st;
      for (const auto& [ruleset_id, ruleset] : domain.RulesetById) {
        if (auto st = base::MigrateMappingDefaults(*nurvDB, user.Id, domain.Id, ruleset_id); !st) return st;
        if (auto st = base::MigrateMappingLocks(*nurvDB, user.Id, domain.Id, ruleset_id, now_); !st) return st;
      }
    }
  }
  return Ok();
}

}  // namespace nurv::nurvaction
