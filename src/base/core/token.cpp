#include "base/core/token.h"

#include "base/core/http_context.h"
#include "base/core/jwt.h"
#include "common/uid.h"
#include "error/nerr.h"

namespace nurv::base {

namespace {

using std::chrono::floor;
using std::chrono::seconds;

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

Result<std::string> SignCoded(const CustomClaims& c, JwtSigner& signer) {
  auto token = signer.SignJwt(&c);
  if (!token) return Fail(nerr::Wrap(token.error()));
  return token;
}

}  // namespace

Result<std::string> GenerateAccessToken(std::string_view user_id, JwtSigner& signer) {
  auto now = signer.Now();
  return SignCoded(Stamp(kKindAccess, user_id, now, floor<seconds>(now) + std::chrono::minutes(30)), signer);
}

Result<std::string> GenerateAccessTokenForDify(std::string_view user_id, JwtSigner& signer) {
  auto now = signer.Now();
  return SignCoded(Stamp(kKindAccess, user_id, now, floor<seconds>(now) + std::chrono::days(3650)), signer);
}

Result<RefreshTokenText> GenerateRefreshToken(std::string_view user_id, common::Time expires_at,
                                              JwtSigner& signer) {
  CustomClaims c = Stamp(kKindRefresh, user_id, signer.Now(), floor<seconds>(expires_at));
  c.ID = "jti" + common::NewUid();
  auto token = signer.SignJwt(&c);
  if (!token) return Fail(token.error());
  return RefreshTokenText{std::move(*token), c.ID};
}

Result<std::string> GenerateEmailVerificationToken(std::string_view user_id, std::string_view email,
                                                   JwtSigner& signer) {
  auto now = signer.Now();
  CustomClaims c = Stamp(kKindEmail, user_id, now, floor<seconds>(now) + std::chrono::hours(24));
  c.Email = email;
  return SignCoded(c, signer);
}

Result<CustomClaims> ClaimsOf(const platform::VerifiedToken& token) {
  auto c = common::FromJson<CustomClaims>(token.claims_json);
  if (!c) return Fail(nerr::Wrap(c.error()));
  return c;
}

Result<CustomClaims> GetCustomClaimsFromContext(const HttpContext& ctx) {
  const platform::VerifiedToken* token = ctx.Token();
  if (token == nullptr) return Fail(nerr::MissingJwt());
  auto claims = ClaimsOf(*token);
  if (!claims) return claims;
  if (claims->Kind() != kKindAccess) return Fail(nerr::BadJwtToken());
  return claims;
}

Result<CustomClaims> GetCustomClaimsFromToken(std::string_view token, JwtSigner& signer) {
  auto verified = signer.VerifyJwt(token);
  if (!verified) return Fail(nerr::Wrap(verified.error()));
  return ClaimsOf(*verified);
}

Result<CustomClaims> ParseToken(std::string_view token, std::string_view kind, JwtSigner& signer) {
  auto claims = GetCustomClaimsFromToken(token, signer);
  if (!claims) return claims;
  if (claims->Kind() != kind) return Fail(nerr::BadJwtToken());
  return claims;
}

}  // namespace nurv::base
