#include "base/db/nurvdb_mcp_tokens.h"

#include "base/db/nurvdb_users.h"

namespace nurv::base {

Result<CreatedMCPToken> CreateMCPToken(NurvDB& db, std::string_view user_id, std::string_view name, int days,
                                       const Clock& clock) {
  auto trimmed = CheckMCPTokenRequest(name, days);
  if (!trimmed) return Fail(trimmed.error());
  auto parts = DrawMCPToken();
  if (!parts) return Fail(parts.error());
  auto now = (clock ? clock : Clock(&SystemNow))();
  CreatedMCPToken out;
  out.Row.ID = parts->ID;
  out.Row.UserID = user_id;
  out.Row.Name = std::move(*trimmed);
  out.Row.Scope = kMCPScopeRead;
  out.Row.Digest = parts->Digest;
  out.Row.CreatedAt = now;
  out.Row.ExpiresAt = AddCalendarDays(now, days);
  if (auto st = db.GetDBRaw().Create(out.Row); !st) return Fail(st.error());
  out.Text = std::move(parts->Text);
  return out;
}

Result<std::vector<MCPToken>> ListMCPTokens(NurvDB& db, std::string_view user_id) {
  return db.GetDBRaw().Find<MCPToken>(
      Query().Eq("user_id", user_id).Where("\"revoked_at\" IS NULL").Order("\"created_at\" DESC"));
}

Result<bool> RevokeMCPToken(NurvDB& db, std::string_view user_id, std::string_view token_id) {
  auto n = db.GetDBRaw().Exec(
      "UPDATE mcp_tokens SET revoked_at = now() WHERE id = ? AND user_id = ? AND revoked_at IS NULL", token_id,
      user_id);
  if (!n) return Fail(n.error());
  return n->Affected() > 0;
}

namespace {
constexpr int64_t kNoSuchUserCode = 2001;  // GetUserById: no live user of that id
}  // namespace

Result<std::optional<ValidMCPToken>> ValidateMCPToken(NurvDB& db, std::string_view text, const Clock& clock) {
  using None = std::optional<ValidMCPToken>;
  if (!HasMCPTokenForm(text)) return None();
  auto now = (clock ? clock : Clock(&SystemNow))();
  auto row = db.GetDBRaw().Take<MCPToken>(Query()
                                              .Eq("digest", MCPTokenDigest(text))
                                              .Eq("scope", kMCPScopeRead)
                                              .Where("\"revoked_at\" IS NULL")
                                              .Where("\"expires_at\" > ?", now));
  if (!row) return Fail(row.error());
  if (!row->has_value()) return None();
  auto owner = GetUserById(db, (*row)->UserID);
  // A missing owner refuses the token; a failed read is a failure.
  if (!owner) return owner.error().Code() == kNoSuchUserCode ? Result<None>(None()) : Fail(owner.error());
  if (owner->Disabled || owner->MustChangePassword) return None();
  // A failed stamp does not refuse the token.
  (void)db.GetDBRaw().Exec("UPDATE mcp_tokens SET last_used_at = ? WHERE id = ?", now, (*row)->ID);
  ValidMCPToken out{std::move(**row), std::move(*owner)};
  out.Row.LastUsedAt = now;
  return None(std::move(out));
}

}  // namespace nurv::base
