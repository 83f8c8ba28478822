// Personal MCP tokens: let an AI agent call the MCP endpoint as its owner,
// read-only, without the OAuth flow.
//
// Token text: "nurv_mcp_" followed by the unpadded URL-safe base64 of 32
// random bytes (43 characters, 52 in all). Only its digest is stored: the
// SHA-256 of the text's bytes as 64 lowercase hex digits. The text is shown
// once, in the answer to its creation, and never stored or logged.
//
// The table operations (create, list, revoke, validate) are in
// base/db/nurvdb_mcp_tokens.h.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "common/record.h"
#include "error/error.h"

namespace nurv::base {

inline constexpr std::string_view kMCPTokenPrefix = "nurv_mcp_";
inline constexpr size_t kMCPTokenLength = 52;
inline constexpr std::string_view kMCPScopeRead = "mcp:read";
inline constexpr size_t kMCPTokenNameMax = 80;
inline constexpr int kMCPTokenMaxDays = 365;

// A row of `mcp_tokens`. JSON shows id, name, scope and the times; never the
// owner, the digest or the revocation.
struct MCPToken {
  std::string ID;
  std::string UserID;
  std::string Name;
  std::string Scope;
  std::string Digest;
  common::Time CreatedAt{};
  common::Time ExpiresAt{};
  std::optional<common::Time> LastUsedAt;
  std::optional<common::Time> RevokedAt;

  static void Describe(common::RecordBuilder<MCPToken>& b);
};

// A freshly drawn token: its text, digest and row id (unpadded URL-safe
// base64 of 12 random bytes).
struct NewMCPTokenParts {
  std::string Text;
  std::string Digest;
  std::string ID;
};
Result<NewMCPTokenParts> DrawMCPToken();

std::string MCPTokenDigest(std::string_view text);
// The token form (prefix and length); checked before any database access.
bool HasMCPTokenForm(std::string_view text);

// The trimmed name when it has 1 to 80 bytes and the lifetime is 1 to 365
// days; otherwise "invalid token name or lifetime".
Result<std::string> CheckMCPTokenRequest(std::string_view name, int days);

// `from` plus `days` calendar days in the server's time zone.
common::Time AddCalendarDays(common::Time from, int days);

}  // namespace nurv::base
