// The HTTP API of access grants: an owner's grantees, teams, memberships and
// grants under /v1/nurv/rbac, and what others share with the caller under
// /v1/nurv/shared. The work is the sharing manager's (rbac::Manager); the
// routes bind, check and answer.
#pragma once

namespace nurv::global {
struct NurvEntries;
}
namespace nurv::http {
class Router;
}

namespace nurv::api::rbac {

// Registers the package's routes on the HTTP server's router.
void RegisterHandlers(const global::NurvEntries& entries, http::Router& router);

}  // namespace nurv::api::rbac
