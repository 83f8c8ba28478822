// The HTTP API of discounts: the discount types of a provider, and the
// discounts of one of the caller's accounts, kept by the account's adapter.
// The package stores nothing itself.
#pragma once

namespace nurv::global {
struct NurvEntries;
}
namespace nurv::http {
class Router;
}

namespace nurv::api::discount {

// Registers the package's routes on the HTTP server's router.
void RegisterHandlers(const global::NurvEntries& entries, http::Router& router);

}  // namespace nurv::api::discount
