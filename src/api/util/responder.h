// Responder: how every ordinary API handler answers. The answer is the
// handler's response record (`Code`, `Data`, `Error`, written in that order)
// as JSON with HTTP 200, also for failures: clients read the outcome from
// "code". A failure's public message goes out under error.message; its cause
// and stack only go to the log.
//
// A handler runs inside Serve, which opens the handler's timed operation on
// the request's cursor, builds the response record and the responder, and
// guarantees the answer on every path, also when the handler throws:
//
//   void Handler::GetABill(http::Context& c) {
//     util::Serve<base::GetABillResp>(c, [&](util::Responder& r, base::GetABillResp& resp) {
//       auto meta = base::FromHttpContext(util::AdaptHttpContext(c), true, users_);
//       if (!meta) return r.Observe(meta.error());
//       ...
//       resp.Finish(std::move(bill));
//     });
//   }
//
// Observe records a failure: the error is logged through the operation, made
// coded (a plain error becomes 1006 "System error, please contact nurv-dev
// for help") and stored in the record's Error and Code. A second call
// replaces the first. Defer writes the answer; given the exception that
// aborted the handler, it first answers that exception as a failure (a
// coded Error keeps its code, anything else is 1006) and logs
// "panic occurred: <text>\n<stack>". Nothing is written when the handler has
// already answered itself (a file, a stream).
//
// Thread safety: one responder per request, used by the task that runs the
// handler.
#pragma once

#include <exception>
#include <functional>
#include <source_location>
#include <string>
#include <string_view>
#include <utility>

#include "common/record.h"
#include "error/error.h"
#include "http/context.h"
#include "platform/boot/cursor.h"

namespace nurv::api::util {

class Responder {
 public:
  // The record has `Error`, `Code` or both (a download's record has no
  // data; some records have no error member); each is set where it exists.
  template <class Resp>
    requires(requires(Resp r, nurv::Error e) { r.Error = e; } || requires(Resp r) { r.Code = int64_t{}; })
  Responder(http::Context& ctx, platform::Operation& op, Resp& resp)
      : ctx_(ctx),
        op_(op),
        set_error_([&resp](const nurv::Error& e) {
          // Only the member's presence is tested: the copies themselves
          // must compile, so a changed Error never silently stops them.
          if constexpr (requires { resp.Error; }) resp.Error = e;
          if constexpr (requires { resp.Code; }) resp.Code = e.Code();
        }),
        render_([&resp] {
          if constexpr (common::Described<Resp>) {
            return common::ToJson(resp);
          } else {
            return std::string("{}");
          }
        }) {}

  // Records a failure (never call it with a success).
  void Observe(const nurv::Error& err);
  // Writes the answer; `abort` is the exception that ended the handler, if
  // any.
  void Defer(std::exception_ptr abort = nullptr);

 private:
  http::Context& ctx_;
  platform::Operation& op_;
  std::function<void(const nurv::Error&)> set_error_;
  std::function<std::string()> render_;
};

// Runs a handler body with its operation, response record and responder.
template <class Resp, class Body>
void Serve(http::Context& ctx, Body&& body, std::source_location where = std::source_location::current()) {
  platform::Operation op = ctx.Cursor().Click(where);
  Resp resp{};
  Responder r(ctx, op, resp);
  try {
    std::forward<Body>(body)(r, resp);
  } catch (...) {
    r.Defer(std::current_exception());
    op.Release();
    return;
  }
  r.Defer();
  op.Release();
}

// The text of the stack of the calling thread, one frame per line pair
// (function, then tab and file:line).
std::string ThreadStackDump();

// {"error": message}: the failure body of routes that answer with real HTTP
// statuses instead of the envelope.
std::string ErrorBody(std::string_view message);

}  // namespace nurv::api::util
