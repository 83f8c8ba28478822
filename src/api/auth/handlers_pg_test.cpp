#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <yaml-cpp/yaml.h>

#include "api/auth/handlers.h"
#include "api/user/handlers.h"
#include "api/util/api_docs.h"
#include "auth/totp.h"
#include "base/core/crypto.h"
#include "base/core/jwt.h"
#include "base/core/smtp_test_util.h"
#include "base/core/token.h"
#include "base/db/nurv_db.h"
#include "base/db/nurvdb_accounts.h"
#include "base/db/nurvdb_admin.h"
#include "base/db/nurvdb_users.h"
#include "base/db/shared_db_state.h"
#include "common/json_in.h"
#include "global/entries.h"
#include "http/client.h"
#include "http/middleware.h"
#include "http/server.h"
#include "platform/boot/config_entry.h"
#include "server/boot_config.h"
#include "testing/test_db.h"

namespace nurv::api::auth {
namespace {

using namespace std::chrono_literals;
using base::testing::SmtpServer;

struct Answer {
  int status = 0;
  std::string body;
  std::string cache_control;
  common::JsonDoc json;
  // -1 when the body is no envelope.
  int64_t Code() const {
    auto v = json.root().valid() ? json.root().Find("code") : common::JsonIn();
    return v.valid() && v.IsNumber() ? v.GetInt() : -1;
  }
  std::string Data(std::string_view key) const {
    auto v = json.root().Find("data").Find(key);
    return v.valid() && v.IsString() ? v.GetString() : std::string();
  }
};

std::string MailBody(const common::JsonDoc& e) {
  std::string data(e.root().Find("data").GetString());
  auto split = data.find("\r\n\r\n");
  std::string b64;
  for (char c : data.substr(split)) {
    if (!std::isspace(static_cast<unsigned char>(c))) b64 += c;
  }
  std::string out(b64.size(), '\0');
  int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()), reinterpret_cast<const unsigned char*>(b64.data()),
                          int(b64.size()));
  out.resize(size_t(std::max(n, 0)));
  return out;
}

class SigninHttp : public ::testing::Test {
 protected:
  void Start(const std::string& yaml) {
    unsetenv("NURV_JWT_SECRET");
    base::ResetSharedDbStateForTest();
    auto d = base::Db::Open(tdb.dsn());
    ASSERT_TRUE(d) << d.error().Text();
    entries.NurvDb = base::NewNurvDB(*d);
    entries.CryptoEntry = std::shared_ptr<base::KeyRing>(base::KeyRing::New("0123456789abcdef0123456789abcdef").value());
    entries.SignerJwtEntry = std::make_shared<base::JwtSigner>("nurv");
    ASSERT_TRUE(entries.SignerJwtEntry->LoadJwtKey(entries.NurvDb.get(), entries.CryptoEntry.get()));
    entries.ConfigEntry = std::make_shared<platform::ConfigEntry>("nurv", YAML::Load(yaml));
    ASSERT_TRUE(entries.NurvDb->SetSetting("signup_open", "true"));

    http::JwtOptions jwt;
    auto signer = entries.SignerJwtEntry;
    jwt.verify = [signer](std::string_view t) { return signer->VerifyJwt(t); };
    for (auto p : server::kJwtExemptPrefixes) jwt.exempt_prefixes.emplace_back(p);
    router->Use(http::Jwt(std::move(jwt)));
    util::ClearRouteDocs();
    RegisterHandlers(entries, *router);
    user::RegisterHandlers(entries, *router);
    ASSERT_TRUE(router->Check());
    http::ServerOptions opts;
    opts.address = "127.0.0.1";
    server_ = std::make_unique<http::Server>(opts, router);
    ASSERT_TRUE(server_->Start());
    base_ = "http://127.0.0.1:" + std::to_string(server_->Port());
  }
  void TearDown() override {
    if (server_) server_->Shutdown(5s);
    util::ClearRouteDocs();
    base::ResetSharedDbStateForTest();
  }

  Answer Call(std::string method, std::string path, std::string body = "", std::string token = "",
              http::HeaderList extra = {}) {
    http::ClientRequest r;
    r.method = std::move(method);
    r.url = base_ + path;
    r.body = std::move(body);
    if (!r.body.empty()) r.headers.emplace_back("Content-Type", "application/json");
    if (!token.empty()) r.headers.emplace_back("Authorization", "Bearer " + token);
    for (auto& h : extra) r.headers.push_back(h);
    auto resp = client.Do(r);
    EXPECT_TRUE(resp) << path;
    Answer a;
    if (!resp) return a;
    a.status = resp->status;
    a.body = resp->body;
    a.cache_control = std::string(resp->Header("Cache-Control"));
    auto doc = common::JsonDoc::Parse(a.body.empty() ? "{}" : a.body);
    if (doc) a.json = std::move(*doc);
    return a;
  }
  std::string Totp(const std::string& secret, int64_t skew_steps = 0) {
    auto now = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch());
    return nurv::auth::TotpCode(*nurv::auth::Base32Decode(secret), now.count() / 30 + skew_steps);
  }

  nurv::testing::TestDatabase tdb;
  global::NurvEntries entries;
  std::shared_ptr<http::Router> router = std::make_shared<http::Router>();
  std::unique_ptr<http::Server> server_;
  std::string base_;
  http::Client client;
};

