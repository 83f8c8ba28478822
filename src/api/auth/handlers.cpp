#include "api/auth/handlers.h"

#include "api/auth/dash_context.h"
#include "api/auth/records.h"
#include "api/util/route.h"
#include "auth/desktop.h"
#include "auth/manager.h"
#include "base/core/crypto_util.h"
#include "base/db/nurv_db.h"
#include "base/db/nurvdb_users.h"
#include "bill/domain.h"
#include "common/json_writer.h"
#include "global/entries.h"
#include "http/context.h"
#include "platform/boot/config_entry.h"

namespace nurv::api::auth {

namespace {

using nurv::auth::Manager;
using util::Call;
using util::NoBody;

std::string ErrorBody(std::string_view message) {
  std::string out;
  common::JsonWriter w(out);
  w.BeginObject();
  w.Key("error");
  w.String(message);
  w.EndObject();
  return out;
}

void NoStore(http::Context& ctx) { ctx.SetHeader("Cache-Control", "no-store"); }

// The process's pending desktop grants.
nurv::auth::DesktopGrants& Grants() {
  static auto* grants = new nurv::auth::DesktopGrants();  // shared by all requests until exit
  return *grants;
}

// The user's default domain after a sign-up; its failure is the answer's
// error while the tokens stay in the answer.
Status CreateDefaultDomain(base::NurvDB& db, base::ReqMeta& meta, const base::User& user) {
  if (!meta.Claim || meta.Claim->UserId.empty()) {
    base::CustomClaims c;
    c.UserId = user.Id;
    meta.Claim = c;
  }
  meta.User = std::make_shared<const base::User>(user);
  base::CreateDomainReq req;
  req.Name = "Default";
  req.Desc = "Created by system";
  auto d = bill::CreateDomain(db, meta, req);
  if (!d) return Fail(d.error());
  return Ok();
}

}  // namespace

void RegisterHandlers(const global::NurvEntries& entries, http::Router& router) {
  // Without the database, the signer or the configuration no route could work.
  if (!entries.NurvDb || !entries.SignerJwtEntry || !entries.ConfigEntry) return;
  Manager::Deps deps;
  deps.db = entries.NurvDb;
  deps.signer = entries.SignerJwtEntry;
  deps.config = entries.ConfigEntry;
  deps.ring = entries.CryptoEntry.get();
  auto mgr = std::make_shared<Manager>(std::move(deps));
  auto db = entries.NurvDb;
  auto config = entries.ConfigEntry;

  util::Routes routes(router, util::RouteEnv::From(entries), "auth");

  routes.PUT<base::LoginReq, base::LoginResp>("/v1/nurv/login", "Sign in with e-mail and password")
      .NoToken()
      .Handle([mgr](base::ReqMeta& m, const base::LoginReq& req, base::LoginResp& resp) -> Status {
        auto r = mgr->Login(m, req);
        if (!r) return Fail(r.error());
        resp.Data = std::move(*r);
        return Ok();
      });

  routes.POST<DesktopLoginCodeReq, DesktopLoginCodeResp>("/v1/nurv/desktop-login/code",
                                                         "A one-time desktop login code for a PKCE challenge")
      .Guarded()
      .Own()
      .JsonBody()
      .OwnRefusal([](http::Context& ctx, util::FrameStep step, const Error&) {
        if (step == util::FrameStep::kBind) return ctx.WriteJson(400, ErrorBody("invalid PKCE challenge"));
        ctx.WriteJson(401, ErrorBody("login required"));
      })
      .Handle([](Call& c, const DesktopLoginCodeReq& req, DesktopLoginCodeResp&) -> Status {
        if (!c.meta.Claim || c.meta.Claim->UserId.empty()) {
          c.http.WriteJson(401, ErrorBody("login required"));
          return Ok();
        }
        if (!nurv::auth::ValidChallenge(req.Challenge)) {
          c.http.WriteJson(400, ErrorBody("invalid PKCE challenge"));
          return Ok();
        }
        auto code = Grants().createDesktopGrant(c.meta.Claim->UserId, req.Challenge);
        if (!code) {
          c.http.WriteJson(500, ErrorBody("code generation failed"));
          return Ok();
        }
        DesktopLoginCodeResp out;
        out.Data.Code = std::move(*code);
        NoStore(c.http);
        c.http.WriteJson(200, common::ToJson(out));
        return Ok();
      });

  routes.POST<DesktopLoginExchangeReq, DesktopLoginExchangeResp>(
            "/v1/nurv/desktop-login/exchange", "Exchange a desktop login code and its PKCE verifier for a session")
      .NoToken()
      .Guarded()
      .Own()
      .JsonBody()
      .OwnRefusal([](http::Context& ctx, util::FrameStep, const Error&) {
        ctx.WriteJson(400, ErrorBody("invalid login code"));
      })
      .Handle([mgr](Call& c, const DesktopLoginExchangeReq& req, DesktopLoginExchangeResp&) -> Status {
        if (!nurv::auth::ValidExchange(req.Code, req.Verifier)) {
          c.http.WriteJson(400, ErrorBody("invalid login code"));
          return Ok();
        }
        auto grant = Grants().consumeDesktopGrant(req.Code, req.Verifier);
        if (!grant.ok) {
          c.http.WriteJson(401, ErrorBody("expired or invalid login code"));
          return Ok();
        }
        auto s = mgr->IssueSession(c.meta, grant.user_id);
        if (!s) {
          c.http.WriteJson(401, ErrorBody("account unavailable"));
          return Ok();
        }
        DesktopLoginExchangeResp out;
        out.Data.AccessToken = std::move(s->AccessToken);
        out.Data.RefreshToken = std::move(s->RefreshToken);
        NoStore(c.http);
        c.http.WriteJson(200, common::ToJson(out));
        return Ok();
      });

  routes.PUT<base::SignupReq, base::SignupResp>("/v1/nurv/signup", "Sign up with e-mail and password")
      .NoToken()
      .Guarded()
      .Handle([mgr, db](base::ReqMeta& m, const base::SignupReq& req, base::SignupResp& resp) -> Status {
        auto r = mgr->Signup(m, req);
        if (!r) return Fail(r.error());
        resp.Data.AccessToken = r->Tokens.AccessToken;
        resp.Data.RefreshToken = r->Tokens.RefreshToken;
        resp.Data.IsEmailVerified = r->User.IsEmailVerified;
        return CreateDefaultDomain(*db, m, r->User);
      });

  routes.GET<NoBody, base::AuthorizedResp>("/v1/nurv/authorized", "Whether the bearer token is a valid access token")
      .Handle([](base::ReqMeta& m, const NoBody&, base::AuthorizedResp& resp) -> Status {
        resp.Data.UserId = m.Claim ? m.Claim->UserId : std::string();
        resp.Data.Authorized = true;
        return Ok();
      });

  routes.POST<base::RefreshTokenReq, base::RefreshTokenResp>("/v1/nurv/refresh-token",
                                                             "A new access token for a refresh token")
      .NoToken()
      .Handle([mgr](base::ReqMeta& m, const base::RefreshTokenReq& req, base::RefreshTokenResp& resp) -> Status {
        auto r = mgr->RefreshToken(m, req);
        if (!r) return Fail(r.error());
        resp.Data.AccessToken = std::move(*r);
        return Ok();
      });

  routes.POST<base::ConfirmEmailReq, base::ConfirmEmailResp>(
            "/v1/nurv/confirm-email", "Confirm an e-mail address; a session when it newly verifies the address")
      .NoToken()
      .Guarded()
      .Handle([mgr](base::ReqMeta& m, const base::ConfirmEmailReq& req, base::ConfirmEmailResp& resp) -> Status {
        auto r = mgr->ConfirmEmail(m, req.Token);
        if (!r) return Fail(r.error());
        if (*r) {
          resp.Data.AccessToken = std::move((*r)->AccessToken);
          resp.Data.RefreshToken = std::move((*r)->RefreshToken);
        }
        return Ok();
      });

  routes.POST<base::ResendVerificationEmailReq, base::ResendVerificationEmailResp>(
            "/v1/nurv/resend-email", "Send the confirmation mail again")
      .NoToken()
      .Guarded()
      .Handle([mgr](base::ReqMeta& m, const base::ResendVerificationEmailReq& req,
                    base::ResendVerificationEmailResp& resp) -> Status {
        auto st = mgr->ResendVerificationEmail(m, req);
        resp.Data.Success = bool(st);
        return st;
      });

  routes.POST<base::EmailResetPasswordReq, base::EmailResetPasswordResp>("/v1/nurv/email-reset-password",
                                                                         "Send the password-reset mail")
      .NoToken()
      .Guarded()
      .Handle([mgr](base::ReqMeta& m, const base::EmailResetPasswordReq& req, base::EmailResetPasswordResp& resp)
                  -> Status {
        if (auto st = mgr->EmailResetPassword(m, req); !st) return st;
        resp.Data.Success = true;
        return Ok();
      });

  routes.POST<base::ResetPasswordReq, base::EmailResetPasswordResp>("/v1/nurv/reset-password",
                                                                    "Set a new password with an e-mail token")
      .NoToken()
      .Guarded()
      .Handle([mgr](base::ReqMeta& m, const base::ResetPasswordReq& req, base::EmailResetPasswordResp& resp)
                  -> Status {
        if (auto st = mgr->ResetPassword(m, req); !st) return st;
        resp.Data.Success = true;
        return Ok();
      });

  routes.PUT<base::LoginWithGoogleReq, base::LoginWithGoogleResp>("/v1/nurv/login/google",
                                                                  "Sign in with a Google ID token")
      .NoToken()
      .Guarded()
      .Handle([mgr, db](base::ReqMeta& m, const base::LoginWithGoogleReq& req, base::LoginWithGoogleResp& resp)
                  -> Status {
        auto r = mgr->LoginWithGoogle(m, req);
        if (!r) return Fail(r.error());
        resp.Data.FullName = r->User.FullName;
        resp.Data.AccessToken = std::move(r->Tokens.AccessToken);
        resp.Data.RefreshToken = std::move(r->Tokens.RefreshToken);
        resp.Data.MfaRequired = r->MfaRequired;
        resp.Data.MfaToken = std::move(r->MfaToken);
        // Only a new user gets the default domain; a returning one has it.
        if (!r->Created) return Ok();
        return CreateDefaultDomain(*db, m, r->User);
      });

  if (!config->GetBool("mode.demo") && !config->GetBool("enterprise.enabled")) {
    routes.GET<NoBody, base::InternalUserContextResp>("/v1/nurv/internal/user-context/:userId",
                                                      "The robot gateway's view of a user (shared key)")
        .NoToken()
        .Own()
        .Param(util::OptionalParam("userId", true))
        .Handle([db, config](Call& c, const NoBody&, base::InternalUserContextResp&) -> Status {
          std::string key = config->GetString("gateway.sharedKey");
          std::string given = c.Header("x-gateway-internal-key");
          if (key.empty() || !base::ConstantTimeEqual(given, key)) {
            c.http.WriteJson(401, ErrorBody("unauthorized"));
            return Ok();
          }
          std::string id = c.Param("userId");
          if (id.empty()) {
            c.http.WriteJson(400, ErrorBody("userId is required"));
            return Ok();
          }
          auto user = base::GetUserById(*db, id);
          if (!user) {
            c.http.WriteJson(404, ErrorBody("user not found"));
            return Ok();
          }
          auto ctx = ResolveDashContext(config->GetString("remoteurl"), config->GetString("domain"));
          base::InternalUserContextResp out;
          out.Data.UserId = user->Id;
          out.Data.Email = user->Email;
          out.Data.EnvLabel = ctx.EnvLabel;
          out.Data.DashUrl = ctx.DashUrl;
          out.Data.DisplayHost = ctx.DisplayHost;
          c.http.WriteJson(200, common::ToJson(out));
          return Ok();
        });
  }

  routes.POST<MfaSetupReq, MfaSetupResp>("/v1/nurv/mfa/setup", "Start setting up the TOTP second factor")
      .Guarded()
      .Handle([mgr](base::ReqMeta& m, const MfaSetupReq& req, MfaSetupResp& resp) -> Status {
        auto r = mgr->SetupMfa(m, req.DeviceName);
        if (!r) return Fail(r.error());
        resp.Data.Secret = std::move(r->Secret);
        resp.Data.QrCodeUrl = std::move(r->QrCodeUrl);
        resp.Data.BackupCodes = std::move(r->BackupCodes);
        return Ok();
      });

  routes.POST<MfaEnableReq, MfaSuccessResp>("/v1/nurv/mfa/enable", "Turn the second factor on with a first code")
      .Guarded()
      .Handle([mgr](base::ReqMeta& m, const MfaEnableReq& req, MfaSuccessResp& resp) -> Status {
        if (auto st = mgr->EnableMfa(m, req.Code); !st) return st;
        resp.Data.Success = true;
        return Ok();
      });

  routes.POST<MfaDisableReq, MfaSuccessResp>("/v1/nurv/mfa/disable", "Turn the second factor off (password)")
      .Guarded()
      .Handle([mgr](base::ReqMeta& m, const MfaDisableReq& req, MfaSuccessResp& resp) -> Status {
        if (auto st = mgr->DisableMfa(m, req.Password); !st) return st;
        resp.Data.Success = true;
        return Ok();
      });

  routes.POST<MfaQrCodeReq, MfaQrCodeResp>("/v1/nurv/mfa/qrcode", "Add a device: the key URI (password)")
      .Guarded()
      .Handle([mgr](base::ReqMeta& m, const MfaQrCodeReq& req, MfaQrCodeResp& resp) -> Status {
        auto r = mgr->MfaQrCode(m, req.Password, req.DeviceName);
        if (!r) return Fail(r.error());
        resp.Data.QrCodeUrl = std::move(*r);
        return Ok();
      });

  routes.GET<NoBody, MfaDeviceListResp>("/v1/nurv/mfa/devices", "The second factor's devices")
      .Handle([mgr](base::ReqMeta& m, const NoBody&, MfaDeviceListResp& resp) -> Status {
        auto r = mgr->MfaDeviceList(m);
        if (!r) return Fail(r.error());
        resp.Data.Devices = std::move(*r);
        return Ok();
      });

  routes.DELETE<MfaDeleteDeviceReq, MfaDeleteDeviceResp>(
            "/v1/nurv/mfa/device/:deviceId",
            "Remove a device; removing the last turns the factor off and needs the password in the JSON body")
      .Guarded()
      .JsonBody()
      .Param(util::OptionalParam("deviceId"))
      .Handle([mgr](Call& c, const MfaDeleteDeviceReq& req, MfaDeleteDeviceResp& resp) -> Status {
        auto r = mgr->MfaDeleteDevice(c.meta, c.Param("deviceId"), req.Password);
        if (!r) return Fail(r.error());
        resp.Data.Success = true;
        resp.Data.MfaDisabled = *r;
        return Ok();
      });

  routes.PUT<MfaRenameDeviceReq, MfaSuccessResp>("/v1/nurv/mfa/device/:deviceId", "Rename a device")
      .Guarded()
      .Param(util::OptionalParam("deviceId"))
      .Handle([mgr](Call& c, const MfaRenameDeviceReq& req, MfaSuccessResp& resp) -> Status {
        if (auto st = mgr->MfaRenameDevice(c.meta, c.Param("deviceId"), req.Name); !st) return st;
        resp.Data.Success = true;
        return Ok();
      });

  routes.POST<MfaVerifyReq, MfaVerifyResp>("/v1/nurv/mfa/verify",
                                           "Finish a sign-in with a TOTP or backup code")
      .NoToken()
      .Handle([mgr](base::ReqMeta& m, const MfaVerifyReq& req, MfaVerifyResp& resp) -> Status {
        auto r = mgr->VerifyMfa(m, req.MfaToken, req.Code);
        if (!r) return Fail(r.error());
        resp.Data.AccessToken = std::move(r->AccessToken);
        resp.Data.RefreshToken = std::move(r->RefreshToken);
        return Ok();
      });
}

}  // namespace nurv::api::auth
