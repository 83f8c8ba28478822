// The route frame: one typed registration per route gives everything the
// API packages share, so a handler holds only its own logic.
//
//   util::Routes routes(router, util::RouteEnv::From(entries), "bill");
//   routes.POST<GetABillReq, GetABillResp>("/v1/nurv/prov/account/:accountId/bill", "Account bill")
//       .Param(util::AccountIdParam())
//       .Handle([h](util::Call& c, const GetABillReq& req, GetABillResp& resp) -> Status {
//         auto bill = h->billManager->GetABill(c.meta, c.Param("accountId"), req);
//         if (!bill) return Fail(bill.error());
//         resp.Data.Bill = std::move(*bill);
//         return Ok();
//       });
//
// For every request the frame, in this order:
//   1. opens the handler's span on the request's cursor (closed after the
//      answer is written);
//   2. makes the response record (list members start as [] unless declared
//      NullIfEmpty) and the responder over it;
//   3. builds ReqMeta (FromHttpContext; with NoToken() without the token and
//      user checks), whose cancellation flag and deadline are the request's;
//   4. reads the path parameters, refusing empty ones as each PathParam says
//      (3000 "Bad account id", 4006 "Bad domain id", …);
//   5. binds the request record: a JSON body when the request declares JSON
//      content, or always with JsonBody() (an empty body then reads as {})
//      (an empty or malformed body, a wrong type, a missing Required() member
//      or a OneOf() mismatch is 1000 "Bad request" with the binding error as
//      cause), else the query and form fields named like the
//      record's members; GET and DELETE bind the query; NoBody binds nothing.
//      BindFirst() binds before step 3;
//   6. runs the handler inside the request's statement deadline
//      (base/db/orm/deadline.h): statements get the time left as their
//      statement_timeout, and a failure after the deadline is answered as
//      "Request timed out" (1006, the failure as cause);
//   7. a failure (a step's or the handler's) goes through Observe into the
//      record's code and error; a thrown exception is answered by Defer
//      (1006, or the code of a thrown coded Error); then the record is
//      written as JSON with HTTP 200, unless the handler answered itself.
// Guarded() puts DemoMode first in the route's chain, Use() adds a guard of
// the route's own after it (before any of the steps); OperationId() names
// the route in the API description.
//
// Handlers take (Call&, const Req&, Resp&) or (ReqMeta&, const Req&, Resp&)
// and return Status. File() routes answer a file themselves
// (c.http.WriteFile / WriteBytes) and the envelope only on refusal; Stream()
// routes answer a stream (http::SseWriter over c.http), run on the server's
// stream threads (never holding a request worker) and may set their own
// Timeout(); Own() routes answer entirely themselves (plain JSON with a real
// status, a redirect), with the envelope only for the frame's refusals.
// MaxBody() raises the body limit of 1 MiB for uploads.
//
// The API description (api_docs.h) is generated from the same registration.
//
// Thread safety: register at start-up; the registered handler runs
// concurrently for many requests and shares only what the lambda captures.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <source_location>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "api/util/api_docs.h"
#include "api/util/responder.h"
#include "base/core/req_meta.h"
#include "common/record.h"
#include "error/error.h"
#include "http/router.h"

namespace nurv::platform {
class ConfigEntry;
}
namespace nurv::global {
struct NurvEntries;
}

