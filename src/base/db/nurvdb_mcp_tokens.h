// Personal MCP tokens in the main database (table `mcp_tokens`): creation,
// listing, revocation and validation by digest.
//
// Errors are plain: "invalid token name or lifetime" and the database's own
// errors; the MCP routes wrap them. Validation never says why a token was
// refused: a token that is not valid gives no result and no error; only a
// failing lookup is an error.
//
// Thread safety: as NurvDB, any number of threads.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/core/clock.h"
#include "base/core/mcp_token.h"
#include "base/core/user.h"
#include "base/db/nurv_db.h"
#include "error/error.h"

namespace nurv::base {

struct CreatedMCPToken {
  MCPToken Row;
  std::string Text;  // shown once, never stored
};
// A token of scope "mcp:read" for the user, expiring after `days` calendar
// days (1 to 365); the name is trimmed and must have 1 to 80 bytes.
Result<CreatedMCPToken> CreateMCPToken(NurvDB& db, std::string_view user_id, std::string_view name, int days,
                                       const Clock& clock = {});
// The user's tokens that are not revoked (expired ones included), newest
// first.
Result<std::vector<MCPToken>> ListMCPTokens(NurvDB& db, std::string_view user_id);
// True when an active token of that id and user was revoked now.
Result<bool> RevokeMCPToken(NurvDB& db, std::string_view user_id, std::string_view token_id);

struct ValidMCPToken {
  MCPToken Row;
  User Owner;
};
// The token row and its owner when the text is a live token (right form,
// digest found, scope "mcp:read", not revoked, not expired, owner neither
// missing, disabled nor owing a password change); stamps last_used_at.
Result<std::optional<ValidMCPToken>> ValidateMCPToken(NurvDB& db, std::string_view text, const Clock& clock = {});

}  // namespace nurv::base
