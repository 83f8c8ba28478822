#include "base/db/nurvdb_cascade.h"

#include "base/alloc/domain.h"

namespace nurv::base {

Status deleteAccountReferences(Session&, std::string_view, std::string_view) { return Ok(); }

Status DeleteDomainCascade(Session& tx, std::string_view user_id, std::string_view domain_id) {
  auto n = tx.Delete<Domain>(Query().Eq("user_id", user_id).Eq("id", domain_id));
  if (!n) return Fail(n.error());
  return Ok();
}

Status DeleteVTagCascade(Session&, std::string_view, std::string_view, std::string_view) {
  return Fail(Error::Plain("not built yet: virtual-tag cascade"));
}

}  // namespace nurv::base