namespace nurv::api::util {

inline constexpr size_t kDefaultMaxBody = 1 << 20;

// A path parameter and what an empty value is answered with.
struct PathParam {
  std::string name;
  std::function<Error()> refusal;  // null: an empty value is passed on as given
  bool trim = false;               // white space around the value is removed first
};
PathParam AccountIdParam();  // "accountId", 3000 "Bad account id"
PathParam DomainIdParam();   // "domainId", 4006 "Bad domain id"
PathParam ProvTypeParam();   // "provType", 2006 "Unsupported provider type"
// Not refused when empty.
PathParam OptionalParam(std::string name, bool trim = false);
// Refused when empty with an error without code (answered as 1006).
PathParam PlainRefusedParam(std::string name, std::string error_text);
// Refused when empty with the given coded error.
PathParam CodedParam(std::string name, std::function<Error()> refusal, bool trim = false);

// The request record of routes without one.
struct NoBody {
  static void Describe(common::RecordBuilder<NoBody>&) {}
};

// The response record of routes that answer themselves: the envelope of a
// refusal (code and error, no data).
struct OwnAnswerResp {
  int64_t Code = 0;
  nurv::Error Error;
  static void Describe(common::RecordBuilder<OwnAnswerResp>& b);
};

// What the frame needs from the process.
struct RouteEnv {
  std::shared_ptr<const platform::ConfigEntry> config;  // mode.demo for the guard
  std::shared_ptr<base::UserLookup> users;              // the acting user of token-checked routes
  // Over the wiring record's configuration and main database.
  static RouteEnv From(const global::NurvEntries& entries);
};

// One request as a handler sees it besides its records.
class Call {
 public:
  Call(http::Context& ctx, base::ReqMeta m) : http(ctx), meta(std::move(m)) {}
  http::Context& http;
  base::ReqMeta meta;

  // A path parameter as step 4 read it (trimmed where the route says).
  std::string Param(std::string_view name) const;
  // A query parameter; empty when absent.
  std::string Query(std::string_view name) const;
  std::string Header(std::string_view name) const;

 private:
  friend struct FrameAccess;
  std::vector<std::pair<std::string, std::string>> params_;
};

enum class AnswerKind { kEnvelope, kFile, kStream, kOwn };

// The frame's steps that can refuse a request before the handler runs.
enum class FrameStep { kContext, kParam, kBind };
// Writes a refusal in a route's own shape (an Own() route's plain JSON with a
// real status) instead of the envelope.
using OwnRefusalFn = std::function<void(http::Context&, FrameStep, const Error&)>;

// The type-erased registration (route.cpp).
struct RouteSpec {
  std::string method;
  std::string path;
  std::string summary;
  std::string operation_id;
  std::string tag;
  std::source_location where;
  bool guarded = false;
  // Guards of the route's own, run after the demo guard and before the frame.
  std::vector<http::Middleware> middleware;
  bool token = true;
  bool bind_first = false;
  // The body is read as JSON whatever the method and content type (an empty
  // body as {}).
  bool json_body = false;
  bool lenient_body = false;
  std::vector<PathParam> params;
  AnswerKind answer = AnswerKind::kEnvelope;
  size_t max_body = kDefaultMaxBody;
  std::chrono::milliseconds timeout{0};
  // What a binding failure is answered with (default BadRequest(cause)).
  std::function<Error(const Error&)> bind_refusal;
  // Set: refusals of the steps are written by it instead of the envelope.
  OwnRefusalFn own_refusal;
  TypeRef request;   // desc null: NoBody
  TypeRef response;
};

// Runs steps 3 to 7 for one request; `bind` fills the request record,
// `handle` runs the handler.
void RunFrame(const RouteSpec& spec, const RouteEnv& env, http::Context& ctx, Responder& r,
              const std::function<Status()>& bind, const std::function<Status(Call&)>& handle);
// Binds a request record from the request (step 5); `json_body`: see RouteSpec.
Status BindRequest(const http::Context& ctx, const common::RecordDesc& desc, void* record, bool json_body = false);
// Registers the chain and the description of a finished spec.
void RegisterRoute(http::Router& router, const RouteEnv& env, RouteSpec spec, http::Handler handler);

template <class Req, class Resp>
class [[nodiscard]] RouteBuilder {
 public:
  RouteBuilder(http::Router& router, const RouteEnv& env, RouteSpec spec)
      : router_(router), env_(env), spec_(std::move(spec)) {}

