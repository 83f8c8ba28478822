#include "base/core/req_meta.h"

#include "base/core/token.h"
#include "error/nerr.h"
#include "platform/boot/cursor.h"

namespace nurv::base {

void ReqMeta::Describe(common::RecordBuilder<ReqMeta>& b) {
  NURV_FIELD(b, Claim, "claim");
  NURV_FIELD(b, Payload, "payload");
}

void ReqMeta::Skip(std::string_view scope, const std::optional<Error>& err) const {
  if (OnSkip && err) OnSkip(scope, *err);
}

ReqMeta ReqMeta::Copy() const {
  ReqMeta m;
  m.Claim = Claim ? Claim->Copy() : CustomClaims{};
  m.Cursor = Cursor;
  m.Context = Context;
  m.Cancel = Cancel;
  m.Deadline = Deadline;
  m.User = User;
  m.Payload = Payload;
  m.OnSkip = OnSkip;
  return m;
}

ReqMeta ReqMeta::CopyWithUser(const base::User& user) const {
  ReqMeta m = Copy();
  m.User = std::make_shared<const base::User>(user);
  m.Claim->UserId = user.Id;
  m.Claim->Email = user.Email;
  return m;
}

ReqMeta NewReqMeta(std::shared_ptr<platform::Cursor> cursor) {
  ReqMeta m;
  m.Claim = CustomClaims{};
  m.Cursor = std::move(cursor);
  m.Context = std::make_shared<RecorderHttpContext>();
  m.Cancel = std::make_shared<std::atomic<bool>>(false);
  return m;
}

Result<ReqMeta> FromHttpContext(std::shared_ptr<HttpContext> ctx, bool parse_jwt, UserLookup& users) {
  ReqMeta m;
  m.Cursor = ctx ? ctx->SharedCursor() : nullptr;
  m.Context = ctx;
  m.Cancel = ctx ? ctx->CancelFlag() : nullptr;
  if (!m.Cancel) m.Cancel = std::make_shared<std::atomic<bool>>(false);
  if (ctx) m.Deadline = ctx->Deadline();
  if (!parse_jwt) return m;
  if (!ctx) return Fail(nerr::MissingJwt());

  auto claims = GetCustomClaimsFromContext(m.Cursor.get(), *ctx);
  if (!claims) return Fail(nerr::Wrap(claims.error()));
  m.Claim = std::move(*claims);

  auto user = users.GetUserById(m.Claim->UserId);
  if (!user) return Fail(user.error());
  if (user->Disabled) return Fail(nerr::UserDisabled());
  if (user->MustChangePassword) return Fail(nerr::PasswordChangeRequired());
  m.User = std::make_shared<const base::User>(std::move(*user));
  return m;
}

void OrderByType::Describe(common::RecordBuilder<OrderByType>& b) {
  NURV_FIELD(b, Type, "type");
  NURV_FIELD(b, Invoice, "invoice");
  NURV_FIELD(b, Payment, "payment");
  NURV_FIELD(b, Count, "count");
}

void OrderByType::Merge(const OrderByType& o) {
  Invoice += o.Invoice;
  Payment += o.Payment;
  Count += o.Count;
}

}  // namespace nurv::base
