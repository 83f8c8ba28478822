// The cascades that delete an account, a domain, a unit or a virtual-tag key
// or value together with every record that refers to it, in one
// transaction: first the live references (access grants, virtual-tag rules,
// mappings and mount points, budgets, notifications, dashboards, anomaly
// settings, bill exports, chat robots; in that order, since later steps see
// the grants and mount points earlier ones removed), then the object itself
// and the records that exist only for it.
//
// Each runs on the session it is given, inside a transaction of its own
// (nested in the caller's), and returns the failing step's error unchanged,
// so the whole cascade rolls back.
#pragma once

#include <string_view>

#include "base/db/cascades_prune.h"
#include "base/db/orm/db.h"
#include "error/error.h"

namespace nurv::base {

// The records of the account (user id, account id) other than its row, which
// the caller has just deleted in the same transaction.
Status deleteAccountReferences(Session& tx, std::string_view user_id, std::string_view account_id);
// The domain of (user id, domain id) with its dependent records; 4006 for an
// empty id, "record not found" when the user has no such domain.
Status DeleteDomainCascade(Session& s, std::string_view user_id, std::string_view domain_id);
// The unit and its descendants; 4000 for an empty id or a unit the domain
// does not have.
Status DeleteUnitCascade(Session& s, std::string_view user_id, std::string_view domain_id, std::string_view unit_id);
// The virtual-tag key (value id empty) or one of its values; code 1000 for a
// missing identity or a value the key does not have.
Status DeleteVTagCascade(Session& s, std::string_view user_id, std::string_view key_id, std::string_view value_id);
// Steps one to nine over the reference, in order; stops at the first error.
Status deleteLiveReferences(Session& tx, deletedReference& ref);

}  // namespace nurv::base
