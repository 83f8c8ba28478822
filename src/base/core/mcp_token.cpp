#include "base/core/mcp_token.h"

#include <ctime>

#include "base/core/crypto_util.h"
#include "common/round.h"

namespace nurv::base {

void MCPToken::Describe(common::RecordBuilder<MCPToken>& b) {
  b.Table("mcp_tokens");
  NURV_FIELD(b, ID, "id").PrimaryKey();
  NURV_FIELD(b, UserID, "userId").NoJson().NotNull().Index("idx_mcp_tokens_user_id");
  NURV_FIELD(b, Name, "name").NotNull();
  NURV_FIELD(b, Scope, "scope").NotNull();
  NURV_FIELD(b, Digest, "digest").NoJson().NotNull().Unique("idx_mcp_tokens_digest");
  NURV_FIELD(b, CreatedAt, "createdAt");
  NURV_FIELD(b, ExpiresAt, "expiresAt");
  NURV_FIELD(b, LastUsedAt, "lastUsedAt");
  NURV_FIELD(b, RevokedAt, "revokedAt").NoJson();
}

Result<NewMCPTokenParts> DrawMCPToken() {
  auto secret = RandomBytes(32);
  if (!secret) return Fail(secret.error());
  auto id = RandomBytes(12);
  if (!id) return Fail(id.error());
  NewMCPTokenParts p;
  p.Text = std::string(kMCPTokenPrefix) + Base64Encode(*secret, B64::kRawUrl);
  p.Digest = MCPTokenDigest(p.Text);
  p.ID = Base64Encode(*id, B64::kRawUrl);
  return p;
}

std::string MCPTokenDigest(std::string_view text) { return HexLower(Sha256(text)); }

bool HasMCPTokenForm(std::string_view text) {
  return text.size() == kMCPTokenLength && text.starts_with(kMCPTokenPrefix);
}

Result<std::string> CheckMCPTokenRequest(std::string_view name, int days) {
  std::string_view trimmed = common::TrimAsciiSpace(name);
  if (trimmed.empty() || trimmed.size() > kMCPTokenNameMax || days < 1 || days > kMCPTokenMaxDays) {
    return Fail(Error::Plain("invalid token name or lifetime"));
  }
  return std::string(trimmed);
}

common::Time AddCalendarDays(common::Time from, int days) {
  using namespace std::chrono;
  auto secs = floor<seconds>(from);
  auto frac = from - secs;
  std::time_t t = system_clock::to_time_t(system_clock::time_point(secs));
  std::tm tm{};
  localtime_r(&t, &tm);
  tm.tm_mday += days;
  tm.tm_isdst = -1;  // the same wall-clock time on the target day
  std::time_t moved = std::mktime(&tm);
  return common::Time(duration_cast<microseconds>(seconds(moved)) + frac);
}

}  // namespace nurv::base
