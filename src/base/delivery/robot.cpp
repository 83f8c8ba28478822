#include "base/delivery/robot.h"

#include <nlohmann/json.hpp>

#include "base/delivery/secret.h"
#include "common/uid.h"

namespace nurv::base {

namespace {

template <class F>
Status MapAppConfig(RobotWebhook& r, F&& f) {
  if (r.AppConfig.empty()) return Ok();
  auto j = nlohmann::ordered_json::parse(r.AppConfig, nullptr, false);
  if (!j.is_object()) return Fail(Error::Plain("robot appConfig: not a JSON object"));
  for (auto it = j.begin(); it != j.end(); ++it) {
    if (!it.value().is_string() || !IsSecretConfigKey(it.key())) continue;
    auto v = f(it.value().template get<std::string>());
    if (!v) return Fail(v.error());
    it.value() = *v;
  }
  r.AppConfig = j.dump();
  return Ok();
}

}  // namespace

void BeforeCreate(RobotWebhook& r) {
  if (r.Id.empty()) r.Id = "robotwh" + common::NewUid();
  if (r.HookId.empty()) r.HookId = "hook" + common::NewUid();
  if (r.Status.empty()) r.Status = "active";
  if (r.ConnectionMode.empty()) r.ConnectionMode = "webhook";
  if (r.AppConfig.empty()) r.AppConfig = "{}";
}

bool IsEnabled(const RobotWebhook& r) { return r.Status == "active"; }

RobotWebhook& SetWebhookURL(RobotWebhook& r, std::string url) {
  r.WebhookURL = std::move(url);
  return r;
}

void BeforeCreate(RobotWebhookScope& s) {
  if (s.ID.empty()) s.ID = "rws" + common::NewUid();
}

bool IsUnrestricted(const RobotWebhookScope& s) {
  return s.Domains.empty() && s.Units.empty() && s.Accounts.empty();
}

void BeforeCreate(RobotChatBinding& b) {
  if (b.ID.empty()) b.ID = "rcb" + common::NewUid();
  if (b.Status.empty()) b.Status = "pending";
  if (b.Source.empty()) b.Source = "discovered";
  if (b.ChatRawName.empty()) b.ChatRawName = b.ChatName;
}

RobotIncludes Includes(const RobotChatBinding& b) { return {b.Dimensions, b.Tags}; }

bool IsEmpty(const std::optional<EffectiveRobotChatScope>& s) {
  return !s || (s->Domains.empty() && s->Units.empty() && s->Accounts.empty() && s->Includes.Dimensions.empty() &&
                !s->Includes.Tags);
}

RobotWebhookScopeView ToView(const RobotWebhookScope& s) {
  return {s.RobotWebhookID, s.Domains, s.Units, s.Accounts, s.AutoAuthorizeChats};
}

RobotChatBindingView ToView(const RobotChatBinding& b) {
  return {b.ID,       b.Platform, b.ChatID,  b.ChatType, b.ChatName, b.ChatAlias, b.ChatRawName,
          b.Status,   b.Source,   b.Domains, b.Units,    b.Accounts, Includes(b)};
}

bool IsSecretConfigKey(std::string_view key) {
  return key == "token" || key == "encodingAESKey" || key.ends_with("Secret") || key.ends_with("Token") ||
         key.ends_with("Key");
}

Status EncryptAppConfig(RobotWebhook& r, KeyRing* ring) {
  RobotWebhook copy = r;
  auto seal = [&](std::string v) -> Result<std::string> {
    if (auto st = SealField(v, ring); !st) return Fail(st.error());
    return v;
  };
  if (auto st = MapAppConfig(copy, seal); !st) return st;
  r = std::move(copy);
  return Ok();
}

Status DecryptAppConfig(RobotWebhook& r, KeyRing* ring) {
  return MapAppConfig(r, [&](std::string v) -> Result<std::string> {
    OpenFieldLenient(v, ring);
    return v;
  });
}

Status EncryptCredential(RobotWebhookCredential& c, KeyRing* ring) {
  RobotWebhookCredential copy = c;
  if (auto st = SealField(copy.AccessToken, ring); !st) return st;
  if (auto st = SealField(copy.RefreshToken, ring); !st) return st;
  c = std::move(copy);
  return Ok();
}

Status DecryptCredential(RobotWebhookCredential& c, KeyRing* ring) {
  OpenFieldLenient(c.AccessToken, ring);
  OpenFieldLenient(c.RefreshToken, ring);
  return Ok();
}

}  // namespace nurv::base
