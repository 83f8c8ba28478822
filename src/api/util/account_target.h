// The account that a route under /v1/nurv/prov/account/:accountId acts on:
// the caller's own account of that id and the adapter of its provider type.
// An account of another user is not found, so a handler never reaches
// another user's records through it.
//
// Thread safety: stateless; call from any request.
#pragma once

#include <memory>

#include "base/model/account.h"
#include "error/error.h"

namespace nurv::base {
class NurvDB;
class Provider;
}  // namespace nurv::base

namespace nurv::api::util {

class Call;

struct AccountTarget {
  base::Account account;
  std::shared_ptr<base::Provider> provider;
};

// Refusals in this order: 3000 "Bad account id" (empty path parameter), the
// account read's errors unchanged (3003 "Account does not exist", 1003),
// 2006 "Unsupported provider type" (no adapter of the account's type).
Result<AccountTarget> ResolveAccount(Call& c, base::NurvDB& db);
// The same account without its adapter (3000, then the read's errors).
Result<base::Account> ReadAccount(Call& c, base::NurvDB& db);

}  // namespace nurv::api::util
