// Token generators and parsers over the JWT signer.
//
// Issued tokens (times cut to whole seconds, now read once per token,
// "nbf" = "iat" = now, issuer "Tarnwick", no subject or audience):
//   access        typ "access",  uid,         expires in 30 minutes
//   assistant     typ "access",  uid,         expires in 3650 days
//   refresh       typ "refresh", uid, jti,    expires when the caller says
//   e-mail        typ "email",   uid, email,  expires in 24 hours
//
// Errors: a missing verified token is 2000, a token of the wrong kind 2004,
// a token that fails verification or whose claims do not decode 1006 (with
// the reason as cause).
//
// Each operation opens one timed operation on the trace cursor it is given
// (none: no tracing) and reports its failure through it.
//
// Thread safety: stateless; safe from any thread.
#pragma once

#include <string>
#include <string_view>

#include "base/core/claims.h"
#include "common/record.h"
#include "error/error.h"
#include "platform/boot/token_verifier.h"

namespace nurv::platform {
class Cursor;
}

namespace nurv::base {

class JwtSigner;
class HttpContext;

inline constexpr std::string_view kTokenIssuer = "Tarnwick";

Result<std::string> GenerateAccessToken(platform::Cursor* cursor, std::string_view user_id, JwtSigner& signer);
// The long-lived access token handed to the assistant application.
Result<std::string> GenerateAccessTokenForDify(platform::Cursor* cursor, std::string_view user_id,
                                               JwtSigner& signer);

struct RefreshTokenText {
  std::string Token;
  std::string ID;  // "jti" followed by a new unique id; the caller stores it
};
// Fails with the signer's own (plain) error.
Result<RefreshTokenText> GenerateRefreshToken(platform::Cursor* cursor, std::string_view user_id,
                                              common::Time expires_at, JwtSigner& signer);

Result<std::string> GenerateEmailVerificationToken(platform::Cursor* cursor, std::string_view user_id,
                                                   std::string_view email, JwtSigner& signer);

// The claims of the token the HTTP layer verified: 2000 without one, 2004
// when it is not an access token, 1006 when its claims do not decode. On
// success the user id becomes the cursor's field "userId".
Result<CustomClaims> GetCustomClaimsFromContext(platform::Cursor* cursor, const HttpContext& ctx);
// Verifies a token text with the signer and decodes its claims (1006 on any
// failure).
Result<CustomClaims> GetCustomClaimsFromToken(platform::Cursor* cursor, std::string_view token, JwtSigner& signer);
// As GetCustomClaimsFromToken, then 2004 unless the kind equals `kind`
// exactly (case matters).
Result<CustomClaims> ParseToken(platform::Cursor* cursor, std::string_view token, std::string_view kind,
                                JwtSigner& signer);

// The claims of a verified token (1006 when they do not decode).
Result<CustomClaims> ClaimsOf(const platform::VerifiedToken& token);

}  // namespace nurv::base
