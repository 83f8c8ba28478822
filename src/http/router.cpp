#include "http/router.h"

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <map>

#include "http/context_impl.h"
#include "http/server_error.h"

namespace nurv::http {

struct Route {
  std::string method;
  std::string path;
  std::vector<std::string> param_names;  // in order of their segments
  std::vector<Middleware> middleware;
  Handler handler;
  RouteTraits traits;
};

struct Invocation {
  std::shared_ptr<const std::vector<Middleware>> global;
  std::shared_ptr<const Route> route;
};

struct Router::Node {
  std::map<std::string, std::unique_ptr<Node>, std::less<>> statics;
  std::unique_ptr<Node> param;
  std::shared_ptr<const Route> route;     // a route ending here
  std::shared_ptr<const Route> wildcard;  // a route whose "*name" starts here
};

struct Router::Tree {
  std::string method;
  Node root;
};

namespace {

std::vector<std::string_view> Split(std::string_view path) {
  // "/a/b" → ["a", "b"]; "/" → [""]; "/a/" → ["a", ""].
  std::vector<std::string_view> out;
  if (!path.empty() && path.front() == '/') path.remove_prefix(1);
  size_t start = 0;
  for (;;) {
    size_t slash = path.find('/', start);
    if (slash == std::string_view::npos) {
      out.push_back(path.substr(start));
      return out;
    }
    out.push_back(path.substr(start, slash - start));
    start = slash + 1;
  }
}

std::string JoinPath(std::string_view prefix, std::string_view path) {
  if (prefix.empty()) return std::string(path);
  std::string out(prefix);
  if (out.back() == '/' && !path.empty() && path.front() == '/') out.pop_back();
  if (out.back() != '/' && !path.empty() && path.front() != '/') out.push_back('/');
  out += path;
  return out;
}

void NotFound(Context& ctx) { WriteServerError(ctx, 404, "no route for " + std::string(ctx.Path())); }

}  // namespace

void Next::operator()() const {
  size_t i = index_;
  const auto& global = *inv_->global;
  if (i < global.size()) {
    global[i](*ctx_, Next(ctx_, inv_, i + 1));
    return;
  }
  i -= global.size();
  const auto& own = inv_->route->middleware;
  if (i < own.size()) {
    own[i](*ctx_, Next(ctx_, inv_, index_ + 1));
    return;
  }
  if (inv_->route->handler) inv_->route->handler(*ctx_);
}

RouteGroup RouteGroup::Group(std::string_view prefix, std::vector<Middleware> middleware) const {
  std::vector<Middleware> all = middleware_;
  all.insert(all.end(), std::make_move_iterator(middleware.begin()), std::make_move_iterator(middleware.end()));
  return RouteGroup(router_, JoinPath(prefix_, prefix), std::move(all));
}

void RouteGroup::UseInGroup(Middleware m) { middleware_.push_back(std::move(m)); }

void RouteGroup::Handle(std::string_view method, std::string_view path, Handler h) {
  Handle(method, path, {}, std::move(h));
}

void RouteGroup::Handle(std::string_view method, std::string_view path, std::vector<Middleware> middleware,
                        Handler h) {
  Handle(method, path, std::move(middleware), std::move(h), RouteTraits{});
}

void RouteGroup::Handle(std::string_view method, std::string_view path, std::vector<Middleware> middleware,
                        Handler h, RouteTraits traits) {
  std::vector<Middleware> all = middleware_;
  all.insert(all.end(), std::make_move_iterator(middleware.begin()), std::make_move_iterator(middleware.end()));
  router_->Add(method, JoinPath(prefix_, path), std::move(all), std::move(h), traits);
}

Router::Router()
    : RouteGroup(this, "", {}), global_(std::make_shared<const std::vector<Middleware>>()) {
  auto r = std::make_shared<Route>();
  r->handler = NotFound;
  no_route_ = r;
}

Router::~Router() = default;

void Router::Use(Middleware m) {
  std::unique_lock lock(mu_);
  auto next = std::make_shared<std::vector<Middleware>>(*global_);
  next->push_back(std::move(m));
  global_ = std::move(next);
}

void Router::NoRoute(Handler h) {
  auto r = std::make_shared<Route>();
  r->handler = std::move(h);
  std::unique_lock lock(mu_);
  no_route_ = r;
}

Status Router::Check() const {
  std::shared_lock lock(mu_);
  if (error_) return Fail(*error_);
  return Ok();
}

std::vector<Router::RouteInfo> Router::Routes() const {
  std::shared_lock lock(mu_);
  return routes_;
}

void Router::Add(std::string_view method, std::string path, std::vector<Middleware> middleware, Handler h,
                 RouteTraits traits) {
  auto fail = [&](std::string why) {
    Error e = Error::Plain(fmt::format("route {} {}: {}", method, path, why));
    spdlog::error(e.Text());
    std::unique_lock lock(mu_);
    if (!error_) error_ = e;
  };
  if (path.empty() || path.front() != '/') return fail("the path must start with \"/\"");
  if (method.empty() || method.find_first_of(" /\t") != std::string_view::npos) return fail("malformed method");
  auto route = std::make_shared<Route>();
  route->method = std::string(method);
  route->path = path;
  route->middleware = std::move(middleware);
  route->handler = std::move(h);
  route->traits = traits;
  auto segs = Split(path);
  for (size_t i = 0; i < segs.size(); ++i) {
    auto s = segs[i];
    if (s.starts_with(':') || s.starts_with('*')) {
      if (s.size() == 1) return fail("a parameter needs a name");
      if (s.front() == '*' && i + 1 != segs.size()) return fail("a wildcard must be the last segment");
      if (std::find(route->param_names.begin(), route->param_names.end(), s.substr(1)) != route->param_names.end()) {
        return fail("the parameter " + std::string(s) + " appears twice");
      }
      route->param_names.emplace_back(s.substr(1));
    } else if (s.empty() && i + 1 != segs.size()) {
      return fail("an empty segment");
    }
  }

  std::unique_lock lock(mu_);
  Tree* tree = nullptr;
  for (auto& t : trees_) {
    if (t->method == method) tree = t.get();
  }
  if (!tree) {
    trees_.push_back(std::make_unique<Tree>());
    tree = trees_.back().get();
    tree->method = std::string(method);
  }
  Node* node = &tree->root;
  for (size_t i = 0; i < segs.size(); ++i) {
    auto s = segs[i];
    if (s.starts_with('*')) {
      if (node->wildcard) {
        lock.unlock();
        return fail("already registered as " + node->wildcard->path);
      }
      node->wildcard = route;
      routes_.push_back({route->method, route->path});
      return;
    }
    std::unique_ptr<Node>* next;
    if (s.starts_with(':')) {
      next = &node->param;
    } else {
      auto it = node->statics.find(s);
      if (it == node->statics.end()) it = node->statics.emplace(std::string(s), nullptr).first;
      next = &it->second;
    }
    if (!*next) *next = std::make_unique<Node>();
    node = next->get();
  }
  if (node->route) {
    std::string existing = node->route->path;
    lock.unlock();
    return fail("already registered as " + existing);
  }
  node->route = route;
  routes_.push_back({route->method, route->path});
}

std::shared_ptr<const Route> Router::Lookup(std::string_view method, std::string_view path,
                                            std::vector<std::string>& captures) const {
  auto route = LookupIn(method, path, captures);
  // HEAD is GET without the body (the server leaves the body out).
  if (!route && method == "HEAD") route = LookupIn("GET", path, captures);
  return route;
}

std::shared_ptr<const Route> Router::LookupIn(std::string_view method, std::string_view path,
                                              std::vector<std::string>& captures) const {
  const Tree* tree = nullptr;
  for (const auto& t : trees_) {
    if (t->method == method) tree = t.get();
  }
  if (!tree) return nullptr;
  auto segs = Split(path);
  std::shared_ptr<const Route> found;
  // Depth-first: static, then parameter, then wildcard at every segment.
  std::function<bool(const Node*, size_t)> walk = [&](const Node* node, size_t i) -> bool {
    if (i == segs.size()) {
      if (node->route) {
        found = node->route;
        return true;
      }
      return false;
    }
    auto it = node->statics.find(segs[i]);
    if (it != node->statics.end() && walk(it->second.get(), i + 1)) return true;
    if (node->param && !segs[i].empty()) {
      captures.emplace_back(segs[i]);
      if (walk(node->param.get(), i + 1)) return true;
      captures.pop_back();
    }
    if (node->wildcard) {
      std::string rest;
      for (size_t k = i; k < segs.size(); ++k) {
        rest.push_back('/');
        rest.append(segs[k]);
      }
      captures.push_back(std::move(rest));
      found = node->wildcard;
      return true;
    }
    return false;
  };
  if (walk(&tree->root, 0)) return found;
  captures.clear();
  return nullptr;
}

Router::Match Router::Find(std::string_view method, std::string_view path) const {
  Match m;
  std::vector<std::string> captures;
  std::shared_lock lock(mu_);
  auto route = Lookup(method, path, captures);
  if (!route) return m;
  m.found = true;
  m.route = route->path;
  for (size_t i = 0; i < captures.size() && i < route->param_names.size(); ++i) {
    m.params.emplace_back(route->param_names[i], std::move(captures[i]));
  }
  return m;
}

RouteTraits Router::Traits(std::string_view method, std::string_view path) const {
  std::vector<std::string> captures;
  std::shared_lock lock(mu_);
  auto route = Lookup(method, path, captures);
  return route ? route->traits : RouteTraits{};
}

void Router::Serve(Context& ctx) const {
  Invocation inv;
  std::vector<std::string> captures;
  {
    std::shared_lock lock(mu_);
    inv.global = global_;
    inv.route = Lookup(ctx.Method(), ctx.Path(), captures);
    if (!inv.route) inv.route = no_route_;
  }
  auto& impl = ctx.impl();
  if (inv.route != no_route_) {
    impl.route = inv.route->path;
    impl.params.clear();
    for (size_t i = 0; i < captures.size() && i < inv.route->param_names.size(); ++i) {
      impl.params.emplace_back(inv.route->param_names[i], std::move(captures[i]));
    }
  }
  Next(&ctx, &inv, 0)();
}

}  // namespace nurv::http
