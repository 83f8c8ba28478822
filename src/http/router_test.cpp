#include "http/router.h"

#include <gtest/gtest.h>

#include "http/bind.h"
#include "http/context_impl.h"

namespace nurv::http {
namespace {

Context::Request Req(std::string method, std::string path, std::string query = "") {
  Context::Request r;
  r.method = std::move(method);
  r.path = path;
  r.target = path + (query.empty() ? "" : "?" + query);
  r.raw_query = std::move(query);
  return r;
}

TEST(Router, MatchingTable) {
  Router r;
  auto h = [](Context&) {};
  r.GET("/v1/nurv/prov/account/:accountId/bill", h);
  r.GET("/v1/nurv/prov/account/list", h);
  r.GET("/v1/nurv/prov/account/:accountId", h);
  r.GET("/v1/nurv/prov/:kind/list", h);
  r.GET("/static/*filepath", h);
  r.GET("/static/special", h);
  r.GET("/", h);
  r.GET("/a/b/", h);
  r.POST("/v1/nurv/prov/account/:id/bill", h);  // other method, other parameter name
  ASSERT_TRUE(r.Check());

  struct Case {
    std::string method, path;
    std::string route;  // empty: no match
    HeaderList params;
  };
  const Case cases[] = {
      {"GET", "/v1/nurv/prov/account/acc-1/bill", "/v1/nurv/prov/account/:accountId/bill", {{"accountId", "acc-1"}}},
      {"POST", "/v1/nurv/prov/account/acc-1/bill", "/v1/nurv/prov/account/:id/bill", {{"id", "acc-1"}}},
      // Static before parameter, at the same segment.
      {"GET", "/v1/nurv/prov/account/list", "/v1/nurv/prov/account/list", {}},
      {"GET", "/v1/nurv/prov/account/other", "/v1/nurv/prov/account/:accountId", {{"accountId", "other"}}},
      // Backtracking: the static branch "account" has no "list" under a parameter.
      {"GET", "/v1/nurv/prov/aws/list", "/v1/nurv/prov/:kind/list", {{"kind", "aws"}}},
      {"GET", "/static/special", "/static/special", {}},
      {"GET", "/static/css/site.css", "/static/*filepath", {{"filepath", "/css/site.css"}}},
      {"GET", "/static/", "/static/*filepath", {{"filepath", "/"}}},
      {"GET", "/static", "", {}},
      {"GET", "/", "/", {}},
      {"GET", "/a/b/", "/a/b/", {}},
      {"GET", "/a/b", "", {}},
      {"GET", "/v1/nurv/prov/account//bill", "", {}},  // a parameter is never empty
      {"PUT", "/v1/nurv/prov/account/list", "", {}},
      {"GET", "/v1/nurv/prov/account/acc-1/bill/more", "", {}},
  };
  for (const auto& c : cases) {
    auto m = r.Find(c.method, c.path);
    EXPECT_EQ(m.found, !c.route.empty()) << c.method << " " << c.path;
    EXPECT_EQ(m.route, c.route) << c.path;
    EXPECT_EQ(m.params, c.params) << c.path;
  }
}

TEST(Router, RegistrationErrors) {
  const std::vector<std::string> bad = {"no-slash", "/a/:", "/a/*", "/a/*rest/b"};
  for (const auto& p : bad) {
    Router r;
    r.GET(p, [](Context&) {});
    EXPECT_FALSE(r.Check()) << p;
  }
  Router r;
  r.GET("/a/:id", [](Context&) {});
  r.GET("/a/:other", [](Context&) {});
  auto st = r.Check();
  ASSERT_FALSE(st);
  EXPECT_EQ(st.error().Text(), "route GET /a/:other: already registered as /a/:id");
  EXPECT_EQ(r.Routes().size(), 1u);
}

TEST(Router, MiddlewareOrderAndGroups) {
  std::vector<std::string> log;
  auto mark = [&](std::string name) -> Middleware {
    return [&log, name](Context&, const Next& next) {
      log.push_back(name + ">");
      next();
      log.push_back("<" + name);
    };
  };
  Router r;
  r.Use(mark("global1"));
  auto api = r.Group("/v1", {mark("group")});
  auto sub = api.Group("sub/", {mark("subgroup")});
  sub.POST("/x", {mark("route")}, [&](Context& ctx) {
    log.push_back("handler " + std::string(ctx.Route()));
    ctx.WriteString(200, "ok");
  });
  // Added after the route: router middleware still wraps it.
  r.Use(mark("global2"));
  Context ctx(Req("POST", "/v1/sub/x"));
  r.Serve(ctx);
  EXPECT_EQ(log, (std::vector<std::string>{"global1>", "global2>", "group>", "subgroup>", "route>",
                                           "handler /v1/sub/x", "<route", "<subgroup", "<group", "<global2",
                                           "<global1"}));

  // No route: router middleware, then the not-found answer.
  log.clear();
  Context miss(Req("GET", "/nowhere"));
  r.Serve(miss);
  EXPECT_EQ(log, (std::vector<std::string>{"global1>", "global2>", "<global2", "<global1"}));
  EXPECT_EQ(miss.ResponseStatus(), 404);
  EXPECT_EQ(miss.Route(), "");
  EXPECT_EQ(miss.ResponseBody(), R"({"error":{"code":404,"status":"Not Found","message":"no route for /nowhere"}})");
}

TEST(Router, MiddlewareCanStopTheChain) {
  Router r;
  bool ran = false;
  r.Use([](Context& ctx, const Next& next) {
    if (ctx.Header("X-Stop") == "1") return ctx.WriteString(403, "stopped");
    next();
  });
  r.GET("/x", [&](Context& ctx) {
    ran = true;
    ctx.WriteString(200, "ran");
  });
  auto req = Req("GET", "/x");
  req.headers = {{"x-stop", "1"}};
  Context ctx(std::move(req));
  r.Serve(ctx);
  EXPECT_FALSE(ran);
  EXPECT_EQ(ctx.ResponseStatus(), 403);
}

TEST(Context, QueryHeadersStoreAndRecorder) {
  auto req = Req("GET", "/q", "a=1&b=x+y&b=%2Fz&flag&empty=");
  req.headers = {{"Content-Type", "application/json"}, {"X-Multi", "1"}, {"x-multi", "2"}};
  Context ctx(std::move(req));
  EXPECT_EQ(ctx.Query("a"), "1");
  EXPECT_EQ(ctx.Query("b"), "x y");
  EXPECT_EQ(ctx.QueryValues("b"), (std::vector<std::string>{"x y", "/z"}));
  EXPECT_TRUE(ctx.HasQuery("flag"));
  EXPECT_TRUE(ctx.HasQuery("empty"));
  EXPECT_FALSE(ctx.HasQuery("missing"));
  EXPECT_EQ(ctx.Header("content-type"), "application/json");
  EXPECT_EQ(ctx.Header("X-MULTI"), "1");
  ctx.Set("n", 5);
  ctx.Set("n", 6);
  ASSERT_NE(ctx.GetAs<int>("n"), nullptr);
  EXPECT_EQ(*ctx.GetAs<int>("n"), 6);
  EXPECT_EQ(ctx.GetAs<std::string>("n"), nullptr);
  EXPECT_EQ(ctx.Token(), nullptr);
  EXPECT_FALSE(ctx.Written());

  auto rec = Context::Recorder();
  EXPECT_EQ(rec->ResponseStatus(), 200);
  EXPECT_TRUE(rec->ResponseHeaders().empty());
  auto& s = rec->Stream(200);
  EXPECT_TRUE(s.Write("a"));
  EXPECT_TRUE(s.Write("b"));
  EXPECT_TRUE(s.Flush());
  EXPECT_EQ(rec->ResponseBody(), "ab");
  EXPECT_TRUE(rec->Written());
}

struct Body {
  std::string Name;
  int64_t Count = 7;
  static void Describe(common::RecordBuilder<Body>& b) {
    NURV_FIELD(b, Name, "name");
    NURV_FIELD(b, Count, "count");
  }
};

TEST(Context, JsonBinding) {
  struct Case {
    std::string body;
    bool ok;
  };
  const Case cases[] = {{R"({"name":"a","count":3})", true}, {"", false}, {"{", false},
                        {R"({"name":1})", false}, {R"([1])", false}};
  for (const auto& c : cases) {
    auto req = Req("POST", "/b");
    req.body = c.body;
    Context ctx(std::move(req));
    auto v = BindJson<Body>(ctx);
    EXPECT_EQ(v.has_value(), c.ok) << c.body;
    if (!v) {
      EXPECT_EQ(v.error().Code(), 1000);
      EXPECT_EQ(v.error().PublicMsg(), "Bad request");
    }
  }
  auto req = Req("POST", "/b");
  req.body = R"({"name":"kept-count"})";
  Context ctx(std::move(req));
  Body b;
  b.Count = 42;
  ASSERT_TRUE(BindJsonInto(ctx, b));
  EXPECT_EQ(b.Name, "kept-count");
  EXPECT_EQ(b.Count, 42);
}

}  // namespace
}  // namespace nurv::http
