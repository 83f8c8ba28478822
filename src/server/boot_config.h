// The built-in boot document of nurv-server: every entry the process needs,
// complete, so that the program starts without a file. A deployment changes
// it through NURV_BOOT_<PATH> environment variables or replaces it with
// `--boot <file>` (platform/boot/app.h).
//
// Not built in: the PostgreSQL password, the real database address and
// `cryptoToken` (the key of the default cipher of stored secrets); the
// deployment sets them.
#pragma once

#include <string_view>

namespace nurv::server {

extern const std::string_view kBootConfig;

// The paths that pass the JWT check without a token (prefix match,
// case-sensitive), as the built-in document lists them.
inline constexpr std::string_view kJwtExemptPrefixes[] = {
    "/v1/nurv/login",
    "/v1/nurv/signup",
    "/v1/nurv/refresh-token",
    "/v1/nurv/desktop-login/exchange",
    "/v1/nurv/prov/types",
    "/v1/nurv/admin/",
    "/v1/nurv/remote-mcp",
    "/.well-known/oauth-",
    "/v1/nurv/oauth/register",
    "/v1/nurv/oauth/start",
    "/v1/nurv/oauth/token",
    "/v1/nurv/confirm-email",
    "/v1/nurv/resend-email",
    "/v1/nurv/email-reset-password",
    "/v1/nurv/reset-password",
    "/v1/nurv/site-info",
    "/v1/nurv/login/google",
    "/v1/nurv/mfa/verify",
    "/v1/nurv/robot-webhook/hook/",
    "/v1/nurv/internal/user-context/",
    "/v1/nurv/robot-webhook/platform/resolve",
    "/v1/nurv/robot-webhook/platform/",
    "/v1/nurv/robot-webhook/internal/",
    "/v1/nurv/robot-webhook/credential/",
    "/v1/nurv/robot-credential/user/",
};

}  // namespace nurv::server
