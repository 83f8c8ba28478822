// The HTTP API of bill exports.
//
// Not built yet: RegisterHandlers registers no routes, so none of this
// package's paths answers.
// (The namespace carries an underscore: `export` is a keyword.)
#pragma once

namespace nurv::global {
struct NurvEntries;
}
namespace nurv::http {
class Router;
}

namespace nurv::api::export_ {

// Registers the package's routes on the HTTP server's router.
void RegisterHandlers(const global::NurvEntries& entries, http::Router& router);

}  // namespace nurv::api::export_
