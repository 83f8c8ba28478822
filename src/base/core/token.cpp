#include "base/core/token.h"

#include "base/core/http_context.h"
#include "base/core/jwt.h"
#include "common/uid.h"
#include "error/nerr.h"
#include "platform/boot/cursor.h"

namespace nurv::base {

namespace {

using std::chrono::floor;
using std::chrono::seconds;

platform::Operation Open(platform::Cursor* cursor, const char* name) {
  return cursor ? cursor->ClickNamed(name) : platform::Operation{};
}

CustomClaims Stamp(std::string_view typ, std::string_view user_id, common::Time now_precise,
                   std::chrono::sys_seconds expires) {
  auto now = floor<seconds>(now_precise);
  CustomClaims c;
  c.UserId = user_id;
  c.Typ = typ;
  c.Issuer = kTokenIssuer;
  c.IssuedAt = NumericDate{now};
  c.NotBefore = NumericDate{now};
  c.ExpiresAt = NumericDate{expires};
  return c;
}

// Signs; a failure is observed on the operation and comes back coded.
Result<std::string> SignCoded(platform::Operation& op, const CustomClaims& c, JwtSigner& signer) {
  auto token = signer.SignJwt(&c);
  if (!token) return Fail(op.ObserveError(token.error()));
  return token;
}

}  // namespace

Result<std::string> GenerateAccessToken(platform::Cursor* cursor, std::string_view user_id, JwtSigner& signer) {
  auto op = Open(cursor, "GenerateAccessToken");
  auto now = signer.Now();
  return SignCoded(op, Stamp(kKindAccess, user_id, now, floor<seconds>(now) + std::chrono::minutes(30)), signer);
}

Result<std::string> GenerateAccessTokenForDify(platform::Cursor* cursor, std::string_view user_id,
                                               JwtSigner& signer) {
  auto op = Open(cursor, "GenerateAccessTokenForDify");
  auto now = signer.Now();
  return SignCoded(op, Stamp(kKindAccess, user_id, now, floor<seconds>(now) + std::chrono::days(3650)), signer);
}

Result<RefreshTokenText> GenerateRefreshToken(platform::Cursor* cursor, std::string_view user_id,
                                              common::Time expires_at, JwtSigner& signer) {
  auto op = Open(cursor, "GenerateRefreshToken");
  CustomClaims c = Stamp(kKindRefresh, user_id, signer.Now(), floor<seconds>(expires_at));
  c.ID = "jti" + common::NewUid();
  auto token = signer.SignJwt(&c);
  if (!token) {
    // Counted on the trace, but the caller gets the signer's own error.
    (void)op.ObserveError(token.error());
    return Fail(token.error());
  }
  return RefreshTokenText{std::move(*token), c.ID};
}

Result<std::string> GenerateEmailVerificationToken(platform::Cursor* cursor, std::string_view user_id,
                                                   std::string_view email, JwtSigner& signer) {
  auto op = Open(cursor, "GenerateEmailVerificationToken");
  auto now = signer.Now();
  CustomClaims c = Stamp(kKindEmail, user_id, now, floor<seconds>(now) + std::chrono::hours(24));
  c.Email = email;
  return SignCoded(op, c, signer);
}

Result<CustomClaims> ClaimsOf(const platform::VerifiedToken& token) {
  auto c = common::FromJson<CustomClaims>(token.claims_json);
  if (!c) return Fail(nerr::Wrap(c.error()));
  return c;
}

Result<CustomClaims> GetCustomClaimsFromContext(platform::Cursor* cursor, const HttpContext& ctx) {
  auto op = Open(cursor, "GetCustomClaimsFromContext");
  const platform::VerifiedToken* token = ctx.Token();
  if (token == nullptr) return Fail(nerr::MissingJwt());
  auto claims = ClaimsOf(*token);
  if (!claims) return Fail(op.ObserveError(claims.error()));
  if (claims->Kind() != kKindAccess) return Fail(nerr::BadJwtToken());
  if (cursor) cursor->AddField("userId", claims->UserId);
  return claims;
}

Result<CustomClaims> GetCustomClaimsFromToken(platform::Cursor* cursor, std::string_view token, JwtSigner& signer) {
  auto op = Open(cursor, "GetCustomClaimsFromToken");
  auto verified = signer.VerifyJwt(token);
  if (!verified) return Fail(op.ObserveError(verified.error()));
  auto claims = ClaimsOf(*verified);
  if (!claims) return Fail(op.ObserveError(claims.error()));
  return claims;
}

Result<CustomClaims> ParseToken(platform::Cursor* cursor, std::string_view token, std::string_view kind,
                                JwtSigner& signer) {
  auto op = Open(cursor, "ParseToken");
  auto claims = GetCustomClaimsFromToken(cursor, token, signer);
  if (!claims) return claims;
  if (claims->Kind() != kind) return Fail(nerr::BadJwtToken());
  return claims;
}

}  // namespace nurv::base
