// The HTTP API of exchange rates: the caller's exchange set (the reference
// rates with the caller's own overrides) and its chart, the supported
// currency codes, and the caller's overrides of one date's rates.
#pragma once

namespace nurv::global {
struct NurvEntries;
}
namespace nurv::http {
class Router;
}

namespace nurv::api::exchange {

// Registers the package's routes on the HTTP server's router.
void RegisterHandlers(const global::NurvEntries& entries, http::Router& router);

}  // namespace nurv::api::exchange
