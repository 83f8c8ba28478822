// The HTTP API of cloud accounts and their audit notices.
//
// All 26 routes are registered; the handlers not built yet answer code 1006
// "<handler> is not built yet" and change nothing.
#pragma once

#include <set>
#include <string>
#include <string_view>

namespace nurv::global {
struct NurvEntries;
}
namespace nurv::http {
class Router;
}

namespace nurv::api::util {
class Call;
}

namespace nurv::api::account {

// The ids given under a query key: every occurrence split at ",", each piece
// trimmed, empty pieces dropped.
std::set<std::string> ParseQueryIdSet(const util::Call& c, std::string_view key);

// Registers the package's routes on the HTTP server's router.
void RegisterHandlers(const global::NurvEntries& entries, http::Router& router);

}  // namespace nurv::api::account
