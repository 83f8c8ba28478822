#include "api/admin/handlers.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "api/admin/session.h"
#include "api/util/api_pg_test_util.h"
#include "api/util/route.h"
#include "base/db/nurvdb_users.h"

namespace nurv::api::admin {
namespace {

using nlohmann::json;

// The console plus one route behind its guard, as every console route is.
void RegisterWithProbe(const global::NurvEntries& entries, http::Router& router) {
  RegisterHandlers(entries, router);
  auto auth = std::make_shared<ConsoleAuth>(entries.NurvDb, ConfiguredPassword(*entries.ConfigEntry),
                                            entries.ConfigEntry->GetString("cryptoToken"));
  util::Routes routes(router, util::RouteEnv::From(entries), "admin");
  routes.GET<util::NoBody, util::OwnAnswerResp>("/v1/nurv/admin/probe", "probe")
      .NoToken()
      .Own()
      .Use(Auth(auth))
      .Handle([](util::Call& c, const util::NoBody&, util::OwnAnswerResp&) -> Status {
        c.http.WriteJson(200, R"({"data":"in"})");
        return Ok();
      });
}

class ConsoleApi : public util::testing::ApiPgTest {
 protected:
  void SetUp() override {
    ApiPgTest::SetUp();
    if (HasFatalFailure()) return;
    user_ = NewUser("u@x.test").Id;
  }
  void TearDown() override {
    unsetenv("NURV_ADMIN_PASSWORD");
    ApiPgTest::TearDown();
  }
  http::ClientResponse Login(const std::string& body) { return Send("POST", "/v1/nurv/admin/login", user_, body); }
  http::ClientResponse Probe(const std::string& token) {
    return Send("GET", "/v1/nurv/admin/probe", user_, {}, {{std::string(kSessionHeader), token}});
  }
  std::string user_;
};

TEST_F(ConsoleApi, SignInWithTheConfiguredPassword) {
  setenv("NURV_ADMIN_PASSWORD", "console pw", 1);
  Serve(&RegisterWithProbe);
  auto bad = Login(R"({"password":""})");
  EXPECT_EQ(bad.status, 400);
  EXPECT_EQ(Json(bad), json({{"error", "enter the admin password"}}));
  EXPECT_EQ(Login("not json").status, 400);
  auto wrong = Login(R"({"password":"console"})");
  EXPECT_EQ(wrong.status, 401);
  EXPECT_EQ(Json(wrong), json({{"error", "wrong password"}}));
  auto ok = Login(R"({"password":"console pw"})");
  ASSERT_EQ(ok.status, 200) << ok.body;
  auto data = Json(ok)["data"];
  std::string token = data["token"];
  EXPECT_EQ(token.find('.'), 10u);
  EXPECT_FALSE(data["expiresAt"].get<std::string>().empty());
  // The guard: a valid user JWT alone, or a damaged token, is not a session.
  EXPECT_EQ(Probe(token).status, 200);
  std::string changed = token;
  changed.back() = changed.back() == '0' ? '1' : '0';
  for (const std::string& t : {std::string(), changed, token.substr(0, 10), std::string("x") + token}) {
    auto r = Probe(t);
    EXPECT_EQ(r.status, 401) << t;
    EXPECT_EQ(Json(r), json({{"error", "sign in to Admin again"}}));
  }
  // No password is stored when one is configured.
  auto stored = nurv->GetSetting(kAdminPasswordSetting);
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->Value, "");
}

TEST_F(ConsoleApi, FailedSignInsPerAddressAreLimited) {
  setenv("NURV_ADMIN_PASSWORD", "console pw", 1);
  Serve(&RegisterWithProbe);
  for (size_t i = 0; i < kMaxFailedSignIns; ++i) EXPECT_EQ(Login(R"({"password":"guess"})").status, 401);
  auto refused = Login(R"({"password":"console pw"})");
  EXPECT_EQ(refused.status, 401);
  EXPECT_EQ(Json(refused), json({{"error", "wrong password"}}));
}

TEST_F(ConsoleApi, GeneratedPasswordIsStoredAsAHashOnly) {
  Serve(&RegisterWithProbe);
  auto stored = nurv->GetSetting(kAdminPasswordSetting);
  ASSERT_TRUE(stored);
  EXPECT_TRUE(stored->Value.starts_with("$2b$10$")) << stored->Value;
  EXPECT_EQ(Login(json{{"password", stored->Value}}.dump()).status, 401);
}

TEST_F(ConsoleApi, DemoServerHasNoConsole) {
  setenv("NURV_ADMIN_PASSWORD", "console pw", 1);
  Serve(&RegisterHandlers, /*demo=*/true);
  EXPECT_EQ(Login(R"({"password":"console pw"})").status, 404);
  EXPECT_TRUE(Routes().empty());
}

// Every console path but the sign-in refuses a request without a valid
// session, also when it carries a valid user token.
TEST_F(ConsoleApi, EveryConsoleRouteIsGuarded) {
  setenv("NURV_ADMIN_PASSWORD", "console pw", 1);
  Serve(&RegisterHandlers);
  size_t walked = 0;
  for (const auto& r : Routes()) {
    if (!r.path.starts_with("/v1/nurv/admin/") || r.path == "/v1/nurv/admin/login") continue;
    std::string path = r.path;
    if (auto at = path.find(":id"); at != std::string::npos) path.replace(at, 3, user_);
    for (const std::string& token : {std::string(), std::string("1.00")}) {
      auto answer = Send(r.method, path, user_, r.method == "GET" || r.method == "DELETE" ? "" : "{}",
                         {{std::string(kSessionHeader), token}});
      EXPECT_EQ(answer.status, 401) << r.method << " " << path;
      EXPECT_EQ(Json(answer), json({{"error", "sign in to Admin again"}})) << r.method << " " << path;
    }
    ++walked;
  }
  EXPECT_GE(walked, 3u);
  auto user = base::GetUserById(*nurv, user_);
  ASSERT_TRUE(user);
  EXPECT_FALSE(user->Disabled);
}

TEST_F(ConsoleApi, UsersListedDisabledGivenPasswordsAndDeleted) {
  setenv("NURV_ADMIN_PASSWORD", "console pw", 1);
  Serve(&RegisterHandlers);
  std::string token = Json(Login(R"({"password":"console pw"})"))["data"]["token"];
  const http::HeaderList session{{std::string(kSessionHeader), token}};
  auto call = [&](const std::string& method, const std::string& path, const std::string& body = {}) {
    return Send(method, path, user_, body, session);
  };
  auto list = Json(call("GET", "/v1/nurv/admin/users"))["data"];
  ASSERT_EQ(list.size(), 1u) << list.dump();
  EXPECT_EQ(list[0]["email"], "u@x.test");
  EXPECT_EQ(list[0]["accounts"], 0);

  const std::string one = "/v1/nurv/admin/users/" + user_;
  struct Case {
    std::string body;
    int status;
    std::string error;
  } cases[] = {
      {"{}", 200, ""},
      {R"({"disabled":true})", 200, ""},
      {R"({"password":"seven77"})", 400, "the password needs at least 8 characters"},
      {R"({"disabled":"yes"})", 400, ""},
      {"not json", 400, ""},
  };
  for (auto& c : cases) {
    auto r = call("PATCH", one, c.body);
    EXPECT_EQ(r.status, c.status) << c.body << " " << r.body;
    if (!c.error.empty()) {
      EXPECT_EQ(Json(r)["error"], c.error);
    }
    if (c.status == 200) {
      EXPECT_EQ(Json(r)["data"]["id"], user_);
    }
  }
  auto after = base::GetUserById(*nurv, user_);
  ASSERT_TRUE(after);
  EXPECT_TRUE(after->Disabled);
  EXPECT_FALSE(after->MustChangePassword);

  // Eight multi-byte characters are a password; re-enabling keeps it.
  ASSERT_EQ(call("PATCH", one, R"({"password":"密码密码密码密码"})").status, 200);
  ASSERT_EQ(call("PATCH", one, R"({"disabled":false})").status, 200);
  after = base::GetUserById(*nurv, user_);
  ASSERT_TRUE(after);
  EXPECT_FALSE(after->Disabled);
  EXPECT_TRUE(after->MustChangePassword);
  EXPECT_EQ(call("PATCH", one, R"({"password":")" + std::string(73, 'x') + R"("})").status, 400);
  auto missing = call("PATCH", "/v1/nurv/admin/users/nobody", "{}");
  EXPECT_EQ(missing.status, 404);
  EXPECT_EQ(Json(missing), json({{"error", "no such user"}}));

  // Deleting frees the address and answers an unknown id alike.
  EXPECT_EQ(Json(call("DELETE", one))["data"]["id"], user_);
  EXPECT_FALSE(base::GetUserByEmail(*nurv, "u@x.test"));
  EXPECT_EQ(Json(call("GET", "/v1/nurv/admin/users"))["data"], json::array());
  EXPECT_EQ(call("DELETE", "/v1/nurv/admin/users/nobody").status, 200);
}

TEST_F(ConsoleApi, CreatingUsers) {
  setenv("NURV_ADMIN_PASSWORD", "console pw", 1);
  Serve(&RegisterHandlers);
  std::string token = Json(Login(R"({"password":"console pw"})"))["data"]["token"];
  auto call = [&](const std::string& path, const json& body) {
    return Send("POST", path, user_, body.dump(), {{std::string(kSessionHeader), token}});
  };
  struct Case {
    json body;
    int status;
    std::string error;
  } cases[] = {
      {{{"email", " New@X.io "}, {"password", "密码密码密码密码"}, {"language", "zh"}}, 200, ""},
      {{{"email", "new@x.io"}, {"password", "12345678"}}, 409, "new@x.io already has an account"},
      {{{"email", "Bob <bob@x.io>"}, {"password", "12345678"}}, 400, "enter a valid email"},
      {{{"email", "a@b@x.io"}, {"password", "12345678"}}, 400, "enter a valid email"},
      {{{"email", "seven@x.io"}, {"password", "1234567"}}, 400, "the password needs at least 8 characters"},
      {{{"email", "long@x.io"}, {"password", std::string(73, 'x')}}, 400, ""},
      {{{"email", "mail@x.io"}, {"password", "12345678"}, {"sendEmail", true}}, 400,
       "set up the mail server first (Settings)"},
      {{{"email", "en@x.io"}, {"password", "12345678"}, {"language", "zh-CN"}}, 200, ""},
  };
  for (auto& c : cases) {
    auto r = call("/v1/nurv/admin/users", c.body);
    EXPECT_EQ(r.status, c.status) << c.body.dump() << " " << r.body;
    if (!c.error.empty()) {
      EXPECT_EQ(Json(r)["error"], c.error) << c.body.dump();
    }
  }
  auto zh = base::GetUserByEmail(*nurv, "new@x.io");
  ASSERT_TRUE(zh);
  EXPECT_EQ(zh->Language, "zh");
  EXPECT_EQ(zh->Currency, "CNY");
  EXPECT_TRUE(zh->MustChangePassword);
  EXPECT_EQ(zh->SignUpMethod, "admin");
  auto en = base::GetUserByEmail(*nurv, "en@x.io");
  ASSERT_TRUE(en);
  EXPECT_EQ(en->Language, "en");
  EXPECT_EQ(en->Currency, "USD");

  // Repeats and an empty entry make no rows; passwords come back unmailed.
  auto bulk = call("/v1/nurv/admin/users/bulk", {{"emails", {" A@x.io", "a@x.io ", "A@X.IO", "", "new@x.io", "bad"}}});
  ASSERT_EQ(bulk.status, 200) << bulk.body;
  auto rows = Json(bulk)["data"];
  ASSERT_EQ(rows.size(), 3u) << rows.dump();
  EXPECT_EQ(rows[0]["email"], "a@x.io");
  EXPECT_EQ(rows[0]["status"], "created");
  EXPECT_EQ(rows[0]["password"].get<std::string>().size(), 16u);
  EXPECT_EQ(rows[0]["mailed"], false);
  EXPECT_EQ(rows[1], json({{"email", "new@x.io"}, {"status", "exists"}, {"mailed", false}}));
  EXPECT_EQ(rows[2]["status"], "invalid");
  EXPECT_EQ(rows[2]["error"], "enter a valid email");
  for (auto n : {0, 501}) {
    auto r = call("/v1/nurv/admin/users/bulk", {{"emails", std::vector<std::string>(n, "x@x.io")}});
    EXPECT_EQ(r.status, 400);
    EXPECT_EQ(Json(r)["error"], "give 1 to 500 emails");
  }
}

TEST_F(ConsoleApi, SiteSettings) {
  setenv("NURV_ADMIN_PASSWORD", "console pw", 1);
  Serve(&RegisterHandlers);
  std::string token = Json(Login(R"({"password":"console pw"})"))["data"]["token"];
  const http::HeaderList session{{std::string(kSessionHeader), token}};
  auto view = Json(Send("GET", "/v1/nurv/admin/settings", user_, {}, session))["data"];
  EXPECT_EQ(view, json({{"signupOpen", false},
                        {"signupDomains", json::array()},
                        {"jobLimits", {{"opsMinutes", 30}, {"syncMinutes", 120}}},
                        {"mcpEnabled", false}}));
  struct Case {
    json body;
    int status;
    std::string error;
  } cases[] = {
      {{{"signupDomains", {" @Example.COM ", "", "b.io"}}, {"signupOpen", true}}, 200, ""},
      {{{"signupDomains", {"localhost"}}}, 400, "localhost is not a domain"},
      {{{"signupDomains", {"a b.io"}}}, 400, "a b.io is not a domain"},
      {{{"jobLimits", {{"opsMinutes", 5}, {"syncMinutes", 30}}}}, 200, ""},
      {{{"jobLimits", {{"opsMinutes", 360}, {"syncMinutes", 1440}}}}, 200, ""},
      {{{"jobLimits", {{"opsMinutes", 4}, {"syncMinutes", 30}}}}, 400, "opsMinutes must be 5 to 360"},
      {{{"jobLimits", {{"opsMinutes", 5}, {"syncMinutes", 1441}}}}, 400, "syncMinutes must be 30 to 1440"},
      {{{"mcpEnabled", "yes"}}, 400, ""},
  };
  for (auto& c : cases) {
    auto r = Send("PUT", "/v1/nurv/admin/settings", user_, c.body.dump(), session);
    EXPECT_EQ(r.status, c.status) << c.body.dump() << " " << r.body;
    if (!c.error.empty()) {
      EXPECT_EQ(Json(r), json({{"error", c.error}}));
    }
  }
  view = Json(Send("GET", "/v1/nurv/admin/settings", user_, {}, session))["data"];
  EXPECT_EQ(view["signupOpen"], true);
  EXPECT_EQ(view["signupDomains"], json({"example.com", "b.io"}));
  EXPECT_EQ(view["jobLimits"], json({{"opsMinutes", 360}, {"syncMinutes", 1440}}));
  auto stored = nurv->GetSetting("signup_domains");
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->Value, "example.com,b.io");
}

