// The HTTP API of resellers: the reseller entries (a validity window with a
// price factor) of one of the caller's accounts, kept by the account's
// adapter when it has the reseller ability. The package stores nothing.
#pragma once

namespace nurv::global {
struct NurvEntries;
}
namespace nurv::http {
class Router;
}

namespace nurv::api::reseller {

// Registers the package's routes on the HTTP server's router.
void RegisterHandlers(const global::NurvEntries& entries, http::Router& router);

}  // namespace nurv::api::reseller