  RouteBuilder& Guarded() { return spec_.guarded = true, *this; }
  // The operation id of the API description ("METHOD path" by default).
  RouteBuilder& OperationId(std::string id) { return spec_.operation_id = std::move(id), *this; }
  RouteBuilder& NoToken() { return spec_.token = false, *this; }
  RouteBuilder& Use(http::Middleware m) { return spec_.middleware.push_back(std::move(m)), *this; }
  RouteBuilder& BindFirst() { return spec_.bind_first = true, *this; }
  RouteBuilder& JsonBody() { return spec_.json_body = true, *this; }
  // A body that does not bind is no error: what it did not fill keeps its
  // zero value.
  RouteBuilder& LenientBody() { return spec_.lenient_body = true, *this; }
  RouteBuilder& Param(PathParam p) { return spec_.params.push_back(std::move(p)), *this; }
  RouteBuilder& File() { return spec_.answer = AnswerKind::kFile, *this; }
  RouteBuilder& Stream() { return spec_.answer = AnswerKind::kStream, *this; }
  RouteBuilder& Own() { return spec_.answer = AnswerKind::kOwn, *this; }
  RouteBuilder& MaxBody(size_t bytes) { return spec_.max_body = bytes, *this; }
  RouteBuilder& Timeout(std::chrono::milliseconds t) { return spec_.timeout = t, *this; }
  RouteBuilder& BindRefusal(std::function<Error(const Error&)> f) { return spec_.bind_refusal = std::move(f), *this; }
  RouteBuilder& OwnRefusal(OwnRefusalFn f) { return spec_.own_refusal = std::move(f), *this; }

  // Registers the route with its handler (see above for the forms).
  template <class F>
  void Handle(F fn) {
    RouteSpec spec = spec_;
    auto shared = std::make_shared<const RouteSpec>(spec);
    RouteEnv env = env_;
    http::Handler h = [shared, env, fn = std::move(fn)](http::Context& ctx) {
      Serve<Resp>(
          ctx,
          [&](Responder& r, Resp& resp) {
            Req req{};
            auto bind = [&]() -> Status {
              if constexpr (std::is_same_v<Req, NoBody>) {
                return Ok();
              } else {
                return BindRequest(ctx, common::DescOf<Req>(), &req, shared->json_body);
              }
            };
            auto handle = [&](Call& c) -> Status {
              if constexpr (std::is_invocable_r_v<Status, const F&, Call&, const Req&, Resp&>) {
                return fn(c, std::as_const(req), resp);
              } else {
                static_assert(std::is_invocable_r_v<Status, const F&, base::ReqMeta&, const Req&, Resp&>,
                              "a handler takes (Call&, const Req&, Resp&) or (ReqMeta&, const Req&, Resp&)");
                return fn(c.meta, std::as_const(req), resp);
              }
            };
            RunFrame(*shared, env, ctx, r, bind, handle);
          },
          shared->where);
    };
    RegisterRoute(router_, env_, std::move(spec), std::move(h));
  }

 private:
  http::Router& router_;
  const RouteEnv& env_;
  RouteSpec spec_;
};

// The routes of one API package.
class Routes {
 public:
  // `tag` names the package in the API description.
  Routes(http::Router& router, RouteEnv env, std::string tag)
      : router_(router), env_(std::move(env)), tag_(std::move(tag)) {}

  template <class Req, class Resp>
  RouteBuilder<Req, Resp> Route(std::string_view method, std::string_view path, std::string summary,
                                std::source_location where = std::source_location::current()) {
    RouteSpec s;
    s.method = std::string(method);
    s.path = std::string(path);
    s.summary = std::move(summary);
    s.tag = tag_;
    s.where = where;
    if constexpr (!std::is_same_v<Req, NoBody>) s.request = Ref<Req>();
    s.response = Ref<Resp>();
    return RouteBuilder<Req, Resp>(router_, env_, std::move(s));
  }

#define NURV_ROUTE_METHOD(M)                                                                               \
  template <class Req, class Resp>                                                                         \
  RouteBuilder<Req, Resp> M(std::string_view path, std::string summary,                                    \
                            std::source_location where = std::source_location::current()) {                \
    return Route<Req, Resp>(#M, path, std::move(summary), where);                                          \
  }
  NURV_ROUTE_METHOD(GET)
  NURV_ROUTE_METHOD(POST)
  NURV_ROUTE_METHOD(PUT)
  NURV_ROUTE_METHOD(PATCH)
  NURV_ROUTE_METHOD(DELETE)
#undef NURV_ROUTE_METHOD

  const RouteEnv& env() const { return env_; }

 private:
  http::Router& router_;
  RouteEnv env_;
  std::string tag_;
};

}  // namespace nurv::api::util