TEST_F(SigninHttp, PublicRoutesAreExactlyTheExemptOnes) {
  Start("enterprise: {enabled: false}\ngateway: {sharedKey: k}");
  auto exempt = [](const std::string& path) {
    for (auto p : server::kJwtExemptPrefixes) {
      if (path.starts_with(p)) return true;
    }
    return false;
  };
  int seen = 0;
  for (const auto& [key, doc] : util::RouteDocs()) {
    if (doc.tag != "auth" && doc.tag != "user") continue;
    ++seen;
    const std::string& path = key.second;
    // The desktop code route parses the token itself: it is a token route.
    bool token_route = doc.token || path == "/v1/nurv/desktop-login/code";
    EXPECT_NE(token_route, exempt(path)) << key.first << " " << path;
  }
  EXPECT_EQ(seen, 25);
}

TEST_F(SigninHttp, FromSignupToTheSecondFactor) {
  SmtpServer relay("none");
  Start("enterprise: {enabled: false}\nsmtp: {enabled: true, host: 127.0.0.1, port: " + std::to_string(relay.port()) +
        ", from: nurv@x.test}");
  auto up = Call("PUT", "/v1/nurv/signup",
                 R"({"fullName":"Ann","email":"ann@x.test","password":"password-1","dashUrl":"https://console.x.test"})");
  EXPECT_EQ(up.status, 200);
  ASSERT_EQ(up.Code(), 0) << up.body;
  EXPECT_FALSE(up.json.root().Find("data").Find("isEmailVerified").GetBool());
  auto user = base::GetUserByEmail(*entries.NurvDb, "ann@x.test");
  ASSERT_TRUE(user);
  auto domains = base::ListDomains(*entries.NurvDb, user->Id);
  ASSERT_EQ(domains->size(), 1u);
  EXPECT_EQ((*domains)[0].Name, "Default");

  EXPECT_EQ(Call("PUT", "/v1/nurv/login", R"({"email":"ann@x.test","password":"password-1"})").Code(), 2007);
  auto mails = relay.Events("mail");
  ASSERT_EQ(mails.size(), 1u);
  std::string body = MailBody(mails[0]);
  auto at = body.find("https://console.x.test/confirm-email?token=");
  ASSERT_NE(at, std::string::npos);
  auto start = body.find("token=", at) + 6;
  std::string token = body.substr(start, body.find('"', start) - start);
  auto confirmed = Call("POST", "/v1/nurv/confirm-email", R"({"token":")" + token + R"("})");
  ASSERT_EQ(confirmed.Code(), 0) << confirmed.body;
  EXPECT_FALSE(confirmed.Data("accessToken").empty());

  auto in = Call("PUT", "/v1/nurv/login", R"({"email":"ann@x.test","password":"password-1"})");
  ASSERT_EQ(in.Code(), 0) << in.body;
  EXPECT_EQ(in.body.find("passwordChangeRequired"), std::string::npos);
  EXPECT_EQ(in.body.find("mfaToken"), std::string::npos);
  std::string access = in.Data("accessToken"), refresh = in.Data("refreshToken");
  auto renewed = Call("POST", "/v1/nurv/refresh-token", R"({"refreshToken":")" + refresh + R"("})");
  ASSERT_EQ(renewed.Code(), 0);
  access = renewed.Data("accessToken");

  auto authorized = Call("GET", "/v1/nurv/authorized", "", access);
  EXPECT_EQ(authorized.Code(), 0);
  EXPECT_EQ(authorized.Data("userId"), user->Id);
  // The token check admits access tokens only.
  auto wrong_kind = Call("GET", "/v1/nurv/authorized", "", refresh);
  EXPECT_EQ(wrong_kind.status, 401) << wrong_kind.body;
  EXPECT_EQ(Call("GET", "/v1/nurv/authorized").status, 401);

  auto setup = Call("POST", "/v1/nurv/mfa/setup", R"({"deviceName":"Phone"})", access);
  ASSERT_EQ(setup.Code(), 0) << setup.body;
  std::string secret = setup.Data("secret");
  EXPECT_EQ(setup.json.root().Find("data").Find("backupCodes").size(), 8u);
  ASSERT_EQ(Call("POST", "/v1/nurv/mfa/enable", R"({"code":")" + Totp(secret) + R"("})", access).Code(), 0);

  auto step1 = Call("PUT", "/v1/nurv/login", R"({"email":"ann@x.test","password":"password-1"})");
  ASSERT_TRUE(step1.json.root().Find("data").Find("mfaRequired").GetBool());
  EXPECT_TRUE(step1.Data("accessToken").empty());
  auto step2 = Call("POST", "/v1/nurv/mfa/verify",
                    R"({"mfaToken":")" + step1.Data("mfaToken") + R"(","code":")" + Totp(secret, 1) + R"("})");
  ASSERT_EQ(step2.Code(), 0) << step2.body;
  auto me = Call("GET", "/v1/nurv/user", "", step2.Data("accessToken"));
  ASSERT_EQ(me.Code(), 0) << me.body;
  auto u = me.json.root().Find("data").Find("user");
  EXPECT_EQ(u.Find("email").GetString(), "ann@x.test");
  EXPECT_TRUE(u.Find("mfaEnabled").GetBool());
  EXPECT_FALSE(u.Find("password").valid());
  EXPECT_FALSE(u.Find("mfaSecret").valid());

  auto devices = Call("GET", "/v1/nurv/mfa/devices", "", access);
  ASSERT_EQ(devices.json.root().Find("data").Find("devices").size(), 1u);
  std::string id = devices.json.root().Find("data").Find("devices").at(0).Find("id").GetString();
  EXPECT_EQ(Call("DELETE", "/v1/nurv/mfa/device/" + id, "", access).Code(), 2003);
  auto off = Call("DELETE", "/v1/nurv/mfa/device/" + id, R"({"password":"password-1"})", access);
  EXPECT_EQ(off.Code(), 0) << off.body;
  EXPECT_TRUE(off.json.root().Find("data").Find("mfaDisabled").GetBool());
}

TEST_F(SigninHttp, RequestsAndTheDemoGuard) {
  Start("mode: {demo: true}\nenterprise: {enabled: true}");
  auto bad = Call("PUT", "/v1/nurv/login", "not json");
  EXPECT_EQ(bad.status, 200);
  EXPECT_EQ(bad.Code(), 1000);
  auto demo = Call("PUT", "/v1/nurv/signup", R"({"email":"d@x.test","password":"password-1"})");
  EXPECT_EQ(demo.status, 403);
  EXPECT_EQ(demo.body, R"({"error":{"message":"Modifications not allowed in demo mode"}})");
  EXPECT_EQ(Call("POST", "/v1/nurv/desktop-login/code", R"({"challenge":"x"})").status, 401) << "the token check first";

  base::User u;
  u.Email = "d@x.test";
  u.IsEmailVerified = true;
  u.Password = "$2b$10$invalidinvalidinvalidinvalidinvalidinvalidinvalidinval";
  ASSERT_TRUE(base::CreateUser(*entries.NurvDb, u));
  EXPECT_EQ(Call("PUT", "/v1/nurv/login", R"({"email":"d@x.test","password":"x"})").Code(), 2003)
      << "sign-in is not guarded";
  auto token = base::GenerateAccessToken(nullptr, u.Id, *entries.SignerJwtEntry);
  auto info = Call("GET", "/v1/nurv/site-info");
  EXPECT_EQ(info.Code(), 0);
  EXPECT_FALSE(info.json.root().Find("data").Find("signupOpen").GetBool());
  EXPECT_EQ(info.Data("version"), "local");
  EXPECT_EQ(Call("POST", "/v1/nurv/user", R"({"fullName":"x"})", *token).status, 403);
  EXPECT_EQ(Call("GET", "/v1/nurv/internal/user-context/" + u.Id).status, 404) << "not registered in demo mode";
}

TEST_F(SigninHttp, DesktopSignIn) {
  Start("enterprise: {enabled: true}");
  base::User u;
  u.Email = "desk@x.test";
  ASSERT_TRUE(base::CreateUser(*entries.NurvDb, u));
  auto token = *base::GenerateAccessToken(nullptr, u.Id, *entries.SignerJwtEntry);
  const std::string verifier = "dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk";
  const std::string challenge = "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM";

  auto bad = Call("POST", "/v1/nurv/desktop-login/code", R"({"challenge":")" + challenge.substr(1) + "=\"}", token);
  EXPECT_EQ(bad.status, 400);
  EXPECT_EQ(bad.body, R"({"error":"invalid PKCE challenge"})");
  auto no_body = Call("POST", "/v1/nurv/desktop-login/code", "", token);
  EXPECT_EQ(no_body.status, 400);
  EXPECT_EQ(no_body.body, R"({"error":"invalid PKCE challenge"})");
  // The body is JSON whatever the content type says.
  http::ClientRequest plain;
  plain.method = "POST";
  plain.url = base_ + "/v1/nurv/desktop-login/code";
  plain.headers = {{"Content-Type", "text/plain"}, {"Authorization", "Bearer " + token}};
  plain.body = R"({"challenge":")" + challenge + "\"}";
  auto as_text = client.Do(plain);
  ASSERT_TRUE(as_text);
  EXPECT_EQ(as_text->status, 200) << as_text->body;
  auto code = Call("POST", "/v1/nurv/desktop-login/code", R"({"challenge":")" + challenge + "\"}", token);
  ASSERT_EQ(code.status, 200) << code.body;
  EXPECT_EQ(code.cache_control, "no-store");
  EXPECT_EQ(code.Code(), 0);
  std::string login_code = code.Data("code");
  ASSERT_EQ(login_code.size(), 43u);

  auto malformed = Call("POST", "/v1/nurv/desktop-login/exchange", "{bad");
  EXPECT_EQ(malformed.status, 400);
  EXPECT_EQ(malformed.body, R"({"error":"invalid login code"})");
  auto short_verifier = Call("POST", "/v1/nurv/desktop-login/exchange",
                             R"({"code":")" + login_code + R"(","verifier":")" + verifier.substr(1) + "\"}");
  EXPECT_EQ(short_verifier.status, 400);
  EXPECT_EQ(short_verifier.body, R"({"error":"invalid login code"})");
  auto ok = Call("POST", "/v1/nurv/desktop-login/exchange",
                 R"({"code":")" + login_code + R"(","verifier":")" + verifier + "\"}");
  ASSERT_EQ(ok.status, 200) << ok.body;
  EXPECT_EQ(ok.cache_control, "no-store");
  EXPECT_FALSE(ok.Data("refreshToken").empty());
  auto again = Call("POST", "/v1/nurv/desktop-login/exchange",
                    R"({"code":")" + login_code + R"(","verifier":")" + verifier + "\"}");
  EXPECT_EQ(again.status, 401);
  EXPECT_EQ(again.body, R"({"error":"expired or invalid login code"})");

  // A disabled user's code is spent without a session.
  auto code2 = Call("POST", "/v1/nurv/desktop-login/code", R"({"challenge":")" + challenge + "\"}", token);
  ASSERT_TRUE(base::SetUserDisabled(*entries.NurvDb, u.Id, true));
  auto gone = Call("POST", "/v1/nurv/desktop-login/exchange",
                   R"({"code":")" + code2.Data("code") + R"(","verifier":")" + verifier + "\"}");
  EXPECT_EQ(gone.status, 401);
  EXPECT_EQ(gone.body, R"({"error":"account unavailable"})");
  auto refused = Call("POST", "/v1/nurv/desktop-login/code", R"({"challenge":")" + challenge + "\"}", token);
  EXPECT_EQ(refused.status, 401);
  EXPECT_EQ(refused.body, R"({"error":"login required"})");
}

