// The HTTP API of sign-up, sign-in, token refresh, e-mail confirmation and
// password reset, Google sign-in, the second factor, desktop sign-in and the
// robot gateway's user context. Every route is one declaration of the route
// frame; the desktop and user-context routes answer in their own JSON shape
// with real statuses.
#pragma once

namespace nurv::global {
struct NurvEntries;
}
namespace nurv::http {
class Router;
}

namespace nurv::api::auth {

// Registers the package's routes on the HTTP server's router; nothing
// without the main database, the JWT signer or the configuration.
void RegisterHandlers(const global::NurvEntries& entries, http::Router& router);

}  // namespace nurv::api::auth
