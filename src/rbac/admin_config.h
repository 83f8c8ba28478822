// The shared-access configuration an owner administers.
//
// Thread safety: stateless; safe from any thread.
#pragma once

#include <string_view>

#include "base/core/req_meta.h"
#include "error/error.h"

namespace nurv::base {
class NurvDB;
}

namespace nurv::rbac {

// Deletes all grantees the claim's user administers, then all their teams
// (the database cascades to grants and memberships); the first failure is
// returned.
Status ClearAdminRbacConfig(base::NurvDB& db, std::string_view admin_id);
// The same for the claim's user; 2004 without one.
Status ClearAdminRbacConfig(base::NurvDB& db, base::ReqMeta& meta);

}  // namespace nurv::rbac
