// The HTTP API of the resource inventory.
//
// Not built yet: RegisterHandlers registers no routes, so none of this
// package's paths answers.
#pragma once

namespace nurv::global {
struct NurvEntries;
}
namespace nurv::http {
class Router;
}

namespace nurv::api::resource {

// Registers the package's routes on the HTTP server's router.
void RegisterHandlers(const global::NurvEntries& entries, http::Router& router);

}  // namespace nurv::api::resource
