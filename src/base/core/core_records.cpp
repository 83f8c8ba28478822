#include "base/core/core_records.h"

#include "base/core/crypto_util.h"
#include "common/uid.h"

namespace nurv::base {

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

Status Unhex(std::string_view text, std::string& out) {
  if (text.size() % 2 != 0) return Fail(Error::Plain("odd number of hex digits"));
  out.clear();
  out.reserve(text.size() / 2);
  for (size_t i = 0; i < text.size(); i += 2) {
    int hi = HexDigit(text[i]);
    int lo = HexDigit(text[i + 1]);
    if (hi < 0 || lo < 0) return Fail(Error::Plain("bad hex digit"));
    out += static_cast<char>(hi * 16 + lo);
  }
  return Ok();
}
}  // namespace

std::string NewHexUid() { return HexLower(common::NewUid()); }

void RefreshToken::Describe(common::RecordBuilder<RefreshToken>& b) {
  NURV_FIELD(b, CreatedAt, "createdAt").NoJson().CreateTime();
  NURV_FIELD(b, UpdatedAt, "updatedAt").NoJson().UpdateTime();
  NURV_FIELD(b, Id, "id").PrimaryKey().AutoIncrement();
  NURV_FIELD(b, UserId, "userId").Index();
  NURV_FIELD(b, JwtId, "jwtId").Index();
  NURV_FIELD(b, ExpiresAt, "expiresAt").Index();
  b.Table("refresh_tokens");
}

void MCPOAuthClient::Describe(common::RecordBuilder<MCPOAuthClient>& b) {
  NURV_FIELD(b, Id, "id").PrimaryKey();
  NURV_FIELD(b, Name, "name");
  NURV_FIELD(b, RedirectURIs, "redirectUris");
  NURV_FIELD(b, CreatedAt, "createdAt");
  b.Table("mcpo_auth_clients");
}

void MCPOAuthSession::Describe(common::RecordBuilder<MCPOAuthSession>& b) {
  NURV_FIELD(b, Key, "key").PrimaryKey();
  NURV_FIELD(b, Kind, "kind").Index();
  NURV_FIELD(b, RequestId, "requestId").Index();
  NURV_FIELD(b, UserId, "userId").Index();
  NURV_FIELD(b, ClientId, "clientId").Index();
  NURV_FIELD(b, Payload, "payload");
  NURV_FIELD(b, ExpiresAt, "expiresAt").Index();
  NURV_FIELD(b, RevokedAt, "revokedAt");
  b.Table("mcpo_auth_sessions");
}

void AuditLog::Describe(common::RecordBuilder<AuditLog>& b) {
  NURV_FIELD(b, CreatedAt, "createdAt").NoJson().CreateTime();
  NURV_FIELD(b, UpdatedAt, "updatedAt").NoJson().UpdateTime();
  NURV_FIELD(b, Id, "id").PrimaryKey();
  NURV_FIELD(b, Name, "name").Index();
  NURV_FIELD(b, Type, "type").Index();
  NURV_FIELD(b, UserId, "userId").Index();
  NURV_FIELD(b, Payload, "payload");
  b.Table("audit_log");
}

void AuditLog::BeforeCreate() { Id = "audit-" + NewHexUid(); }

}  // namespace nurv::base

namespace nurv::common {

void Codec<base::Bytes>::Write(JsonWriter& w, const base::Bytes& v) { w.String(base::HexLower(v.data)); }

Status Codec<base::Bytes>::Read(JsonIn in, base::Bytes& v) {
  if (!in.IsString()) return Fail(JsonTypeError(kName, in));
  return base::Unhex(in.GetString(), v.data);
}

// bytea's hex input and output form: "\x" and two digits per byte.
void Codec<base::Bytes>::ToSql(const base::Bytes& v, SqlValue& s) { s.text = "\\x" + base::HexLower(v.data); }

Status Codec<base::Bytes>::FromSql(std::string_view t, base::Bytes& v) {
  if (!t.starts_with("\\x")) return Fail(SqlParseError(kName, t));
  return base::Unhex(t.substr(2), v.data);
}

}  // namespace nurv::common
