// The HTTP API of the signed-in user's profile, password and deletion, and
// the public site information read by the sign-in page.
#pragma once

namespace nurv::global {
struct NurvEntries;
}
namespace nurv::http {
class Router;
}

namespace nurv::api::user {

// Registers the package's routes on the HTTP server's router; nothing
// without the main database or the configuration.
void RegisterHandlers(const global::NurvEntries& entries, http::Router& router);

}  // namespace nurv::api::user
