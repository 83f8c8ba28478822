// Router: routes by method and path template, route groups and the
// middleware chain.
//
// Templates are made of segments: static text, ":name" (one non-empty
// segment) and, last only, "*name" (the rest of the path, starting with
// "/"). At each segment a static match is tried first, then a parameter,
// then a wildcard, backtracking when a branch finds no route:
//
//   router.GET("/v1/nurv/prov/account/:accountId/bill", handler);
//   auto g = router.Group("/v1/nurv/bill", {DemoGuard()});
//   g.POST("/sankey", handler);                           // /v1/nurv/bill/sankey
//   g.POST("/export", {RateLimit()}, handler);            // route middleware
//
// A middleware gets the context and `next`, runs the rest of the chain by
// calling next() (at most once) and may act before and after it; not calling
// it ends the request there:
//
//   http::Middleware Timing() {
//     return [](http::Context& ctx, const http::Next& next) {
//       auto start = std::chrono::steady_clock::now();
//       next();
//       ctx.SetHeader("X-Elapsed", ...);
//     };
//   }
//
// Order of a request's chain: the router's middleware (Use) in the order
// they were added, whenever that was; then the group's middleware as they
// stood when the route was registered; then the route's own; then the
// handler. A HEAD request without a HEAD route of its own is served by the
// GET route (the server sends only the head of the answer). A request that
// matches no route runs the router's middleware and then the not-found
// handler (404 with the server's error body by default).
//
// Registering a route twice (same method and same template shape) or a
// malformed one (no leading "/", an empty segment, a parameter without a
// name or named twice, a wildcard not last, a malformed method) is recorded,
// logged, and reported by Check(), which start-up calls once every package
// has registered (the process ends with it).
//
// A route may carry RouteTraits (its body limit, its deadline, whether its
// answer is a long stream) that the server reads before the chain runs.
//
// Thread safety: routes may be registered while the server serves (start-up
// registers the API after the listener is up); matching takes a shared lock.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <vector>

#include "error/error.h"
#include "http/context.h"

namespace nurv::http {

class Next;
using Handler = std::function<void(Context&)>;
using Middleware = std::function<void(Context&, const Next&)>;

struct Route;
struct Invocation;

// What the server needs to know of a route before its chain runs.
struct RouteTraits {
  size_t max_body_bytes = 0;          // 0: the server's limit
  std::chrono::milliseconds timeout{0};  // the request's deadline; 0: the server's
  // A long answer (a stream): its chain runs on the server's stream threads,
  // not on the request workers.
  bool detached = false;
  // A chain that never blocks (no database, no upstream, no file): it runs
  // on the I/O thread that read the request, sparing the hand-over to a
  // worker, and answers even while every worker is busy.
  bool inline_io = false;
};

// Runs the rest of the chain.
class Next {
 public:
  void operator()() const;

 private:
  friend class Router;
  Next(Context* ctx, const Invocation* inv, size_t index) : ctx_(ctx), inv_(inv), index_(index) {}
  Context* ctx_;
  const Invocation* inv_;
  size_t index_;
};

class Router;

class RouteGroup {
 public:
  // A group under this one: its prefix is appended, its middleware run after
  // this group's.
  RouteGroup Group(std::string_view prefix, std::vector<Middleware> middleware = {}) const;
  // Adds middleware for the routes registered on this group from now on.
  void UseInGroup(Middleware m);

  void Handle(std::string_view method, std::string_view path, Handler h);
  void Handle(std::string_view method, std::string_view path, std::vector<Middleware> middleware, Handler h);
  void Handle(std::string_view method, std::string_view path, std::vector<Middleware> middleware, Handler h,
              RouteTraits traits);

  void GET(std::string_view path, Handler h) { Handle("GET", path, std::move(h)); }
  void POST(std::string_view path, Handler h) { Handle("POST", path, std::move(h)); }
  void PUT(std::string_view path, Handler h) { Handle("PUT", path, std::move(h)); }
  void DELETE(std::string_view path, Handler h) { Handle("DELETE", path, std::move(h)); }
  void PATCH(std::string_view path, Handler h) { Handle("PATCH", path, std::move(h)); }
  void HEAD(std::string_view path, Handler h) { Handle("HEAD", path, std::move(h)); }
  void OPTIONS(std::string_view path, Handler h) { Handle("OPTIONS", path, std::move(h)); }
  void GET(std::string_view path, std::vector<Middleware> m, Handler h) { Handle("GET", path, std::move(m), std::move(h)); }
  void POST(std::string_view path, std::vector<Middleware> m, Handler h) { Handle("POST", path, std::move(m), std::move(h)); }
  void PUT(std::string_view path, std::vector<Middleware> m, Handler h) { Handle("PUT", path, std::move(m), std::move(h)); }
  void DELETE(std::string_view path, std::vector<Middleware> m, Handler h) { Handle("DELETE", path, std::move(m), std::move(h)); }
  void PATCH(std::string_view path, std::vector<Middleware> m, Handler h) { Handle("PATCH", path, std::move(m), std::move(h)); }

  const std::string& Prefix() const { return prefix_; }

 protected:
  RouteGroup(Router* router, std::string prefix, std::vector<Middleware> middleware)
      : router_(router), prefix_(std::move(prefix)), middleware_(std::move(middleware)) {}

  Router* router_;
  std::string prefix_;
  std::vector<Middleware> middleware_;
};

class Router : public RouteGroup {
 public:
  Router();
  ~Router();
  Router(const Router&) = delete;
  Router& operator=(const Router&) = delete;

  // Adds middleware that every request runs, routes registered before
  // included.
  void Use(Middleware m);
  // The handler of requests that match no route.
  void NoRoute(Handler h);

  // The first registration error, if any.
  Status Check() const;

  struct RouteInfo {
    std::string method;
    std::string path;
  };
  std::vector<RouteInfo> Routes() const;

  // Matches the request, fills its parameters and route template, and runs
  // the chain.
  void Serve(Context& ctx) const;
  // The traits of the route a request would reach; defaults when none.
  RouteTraits Traits(std::string_view method, std::string_view path) const;

  // The result of matching, for tests and tools.
  struct Match {
    bool found = false;
    std::string route;
    HeaderList params;
  };
  Match Find(std::string_view method, std::string_view path) const;

 private:
  friend class RouteGroup;
  struct Node;
  struct Tree;
  void Add(std::string_view method, std::string path, std::vector<Middleware> middleware, Handler h,
           RouteTraits traits);
  std::shared_ptr<const Route> Lookup(std::string_view method, std::string_view path,
                                      std::vector<std::string>& captures) const;
  std::shared_ptr<const Route> LookupIn(std::string_view method, std::string_view path,
                                        std::vector<std::string>& captures) const;

  mutable std::shared_mutex mu_;
  std::vector<std::unique_ptr<Tree>> trees_;
  std::shared_ptr<const std::vector<Middleware>> global_;
  std::shared_ptr<const Route> no_route_;
  std::vector<RouteInfo> routes_;
  std::optional<Error> error_;
};

}  // namespace nurv::http
