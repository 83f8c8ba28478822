// CustomClaims: the payload of every token the server issues, and the rule
// that tells token kinds apart.
//
// JSON form (the token payload): "uid" and "email" always written, then
// "typ", "iss", "sub", "aud", "exp", "nbf", "iat", "jti", each left out when
// empty. Times are whole seconds since the Unix epoch.
//
// The generators and parsers of tokens are in token.h.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "common/record.h"

namespace nurv::base {

// Token kinds as read from the claims.
inline constexpr std::string_view kKindAccess = "access";
inline constexpr std::string_view kKindRefresh = "refresh";
inline constexpr std::string_view kKindEmail = "email";
inline constexpr std::string_view kKindMfa = "mfa";
// The e-mail claim of a second-factor step token written without "typ".
inline constexpr std::string_view kMfaPendingEmail = "mfa_pending";

// A JWT time claim: whole seconds since the Unix epoch.
struct NumericDate {
  std::chrono::sys_seconds Time{};
  bool operator==(const NumericDate&) const = default;
};

// The "aud" claim: written as a list, read from a list or a single text.
struct ClaimStrings {
  std::vector<std::string> Values;
  bool operator==(const ClaimStrings&) const = default;
};

struct CustomClaims {
  std::string UserId;
  std::string Email;
  std::string Typ;
  std::string Issuer;
  std::string Subject;
  ClaimStrings Audience;
  std::optional<NumericDate> ExpiresAt;
  std::optional<NumericDate> NotBefore;
  std::optional<NumericDate> IssuedAt;
  std::string ID;

  // First rule that applies: Typ when set; "mfa" for the e-mail
  // "mfa_pending"; "refresh" when there is an ID; "email" when there is an
  // e-mail; "access" otherwise.
  std::string Kind() const;
  CustomClaims Copy() const { return *this; }

  bool operator==(const CustomClaims&) const = default;
  static void Describe(common::RecordBuilder<CustomClaims>& b);
};

}  // namespace nurv::base

namespace nurv::common {

template <>
struct Codec<base::NumericDate> {
  static constexpr std::string_view kName = "numeric date";
  static constexpr std::string_view kSqlType = "bigint";
  static void Write(JsonWriter& w, const base::NumericDate& v);
  static Status Read(JsonIn in, base::NumericDate& v);
  static bool Empty(const base::NumericDate&) { return false; }
  static void ToSql(const base::NumericDate& v, SqlValue& s);
  static Status FromSql(std::string_view t, base::NumericDate& v);
};

template <>
struct Codec<base::ClaimStrings> {
  static constexpr std::string_view kName = "claim strings";
  static constexpr std::string_view kSqlType = "jsonb";
  static void Write(JsonWriter& w, const base::ClaimStrings& v);
  static Status Read(JsonIn in, base::ClaimStrings& v);
  static bool Empty(const base::ClaimStrings& v) { return v.Values.empty(); }
  static void ToSql(const base::ClaimStrings& v, SqlValue& s);
  static Status FromSql(std::string_view t, base::ClaimStrings& v);
};

}  // namespace nurv::common