TEST_F(ConsoleApi, MailServerViewHidesThePassword) {
  setenv("NURV_ADMIN_PASSWORD", "console pw", 1);
  Serve(&RegisterHandlers);
  std::string token = Json(Login(R"({"password":"console pw"})"))["data"]["token"];
  const http::HeaderList session{{std::string(kSessionHeader), token}};
  EXPECT_EQ(Json(Send("GET", "/v1/nurv/admin/smtp", user_, {}, session))["data"], json({{"source", ""}}));
  ASSERT_TRUE(nurv->SetSetting("smtp", R"({"host":"mail.x.io","port":465,"username":"u","password":"c2VhbGVk",)"
                                       R"("from":"Ops <ops@x.io>","dashUrl":"https://d.x.io"})"));
  auto view = Send("GET", "/v1/nurv/admin/smtp", user_, {}, session);
  EXPECT_EQ(Json(view)["data"], json({{"source", "admin"},
                                      {"host", "mail.x.io"},
                                      {"port", 465},
                                      {"username", "u"},
                                      {"from", "Ops <ops@x.io>"},
                                      {"dashUrl", "https://d.x.io"},
                                      {"hasPassword", true}}));
  EXPECT_EQ(view.body.find("c2VhbGVk"), std::string::npos);
}

}  // namespace
}  // namespace nurv::api::admin
