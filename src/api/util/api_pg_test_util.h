// A real server over a fresh main database for the database tests of the
// API packages: the package registers its routes through its own
// RegisterHandlers, a request carries the token "as:<user id>" (an access
// token of that user), and users and accounts are rows of the database.
// Test-only: included by the tests, linked into no program.
#pragma once

#include <gtest/gtest.h>
#include <yaml-cpp/yaml.h>

#include <chrono>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "api/util/api_docs.h"
#include "base/db/nurvdb_accounts.h"
#include "base/db/security_pg_fixture_test_util.h"
#include "global/entries.h"
#include "http/client.h"
#include "http/middleware.h"
#include "http/router.h"
#include "http/server.h"
#include "platform/boot/config_entry.h"

namespace nurv::api::util::testing {

// A path or body template with "{acc}" and "{id}" replaced.
inline std::string Fill(std::string s, const std::string& acc, const std::string& id) {
  for (const auto& [key, value] : {std::pair<std::string, std::string>{"{acc}", acc}, {"{id}", id}}) {
    for (size_t at = s.find(key); at != std::string::npos; at = s.find(key, at + value.size())) {
      s.replace(at, key.size(), value);
    }
  }
  return s;
}

using RegisterFn = void (*)(const global::NurvEntries&, http::Router&);

class ApiPgTest : public base::testing::SecurityDbTest {
 protected:
  // Registers the package on a new router and starts the server; in demo
  // mode when `demo`.
  void Serve(RegisterFn register_handlers, bool demo = false) {
    if (server_) server_->Shutdown(std::chrono::seconds(5));
    router_ = std::make_shared<http::Router>();
    http::JwtOptions jwt;
    jwt.verify = [](std::string_view token) -> Result<platform::VerifiedToken> {
      if (!token.starts_with("as:")) return Fail(Error::Plain("bad token"));
      nlohmann::json claims{{"uid", std::string(token.substr(3))}, {"typ", "access"}};
      return platform::VerifiedToken{std::string(token), "{}", claims.dump()};
    };
    router_->Use(http::Jwt(std::move(jwt)));
    ClearRouteDocs();
    entries.ConfigEntry =
        std::make_shared<platform::ConfigEntry>("nurv", YAML::Load(demo ? "mode: {demo: true}" : "mode: {}"));
    entries.NurvDb = nurv;
    register_handlers(entries, *router_);
    ASSERT_TRUE(router_->Check());
    http::ServerOptions opts;
    opts.address = "127.0.0.1";
    opts.port = 0;
    server_ = std::make_unique<http::Server>(opts, router_);
    ASSERT_TRUE(server_->Start());
    base_ = "http://127.0.0.1:" + std::to_string(server_->Port());
  }
  void TearDown() override {
    if (server_) server_->Shutdown(std::chrono::seconds(5));
    ClearRouteDocs();
    SecurityDbTest::TearDown();
  }

  // A request as `user_id` (no token when empty), with extra headers.
  http::ClientResponse Send(std::string method, std::string path, const std::string& user_id,
                            std::string body = {}, const std::vector<std::pair<std::string, std::string>>& headers = {}) {
    http::ClientRequest req;
    req.method = std::move(method);
    req.url = base_ + path;
    if (!body.empty()) {
      req.body = std::move(body);
      req.headers.emplace_back("Content-Type", "application/json");
    }
    if (!user_id.empty()) req.headers.emplace_back("Authorization", "Bearer as:" + user_id);
    for (const auto& h : headers) req.headers.push_back(h);
    auto r = client_.Do(req);
    EXPECT_TRUE(r) << (r ? "" : r.error().Text());
    return r ? *r : http::ClientResponse{};
  }
  // The answer's JSON; null when it is not JSON.
  static nlohmann::json Json(const http::ClientResponse& r) {
    return nlohmann::json::parse(r.body, nullptr, /*allow_exceptions=*/false);
  }

  std::string NewAccount(const std::string& user_id, const std::string& type, const std::string& name = "acc") {
    base::Account a;
    a.UserId = user_id;
    a.Type = type;
    a.Name = name;
    EXPECT_TRUE(base::CreateAccount(*nurv, a));
    return a.Id;
  }

  // The API description of the registered routes, as the server offers it.
  nlohmann::json ApiDocs() const { return nlohmann::json::parse(BuildApiDocs(*router_, {}).json); }
  std::vector<http::Router::RouteInfo> Routes() const { return router_->Routes(); }

  global::NurvEntries entries;

 private:
  std::shared_ptr<http::Router> router_;
  std::unique_ptr<http::Server> server_;
  std::string base_;
  http::Client client_;
};

}  // namespace nurv::api::util::testing
