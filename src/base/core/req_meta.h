// ReqMeta: the context every manager, provider adapter and job step gets
// first: who acts (the token's claims and the loaded user), where to trace
// (the cursor), the HTTP request when there is one, a cancellation flag, a
// free-form payload and a callback for skipped work.
//
// API handlers build it with FromHttpContext, which is where every signed-in
// request is checked against the user's state, in this order:
//   2000 no verified token, 2004 not an access token (1006 when the claims do
//   not decode), then the user: 2001 unknown or deleted (1003 on a database
//   failure), 2014 disabled, 2017 must change the password first.
// Background work builds a detached one with NewReqMeta.
//
// Ownership and sharing: copies share the cursor, the HTTP context, the
// cancellation flag, the deadline, the user and the callback; each copy owns
// its claims and payload. From an HTTP request the flag is the request's own
// (set when the client goes away) and the deadline the request's.
//
// Thread safety: a context may be read by the worker tasks of one request or
// job; Cancel is atomic; nothing else changes after the context is shared.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/core/claims.h"
#include "base/core/http_context.h"
#include "base/core/user.h"
#include "common/record.h"
#include "error/error.h"

namespace nurv::platform {
class Cursor;
}

namespace nurv::base {

// How the request context loads the acting user (the main database's
// GetUserById: 2001 when there is no live user of that id, 1003 when the read
// fails).
class UserLookup {
 public:
  virtual ~UserLookup() = default;
  virtual Result<User> GetUserById(std::string_view id) = 0;
};

struct ReqMeta {
  // The caller's access-token claims; an empty record in a detached
  // context; absent when the request was built without token parsing.
  std::optional<CustomClaims> Claim;
  std::shared_ptr<platform::Cursor> Cursor;
  std::shared_ptr<HttpContext> Context;
  std::shared_ptr<std::atomic<bool>> Cancel;
  // When the work must be done (the request's deadline); max() for none.
  std::chrono::steady_clock::time_point Deadline = std::chrono::steady_clock::time_point::max();
  std::shared_ptr<const base::User> User;
  std::map<std::string, std::string> Payload;
  std::function<void(std::string_view scope, const Error& err)> OnSkip;

  static void Describe(common::RecordBuilder<ReqMeta>& b);

  // Calls OnSkip when it is set and there is an error.
  void Skip(std::string_view scope, const std::optional<Error>& err) const;
  bool Cancelled() const { return Cancel && Cancel->load(std::memory_order_relaxed); }

  // Shares cursor, context, flag, callback and user; copies the claims (an
  // empty record when there are none) and the payload.
  ReqMeta Copy() const;
  // As Copy, acting as `user`: the user set, the claims' user id and e-mail
  // replaced by the user's (kind, issuer and times kept).
  ReqMeta CopyWithUser(const base::User& user) const;
};

// A detached context for background work: empty claims and payload, a new
// flag, no user, and an in-memory HTTP context whose writes go nowhere.
ReqMeta NewReqMeta(std::shared_ptr<platform::Cursor> cursor);

// The context of an HTTP request. With parse_jwt false only the cursor,
// context, payload and flag are set; otherwise the token and the user are
// checked as described above.
Result<ReqMeta> FromHttpContext(std::shared_ptr<HttpContext> ctx, bool parse_jwt, UserLookup& users);

// One line of the order-type breakdown of a resource bill.
struct OrderByType {
  std::string Type;
  double Invoice = 0;
  double Payment = 0;
  int64_t Count = 0;
  static void Describe(common::RecordBuilder<OrderByType>& b);
  // Adds the other line's amounts and count; the type is kept.
  void Merge(const OrderByType& o);
};

}  // namespace nurv::base
