#include "base/core/claims.h"

#include <cmath>

namespace nurv::base {

std::string CustomClaims::Kind() const {
  if (!Typ.empty()) return Typ;
  if (Email == kMfaPendingEmail) return std::string(kKindMfa);
  if (!ID.empty()) return std::string(kKindRefresh);
  if (!Email.empty()) return std::string(kKindEmail);
  return std::string(kKindAccess);
}

void CustomClaims::Describe(common::RecordBuilder<CustomClaims>& b) {
  NURV_FIELD(b, UserId, "uid");
  NURV_FIELD(b, Email, "email");
  NURV_FIELD(b, Typ, "typ").OmitEmpty();
  NURV_FIELD(b, Issuer, "iss").OmitEmpty();
  NURV_FIELD(b, Subject, "sub").OmitEmpty();
  NURV_FIELD(b, Audience, "aud").OmitEmpty();
  NURV_FIELD(b, ExpiresAt, "exp").OmitEmpty();
  NURV_FIELD(b, NotBefore, "nbf").OmitEmpty();
  NURV_FIELD(b, IssuedAt, "iat").OmitEmpty();
  NURV_FIELD(b, ID, "jti").OmitEmpty();
}

}  // namespace nurv::base

namespace nurv::common {

void Codec<base::NumericDate>::Write(JsonWriter& w, const base::NumericDate& v) {
  w.Int(v.Time.time_since_epoch().count());
}

Status Codec<base::NumericDate>::Read(JsonIn in, base::NumericDate& v) {
  if (!in.IsNumber()) return Fail(JsonTypeError(kName, in));
  double secs = in.GetDouble();
  if (in.type() == JsonIn::Type::Int) {
    v.Time = std::chrono::sys_seconds(std::chrono::seconds(in.GetInt()));
  } else if (in.type() == JsonIn::Type::Uint) {
    v.Time = std::chrono::sys_seconds(std::chrono::seconds(static_cast<int64_t>(in.GetUint())));
  } else if (std::isfinite(secs) && std::fabs(secs) < 9e15) {
    // Other libraries may write fractions; the claim's precision is seconds.
    v.Time = std::chrono::sys_seconds(std::chrono::seconds(static_cast<int64_t>(std::trunc(secs))));
  } else {
    return Fail(JsonTypeError(kName, in));
  }
  return Ok();
}

void Codec<base::NumericDate>::ToSql(const base::NumericDate& v, SqlValue& s) {
  s.text = std::to_string(v.Time.time_since_epoch().count());
}

Status Codec<base::NumericDate>::FromSql(std::string_view t, base::NumericDate& v) {
  int64_t x = 0;
  if (auto st = ParseSqlInt(t, x); !st) return st;
  v.Time = std::chrono::sys_seconds(std::chrono::seconds(x));
  return Ok();
}

void Codec<base::ClaimStrings>::Write(JsonWriter& w, const base::ClaimStrings& v) {
  Codec<std::vector<std::string>>::Write(w, v.Values);
}

Status Codec<base::ClaimStrings>::Read(JsonIn in, base::ClaimStrings& v) {
  if (in.IsString()) {
    v.Values = {in.GetString()};
    return Ok();
  }
  return Codec<std::vector<std::string>>::Read(in, v.Values);
}

void Codec<base::ClaimStrings>::ToSql(const base::ClaimStrings& v, SqlValue& s) { s.text = ToJson(v.Values); }

Status Codec<base::ClaimStrings>::FromSql(std::string_view t, base::ClaimStrings& v) {
  return JsonColumnCodec<std::vector<std::string>>::FromSql(t, v.Values);
}

}  // namespace nurv::common
