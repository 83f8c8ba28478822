#include "base/delivery/robot.h"

#include <nlohmann/json.hpp>

#include "base/delivery/secret.h"

namespace nurv::base {

namespace {

template <class F>
Status MapAppConfig(RobotWebhook& r, F&& f) {
  if (common::Codec<common::RawJson>::Empty(r.AppConfig)) return Ok();
  auto j = nlohmann::ordered_json::parse(r.AppConfig.text, nullptr, false);
  if (!j.is_object()) return Fail(Error::Plain("robot appConfig: not a JSON object"));
  for (auto it = j.begin(); it != j.end(); ++it) {
    if (!it.value().is_string() || !IsSecretConfigKey(it.key())) continue;
    auto v = f(it.value().template get<std::string>());
    if (!v) return Fail(v.error());
    it.value() = *v;
  }
  r.AppConfig.text = j.dump();
  return Ok();
}

}  // namespace

bool IsEnabled(const RobotWebhook& r) { return r.Status == "active"; }

RobotWebhook& SetWebhookURL(RobotWebhook& r, std::string url) {
  r.WebhookUrl = std::move(url);
  return r;
}

bool IsUnrestricted(const RobotWebhookScope& s) {
  return s.Domains.empty() && s.Units.empty() && s.Accounts.empty();
}

bool IsEmpty(const std::optional<EffectiveRobotChatScope>& s) {
  return !s || (s->Domains.empty() && s->Units.empty() && s->Accounts.empty() && s->Includes.Dimensions.empty() &&
                !s->Includes.Tag);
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
