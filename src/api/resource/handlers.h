// The HTTP API of the resource inventory: lists, summary, facets,
// statistics, details and metrics of the caller's stored resources. Every
// route reads the signed-in caller's rows only and changes nothing.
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
