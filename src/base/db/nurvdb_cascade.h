// The cascades that remove the records depending on a deleted account or
// domain. Both run inside the caller's transaction and return the database's
// error unchanged, so that the transaction rolls back as a whole.
//
// For now they remove what this package holds directly: the domain row, and
// nothing beyond the account row its caller deletes; the dependent tables
// are added here as their storage lands.
#pragma once

#include <string_view>

#include "base/db/orm/db.h"
#include "error/error.h"

namespace nurv::base {

// The records of the account (user id, account id) other than its row.
Status deleteAccountReferences(Session& tx, std::string_view user_id, std::string_view account_id);
// The domain row of (user id, domain id) and its dependent records.
Status DeleteDomainCascade(Session& tx, std::string_view user_id, std::string_view domain_id);
// The virtual-tag key (value id empty) or one of its values, with every
// record naming it, in one transaction (nested inside the caller's).
Status DeleteVTagCascade(Session& s, std::string_view user_id, std::string_view key_id, std::string_view value_id);

}  // namespace nurv::base