TEST_F(SigninHttp, InternalUserContext) {
  Start("enterprise: {enabled: false}\ngateway: {sharedKey: secret-key}\nremoteurl: 'https://api.x.test:8443'");
  base::User u;
  u.Email = "ctx@x.test";
  ASSERT_TRUE(base::CreateUser(*entries.NurvDb, u));
  std::string path = "/v1/nurv/internal/user-context/" + u.Id;
  EXPECT_EQ(Call("GET", path).body, R"({"error":"unauthorized"})");
  EXPECT_EQ(Call("GET", path, "", "", {{"X-Gateway-Internal-Key", "wrong"}}).status, 401);
  EXPECT_EQ(Call("GET", "/v1/nurv/internal/user-context/%20%20", "", "", {{"x-gateway-internal-key", "secret-key"}}).status,
            400);
  EXPECT_EQ(Call("GET", "/v1/nurv/internal/user-context/nobody", "", "", {{"x-gateway-internal-key", "secret-key"}}).body,
            R"({"error":"user not found"})");
  auto ok = Call("GET", path, "", "", {{"X-GATEWAY-INTERNAL-KEY", "secret-key"}});
  ASSERT_EQ(ok.status, 200) << ok.body;
  EXPECT_EQ(ok.Data("email"), "ctx@x.test");
  EXPECT_EQ(ok.Data("envLabel"), "api.x.test:8443");
  EXPECT_EQ(ok.Data("dashUrl"), "https://console.x.test:8443");
  EXPECT_EQ(ok.Data("displayHost"), "console.x.test:8443");
}

}  // namespace
}  // namespace nurv::api::auth
