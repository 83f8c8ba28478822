// The HTTP API of cloud accounts and their audit notices.
//
// All 26 routes are registered; the handlers not built yet answer code 1006
// "<handler> is not built yet" and change nothing.
#pragma once

namespace nurv::global {
struct NurvEntries;
}
namespace nurv::http {
class Router;
}

namespace nurv::api::account {

// Registers the package's routes on the HTTP server's router.
void RegisterHandlers(const global::NurvEntries& entries, http::Router& router);

}  // namespace nurv::api::account
