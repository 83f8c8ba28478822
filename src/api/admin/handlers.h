// The HTTP API of the administrator console under /v1/nurv/admin: the
// sign-in (POST /v1/nurv/admin/login, a password for a session token) and the
// guard `Auth` that every other console route sits behind (the header
// X-Nurv-Admin must carry a valid session token). Console answers carry real
// HTTP statuses with {"data": …} or {"error": "<message>"}. A demo server
// has no console: nothing is registered.
//
// Built: users (list, create one or in bulk, disable, re-enable, set a
// temporary password, delete), the site settings and the mail server view.
// Not built yet: saving and testing the mail server, keys, accounts, system
// view, diagnostics and MCP status: those paths have no route.
#pragma once

#include <memory>
#include <string_view>

#include "http/router.h"

namespace nurv::global {
struct NurvEntries;
}

namespace nurv::api::admin {

class ConsoleAuth;

inline constexpr std::string_view kSessionHeader = "X-Nurv-Admin";

// Registers the package's routes on the HTTP server's router.
void RegisterHandlers(const global::NurvEntries& entries, http::Router& router);

// The console's guard: 401 {"error":"sign in to Admin again"} unless the
// session header holds a valid token.
http::Middleware Auth(std::shared_ptr<const ConsoleAuth> auth);

}  // namespace nurv::api::admin
