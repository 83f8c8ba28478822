// Stored records of the core runtime held by the main database: refresh
// tokens, the MCP authorisation server's clients and sessions, and the audit
// log. Their meaning and most operations belong to the services that write
// them; the main database declares their tables here once.
#pragma once

#include <cstdint>
#include <string>

#include "common/record.h"

namespace nurv::base {

// Raw bytes, stored as bytea and written in JSON as hex text.
struct Bytes {
  std::string data;
  bool operator==(const Bytes&) const = default;
};

// One issued refresh token (the token itself is not stored).
struct RefreshToken {
  common::Time CreatedAt{};
  common::Time UpdatedAt{};
  int64_t Id = 0;  // from the table's sequence
  std::string UserId;
  std::string JwtId;
  int64_t ExpiresAt = 0;  // milliseconds since the Unix epoch
  static void Describe(common::RecordBuilder<RefreshToken>& b);
};

// An OAuth client registered by an MCP agent.
struct MCPOAuthClient {
  std::string Id;
  std::string Name;
  std::string RedirectURIs;
  common::Time CreatedAt{};
  static void Describe(common::RecordBuilder<MCPOAuthClient>& b);
};

// OAuth state (codes, tokens, requests) of the MCP authorisation server.
struct MCPOAuthSession {
  std::string Key;
  std::string Kind;
  std::string RequestId;
  std::string UserId;
  std::string ClientId;
  Bytes Payload;
  common::Time ExpiresAt{};
  std::optional<common::Time> RevokedAt;
  static void Describe(common::RecordBuilder<MCPOAuthSession>& b);
};

// One audit record of a change to an account or an anomaly subscription.
struct AuditLog {
  common::Time CreatedAt{};
  common::Time UpdatedAt{};
  std::string Id;  // "audit-" + the hex of a new unique id
  std::string Name;
  std::string Type;
  std::string UserId;
  common::RawJson Payload;
  static void Describe(common::RecordBuilder<AuditLog>& b);
  static constexpr bool kUpsertOnInsert = true;
  void BeforeCreate();
};

// The 40 lower-case hex digits of the bytes of a new unique id's text.
std::string NewHexUid();

}  // namespace nurv::base

namespace nurv::common {
template <>
struct Codec<base::Bytes> {
  static constexpr std::string_view kName = "bytes";
  static constexpr std::string_view kSqlType = "bytea";
  static void Write(JsonWriter& w, const base::Bytes& v);
  static Status Read(JsonIn in, base::Bytes& v);
  static bool Empty(const base::Bytes& v) { return v.data.empty(); }
  static void ToSql(const base::Bytes& v, SqlValue& s);
  static Status FromSql(std::string_view t, base::Bytes& v);
};
}  // namespace nurv::common
